#include "ReadCycle.h"

#include "AdditionalDisplay.h"
#include "MessageLog.h"
#include "SerialScaleLink.h"
#include "TcpDevice.h"
#include "TriggerClient.h"

#include <algorithm>
#include <QScopedValueRollback>

int ReadCycle::replyTimeoutMs = 2000;
int ReadCycle::triggerTimeoutMs = 30000;
int ReadCycle::resyncIntervalMs = 1000;
int ReadCycle::linesPerTurn = 200;
qsizetype ReadCycle::maxQueuedBytes = 1024 * 1024;

namespace {
// Longer than any reply; a device that never ends its line loses what it sent so far.
constexpr qsizetype MaxLineBytes = 4096;
// A repeated request waits this many times longer: a slow scale gets to answer both.
constexpr int RepeatWaitFactor = 3;

const QString Read = QStringLiteral("READ");
const QString Pid = QStringLiteral("PID");
} // namespace

ReadCycle::ReadCycle(MessageLog& log, TcpDevice& tcp, SerialScaleLink& serial, AdditionalDisplay& display,
                     QObject* parent)
    : QObject(parent), m_log(log), m_tcp(tcp), m_serial(serial), m_display(display)
{
    m_clock.start();
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &ReadCycle::onTimeout);
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &ReadCycle::quietOver);
    m_more.setSingleShot(true);
    m_more.setInterval(0);
    connect(&m_more, &QTimer::timeout, this, &ReadCycle::processQueue);
    connect(&m_tcp, &TcpDevice::dataReceived, this, [this](const QByteArray& data) {
        if (m_transport == Transport::Tcp)
            feed(data);
    });
    connect(&m_serial, &SerialScaleLink::dataReceived, this, [this](const QByteArray& data) {
        if (m_transport == Transport::Serial)
            feed(data);
    });
    // A TCP scale starts its cycle as soon as it is reachable, and again after a reconnect.
    connect(&m_tcp, &TcpDevice::connected, this, [this] {
        if (m_transport == Transport::Tcp)
            restart();
    });
    connect(&m_serial, &SerialScaleLink::reopened, this, [this] {
        if (m_transport == Transport::Serial)
            restart();
    });
}

void ReadCycle::configure(bool enabled, Transport transport)
{
    const bool changed = enabled != m_enabled || transport != m_transport;
    m_enabled = enabled;
    m_transport = transport;
    if (changed) {
        giveUpOutstanding();
        m_unblockOnAnswer = false;
        setTriggerBlocked(false); // another link: nothing of the old one can answer
    }
}

QString ReadCycle::request() const
{
    return m_client && m_client->wantsTrigger() ? Pid : m_request;
}

void ReadCycle::setRequest(const QString& text)
{
    if (text == request())
        return;
    m_request = text;
    discardPartialLine();
    announceRequest();
}

void ReadCycle::triggerWishChanged()
{
    announceRequest();
    // An idle cycle (nothing could be sent so far) tries at once; otherwise "PID" waits its turn.
    start();
}

void ReadCycle::announceRequest()
{
    const QString shown = request();
    if (shown == m_shownRequest)
        return;
    m_shownRequest = shown;
    Q_EMIT requestChanged(shown);
}

void ReadCycle::start()
{
    // The weighing side may call in while the cycle is changing links: the cycle sends itself then.
    if (m_changing)
        return;
    if (m_awaiting == Awaiting::Nothing && !m_quieting)
        sendNext();
}

void ReadCycle::restart()
{
    const QScopedValueRollback<bool> changing(m_changing, true);
    giveUpOutstanding();
    discardPartialLine();
    m_repeatAnsweredAt = -1;
    m_lateOriginal = false;
    // After a given-up "PID" the first answer on the new link is awaited too: a scale that works
    // through its requests in order has then done with the old "PID" (its late reply, if any, came
    // before and was logged as stray).
    m_unblockOnAnswer = m_triggerBlocked;
    sendNext();
}

