#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Where the exports (spreadsheets, lists, reports, tickets as PDF) go. Never into the station's own
// folders: the program folder with Data, Dokumentation and designer below it holds the database, its
// key and connection file and the photos, and a file saved over one of them loses them. Exports start
// in a folder of the user's own instead.
namespace ExportPlace {

// The station whose folders are refused (the folder of pondamir). The running program's own folder
// is refused as well, whatever is set here.
void setStationFolder(const QString& folder);
// The refused folders as the file system resolves them; each with everything below it.
QStringList protectedFolders();

// The path as the file system takes it when a file is written there: symbolic links followed (a
// dangling one too, to where it would create the file), "." and ".." taken where they stand. What
// does not exist yet is kept as given. Empty for a loop of links.
QString resolved(const QString& path);

// Empty when a file may be saved at path; else the message for the operator, naming the folder.
QString refusal(const QString& path);

// The user's export folder, <documents>/Pondamir, created on first use for its owner only.
QString folder();
// A name that says what and when: "Auswertung 2026-12-12.xlsx".
QString fileName(const QString& what, const QDate& date, const QString& suffix);

} // namespace ExportPlace
