#pragma once

#include "ReplyParser.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class AdditionalDisplay;
class MessageLog;
class SerialScaleLink;
class TcpDevice;
class TriggerClient;

// The request-reply cycle with the scale. The protocol carries no request numbers, so the cycle
// keeps order itself: one request is outstanding at a time, and each kind waits for its own reply.
// - "READ" for a live reply (or a line of neither kind). Unanswered in time it is sent again, once,
//   and "Waage antwortet nicht!" is logged once until a reply comes. The repeat replaces the request
//   it repeats: its answer is followed by a short quiet spell that takes up the answer of the first
//   one, should that only have been late, so the scale never keeps a second request. A scale that is
//   slow rather than silent moves the time-out out of its way.
// - "PID" for the triggered reply of the weighing it was sent for. It goes out once per armed weighing
//   and is never repeated. Unanswered after thirty seconds the weighing is given up, and no new "PID"
//   goes out until the old one is known to be gone: its late reply came (and was logged as stray), or
//   the link was closed and opened again, which the cycle does at once and which empties the scale's
//   queue, and the scale has answered a request on the new link. Otherwise a late reply would be
//   taken for the next truck's.
// - "Z" and typed texts for any line; unanswered in time the cycle goes back to "READ".
// A reply that answers nothing outstanding (late, doubled, unsolicited, or received before the request
// went out) refreshes the weight but sends nothing. Once a second, and after anything irregular, the
// cycle waits for a quiet line before the next request, so a reply that crossed a request on the line
// cannot keep a second request at the scale for longer than that. Received bytes are handled a bounded
// number of lines per turn of the event loop, so a flooding device cannot freeze the window.
class ReadCycle : public QObject
{
    Q_OBJECT
public:
    enum class Transport
    {
        None,
        Tcp,
        Serial
    };

    ReadCycle(MessageLog& log, TcpDevice& tcp, SerialScaleLink& serial, AdditionalDisplay& display,
              QObject* parent = nullptr);

    // waage and schnittstelle_waage of the configuration. A change gives up what was outstanding.
    void configure(bool enabled, Transport transport);
    bool isEnabled() const { return m_enabled; }
    Transport transport() const { return m_transport; }

    // The weighing that "PID" is sent for (not owned; may be null).
    void setTriggerClient(TriggerClient* client) { m_client = client; }

    // The next request as the request edit (Waagenanfrage) shows it: "PID" while a weighing waits for
    // it, else "Z", a typed text or "READ".
    QString request() const;
    // A typed or pasted request text, or "Z": sent once at the next turn, then "READ" again. Setting
    // the text already shown does nothing; a change empties the incomplete line received so far.
    void setRequest(const QString& text);
    // The weighing was armed or disarmed: the shown request follows, and an idle cycle starts.
    void triggerWishChanged();

    // Sends the next request unless one is outstanding or the line is being let go quiet.
    void start();
    // The link came back: whatever was outstanding is lost, the cycle begins anew.
    void restart();
    bool requestInFlight() const { return m_awaiting != Awaiting::Nothing; }
    // A "PID" was given up and its reply may still come: no weighing can be asked for until then.
    bool triggerBlocked() const { return m_triggerBlocked; }

    // Received bytes from either link.
    void feed(const QByteArray& bytes);
    // A reply line written or pasted into a reply memo: handled as one received just now, marked as
    // made up at the station.
    void waage_antwort_ausloeserChange(const QString& line);
    void waage_antwort_laufendChange(const QString& line);

    QString weight() const { return m_weight; }
    void setWeight(const QString& text);

    // gewichtsprotokoll: every live reading goes to the message window as "L:<weight>".
    void setWeightLogging(bool on) { m_weightLogging = on; }

    // Tests shorten these.
    static int replyTimeoutMs;   // "READ", "Z" and typed texts
    static int triggerTimeoutMs; // "PID"
    static int resyncIntervalMs; // how often the line is let go quiet before a request
    static int linesPerTurn;
    // Received bytes waiting to be handled; beyond this a flood drops its oldest lines.
    static qsizetype maxQueuedBytes;

Q_SIGNALS:
    void requestChanged(const QString& text);
    void weightChanged(const QString& text);
    // The last live reading, with whether the scale called it stable.
    void liveReading(const QString& weight, bool stable);
    void triggerBlockedChanged(bool blocked);

private:
    enum class Awaiting
    {
        Nothing,
        Live,    // "READ"
        Trigger, // "PID" for a weighing
        AnyLine  // "Z" or a typed text
    };

    void sendNext(bool repeat = false);
    bool write(const QByteArray& line);
    void settle();
    void giveUpOutstanding();
    void onTimeout();
    void answered(bool irregular);
    void unexpectedLine();
    void beginQuiet();
    void quietOver();
    void setTriggerBlocked(bool blocked);
    void processQueue();
    void discardPartialLine();
    void handleLine(const QByteArray& line, bool fresh, bool simulated);
    void announceRequest();
    int liveTimeoutMs() const;
    int quietMs() const;
    qint64 now() const { return m_clock.elapsed(); }

    MessageLog& m_log;
    TcpDevice& m_tcp;
    SerialScaleLink& m_serial;
    AdditionalDisplay& m_display;
    TriggerClient* m_client = nullptr;

    // Received bytes not yet handled: m_queue from m_pos; m_queueBase counts the bytes removed
    // before it, so m_queueBase + index is a byte's position in everything ever received.
    QByteArray m_queue;
    qsizetype m_pos = 0;
    quint64 m_queueBase = 0;
    // Bytes before this position arrived before the last request went out.
    quint64 m_sentMark = 0;
    // The incomplete line received before this position was thrown away (a new request text).
    quint64 m_skipTo = 0;
    QTimer m_more;
    bool m_floodReported = false;

    QElapsedTimer m_clock;
    Awaiting m_awaiting = Awaiting::Nothing;
    QTimer m_timeout;
    // The outstanding request repeats one that went unanswered.
    bool m_repeat = false;
    qint64 m_sentAt = 0;      // when the outstanding request went out
    qint64 m_firstSentAt = 0; // when the request it repeats went out
    // How long the scale takes to answer, as seen lately (ms); rises at once, falls slowly.
    double m_latencyMs = 10;

    // The quiet spell before the next request: bytes keep it going, up to its end at the latest.
    QTimer m_quiet;
    bool m_quieting = false;
    qint64 m_quietEnd = 0;
    qint64 m_lastQuiet = 0;
    // The answer that ended a repeat came at this time; a second one during the quiet spell shows
    // that the first request was late, not lost.
    qint64 m_repeatAnsweredAt = -1;
    bool m_lateOriginal = false;

    // The last live reading when the "PID" went out, which its reply is checked against.
    QString m_liveWeight;
    bool m_liveStable = false;
    QString m_liveAtTrigger;
    bool m_liveAtTriggerStable = false;
    bool m_triggerBlocked = false;
    // The cycle is giving up its request and changing links: it sends the next one itself.
    bool m_changing = false;
    // The link was opened anew after a given-up "PID": its first answer ends the block.
    bool m_unblockOnAnswer = false;
    QString m_request = QStringLiteral("READ");
    QString m_shownRequest = QStringLiteral("READ");
    QString m_weight;
    Transport m_transport = Transport::None;
    bool m_enabled = false;
    bool m_weightLogging = false;
    bool m_silenceReported = false;
};
