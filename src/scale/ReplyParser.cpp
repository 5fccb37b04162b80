/*
 * Recognises the two kinds of scale reply by the text they contain, and cuts their fields out of
 * fixed 1-based column ranges. Fields are trimmed of blanks and control characters, and the
 * weight's decimal points become commas.
 */
#include "ReplyParser.h"

namespace ReplyParser {

bool isTriggered(const QByteArray& line)
{
    return line.contains("PID");
}

bool isLive(const QByteArray& line)
{
    return line.contains("ST,GS") || line.contains("US,GS");
}

QString trimControl(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

namespace {
// Up to len characters from the 1-based position pos, fewer when the line is shorter.
QString columns(const QString& line, qsizetype pos, qsizetype len)
{
    // A line too short for a field gives an empty text. For example, a 20-character line gives
    // positions 19-20 in full, but positions 37-48 come out empty.
    if (line.size() < pos)
        return {};
    return line.mid(pos - 1, len);
}

QString weightText(const QString& raw)
{
    QString w = trimControl(raw);
    w.replace(QLatin1Char('.'), QLatin1Char(','));
    return w;
}
} // namespace

TriggeredReply parseTriggered(const QString& line)
{
    TriggeredReply r;
    r.alibi = trimControl(columns(line, 37, 12));
    r.weight = weightText(columns(line, 9, 10));
    // Only the text before the first comma of positions 4-8 counts, so "ST,GS" gives "ST".
    r.status = trimControl(columns(line, 4, 5).section(QLatin1Char(','), 0, 0));
    r.unit = columns(line, 19, 2);
    return r;
}

QString parseLive(const QString& line)
{
    return weightText(columns(line, 7, 8));
}

} // namespace ReplyParser
