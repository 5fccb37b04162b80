/*
 * Connects the RFID reader, the tag field graireader and the scale to the weighing commands. A
 * frame from the reader is parsed in RFID_ReaderRead. Unless the company editor is the active
 * window, TagGate decides from the tag, from whether a weighing is under way and from the time on
 * m_clock whether the tag may start one; an admitted tag is written into graireader. Every change
 * of that field, read or typed, runs graireaderChange, which looks up the tag's company, fills the
 * selection and calls the single, first or second weighing command by the company's trigger. The
 * gate is also fed the live weight and each stored weighing, timed on the same clock.
 */
#include "TagDesk.h"

#include "Access.h"
#include "DeviceHub.h"
#include "ErrorBoundary.h"
#include "GermanText.h"
#include "MessageLog.h"
#include "PendingWeighing.h"
#include "ReaderLink.h"
#include "Selection.h"
#include "TagFrame.h"
#include "TagLookup.h"
#include "Tfirmaanlegen.h"
#include "TodayLists.h"
#include "TodayListsView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

TagDesk::TagDesk(Station station, QObject* parent) : QObject(parent), m_s(std::move(station))
{
    // Started once here, so every time handed to the gate is measured from the same origin.
    m_clock.start();
    connect(&m_s.devices.reader(), &ReaderLink::frameRead, this,
            ErrorBoundary::guard([this](const QByteArray& frame) { RFID_ReaderRead(frame); }));
    connect(&m_s.devices.reader(), &ReaderLink::badFrame, this, [this](const QByteArray& bytes, const QString& fault) {
        // Shows at most the first 32 bytes as spaced upper-case hex; a 40-byte frame shows 32
        // bytes followed by " …".
        m_s.log.append(QStringLiteral("RFID: ungültige Daten verworfen (%1): %2")
                           .arg(fault, QString::fromLatin1(bytes.left(32).toHex(' ').toUpper()) +
                                           (bytes.size() > 32 ? QStringLiteral(" …") : QString())));
    });
    connect(m_s.graireader, &QLineEdit::textChanged, this, ErrorBoundary::guard([this](const QString& tag) { graireaderChange(tag); }));
    // Both reader commands run only for a user allowed to administer.
    connect(m_s.blockauslesen, &QPushButton::clicked, this,
            ErrorBoundary::guard(Access::gated(Access::Action::Administer, [this] { Button14Click(); })));
    connect(m_s.fehllesung, &QPushButton::clicked, this,
            ErrorBoundary::guard(Access::gated(Access::Action::Administer, [this] { Button15Click(); })));
    connect(&m_s.weighing, &PendingWeighing::stored, this,
            [this] { m_s.gate.stored(m_s.weighing.armed().inputs.rfid, m_clock.elapsed()); });
    connect(&m_s.devices.cycle(), &ReadCycle::liveReading, this, [this](const QString& weight, bool stable) {
        // A reading that does not parse as a number is dropped and never reaches the gate.
        if (const auto kg = GermanText::parseNumber(weight))
            m_s.gate.weight(*kg, stable, m_clock.elapsed());
    });
}

void TagDesk::RFID_ReaderRead(const QByteArray& frame)
{
    const TagFrame::Read read = TagFrame::parse(frame);
    m_s.log.append(QStringLiteral("Einfahrt success.."));
    // The guard appends the tag's hex text when the method returns, so each read is logged
    // completely whichever branch returns.
    const auto logged = qScopeGuard(
        [&] { m_s.log.append(QStringLiteral(" Nr-Ausf:") + read.hexText + QStringLiteral("\r\n")); });
    // The company editor registering tags takes every read.
    if (m_s.editor->isActiveWindow()) {
        // Here no gate check is made; the read goes straight into the field, where
        // graireaderChange hands it to the editor.
        if (read.tag) {
            m_s.graireader->clear();
            m_s.graireader->setText(*read.tag);
        }
        return;
    }
    // Any state other than Idle, armed or waiting for the scale, counts as under way.
    const bool underWay = m_s.weighing.state() != PendingWeighing::State::Idle;
    if (!read.tag) {
        // A status frame: no tag in range. The tag of a weighing under way stays what it was armed with.
        if (!underWay)
            m_s.graireader->clear();
        return;
    }
    const TagGate::Verdict verdict = m_s.gate.admits(*read.tag, underWay, m_clock.elapsed());
    if (verdict != TagGate::Verdict::Start) {
        ignored(*read.tag, verdict);
        return;
    }
    // Forgetting the last refusal means a later refusal of the same tag is logged again.
    m_lastIgnored.clear();
    m_fromReader = true;
    // The flag is true only while setText runs; textChanged reaches graireaderChange synchronously
    // inside that call, so a typed tag always sees it false.
    const auto done = qScopeGuard([this] { m_fromReader = false; });
    // Emptied first, so the same tag read again looks up again.
    m_s.graireader->clear();
    m_s.graireader->setText(*read.tag);
}

