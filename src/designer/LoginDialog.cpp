/*
 * Provides the designer's login dialog and the open function that puts the designer window behind
 * it. The dialog passes the typed name and password to LayoutAccess::attempt. On a refusal it
 * shows the message and stays open; on success it keeps the user and accepts. open asks
 * LayoutAccess whether a login is needed and runs the dialog modally when it is. It then records
 * the user's name, or an empty one, in the journal, and only after that creates the TForm1 window.
 */
#include "LoginDialog.h"

#include "ErrorBoundary.h"
#include "Journal.h"
#include "LayoutAccess.h"
#include "Modal.h"
#include "Prompt.h"
#include "TForm1.h"
#include "Ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using ErrorBoundary::guard;

namespace Designer {

LoginDialog::LoginDialog(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("anmeldung"));
    setWindowTitle(QStringLiteral("Anmeldung Labeldesigner"));
    auto* g = new QGridLayout(this);
    auto* note = new QLabel(QStringLiteral("Layouts ändern dürfen Benutzer mit der Berechtigung \"Admin\" oder "
                                           "\"Superuser\"."));
    note->setWordWrap(true);
    m_name = Ui::named(new QLineEdit, "benutzername");
    m_password = Ui::named(new QLineEdit, "kennwort");
    m_password->setEchoMode(QLineEdit::Password);
    auto* anmelden = Ui::named(new QPushButton(QStringLiteral("Anmelden")), "anmelden");
    auto* abbrechen = Ui::named(new QPushButton(QStringLiteral("Abbrechen")), "abbrechen");
    g->addWidget(note, 0, 0, 1, 2);
    g->addWidget(Ui::buddy(QStringLiteral("Benutzername:"), m_name), 1, 0);
    g->addWidget(m_name, 1, 1);
    g->addWidget(Ui::buddy(QStringLiteral("Kennwort:"), m_password), 2, 0);
    g->addWidget(m_password, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(anmelden);
    buttons->addWidget(abbrechen);
    g->addLayout(buttons, 3, 0, 1, 2);
    Ui::defaultButton(this, anmelden);
    // Enter in the name field only moves the focus to the password field; it does not try the
    // login.
    connect(m_name, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(anmelden, &QPushButton::clicked, this, guard([this] { anmeldenClick(); }));
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

void LoginDialog::anmeldenClick()
{
    QString message;
    // m_user is overwritten on every try, so after a refusal it is empty and user() cannot report
    // an earlier success.
    m_user = LayoutAccess::attempt(m_db, m_name->text(), m_password->text(), message);
    // The password is typed anew, by whoever tries next.
    m_password->clear();
    // The password was cleared above in both cases, so after a refusal the operator types it again
    // from the password field.
    if (!m_user) {
        Prompt::instance().message(message);
        m_password->setFocus();
        return;
    }
    accept();
}

std::unique_ptr<TForm1> open(Database& db, const QString& designerDir)
{
    if (LayoutAccess::loginRequired(db)) {
        LoginDialog login(db);
        // A rejected or closed dialog returns no window, and an accepted dialog is only taken when
        // a user is set as well.
        if (Modal::run(&login) != QDialog::Accepted || !login.user())
            return nullptr;
        Journal::setUser(login.user()->name);
    } else {
        // Without user control the journal gets an empty user name instead of a login.
        Journal::setUser(QString());
    }
    return std::make_unique<TForm1>(db, designerDir);
}

} // namespace Designer
