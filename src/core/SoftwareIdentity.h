#pragma once

#include <QString>

// What identifies the running program to an inspector: its version and the SHA-256 of its program
// file, as shown on the page "Administration" and printed on tickets as "Softwarekennung".
namespace SoftwareIdentity {

QString version();
// The SHA-256 of the running program file as lower-case hex, read once; empty when it cannot be read.
QString programHash();
// "Pondamir 18.011, SHA-256 1a2b3c4d5e6f7a8b" (the hash shortened to 16 digits for a ticket).
QString ticketText();

} // namespace SoftwareIdentity
