#include "TagDesk.h"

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
    connect(&m_s.devices.reader(), &ReaderLink::frameRead, this,
            ErrorBoundary::guard([this](const QByteArray& read) { RFID_ReaderRead(read); }));
    connect(m_s.graireader, &QLineEdit::textChanged, this, ErrorBoundary::guard([this](const QString& tag) { graireaderChange(tag); }));
    connect(m_s.blockauslesen, &QPushButton::clicked, this, ErrorBoundary::guard([this] { Button14Click(); }));
    connect(m_s.fehllesung, &QPushButton::clicked, this, ErrorBoundary::guard([this] { Button15Click(); }));
    connect(&m_s.weighing, &PendingWeighing::stored, this, [this] { m_guard.stored(); });
    connect(&m_s.weighing, &PendingWeighing::abandoned, this, [this] { m_guard.abandoned(); });
    connect(&m_s.devices.cycle(), &ReadCycle::weightChanged, this, [this](const QString& weight) {
        if (const auto kg = GermanText::parseNumber(weight))
            m_guard.weight(*kg);
    });
}

void TagDesk::RFID_ReaderRead(const QByteArray& read)
{
    const TagFrame::Read frame = TagFrame::parse(read);
    m_s.log.append(QStringLiteral("Einfahrt success.."));
    // A truck under the antenna is reported again and again; its tag starts nothing twice. The
    // company editor registering tags takes every read.
    const bool repeated = frame.tag && !m_s.editor->isActiveWindow() && !m_guard.admits(*frame.tag);
    if (!repeated) {
        m_fromReader = true;
        const auto done = qScopeGuard([this] { m_fromReader = false; });
        // Emptied first, so the same tag read again looks up again.
        m_s.graireader->clear();
        if (frame.tag)
            m_s.graireader->setText(*frame.tag);
    }
    m_s.log.append(QStringLiteral(" Nr-Ausf:") + frame.hexText + QStringLiteral("\r\n"));
}

void TagDesk::graireaderChange(const QString& tag)
{
    if (tag.isEmpty())
        return;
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
    m_s.selection.setCompany(company->id, company->name, company->address, company->plz, company->ort, false);
    m_s.selection.applyPreferences(m_s.db, company->product, company->vehicle, false);
    bool armed = false;
    if (company->trigger == QLatin1String("Einzelwiegung")) {
        armed = m_s.single();
    } else if (company->trigger == QLatin1String("Ein-Ausfahrt")) {
        // The company's open first weighing becomes the current row, as if the operator chose it.
        const int row = TagLookup::openFirstRow(m_s.lists.query(TodayLists::Erstwiegungen), company->id);
        if (row >= 0) {
            m_s.listsView->select(TodayLists::Erstwiegungen, row);
            armed = m_s.second();
        } else {
            armed = m_s.first();
        }
    }
    if (armed && m_fromReader)
        m_guard.armed(tag);
}

void TagDesk::Button14Click()
{
    m_s.devices.reader().send(ReaderLink::Blockauslesen);
}

void TagDesk::Button15Click()
{
    if (m_s.devices.reader().send(ReaderLink::Fehllesung))
        m_s.graireader->clear();
}
