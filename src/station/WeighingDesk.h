#pragma once

#include "PendingWeighing.h"
#include "ReadingChecks.h"

#include <functional>
#include <QElapsedTimer>
#include <QObject>

class Database;
class DeviceHub;
class MessageLog;
class QLineEdit;
class QRadioButton;
class Selection;
class TagGate;
class TodayLists;
struct Configuration;

// The weighing commands of the main window and what follows the scale's reply: a command checks and
// arms a weighing with everything it is to be stored with; the reply is checked as a legal-for-trade
// station must (standstill, Min and Max, an emptied bridge for a tag), stored, shown on the
// additional display, photographed and printed, or refused with its reason in the error panel, the
// message window and the journal. "Simulation Alibi" and pasted replies are test tools of a Superuser
// with user control on; what they store is marked as simulated.
class WeighingDesk : public QObject
{
    Q_OBJECT
public:
    struct Station
    {
        Database& db;
        MessageLog& log;
        DeviceHub& devices;
        Selection& selection;
        TodayLists& lists;
        PendingWeighing& weighing;
        TagGate& gate;
        QLineEdit* tara;
        QRadioButton* aus;
        QLineEdit* graireader;
        std::function<const Configuration&()> config;
        std::function<void(const QString& text, bool visible)> fehlertext;
        // A Superuser is logged in with user control on.
        std::function<bool()> testToolsAllowed;
        std::function<void()> refreshLists;
        std::function<void()> resetSelection;
        std::function<void(qint64 number)> counterAdvanced;
        std::function<void(const QString& number, const QString& kind, const QString& weight)> photos;
        std::function<void(qint64 number, bool preview)> ticket;
    };
    explicit WeighingDesk(Station station, QObject* parent = nullptr);

    // Image5, Image6, Image11: true when the weighing was armed.
    bool first(bool byTag);
    bool second(bool byTag);
    bool single(bool byTag);
    // Button13 "Simulation Alibi".
    void simulateAlibi();
    // Whether the test tools may act now; says so in the error panel when not.
    bool testTools();

    // The scale's reply to the weighing's "PID".
    void commit(const ArmedWeighing& weighing, const ReplyParser::TriggeredReply& reply);

    static const QString WaitingReason;
    static const QString TestToolsReason;
    // A second weighing of a first weighing that only the server has, while it is away.
    static const QString NeedsServerReason;

private:
    bool allowed(const QString& reasons);
    ArmedWeighing armedNow(const QString& kind, bool byTag) const;
    bool arm(const ArmedWeighing& weighing);
    void refuse(const ArmedWeighing& weighing, const ReplyParser::TriggeredReply& reply,
                const ReadingChecks::Refusal& refusal);
    void journalRefusal(const ArmedWeighing& weighing, const ReplyParser::TriggeredReply& reply, const QString& why);

    Station m_s;
    QElapsedTimer m_clock;
    bool m_waitingShown = false;
};
