#include "WeighingDesk.h"

#include "Configuration.h"
#include "Database.h"
#include "DatabaseError.h"
#include "DeviceHub.h"
#include "ErrorBoundary.h"
#include "GermanText.h"
#include "Journal.h"
#include "MessageLog.h"
#include "Prompt.h"
#include "Selection.h"
#include "TagGate.h"
#include "TodayLists.h"
#include "WeighingCommands.h"
#include "WeighingRecorder.h"

#include <QLineEdit>
#include <QRadioButton>

const QString WeighingDesk::WaitingReason =
    QStringLiteral(" Die Verbindung zur Waage wird neu aufgebaut, die Wägung wartet! ");
const QString WeighingDesk::NeedsServerReason =
    QStringLiteral(" Zweitwiegung nur mit Datenbankserver: er ist nicht erreichbar! ");
const QString WeighingDesk::TestToolsReason = QStringLiteral(
    " Simulierte Wägungen nur für einen angemeldeten Superuser bei eingeschalteter Benutzersteuerung! ");

namespace {

// An id as the journal keeps it: a number when it is one.
QVariant idValue(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? QVariant(v) : (text.isEmpty() ? QVariant() : QVariant(text));
}

QVariant textValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

WeighingDesk::WeighingDesk(Station station, QObject* parent) : QObject(parent), m_s(std::move(station))
{
    m_clock.start();
    // A weighing armed while a given-up "PID" may still be answered waits, and the operator sees why.
    connect(&m_s.devices.cycle(), &ReadCycle::triggerBlockedChanged, this, [this](bool blocked) {
        if (!blocked && m_waitingShown) {
            m_waitingShown = false;
            m_s.fehlertext(QString(), false);
        }
    });
}

bool WeighingDesk::allowed(const QString& reasons)
{
    // The scale is weighing for a "PID" already: its reply must not meet another weighing.
    if (m_s.weighing.busy()) {
        m_s.fehlertext(PendingWeighing::BusyReason, true);
        return false;
    }
    if (!reasons.isEmpty()) {
        m_s.fehlertext(reasons, true);
        return false;
    }
    m_s.fehlertext(QString(), false);
    m_waitingShown = false;
    return true;
}

ArmedWeighing WeighingDesk::armedNow(const QString& kind, bool byTag) const
{
    ArmedWeighing w;
    w.kind = kind;
    w.inputs = WeighingRecorder::fromSelection(m_s.selection);
    w.inputs.rfid = m_s.graireader->text();
    w.inputs.out = m_s.aus->isChecked();
    w.byTag = byTag;
    return w;
}

bool WeighingDesk::arm(const ArmedWeighing& weighing)
{
    if (!m_s.weighing.arm(weighing))
        return false;
    if (m_s.devices.cycle().triggerBlocked()) {
        m_waitingShown = true;
        m_s.fehlertext(WaitingReason, true);
    }
    return true;
}

bool WeighingDesk::first(bool byTag)
{
    return allowed(WeighingCommands::firstReasons(m_s.selection, m_s.config().waage)) &&
           arm(armedNow(QStringLiteral("Erstwiegung"), byTag));
}

bool WeighingDesk::second(bool byTag)
{
    const auto open = WeighingRecorder::openFirst(m_s.lists.query(TodayLists::Erstwiegungen));
    // Without the server the list holds only the first weighings made since; the others need it.
    if (!open && m_s.db.diverted() && m_s.config().waage)
        return allowed(NeedsServerReason);
    if (!allowed(WeighingCommands::secondReasons(m_s.config().waage, open.has_value())))
        return false;
    ArmedWeighing w = armedNow(QStringLiteral("Zweitwiegung"), byTag);
    w.first = open;
    return arm(w);
}

bool WeighingDesk::single(bool byTag)
{
    if (!allowed(WeighingCommands::singleReasons(m_s.selection, m_s.config().waage)))
        return false;
    const QString tare = m_s.tara->text();
    if (tare.isEmpty()) {
        Prompt::instance().message(QStringLiteral("Es muss eine Tara bei einer Einzelwiegung eingegeben werden!"));
        return false;
    }
    // A tare that could be read two ways is not guessed: the operator says which.
    const GermanText::Typed typed = GermanText::parseTyped(tare);
    if (!typed.value || *typed.value < 0) {
        Prompt::instance().message(typed.value ? QStringLiteral("Tara: sie darf nicht negativ sein.")
                                               : typed.problem(QStringLiteral("Tara"), tare));
        return false;
    }
    // No truck's tare is more than the scale can weigh: a slip of the keyboard.
    if (*typed.value > m_s.config().hoechstlast) {
        Prompt::instance().message(QStringLiteral("Tara: %1 kg liegt über der Höchstlast der Waage von %2 kg.")
                                       .arg(GermanText::weight(*typed.value), GermanText::weight(m_s.config().hoechstlast)));
        return false;
    }
    return arm(armedNow(QStringLiteral("Einzelwiegung"), byTag));
}

bool WeighingDesk::testTools()
{
    if (m_s.testToolsAllowed())
        return true;
    m_s.fehlertext(TestToolsReason, true);
    return false;
}

void WeighingDesk::simulateAlibi()
{
    if (!testTools())
        return;
    // A single weighing of the weight on display with a made-up reply, without the checks of the
    // command; a real "PID" awaiting its reply goes first.
    const QString weight = m_s.devices.cycle().weight().rightJustified(10, QLatin1Char(' '));
    const QString line = QStringLiteral("PIDST,1,") + weight + QStringLiteral("Kg,        8300Kg,DEMO0-DEMO02 \r\n");
    ReplyParser::TriggeredReply reply = ReplyParser::parseTriggered(line);
    reply.simulated = true;
    if (!m_s.weighing.simulate(armedNow(QStringLiteral("Einzelwiegung"), false), reply))
        m_s.fehlertext(PendingWeighing::BusyReason, true);
}

void WeighingDesk::commit(const ArmedWeighing& w, const ReplyParser::TriggeredReply& reply)
{
    m_s.log.append(w.kind);
    const Configuration& config = m_s.config();
    if (const auto refusal =
            ReadingChecks::check(reply, config, ReadingChecks::Context{w.byTag, m_s.gate.emptiedSinceStored()})) {
        refuse(w, reply, *refusal);
        return;
    }
    WeighingRecorder::Inputs in = w.inputs;
    in.weight = reply.weight;
    in.alibi = reply.alibi;
    in.simulated = reply.simulated;
    WeighingRecorder::Stored stored;
    try {
        try {
            stored = WeighingRecorder(m_s.db).store(w.kind, in, w.first, config);
        } catch (const DatabaseError& e) {
            // The server went away under this weighing: it turned the station to its outbox, and the
            // reading is stored there. Nothing of it reached the server (its transaction is gone).
            m_s.db.noteFailure(e); // whichever call it was, the station turns to its outbox
            if (e.reason() != DatabaseError::Reason::Unreachable || !m_s.db.diverted())
                throw;
            if (w.first && !WeighingRecorder::isOpenFirst(m_s.db, w.first->number)) {
                const QString why =
                    QStringLiteral("Die Zweitwiegung zur Erstwiegung %1 braucht den Datenbankserver, und er ist nicht "
                                   "erreichbar. Die Lesung ist im Protokoll festgehalten; bitte erneut wiegen, wenn "
                                   "der Server wieder antwortet.")
                        .arg(w.first->number);
                m_s.weighing.disarm();
                journalRefusal(w, reply, why);
                m_s.fehlertext(NeedsServerReason, true);
                m_s.log.append(why);
                return;
            }
            stored = WeighingRecorder(m_s.db).store(w.kind, in, w.first, config);
        }
    } catch (const ReadingRefused& e) {
        refuse(w, reply, {e.reason(), e.message()});
        return;
    } catch (const WeighingError& e) {
        // Nothing stored: the operator corrects the entry and weighs again with the same selection.
        m_s.weighing.disarm();
        journalRefusal(w, reply, e.message());
        Prompt::instance().message(e.message());
        return;
    } catch (const DatabaseError& e) {
        m_s.weighing.disarm();
        // The reading is evidence even when it could not be stored: the journal keeps it if it can.
        journalRefusal(w, reply, QStringLiteral("nicht gespeichert: ") + e.message());
        Prompt::instance().message(QStringLiteral("Die Wiegung wurde nicht gespeichert.\n\n") + e.explained());
        return;
    }
    if (stored.number == 0) {
        m_s.weighing.disarm(); // no known kind
        return;
    }
    m_s.weighing.confirmStored();
    // The driver's display shows a triggered reading only once it is stored.
    m_s.devices.display().send(reply.weight);
    if (reply.simulated)
        m_s.log.append(QStringLiteral("Simulierte Wägung gespeichert: Wiegenummer %1 (kein Messwert der Waage).")
                           .arg(stored.number));
    if (w.kind != QLatin1String("Zweitwiegung"))
        m_s.counterAdvanced(stored.number);
    // The weighing is stored and consumed before anything can wait on the operator (photos, the
    // ticket preview): a weighing armed meanwhile is not touched by what follows.
    // Lists that cannot be read (the server went away right after it stored this weighing) must not
    // cost the weighing its ticket: that error is told by itself and the rest goes on.
    ErrorBoundary::run([this] { m_s.refreshLists(); });
    m_s.resetSelection();
    const QString number = QString::number(stored.number);
    if (config.video)
        m_s.photos(number, w.kind, in.weight);
    if (stored.ticket)
        m_s.ticket(stored.number, stored.preview);
}

void WeighingDesk::refuse(const ArmedWeighing& w, const ReplyParser::TriggeredReply& reply,
                          const ReadingChecks::Refusal& refusal)
{
    // The selection stays for the retry; nothing of the reading is stored or shown to the driver.
    m_s.weighing.disarm();
    m_s.gate.refused(m_clock.elapsed());
    m_s.fehlertext(refusal.reason, true);
    m_s.log.append(QStringLiteral("Wägung abgewiesen (%1): %2. Gelesen: %3 kg, Status %4, Alibinr. %5")
                       .arg(w.kind, refusal.detail, reply.weight, reply.status, reply.alibi));
    journalRefusal(w, reply, refusal.reason.trimmed() + QLatin1Char(' ') + refusal.detail);
}

void WeighingDesk::journalRefusal(const ArmedWeighing& w, const ReplyParser::TriggeredReply& reply, const QString& why)
{
    const WeighingRecorder::Inputs& in = w.inputs;
    QList<std::pair<QString, QVariant>> values{
        {QStringLiteral("art"), w.kind},
        {QStringLiteral("grund"), why},
        {QStringLiteral("gewicht"), textValue(reply.weight)},
        {QStringLiteral("status"), textValue(reply.status)},
        {QStringLiteral("alibi"), textValue(reply.alibi)},
        {QStringLiteral("Firma_id"), idValue(in.companyId)},
        {QStringLiteral("Material_id"), idValue(in.productId)},
        {QStringLiteral("Fahrzeug_id"), idValue(in.vehicleId)},
        {QStringLiteral("RFID"), textValue(in.rfid)},
        {QStringLiteral("ausloeser"), w.byTag ? QStringLiteral("RFID") : QStringLiteral("Bediener")},
    };
    if (w.kind == QLatin1String("Einzelwiegung"))
        values.append({QStringLiteral("tara"), textValue(in.tare)});
    if (w.first)
        values.append({QStringLiteral("erstwiegung"), QVariant(w.first->number)});
    if (reply.simulated)
        values.append({QStringLiteral("simulation"), QVariant(qint64(1))});
    try {
        Journal::recordRefusal(m_s.db, values);
    } catch (const DatabaseError& e) {
        m_s.log.append(QStringLiteral("Die Abweisung konnte nicht ins Wiegeprotokoll geschrieben werden: ") + e.text());
    }
}
