/*
 * Carries one weighing through Idle, Armed, Sent and Committing, driven by the read cycle through
 * the TriggerClient calls. m_triggerOut tracks the outstanding "PID" apart from the state, so a
 * reset while Sent still blocks arming until the reply or the timeout clears it. Every state, kind
 * or alibi change goes through set, which emits changed only when something differs.
 */
#include "PendingWeighing.h"

#include "MessageLog.h"

const QString PendingWeighing::BusyReason = QStringLiteral(" Wägung läuft, bitte warten! ");
const QString PendingWeighing::GivenUpReason =
    QStringLiteral(" Waage hat keine Wägung geliefert! Bitte erneut wiegen. ");

PendingWeighing::PendingWeighing(MessageLog& log, QObject* parent) : QObject(parent), m_log(log) {}

void PendingWeighing::set(State state, const QString& kind, const QString& alibi)
{
    if (state == m_state && kind == m_kind && alibi == m_alibi)
        return;
    m_state = state;
    m_kind = kind;
    m_alibi = alibi;
    Q_EMIT changed();
}

bool PendingWeighing::arm(const ArmedWeighing& weighing)
{
    // Refused while a "PID" is out, whatever the state.
    if (m_triggerOut)
        return false;
    m_armed = weighing;
    set(State::Armed, weighing.kind, QString());
    return true;
}

bool PendingWeighing::simulate(const ArmedWeighing& weighing, const ReplyParser::TriggeredReply& reply)
{
    if (m_triggerOut)
        return false;
    m_armed = weighing;
    set(State::Sent, weighing.kind, QString());
    take(reply);
    return true;
}

void PendingWeighing::disarm()
{
    // Read before set, which clears the state.
    const bool pending = m_state != State::Idle;
    set(State::Idle, QString(), QString());
    if (pending)
        Q_EMIT abandoned();
}

void PendingWeighing::confirmStored()
{
    if (m_state != State::Committing)
        return;
    set(State::Idle, QString(), m_alibi);
    Q_EMIT stored();
}

void PendingWeighing::triggerSent()
{
    m_triggerOut = true;
    set(State::Sent, m_kind, m_alibi);
}

void PendingWeighing::triggerAnswered(const ReplyParser::TriggeredReply& reply)
{
    m_triggerOut = false;
    if (m_state == State::Sent) {
        take(reply);
        return;
    }
    // A reply that finds no Sent state is logged, never committed.
    strayTrigger(reply); // the weighing was reset meanwhile
    Q_EMIT changed();    // the scale is no longer busy
}

void PendingWeighing::strayTrigger(const ReplyParser::TriggeredReply& reply)
{
    m_log.append(QStringLiteral("Wägung der Waage ohne wartende Wiegung nicht gespeichert: %1 kg, Alibinr. %2")
                     .arg(reply.weight, reply.alibi));
}

void PendingWeighing::triggerUnanswered()
{
    m_triggerOut = false;
    if (m_state != State::Sent) {
        Q_EMIT changed(); // the scale is no longer busy
        return;
    }
    m_log.append(QStringLiteral("Waage hat auf PID nicht geantwortet: %1 abgebrochen.").arg(m_kind));
    set(State::Idle, QString(), QString());
    Q_EMIT givenUp();
    Q_EMIT abandoned();
}

void PendingWeighing::take(const ReplyParser::TriggeredReply& reply)
{
    // From here no later reply can store this weighing again, whatever the commit does.
    const ArmedWeighing weighing = m_armed;
    set(State::Committing, QString(), reply.alibi);
    if (m_commit)
        m_commit(weighing, reply);
    if (m_state == State::Committing) // the commit said nothing: it is over all the same
        set(State::Idle, QString(), QString());
}
