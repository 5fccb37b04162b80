/*
 * Implements the simulated scale's line protocol. receive buffers bytes and splits them into
 * trimmed lines, and answer replies to each line from the current weight, the moving flag and the
 * alibi counter. Numbers are right-aligned in fixed-width fields.
 */
#include "ScaleEngine.h"

namespace {
// Left-pads with spaces to the width, and longer text is returned uncut.
QByteArray field(const QByteArray& text, int width)
{
    return text.size() >= width ? text : QByteArray(width - text.size(), ' ') + text;
}

QByteArray number(double kg)
{
    // Whole kilograms get no decimals and all others get one, so 7200 gives "7200" and 7200.5
    // gives "7200.5".
    return QByteArray::number(kg, 'f', kg == qRound64(kg) ? 0 : 1);
}
} // namespace

// For example, 1234567 gives "00001-234567".
QString ScaleEngine::alibiText(qint64 alibi)
{
    return QStringLiteral("%1-%2")
        .arg(alibi / 1000000, 5, 10, QLatin1Char('0'))
        .arg(alibi % 1000000, 6, 10, QLatin1Char('0'));
}

QByteArray ScaleEngine::liveReply(const QString& status, double kg)
{
    // For example, "ST" with 12500 gives "ST,GS,   12500,kg\r\n".
    return status.toLatin1() + ",GS," + field(number(kg), 8) + ",kg\r\n";
}

QByteArray ScaleEngine::triggeredReply(double kg, qint64 alibi, bool moving)
{
    const QByteArray w = number(kg);
    return "PID" + QByteArray(moving ? "US" : "ST") + ",1," + field(w, 10) + "Kg," + field(w, 12) + "Kg," +
           alibiText(alibi).toLatin1() + " \r\n";
}

QByteArray ScaleEngine::receive(const QByteArray& bytes)
{
    m_pending += bytes;
    QByteArray out;
    qsizetype nl;
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        // trimmed() also drops a trailing '\r' from CRLF lines.
        const QByteArray line = m_pending.left(nl).trimmed();
        m_pending.remove(0, nl + 1);
        out += answer(line);
    }
    // Over 1024 bytes without a newline, the buffer is discarded.
    if (m_pending.size() > 1024)
        m_pending.clear();
    return out;
}

QByteArray ScaleEngine::answer(const QByteArray& command)
{
    if (command == "READ") {
        if (!m_moving)
            return liveReply(QStringLiteral("ST"), m_weight);
        // A moving load swings around the set weight.
        const double swing = ((++m_tick % 7) - 3) * 20.0;
        return liveReply(QStringLiteral("US"), qMax(0.0, m_weight + swing));
    }
    if (command == "PID")
        return triggeredReply(m_weight, ++m_alibi, m_moving); // a moving load gives no legal weighing
    if (command == "Z") {
        m_weight = 0;
        return "Z OK\r\n";
    }
    return "ERR\r\n";
}
