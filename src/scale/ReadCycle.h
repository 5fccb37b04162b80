#pragma once

#include "ReplyParser.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class AdditionalDisplay;
class MessageLog;
class SerialScaleLink;
class TcpDevice;
class TriggerClient;

// The request-reply cycle with the scale. One request is outstanding at a time and each kind of
// request waits for its own kind of reply:
// - "READ" for a live reply (or a line of neither kind). Unanswered after two seconds it is sent again
//   and "Waage antwortet nicht!" is logged once until a reply comes. Then nothing more goes out until
//   six seconds pass without any reply: a slow scale answers both, a lost request is given up.
// - "PID" for the triggered reply of the weighing it was sent for. It goes out once per armed weighing
//   and is never repeated; unanswered after thirty seconds the weighing is given up.
// - "Z" and typed texts for any line; unanswered after two seconds the cycle goes back to "READ".
// A reply that answers nothing outstanding (late, doubled, unsolicited, or already received before
// the request went out) refreshes the weight but sends nothing, so a late scale never gets more
// requests piled up than one resend. Received bytes are handled a bounded number of lines per turn
// of the event loop, so a flooding device cannot freeze the window.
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

    // Sends the next request unless one is outstanding.
    void start();
    // The link came back: whatever was outstanding is lost, the cycle begins anew.
    void restart();
    bool requestInFlight() const { return m_awaiting != Awaiting::Nothing; }

    // Received bytes from either link.
    void feed(const QByteArray& bytes);
    // A reply line written or pasted into a reply memo: handled as one received just now.
    void waage_antwort_ausloeserChange(const QString& line);
    void waage_antwort_laufendChange(const QString& line);

    QString weight() const { return m_weight; }
    void setWeight(const QString& text);

    // gewichtsprotokoll: every live reading goes to the message window as "L:<weight>".
    void setWeightLogging(bool on) { m_weightLogging = on; }

    // Tests shorten these.
    static int replyTimeoutMs;   // "READ", "Z" and typed texts
    static int triggerTimeoutMs; // "PID"
    static int linesPerTurn;
    // Received bytes waiting to be handled; beyond this a flood drops its oldest lines.
    static qsizetype maxQueuedBytes;

Q_SIGNALS:
    void requestChanged(const QString& text);
    void weightChanged(const QString& text);

private:
    enum class Awaiting
    {
        Nothing,
        Live,    // "READ"
        Trigger, // "PID" for a weighing
        AnyLine  // "Z" or a typed text
    };

    void sendNext(int earlierReads = 0);
    bool write(const QByteArray& line);
    void settle();
    void giveUpOutstanding();
    void onTimeout();
    void answered();
    void processQueue();
    void discardPartialLine();
    void handleLine(const QByteArray& line, bool fresh);
    void announceRequest();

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

    Awaiting m_awaiting = Awaiting::Nothing;
    int m_unansweredReads = 0;      // a resent "READ" may be answered twice
    int m_silentTurns = 0;
    QTimer m_timeout;
    QString m_request = QStringLiteral("READ");
    QString m_shownRequest = QStringLiteral("READ");
    QString m_weight;
    Transport m_transport = Transport::None;
    bool m_enabled = false;
    bool m_weightLogging = false;
    bool m_silenceReported = false;
};
