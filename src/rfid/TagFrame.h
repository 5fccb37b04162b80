#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

// One read of the RFID reader: up to 100 bytes, the tag's four bytes at offsets 4 to 7. Status
// frames carry one of four fixed byte pairs there instead.
namespace TagFrame {

// Bytes taken from one read event; more bytes wait for the next.
constexpr int MaxRead = 100;

struct Read
{
    // Bytes 4 to 104 of the read as two upper-case hex digits and a blank each (303 characters);
    // bytes the read did not bring count as zero.
    QString hexText;
    // "E2 00 34 12": bytes 4 to 7, eleven characters. None for a status frame and for a read too
    // short to reach byte 7.
    std::optional<QString> tag;
};

Read parse(const QByteArray& read);

} // namespace TagFrame
