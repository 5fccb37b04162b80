#include "TagFrame.h"

namespace TagFrame {

namespace {
constexpr int First = 4;       // the first byte shown and the tag's first byte
constexpr int Shown = 101;     // bytes 4 to 104
constexpr int TagBytes = 4;    // bytes 4 to 7
const char* const NoTag[] = {"82 BB", "80 82", "85 86", "83 80"};
} // namespace

namespace {

constexpr char Start = char(0xAA);
constexpr char End = char(0xBB);
constexpr int Overhead = 5; // start, 0x00, length, check, end

// The frame at the buffer's start: its size when complete and well-formed, 0 while incomplete, and
// -1 with a fault when it is not one.
int frameAt(const QByteArray& b, qsizetype at, QString* fault)
{
    if (b.size() - at < 3)
        return 0;
    if (b[at + 1] != '\0') {
        *fault = QStringLiteral("kein Rahmen");
        return -1;
    }
    const int n = static_cast<unsigned char>(b[at + 2]);
    if (b.size() - at < n + Overhead)
        return 0;
    char check = char(n);
    for (int i = 0; i < n; ++i)
        check ^= b[at + 3 + i];
    if (b[at + 3 + n] != check) {
        *fault = QStringLiteral("Prüfbyte falsch");
        return -1;
    }
    if (b[at + 4 + n] != End) {
        *fault = QStringLiteral("Endbyte fehlt");
        return -1;
    }
    return n + Overhead;
}

// Whether a complete, well-formed frame starts somewhere from `from` on: then an incomplete one
// before it was noise.
qsizetype laterFrame(const QByteArray& b, qsizetype from)
{
    for (qsizetype at = b.indexOf(Start, from); at >= 0; at = b.indexOf(Start, at + 1)) {
        QString fault;
        if (frameAt(b, at, &fault) > 0)
            return at;
    }
    return -1;
}

} // namespace

QList<FrameReader::Piece> FrameReader::feed(const QByteArray& bytes)
{
    QList<Piece> out;
    m_buffer += bytes;
    auto noise = [&](qsizetype count, const QString& fault) {
        if (!out.isEmpty() && !out.last().fault.isEmpty())
            out.last().bytes += m_buffer.left(count); // one report for a run of noise
        else
            out << Piece{m_buffer.left(count), fault};
        m_buffer.remove(0, count);
    };
    while (!m_buffer.isEmpty()) {
        const qsizetype start = m_buffer.indexOf(Start);
        if (start != 0) {
            noise(start < 0 ? m_buffer.size() : start, QStringLiteral("kein Rahmenanfang"));
            continue;
        }
        QString fault;
        const int size = frameAt(m_buffer, 0, &fault);
        if (size > 0) {
            out << Piece{m_buffer.left(size), QString()};
            m_buffer.remove(0, size);
            continue;
        }
        if (size < 0) {
            const qsizetype next = m_buffer.indexOf(Start, 1);
            noise(next < 0 ? m_buffer.size() : next, fault);
            continue;
        }
        // Incomplete: wait for the rest, unless a whole frame after it shows this start was noise.
        const qsizetype later = laterFrame(m_buffer, 1);
        if (later < 0)
            break;
        noise(later, QStringLiteral("unvollständiger Rahmen"));
    }
    return out;
}

QList<FrameReader::Piece> FrameReader::dropPending()
{
    if (m_buffer.isEmpty())
        return {};
    QList<Piece> out{Piece{m_buffer, QStringLiteral("unvollständiger Rahmen")}};
    m_buffer.clear();
    return out;
}

Read parse(const QByteArray& read)
{
    Read r;
    r.hexText.reserve(Shown * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = First; i < First + Shown; ++i) {
        const auto b = static_cast<unsigned char>(i < read.size() ? read[i] : 0);
        r.hexText += QLatin1Char(digits[b >> 4]);
        r.hexText += QLatin1Char(digits[b & 15]);
        r.hexText += QLatin1Char(' ');
    }
    // The tag's bytes lie in the payload: a frame too short for them carries none.
    if (read.size() < First + TagBytes + 2)
        return r;
    for (const char* status : NoTag) {
        if (r.hexText.startsWith(QLatin1String(status)))
            return r;
    }
    r.tag = r.hexText.left(TagBytes * 3 - 1);
    return r;
}

} // namespace TagFrame
