/*
 * Implements the panel that covers the main window while the station has no usable database. open
 * tries StationDatabase::open and turns a missing database or an error into lock, which disables
 * the window's other direct children and shows the message. Success, or an unreachable server that
 * the offline callback accepts, ends in unlock. The owner sets the retry, offline and made
 * callbacks, and each is tested before it is called. newDatabase checks a throttled Superuser
 * login against the stored Superusers, asks for confirmation, creates the database and unlocks.
 */
#include "DatabaseLockPanel.h"

#include "Database.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "MessageLog.h"
#include "Prompt.h"
#include "StationDatabase.h"
#include "Ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The panel is a child of window, so lock can size it to window->rect() and tell it apart from the
// siblings it disables. It starts hidden.
DatabaseLockPanel::DatabaseLockPanel(Database& db, const QString& appDir, MessageLog& log, QWidget* window)
    : QFrame(window), m_db(db), m_appDir(appDir), m_log(log), m_window(window)
{
    setObjectName(QStringLiteral("datenbank_gesperrt"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("DatabaseLockPanel { background: white; }"));
    auto* outer = new QGridLayout(this);
    auto* box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    box->setFixedWidth(560);
    auto* v = new QVBoxLayout(box);
    auto* title = new QLabel(QStringLiteral("Keine Datenbank – die Station ist gesperrt"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; color: #b01818;"));
    meldung = Ui::named(new QLabel, "datenbank_meldung");
    meldung->setWordWrap(true);
    meldung->setTextFormat(Qt::PlainText);
    meldung->setTextInteractionFlags(Qt::TextSelectableByMouse);
    meldung->setAccessibleDescription(title->text());
    erneut = Ui::named(new QPushButton(QStringLiteral("Erneut versuchen")), "datenbank_erneut");

    auto* newBox = new QGroupBox(QStringLiteral("Neue Datenbank (nur Superuser)"));
    auto* g = new QGridLayout(newBox);
    benutzername = Ui::named(new QLineEdit, "datenbank_benutzer");
    kennwort = Ui::named(new QLineEdit, "datenbank_kennwort");
    kennwort->setEchoMode(QLineEdit::Password);
    neu = Ui::named(new QPushButton(QStringLiteral("Neue Datenbank anlegen …")), "datenbank_neu");
    g->addWidget(Ui::buddy(QStringLiteral("Benutzername:"), benutzername), 0, 0);
    g->addWidget(benutzername, 0, 1);
    g->addWidget(Ui::buddy(QStringLiteral("Kennwort:"), kennwort), 1, 0);
    g->addWidget(kennwort, 1, 1);
    g->addWidget(neu, 2, 1, Qt::AlignRight);
    m_newBox = newBox;

    v->addWidget(title);
    v->addWidget(meldung);
    v->addWidget(erneut, 0, Qt::AlignRight);
    v->addSpacing(12);
    v->addWidget(newBox);
    outer->addWidget(box, 0, 0, Qt::AlignCenter);
    // Enter tries again; the new database is only ever a deliberate click.
    erneut->setDefault(true);
    neu->setAutoDefault(false);
    // Retrying is left to the owner's callback; with none set, the click does nothing.
    connect(erneut, &QPushButton::clicked, this, ErrorBoundary::guard([this] {
                if (retry)
                    retry();
            }));
    connect(neu, &QPushButton::clicked, this, ErrorBoundary::guard([this] { newDatabase(); }));
    hide();
}

bool DatabaseLockPanel::open()
{
    // An already open database skips to unlock, which returns at once while the panel is hidden.
    if (!m_db.isOpen()) {
        try {
            StationDatabase::open(m_db, m_appDir);
        } catch (const StationDatabase::Missing& e) {
            // Nothing is made in its place: the panel says where the station looked.
            lock(e.message(), true);
            return false;
        } catch (const DatabaseError& e) {
            // A server that cannot be reached: a station with an outbox weighs on with it.
            if (e.reason() == DatabaseError::Reason::Unreachable && offline && offline(e)) {
                unlock();
                return true;
            }
            // Said once in a message box; trying again with the same result keeps to the panel.
            const bool said = !isHidden() && meldung->text() == e.message();
            lock(e.message(), false);
            if (!said)
                throw;
            return false;
        }
        // Remembering the database and the role warning happen only after a fresh opening, not
        // when it was already open.
        remember();
        warnAboutRole();
    }
    unlock();
    return true;
}

void DatabaseLockPanel::warnAboutRole()
{
    // Once for each opening: the station works, but its role could undo the journal's guards.
    const QString warning = m_db.roleWarning();
    if (warning.isEmpty())
        return;
    m_log.append(warning);
    Prompt::instance().message(warning);
}

void DatabaseLockPanel::remember()
{
    // A failure here stops nothing; it only means a later start knows less.
    try {
        StationDatabase::remember(m_db, m_appDir);
    } catch (const DatabaseError& e) {
        m_log.append(QStringLiteral("Die Angaben zur Datenbank konnten nicht gemerkt werden: ") + e.text());
    }
}

// Only direct children that are not separate windows are disabled, so dialogs still work. The
// creation box shows only for a missing database, and its button is enabled only when this station
// has a remembered Superuser. The password is cleared on every lock.
void DatabaseLockPanel::lock(const QString& text, bool missing)
{
    setGeometry(m_window->rect());
    for (QWidget* w : m_window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w != this && !w->isWindow())
            w->setEnabled(false);
    }
    setEnabled(true);
    meldung->setText(text);
    m_newBox->setVisible(missing);
    const bool superuserKnown = StationDatabase::hasRememberedSuperuser(m_appDir);
    neu->setEnabled(superuserKnown);
    neu->setToolTip(superuserKnown ? QString()
                                   : QStringLiteral("Diese Station kennt keinen Superuser, der eine neue Datenbank "
                                                    "anlegen dürfte."));
    kennwort->clear();
    show();
    raise();
    erneut->setFocus();
}

void DatabaseLockPanel::unlock()
{
    if (isHidden())
        return;
    hide();
    // The login, if user control is on, locks again when the configuration is applied.
    for (QWidget* w : m_window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow())
            w->setEnabled(true);
    }
}

// The throttle is checked before the password, so a name that must wait learns nothing about its
// password. A failure counts against the name, and a match resets it before the question.
// Declining the question leaves the panel up. made runs last, after unlock.
void DatabaseLockPanel::newDatabase()
{
    const QString name = benutzername->text();
    if (const int wait = m_throttle.waitFor(name); wait > 0) {
        kennwort->clear();
        Prompt::instance().message(Login::Throttle::waitText(name, wait));
        return;
    }
    if (!StationDatabase::isRememberedSuperuser(m_appDir, name, kennwort->text())) {
        m_throttle.failed(name);
        kennwort->clear();
        Prompt::instance().message(
            QStringLiteral("Benutzername oder Kennwort ungültig, oder der Benutzer ist kein Superuser dieser Station."));
        return;
    }
    m_throttle.succeeded(name);
    if (!Prompt::instance().confirm(StationDatabase::newDatabaseQuestion(m_appDir)))
        return;
    StationDatabase::createNew(m_db, m_appDir);
    m_log.append(QStringLiteral("Neue Datenbank angelegt (Superuser %1): %2")
                     .arg(benutzername->text().trimmed(), m_db.description()));
    kennwort->clear();
    warnAboutRole();
    unlock();
    if (made)
        made();
}
