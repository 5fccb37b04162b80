#include "Tkennwort_aendern_seite.h"

#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "Login.h"
#include "Prompt.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

Tkennwort_aendern_seite::Tkennwort_aendern_seite(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("kennwort_aendern_seite"));
    setWindowTitle(QStringLiteral("Kennwort ändern"));
    setModal(true);
    auto* form = new QFormLayout(this);
    auto field = [this, form](const char* name, const QString& label) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(220);
        form->addRow(label, e);
        return e;
    };
    m_alt = field("kennwort_alt", QStringLiteral("altes Kennwort:"));
    m_neu = field("kennwort_neu", QStringLiteral("neues Kennwort:"));
    m_neu1 = field("kennwort_neu1", QStringLiteral("Wiederholung neues Kennwort:"));
    auto* change = new QPushButton(QStringLiteral("Ändern"));
    change->setObjectName(QStringLiteral("BitBtn1"));
    change->setDefault(true);
    form->addRow(QString(), change);
    connect(change, &QPushButton::clicked, this, ErrorBoundary::guard([this] { BitBtn1Click(); }));
    adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tkennwort_aendern_seite::BitBtn1Click()
{
    bool changed = false;
    try {
        changed = Login::changePassword(m_db, m_user, m_alt->text(), m_neu->text(), m_neu1->text());
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.explained());
        return;
    }
    if (!changed) {
        Prompt::instance().message(QString::fromUtf8(Login::ChangeRefused));
        return;
    }
    accept();
}
