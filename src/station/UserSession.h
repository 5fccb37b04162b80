#pragma once

#include "Login.h"

#include <functional>
#include <optional>
#include <QObject>

class Database;
class LoginPanel;
class QLabel;
class QPushButton;
class QTimer;
class QStackedWidget;
class QWidget;
class Tkennwort_aendern_seite;
class UserTableModel;

// Who works at the station: the login panel over the whole main window while user control is on,
// the page buttons of the logged-in user's role, the password change and logging off.
class UserSession : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget* window;           // everything in it but the panel is locked while nobody is logged in
        LoginPanel* panel;
        QPushButton* kennwortAendern;
        QPushButton* abmelden;
        QLabel* angemeldet;        // the logged-in user, shown
        QPushButton* pages[3];     // Videoansicht, Konfiguration, Administration
        QStackedWidget* anzeige;
        Tkennwort_aendern_seite* dialog;
    };
    // reopenConfiguration: after a password change; showPage: the page notebook's switch.
    UserSession(Database& db, UserTableModel& users, Controls controls, std::function<void()> reopenConfiguration,
                std::function<void(int)> showPage, QObject* parent = nullptr);
    ~UserSession() override;

    // Applying the configuration: with user control the panel comes back, without it every page is open.
    void configurationApplied(bool userControl);
    // Nobody may act until the configuration is applied (no database yet, or it is being opened).
    void lockUntilConfigured();
    void Button11Click();
    void kennwort_aendernClick();
    void abmeldenClick();
    const std::optional<Login::User>& user() const { return m_user; }
    const Login::Throttle& throttle() const { return m_throttle; }

Q_SIGNALS:
    // Someone logged in or off, or user control was switched.
    void userChanged();

private:
    void showLogin();
    void setLocked(bool locked);
    // Closes every window opened from the station: nothing stays usable for the next one.
    void closeWindows();
    // The wait of the name typed, in the panel.
    void showWait();

    Database& m_db;
    UserTableModel& m_users;
    Controls m_c;
    std::function<void()> m_reopenConfiguration;
    std::function<void(int)> m_showPage;
    std::optional<Login::User> m_user;
    Login::Throttle m_throttle;
    QTimer* m_waitTimer;
};