void ReadCycle::settle()
{
    m_timeout.stop();
    m_quiet.stop();
    m_quieting = false;
    m_awaiting = Awaiting::Nothing;
    m_repeat = false;
}

void ReadCycle::giveUpOutstanding()
{
    const bool trigger = m_awaiting == Awaiting::Trigger;
    settle();
    if (trigger && m_client)
        m_client->triggerUnanswered();
}

void ReadCycle::setTriggerBlocked(bool blocked)
{
    if (blocked == m_triggerBlocked)
        return;
    m_triggerBlocked = blocked;
    Q_EMIT triggerBlockedChanged(blocked);
}

int ReadCycle::liveTimeoutMs() const
{
    return std::clamp(int(4 * m_latencyMs), replyTimeoutMs, 10 * replyTimeoutMs);
}

int ReadCycle::quietMs() const
{
    return std::clamp(int(2 * m_latencyMs) + 5, 15, 2000);
}

void ReadCycle::sendNext(bool repeat)
{
    settle();
    if (!m_enabled || m_transport == Transport::None)
        return;
    if (m_client && m_client->wantsTrigger() && !m_triggerBlocked) {
        // A weighing that cannot be asked for now stays armed until the link is back.
        if (write(Pid.toLatin1() + "\r\n")) {
            m_awaiting = Awaiting::Trigger;
            m_sentAt = now();
            m_liveAtTrigger = m_liveWeight;
            m_liveAtTriggerStable = m_liveStable;
            m_timeout.start(triggerTimeoutMs);
            m_client->triggerSent();
        }
        announceRequest();
        return;
    }
    const QString text = m_request;
    if (write(text.toLatin1() + "\r\n")) {
        m_awaiting = text == Read ? Awaiting::Live : Awaiting::AnyLine;
        m_repeat = repeat;
        m_sentAt = now();
        if (!repeat)
            m_firstSentAt = m_sentAt;
        const int wait = m_awaiting == Awaiting::Live ? liveTimeoutMs() : replyTimeoutMs;
        m_timeout.start(repeat ? RepeatWaitFactor * wait : wait);
    }
    // A typed text goes out once, sent or not.
    m_request = Read;
    announceRequest();
}

bool ReadCycle::write(const QByteArray& line)
{
    m_sentMark = m_queueBase + quint64(m_queue.size());
    return m_transport == Transport::Serial ? m_serial.send(line) : m_tcp.send(line);
}

void ReadCycle::onTimeout()
{
    switch (m_awaiting) {
    case Awaiting::Nothing:
        return;
    case Awaiting::Live:
    case Awaiting::AnyLine:
        if (!m_silenceReported) {
            m_silenceReported = true;
            m_log.append(QStringLiteral("Waage antwortet nicht!"));
        }
        // The repeat stands in for the request it repeats; if that one was only late, its answer is
        // taken up in the quiet spell after the repeat's.
        m_repeatAnsweredAt = -1;
        m_lateOriginal = false;
        sendNext(true);
        return;
    case Awaiting::Trigger: {
        const QScopedValueRollback<bool> changing(m_changing, true);
        settle();
        if (m_client)
            m_client->triggerUnanswered();
        // The scale may still answer this "PID": until it has, or the link is new, no weighing of
        // another truck may be asked for.
        setTriggerBlocked(true);
        m_log.append(QStringLiteral("Die Verbindung zur Waage wird neu aufgebaut, damit eine späte Antwort keiner "
                                    "anderen Wägung zugeordnet wird; bis dahin wartet jede neue Wägung."));
        if (m_transport == Transport::Tcp)
            m_tcp.reconnect(); // connected() restarts the cycle
        else if (m_transport == Transport::Serial)
            m_serial.reopen(); // reopened() restarts the cycle
        if (m_triggerBlocked && m_awaiting == Awaiting::Nothing)
            sendNext(); // the link is not back yet: "READ" goes out when it is
        return;
    }
    }
}

