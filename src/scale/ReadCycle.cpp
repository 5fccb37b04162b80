#include "ReadCycle.h"

#include "AdditionalDisplay.h"
#include "MessageLog.h"
#include "SerialScaleLink.h"
#include "TcpDevice.h"
#include "TriggerClient.h"

int ReadCycle::replyTimeoutMs = 2000;
int ReadCycle::triggerTimeoutMs = 30000;
int ReadCycle::linesPerTurn = 200;
qsizetype ReadCycle::maxQueuedBytes = 1024 * 1024;

namespace {
// Longer than any reply; a device that never ends its line loses what it sent so far.
constexpr qsizetype MaxLineBytes = 4096;
// Time-outs without any reply, after a resend, before the outstanding "READ"s count as lost.
constexpr int SilentTurnsBeforeGivingUp = 3;
} // namespace

namespace {
const QString Read = QStringLiteral("READ");
const QString Pid = QStringLiteral("PID");
} // namespace

ReadCycle::ReadCycle(MessageLog& log, TcpDevice& tcp, SerialScaleLink& serial, AdditionalDisplay& display,
                     QObject* parent)
    : QObject(parent), m_log(log), m_tcp(tcp), m_serial(serial), m_display(display)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &ReadCycle::onTimeout);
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
    if (changed)
        giveUpOutstanding();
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
    if (m_awaiting == Awaiting::Nothing)
        sendNext();
}

void ReadCycle::restart()
{
    giveUpOutstanding();
    discardPartialLine();
    sendNext();
}

void ReadCycle::settle()
{
    m_silentTurns = 0;
    m_timeout.stop();
    m_awaiting = Awaiting::Nothing;
    m_unansweredReads = 0;
}

void ReadCycle::giveUpOutstanding()
{
    const bool trigger = m_awaiting == Awaiting::Trigger;
    settle();
    if (trigger && m_client)
        m_client->triggerUnanswered();
}

void ReadCycle::sendNext(int earlierReads)
{
    settle();
    if (!m_enabled || m_transport == Transport::None)
        return;
    if (m_client && m_client->wantsTrigger()) {
        // A weighing that cannot be asked for now stays armed until the link is back.
        if (write(Pid.toLatin1() + "\r\n")) {
            m_awaiting = Awaiting::Trigger;
            m_timeout.start(triggerTimeoutMs);
            m_client->triggerSent();
        }
        announceRequest();
        return;
    }
    const QString text = m_request;
    if (write(text.toLatin1() + "\r\n")) {
        if (text == Read) {
            m_awaiting = Awaiting::Live;
            m_unansweredReads = qMin(earlierReads + 1, 2);
        } else {
            m_awaiting = Awaiting::AnyLine;
        }
        m_timeout.start(replyTimeoutMs);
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
        if (m_unansweredReads < 2) {
            if (!m_silenceReported) {
                m_silenceReported = true;
                m_log.append(QStringLiteral("Waage antwortet nicht!"));
            }
            sendNext(1);
            return;
        }
        // Sent again: a slow scale may yet answer what it has, so nothing more is piled on it until a
        // while without any reply; then what is outstanding counts as lost and polling goes on.
        if (++m_silentTurns < SilentTurnsBeforeGivingUp) {
            m_timeout.start(replyTimeoutMs);
            return;
        }
        sendNext();
        return;
    case Awaiting::Trigger:
        giveUpOutstanding();
        sendNext();
        return;
    case Awaiting::AnyLine:
        sendNext();
        return;
    }
}

void ReadCycle::answered()
{
    if (m_awaiting == Awaiting::Live && m_unansweredReads > 1) {
        // The first reply after a resend: the other "READ" may still be answered.
        --m_unansweredReads;
        m_silentTurns = 0;
        m_timeout.start(replyTimeoutMs);
        return;
    }
    // Answered without a resend: the scale is back to normal; the next silence is reported again.
    if (m_awaiting != Awaiting::Live || m_unansweredReads == 1)
        m_silenceReported = false;
    sendNext();
}

void ReadCycle::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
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
        handleLine(line, fresh);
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

void ReadCycle::handleLine(const QByteArray& line, bool fresh)
{
    const bool answersAny = fresh && m_awaiting == Awaiting::AnyLine;
    if (ReplyParser::isTriggered(line)) {
        const ReplyParser::TriggeredReply reply = ReplyParser::parseTriggered(QString::fromLatin1(line));
        setWeight(reply.weight);
        const bool answersTrigger = fresh && m_awaiting == Awaiting::Trigger;
        // The next request goes out before the weighing is stored, so the weight keeps following the
        // scale while its ticket is shown.
        if (answersTrigger || answersAny) {
            m_silenceReported = false;
            sendNext();
        }
        m_display.send(m_weight);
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
        if (m_weightLogging)
            m_log.append(QStringLiteral("L:") + m_weight);
        if (answersRead || answersAny)
            answered();
        m_display.send(m_weight);
        return;
    }
    // A line of neither kind answers "READ" or a typed text: the next request goes out at once.
    if (answersRead || answersAny)
        answered();
}

void ReadCycle::waage_antwort_ausloeserChange(const QString& line)
{
    if (!line.isEmpty())
        handleLine(line.toLatin1(), true);
}

void ReadCycle::waage_antwort_laufendChange(const QString& line)
{
    if (!line.isEmpty())
        handleLine(line.toLatin1(), true);
}

void ReadCycle::setWeight(const QString& text)
{
    if (text == m_weight)
        return;
    m_weight = text;
    Q_EMIT weightChanged(m_weight);
}
