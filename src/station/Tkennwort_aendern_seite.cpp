/*
 * Dialog in which the user set by setUser changes their own password, typed masked into old, new
 * and repeated fields. The Change button runs BitBtn1Click only through the OwnPassword access
 * gate and the error boundary. BitBtn1Click passes the three texts to Login::changePassword; a
 * refusal is shown and its field selected, while success empties the fields and accepts the
 * dialog.
 */
#include "Tkennwort_aendern_seite.h"

#include "Access.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "Login.h"
#include "Prompt.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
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
    // Every field is built alike: masked, at least 220 pixels wide, one form row with its label.
    auto field = [form](const char* name, const QString& label) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(220);
        form->addRow(label, e);
        return e;
    };
    m_alt = field("kennwort_alt", QStringLiteral("altes Kennwort:"));
    m_neu = field("kennwort_neu", QStringLiteral("neues Kennwort:"));
    m_neu1 = field("kennwort_neu1", QStringLiteral("Wiederholung neues Kennwort:"));
    auto* change = new QPushButton(QStringLiteral("Ändern"));
    change->setObjectName(QStringLiteral("BitBtn1"));
    // Default, so Enter in any field starts the change; Cancel is kept from becoming the default.
    change->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
    cancel->setObjectName(QStringLiteral("abbrechen"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(change);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(change, &QPushButton::clicked, this,
            ErrorBoundary::guard(Access::gated(Access::Action::OwnPassword, [this] { BitBtn1Click(); })));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    adjustSize();
    // Centred on the primary screen; without one the dialog keeps the position Qt gives it.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tkennwort_aendern_seite::BitBtn1Click()
{
    // Only read when changePassword returned; a DatabaseError shows its explanation and leaves the
    // fields as typed.
    Login::Change result = Login::Change::Changed;
    try {
        result = Login::changePassword(m_db, m_user, m_alt->text(), m_neu->text(), m_neu1->text());
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.explained());
        return;
    }
    if (result != Login::Change::Changed) {
        // The refusal picks the field: OldWrong selects the old password, TooShort the new one,
        // any other refusal the repetition.
        QLineEdit* wrong = result == Login::Change::OldWrong  ? m_alt
                           : result == Login::Change::TooShort ? m_neu
                                                              : m_neu1;
        Prompt::instance().message(Login::refusal(result));
        wrong->selectAll();
        wrong->setFocus();
        return;
    }
    // Emptied before accepting, so no password remains in the dialog for its next opening.
    clearFields();
    accept();
}

void Tkennwort_aendern_seite::clearFields()
{
    for (QLineEdit* e : {m_alt, m_neu, m_neu1})
        e->clear();
}