void ReadCycle::answered(bool irregular)
{
    const qint64 at = now();
    m_silenceReported = false;
    if (m_unblockOnAnswer) {
        m_unblockOnAnswer = false;
        if (m_triggerBlocked) {
            setTriggerBlocked(false);
            m_log.append(QStringLiteral("Verbindung zur Waage neu aufgebaut: neue Wägungen sind wieder möglich."));
        }
    }
    const bool wasRepeat = m_repeat;
    if (m_awaiting == Awaiting::Live && !wasRepeat) {
        const double sample = double(at - m_sentAt);
        m_latencyMs = sample > m_latencyMs ? sample : m_latencyMs + (sample - m_latencyMs) / 8;
    }
    settle();
    if (wasRepeat) {
        m_repeatAnsweredAt = at;
        m_lateOriginal = false;
        beginQuiet();
        return;
    }
    if (irregular || at - m_lastQuiet >= resyncIntervalMs) {
        beginQuiet();
        return;
    }
    sendNext();
}

void ReadCycle::unexpectedLine()
{
    if (m_quieting && m_repeatAnsweredAt >= 0)
        m_lateOriginal = true;
}

void ReadCycle::beginQuiet()
{
    m_quieting = true;
    m_lastQuiet = now();
    const int q = quietMs();
    m_quietEnd = m_lastQuiet + std::max(8 * q, 200);
    m_quiet.start(q);
}

void ReadCycle::quietOver()
{
    m_quieting = false;
    if (m_repeatAnsweredAt >= 0) {
        // Late or lost: a late first request counts with its whole wait, so the time-out makes way
        // for a slow scale; a lost one says nothing about the scale's pace.
        const double sample = double(m_repeatAnsweredAt - (m_lateOriginal ? m_firstSentAt : m_sentAt));
        m_latencyMs = sample > m_latencyMs ? sample : m_latencyMs + (sample - m_latencyMs) / 8;
        m_repeatAnsweredAt = -1;
        m_lateOriginal = false;
    }
    if (m_awaiting == Awaiting::Nothing)
        sendNext();
}

void ReadCycle::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // The line is not quiet yet: the spell goes on, but not beyond its end.
    if (m_quieting)
        m_quiet.start(int(std::clamp<qint64>(m_quietEnd - now(), 0, quietMs())));
    m_queue.append(bytes);
    if (m_queue.size() - m_pos > maxQueuedBytes) {
        // More than can be handled: keep the newest half, from a line start on.
        const qsizetype keepFrom = m_queue.indexOf('\n', m_queue.size() - maxQueuedBytes / 2);
        const qsizetype cut = keepFrom < 0 ? m_queue.size() : keepFrom + 1;
        m_queue.remove(0, cut);
        m_queueBase += quint64(cut);
        m_pos = qMax<qsizetype>(0, m_pos - cut);
        if (!m_floodReported) {
            m_floodReported = true;
            m_log.append(QStringLiteral("Die Waage sendet mehr Zeilen als verarbeitet werden können; ältere "
                                        "Zeilen wurden verworfen."));
        }
    }
    // A device that never ends its line loses what it sent so far; its next bytes start a new line.
    const qsizetype lastFeed = m_queue.lastIndexOf('\n');
    if (m_queue.size() - qMax(m_pos, lastFeed + 1) > MaxLineBytes)
        discardPartialLine();
    // Handled on a later turn of the event loop, not inside the link's own read signal: a ticket
    // preview opened while handling runs a nested loop, and the link must go on reading meanwhile.
    if (!m_more.isActive())
        m_more.start();
}

