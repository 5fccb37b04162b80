#include "UserSession.h"

#include "ErrorBoundary.h"
#include "Journal.h"
#include "LoginPanel.h"
#include "Modal.h"
#include "Prompt.h"
#include "Roles.h"
#include "Tkennwort_aendern_seite.h"
#include "UserTableModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using ErrorBoundary::guard;

UserSession::UserSession(Database& db, UserTableModel& users, Controls controls,
                         std::function<void()> reopenConfiguration, std::function<void(int)> showPage, QObject* parent)
    : QObject(parent), m_db(db), m_users(users), m_c(controls), m_reopenConfiguration(std::move(reopenConfiguration)),
      m_showPage(std::move(showPage))
{
    connect(m_c.panel->login, &QPushButton::clicked, this, guard([this] { Button11Click(); }));
    connect(m_c.kennwortAendern, &QPushButton::clicked, this, guard([this] { kennwort_aendernClick(); }));
    connect(m_c.abmelden, &QPushButton::clicked, this, guard([this] { abmeldenClick(); }));
}

void UserSession::configurationApplied(bool userControl)
{
    if (userControl) {
        showLogin();
        return;
    }
    // Nobody logs in: no page is withheld, and the journal names no one.
    Journal::setUser(QString());
    m_c.panel->hide();
    setLocked(false);
    m_c.abmelden->hide();
    for (QPushButton* b : m_c.pages)
        b->show();
    Q_EMIT userChanged();
}

void UserSession::showLogin()
{
    m_user.reset();
    Journal::setUser(QString());
    m_c.panel->kennwort->clear();
    m_c.panel->setGeometry(m_c.window->rect());
    m_c.panel->show();
    m_c.panel->raise();
    setLocked(true);
    m_c.panel->benutzername->setFocus();
    Q_EMIT userChanged();
}

void UserSession::setLocked(bool locked)
{
    // Behind the login panel nothing can be reached, by the mouse or by the keyboard.
    for (QWidget* w : m_c.window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w != m_c.panel && !w->isWindow())
            w->setEnabled(!locked);
    }
}

void UserSession::Button11Click()
{
    const std::optional<Login::User> user =
        Login::attempt(m_db, m_c.panel->benutzername->text(), m_c.panel->kennwort->text());
    if (!user) {
        Prompt::instance().message(QStringLiteral("Benutzername oder Kennwort ungültig!"));
        return;
    }
    m_user = user;
    Journal::setUser(user->name);
    // The next one to sit down finds no password in the panel.
    m_c.panel->kennwort->clear();
    m_c.kennwortAendern->show();
    m_c.abmelden->show();
    m_c.panel->hide();
    setLocked(false);
    m_c.anzeige->show();
    const Roles::Role role = Roles::parse(user->role);
    if (role == Roles::Role::Superuser)
        Prompt::instance().message(QStringLiteral("Superuser"));
    const Roles::Pages pages = Roles::pages(role);
    const bool allowed[3] = {pages.videoansicht, pages.konfiguration, pages.administration};
    for (int i = 0; i < 3; ++i)
        m_c.pages[i]->setVisible(allowed[i]);
    // A page whose button the role does not have is not left open either.
    if (!allowed[m_c.anzeige->currentIndex()])
        m_showPage(0);
    m_users.reload();
    Q_EMIT userChanged();
}

void UserSession::kennwort_aendernClick()
{
    if (!m_user)
        return;
    m_c.dialog->setUser(m_user->id);
    // A changed password is used from the next login on, which the configuration asks for anew.
    if (Modal::run(m_c.dialog) == QDialog::Accepted)
        m_reopenConfiguration();
}

void UserSession::abmeldenClick()
{
    showLogin();
}
