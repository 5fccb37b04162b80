#pragma once

#include <functional>
#include <QFrame>

#include "Login.h"

class Database;
class DatabaseError;
class MessageLog;
class QLabel;
class QLineEdit;
class QPushButton;

// Opens the station's database and covers the whole main window while there is none: says what is
// wrong and where the station looked, offers to try again, and, when the database is missing, lets a
// Superuser of this station have a new one made after a question that says what is lost. Nothing
// behind it acts while it is up.
class DatabaseLockPanel : public QFrame
{
    Q_OBJECT
public:
    // window: the main window whose other parts are locked.
    DatabaseLockPanel(Database& db, const QString& appDir, MessageLog& log, QWidget* window);

    // Opens the database if it is not open. False (the panel up) when it is missing; throws
    // DatabaseError (the panel up as well) when it cannot be used.
    bool open();
    // The database's whereabouts and Superusers, for a later start that no longer finds it.
    void remember();

    // "Erneut versuchen", and a new database made: the station goes on opening.
    std::function<void()> retry;
    // The server cannot be reached: true when the station goes on without it (on its outbox).
    std::function<bool(const DatabaseError&)> offline;
    std::function<void()> made;

    QLabel* meldung;
    QPushButton* erneut;
    QLineEdit* benutzername;
    QLineEdit* kennwort;
    QPushButton* neu;

private:
    void lock(const QString& text, bool missing);
    void unlock();
    void newDatabase();
    void warnAboutRole();

    Database& m_db;
    QString m_appDir;
    MessageLog& m_log;
    QWidget* m_window;
    QWidget* m_newBox;
    Login::Throttle m_throttle; // wrong Superuser passwords wait, as at the login
};
