#pragma once

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>

// One frame of the RFID reader, the tag's four bytes at offsets 4 to 7. Status frames carry one of
// four fixed byte pairs there instead.
namespace TagFrame {

struct Read
{
    // Bytes 4 to 104 of the read as two upper-case hex digits and a blank each (303 characters);
    // bytes the read did not bring count as zero.
    QString hexText;
    // "E2 00 34 12": bytes 4 to 7, eleven characters. None for a status frame and for a read too
    // short to reach byte 7.
    std::optional<QString> tag;
};

// A well-formed frame (see FrameReader): its tag, if its payload carries one, and its hex text.
Read parse(const QByteArray& frame);

// Cuts the reader's bytes into frames by their own shape, as the reader's commands are built: 0xAA,
// 0x00, a length n, n payload bytes, a check byte (the XOR of the length and the payload) and 0xBB.
// A frame split over several reads is joined, several in one read are all delivered, and bytes that
// make no frame (a wrong check byte, a wrong end, noise) are handed out as such, never as a tag.
class FrameReader
{
public:
    struct Piece
    {
        QByteArray bytes;
        QString fault; // empty: a frame
    };
    QList<Piece> feed(const QByteArray& bytes);
    // Bytes of a frame begun and not finished.
    QByteArray pending() const { return m_buffer; }
    // Gives up the frame begun (the reader went quiet in its middle): handed out as a fault.
    QList<Piece> dropPending();

private:
    QByteArray m_buffer;
};

} // namespace TagFrame
