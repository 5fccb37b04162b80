#include "UserSession.h"

#include "Access.h"
#include "ErrorBoundary.h"
#include "Journal.h"
#include "LoginPanel.h"
#include "Modal.h"
#include "Prompt.h"
#include "Roles.h"
#include "Tkennwort_aendern_seite.h"
#include "UserTableModel.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

using ErrorBoundary::guard;

UserSession::UserSession(Database& db, UserTableModel& users, Controls controls,
                         std::function<void()> reopenConfiguration, std::function<void(int)> showPage, QObject* parent)
    : QObject(parent), m_db(db), m_users(users), m_c(controls), m_reopenConfiguration(std::move(reopenConfiguration)),
      m_showPage(std::move(showPage))
{
    connect(m_c.panel->login, &QPushButton::clicked, this, guard([this] { Button11Click(); }));
    connect(m_c.kennwortAendern, &QPushButton::clicked, this,
            guard(Access::gated(Access::Action::OwnPassword, [this] { kennwort_aendernClick(); })));
    connect(m_c.abmelden, &QPushButton::clicked, this, guard([this] { abmeldenClick(); }));
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(1000);
    connect(m_waitTimer, &QTimer::timeout, this, [this] { showWait(); });
    connect(m_c.panel->benutzername, &QLineEdit::textChanged, this, [this] { showWait(); });
}

UserSession::~UserSession()
{
    // The session ends with its window.
    Access::setLevel(Access::Level::Open);
}

void UserSession::lockUntilConfigured()
{
    Access::setLevel(Access::Level::Nobody);
}

void UserSession::configurationApplied(bool userControl)
{
    if (userControl) {
        showLogin();
        return;
    }
    // Nobody logs in: no page is withheld, and the journal names no one.
    Journal::setUser(QString());
    Access::setLevel(Access::Level::Open);
    m_user.reset();
    m_c.angemeldet->hide();
    m_c.panel->hide();
    setLocked(false);
    m_c.abmelden->hide();
    for (int i = 0; i < 3; ++i) {
        m_c.pages[i]->show();
        m_c.anzeige->widget(i)->setEnabled(true);
    }
    Q_EMIT userChanged();
}

void UserSession::showLogin()
{
    m_user.reset();
    Journal::setUser(QString());
    Access::setLevel(Access::Level::Nobody);
    closeWindows();
    m_c.angemeldet->clear();
    m_c.angemeldet->hide();
    m_c.dialog->clearFields();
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

void UserSession::closeWindows()
{
    // The newest first: a dialog opened from another goes before it. A dialog waiting in its own
    // event loop returns from it as cancelled.
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != m_c.window && w->isVisible() && (w->parentWidget() || w->isModal() || qobject_cast<QDialog*>(w)))
            open.prepend(w);
    }
    for (const QPointer<QWidget>& w : std::as_const(open)) {
        if (!w)
            continue;
        if (auto* d = qobject_cast<QDialog*>(w.data()))
            d->reject();
        w->close();
    }
}

void UserSession::showWait()
{
    const QString name = m_c.panel->benutzername->text();
    const int wait = m_throttle.waitFor(name);
    if (wait <= 0) {
        m_c.panel->wartezeit->hide();
        m_waitTimer->stop();
        return;
    }
    m_c.panel->wartezeit->setText(Login::Throttle::waitText(name, wait));
    m_c.panel->wartezeit->show();
    if (!m_waitTimer->isActive())
        m_waitTimer->start();
}

void UserSession::Button11Click()
{
    // The login panel's own button: the one thing that acts while nobody is logged in, and only
    // while the panel is up.
    if (m_c.panel->isHidden() || m_user)
        return;
    const QString name = m_c.panel->benutzername->text();
    if (m_throttle.waitFor(name) > 0) {
        showWait();
        return;
    }
    const std::optional<Login::User> user = Login::attempt(m_db, name, m_c.panel->kennwort->text());
    if (!user) {
        m_throttle.failed(name);
        m_c.panel->kennwort->clear();
        showWait();
        Prompt::instance().message(QStringLiteral("Benutzername oder Kennwort ungültig!"));
        return;
    }
    m_throttle.succeeded(name);
    showWait();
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
    const Access::Level level = role == Roles::Role::Superuser ? Access::Level::Superuser
                                : role == Roles::Role::Admin   ? Access::Level::Admin
                                                               : Access::Level::Benutzer;
    Access::setLevel(level);
    m_c.angemeldet->setText(QStringLiteral("Angemeldet: %1 (%2)").arg(user->name, Access::roleName(level)));
    m_c.angemeldet->show();
    if (role == Roles::Role::Superuser)
        Prompt::instance().message(QStringLiteral("Superuser"));
    const Roles::Pages pages = Roles::pages(role);
    const bool allowed[3] = {pages.videoansicht, pages.konfiguration, pages.administration};
    // A page the role may not see is not only without its button: its controls do not take input.
    for (int i = 0; i < 3; ++i) {
        m_c.pages[i]->setVisible(allowed[i]);
        m_c.anzeige->widget(i)->setEnabled(allowed[i]);
    }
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
    m_c.dialog->clearFields();
    // A changed password is used from the next login on, which the configuration asks for anew.
    if (Modal::run(m_c.dialog) == QDialog::Accepted)
        m_reopenConfiguration();
}

void UserSession::abmeldenClick()
{
    // Only someone logged in logs off; the next one finds neither name nor password.
    if (!m_user)
        return;
    m_c.panel->benutzername->clear();
    showLogin();
}
