#pragma once

#include "TriggerClient.h"
#include "WeighingRecorder.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QString>

class MessageLog;

// What a weighing is stored with, fixed when it is armed: nothing the operator or a reader does
// afterwards (another selection, another tag, another list row) changes it.
struct ArmedWeighing
{
    QString kind; // "Erstwiegung", "Zweitwiegung", "Einzelwiegung"
    // Selection, tare with its kind, tag and direction as they were when the weighing was armed.
    WeighingRecorder::Inputs inputs;
    // The open first weighing that a second weighing completes, as chosen when it was armed.
    std::optional<WeighingRecorder::OpenFirst> first;
    // Started by an RFID read rather than by the operator.
    bool byTag = false;
};

// The life of one weighing: armed with its kind by a weighing command, its "PID" sent by the read
// cycle, its triggered reply awaited, then stored, refused or given up. Only the reply to the "PID"
// that went out for this weighing can store it; every other triggered reply is logged and dropped.
//
//   Idle --arm--> Armed --"PID" sent--> Sent --its reply--> Committing --confirmStored--> Idle (stored)
//                  ^ arm again: the last      |                           '--disarm-----> Idle (refused)
//                    command wins             |--no reply in time--> Idle (given up, selection kept)
//                                             '--disarm (reset)----> Idle, the "PID" still out
//
// While a sent "PID" is unanswered nothing can be armed: its reply could otherwise store the next
// truck with this truck's weight.
class PendingWeighing : public QObject, public TriggerClient
{
    Q_OBJECT
public:
    enum class State
    {
        Idle,
        Armed,
        Sent,
        Committing
    };

    explicit PendingWeighing(MessageLog& log, QObject* parent = nullptr);

    State state() const { return m_state; }
    // wiegeart: the kind armed or awaiting its reply; empty when idle.
    QString kind() const { return m_kind; }
    // What the weighing under way is stored with.
    const ArmedWeighing& armed() const { return m_armed; }
    // Alibitext: the alibi number of the reply being stored; empty otherwise.
    QString alibi() const { return m_alibi; }
    // A "PID" is out at the scale and unanswered, whether or not a weighing still waits for it.
    bool busy() const { return m_triggerOut; }

    // A weighing command: the weighing waits for the next turn of the read cycle. Before its "PID"
    // has gone out a later command replaces it. Arms nothing and returns false while busy().
    bool arm(const ArmedWeighing& weighing);
    // "Simulation Alibi": stores a weighing with a reply made up by the station, without the scale.
    // Returns false while busy().
    bool simulate(const ArmedWeighing& weighing, const ReplyParser::TriggeredReply& reply);
    // The selection reset, or the commit refusing the weighing: nothing is pending any more. A "PID"
    // already sent stays unanswered at the scale; its reply will be logged, not stored.
    void disarm();
    // The commit stored the weighing.
    void confirmStored();

    // Stores the weighing of kind with the reply that belongs to it, and says so with confirmStored()
    // or disarm() before anything that can wait (a message box, photos, the ticket preview). No later
    // reply can store this weighing again.
    using Commit = std::function<void(const ArmedWeighing& weighing, const ReplyParser::TriggeredReply& reply)>;
    void setCommit(Commit commit) { m_commit = std::move(commit); }

    bool wantsTrigger() const override { return m_state == State::Armed; }
    void triggerSent() override;
    void triggerAnswered(const ReplyParser::TriggeredReply& reply) override;
    void strayTrigger(const ReplyParser::TriggeredReply& reply) override;
    void triggerUnanswered() override;

    // The reasons shown in the error panel.
    static const QString BusyReason;
    static const QString GivenUpReason;

Q_SIGNALS:
    // State, kind or alibi changed, or the scale is no longer busy.
    void changed();
    // The scale delivered no weighing for the sent "PID"; the selection stays for the retry.
    void givenUp();
    // The weighing that was pending is stored; or it ended without being stored (given up, refused,
    // reset).
    void stored();
    void abandoned();

private:
    void set(State state, const QString& kind, const QString& alibi);
    void take(const ReplyParser::TriggeredReply& reply);

    MessageLog& m_log;
    Commit m_commit;
    State m_state = State::Idle;
    ArmedWeighing m_armed;
    QString m_kind;
    QString m_alibi;
    bool m_triggerOut = false;
};