void ReadCycle::processQueue()
{
    int handled = 0;
    while (handled < linesPerTurn) {
        const qsizetype nl = m_queue.indexOf('\n', m_pos);
        if (nl < 0)
            break;
        // The part of this line received before the partial line was thrown away does not count.
        const quint64 lineEnd = m_queueBase + quint64(nl);
        if (m_skipTo > m_queueBase + quint64(m_pos) && m_skipTo <= lineEnd)
            m_pos = qsizetype(m_skipTo - m_queueBase);
        const QByteArray line = m_queue.mid(m_pos, nl + 1 - m_pos);
        // A line that had begun to arrive before the last request went out cannot be its answer.
        const bool fresh = m_queueBase + quint64(m_pos) >= m_sentMark;
        m_pos = nl + 1;
        ++handled;
        handleLine(line, fresh, false);
    }
    // Handling may have run a nested event loop that fed and handled further bytes: the members are
    // the truth, not what this call saw.
    if (m_pos > 0) {
        m_queue.remove(0, m_pos);
        m_queueBase += quint64(m_pos);
        m_pos = 0;
    }
    if (m_queue.indexOf('\n') >= 0) {
        m_more.start();
        return;
    }
    m_floodReported = false;
    // What is left is one incomplete line; what of it is thrown away already goes now.
    const qsizetype drop =
        qsizetype(qMin<quint64>(m_skipTo > m_queueBase ? m_skipTo - m_queueBase : 0, quint64(m_queue.size())));
    if (drop > 0) {
        m_queue.remove(0, drop);
        m_queueBase += quint64(drop);
    }
}

void ReadCycle::discardPartialLine()
{
    m_skipTo = m_queueBase + quint64(m_queue.size());
}

void ReadCycle::handleLine(const QByteArray& line, bool fresh, bool simulated)
{
    const bool answersAny = fresh && m_awaiting == Awaiting::AnyLine;
    if (ReplyParser::isTriggered(line)) {
        ReplyParser::TriggeredReply reply = ReplyParser::parseTriggered(QString::fromLatin1(line));
        reply.simulated = simulated;
        setWeight(reply.weight);
        const bool answersTrigger = fresh && m_awaiting == Awaiting::Trigger;
        if (answersTrigger) {
            reply.liveBefore = m_liveAtTrigger;
            reply.liveBeforeStable = m_liveAtTriggerStable;
        }
        // The next request goes out before the weighing is stored, so the weight keeps following the
        // scale while its ticket is shown. The reading itself reaches the additional display only
        // once it is stored.
        if (answersTrigger || answersAny) {
            m_silenceReported = false;
            sendNext();
        } else {
            unexpectedLine();
            if (m_triggerBlocked && !simulated) {
                m_unblockOnAnswer = false;
                setTriggerBlocked(false);
                m_log.append(QStringLiteral("Die späte Antwort der abgebrochenen Wägung ist gekommen: neue "
                                            "Wägungen sind wieder möglich."));
                start();
            }
        }
        if (!m_client)
            return;
        if (answersTrigger)
            m_client->triggerAnswered(reply);
        else
            m_client->strayTrigger(reply);
        return;
    }
    const bool answersRead = fresh && m_awaiting == Awaiting::Live;
    if (ReplyParser::isLive(line)) {
        setWeight(ReplyParser::parseLive(QString::fromLatin1(line)));
        m_liveWeight = m_weight;
        m_liveStable = line.contains("ST,GS");
        Q_EMIT liveReading(m_weight, m_liveStable);
        if (m_weightLogging)
            m_log.append(QStringLiteral("L:") + m_weight);
        if (answersRead || answersAny)
            answered(false);
        else
            unexpectedLine();
        m_display.send(m_weight);
        return;
    }
    // A line of neither kind answers "READ" or a typed text: the next request goes out after a short
    // quiet spell, in case it was a reply broken in two.
    if (answersRead || answersAny)
        answered(true);
    else
        unexpectedLine();
}

void ReadCycle::waage_antwort_ausloeserChange(const QString& line)
{
    if (!line.isEmpty())
        handleLine(line.toLatin1(), true, true);
}

void ReadCycle::waage_antwort_laufendChange(const QString& line)
{
    if (!line.isEmpty())
        handleLine(line.toLatin1(), true, true);
}

void ReadCycle::setWeight(const QString& text)
{
    if (text == m_weight)
        return;
    m_weight = text;
    Q_EMIT weightChanged(m_weight);
}