void TagDesk::ignored(const QString& tag, TagGate::Verdict why)
{
    // The key joins tag and verdict, so the same tag refused for a different reason is logged
    // again.
    const QString key = tag + QLatin1Char('/') + QString::number(int(why));
    if (key == m_lastIgnored)
        return; // a tag under the antenna is read again and again: said once
    m_lastIgnored = key;
    QString reason;
    switch (why) {
    case TagGate::Verdict::WeighingUnderWay:
        reason = QStringLiteral("eine Wägung läuft");
        break;
    case TagGate::Verdict::NotEmptiedSinceStored:
        reason = QStringLiteral("die Brücke war seit der letzten Wägung nicht leer");
        break;
    case TagGate::Verdict::BridgeEmpty:
        reason = QStringLiteral("die Brücke ist leer");
        break;
    case TagGate::Verdict::StoredTagStillRead:
        reason = QStringLiteral("der Tag der letzten Wägung wird noch gelesen, ihr Lkw ist eben erst abgefahren");
        break;
    case TagGate::Verdict::AfterRefusal:
        reason = QStringLiteral("die letzte Wägung wurde eben abgewiesen");
        break;
    // Start is never passed here by RFID_ReaderRead; it logs nothing.
    case TagGate::Verdict::Start:
        return;
    }
    m_s.log.append(QStringLiteral("RFID %1 nicht übernommen: %2.").arg(tag, reason));
}

void TagDesk::graireaderChange(const QString& tag)
{
    // The clear before each setText emits an empty text, which stops here.
    if (tag.isEmpty())
        return;
    // A tag starts nothing while nobody who may weigh is logged in, whoever wrote it into the field.
    if (!Access::allows(Access::Action::Weigh)) {
        // A tag typed into the field is dropped without a log entry; only a read one is logged.
        if (m_fromReader)
            m_s.log.append(QStringLiteral("RFID %1 nicht übernommen: niemand ist angemeldet.").arg(tag));
        return;
    }
    if (m_s.editor->isActiveWindow()) {
        m_s.editor->setTag(tag);
        return;
    }
    const std::optional<TagLookup::Company> company = TagLookup::find(m_s.db, tag);
    if (!company) {
        m_s.fehlertext(QStringLiteral("Grai an keine Firma vergeben !"), true);
        return;
    }
    m_s.fehlertext(QString(), false);
    // Another company's tag: the product, vehicle and tare chosen for the truck before (one whose
    // weighing was refused, say) do not go with this one.
    const QString before = m_s.selection.value(Selection::FirmaId);
    // For example, a selection holding company 7 is reset when the tag belongs to company 9, but
    // kept when the tag is again company 7.
    if (!before.isEmpty() && before != QString::number(company->id))
        m_s.selection.resetLoad();
    m_s.selection.setCompany(company->id, company->name, company->address, company->plz, company->ort, false);
    m_s.selection.applyPreferences(m_s.db, company->product, company->vehicle, false);
    // Taken before the command runs, since the command may change the field and the flag.
    const bool byTag = m_fromReader;
    // A trigger other than these two values fills the selection and starts no weighing.
    if (company->trigger == QLatin1String("Einzelwiegung")) {
        m_s.single(byTag);
    } else if (company->trigger == QLatin1String("Ein-Ausfahrt")) {
        // The company's open first weighing becomes the current row, as if the operator chose it.
        const int row = TagLookup::openFirstRow(m_s.lists.query(TodayLists::Erstwiegungen), company->id);
        // openFirstRow gives a negative row when the company has no open first weighing, which
        // starts a new first weighing instead.
        if (row >= 0) {
            m_s.listsView->select(TodayLists::Erstwiegungen, row);
            m_s.second(byTag);
        } else {
            m_s.first(byTag);
        }
    }
}

void TagDesk::Button14Click()
{
    m_s.devices.reader().send(ReaderLink::Blockauslesen);
}

void TagDesk::Button15Click()
{
    // The field is cleared only when the command was sent.
    if (m_s.devices.reader().send(ReaderLink::Fehllesung))
        m_s.graireader->clear();
}
