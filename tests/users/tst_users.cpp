/*
 * Tests the station's user control: how roles map to pages, logins, password hashing and renewal,
 * password changes, the user table, the throttle on wrong passwords, and how the main window
 * behaves before and after a login. Most cases build a Station, which seeds a temporary station
 * database with the Users rows, opens a TForm1 on it and drives its controls by object name. The
 * ScriptedPrompt records every message the code would show, and Modal::setHook lets a test reach
 * into each modal dialog as it opens. Tests that need no window call Login, Roles and
 * UserTableModel directly on an opened Database.
 */
#include "Database.h"
#include "Journal.h"
#include "Login.h"
#include "Modal.h"
#include "PasswordHash.h"
#include "Query.h"
#include "Roles.h"
#include "TestSupport.h"
#include "TForm1.h"
#include "UserTableModel.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include "Journal.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QtTest>

namespace {

// Users of every kind; the passwords are stored as the station stores them, except the one row
// that came in as plain text (an import or a hand edit).
const QStringList Users = {
    QStringLiteral("insert into benutzer (Anzeigename, Benutzername, Kennwort, Berechtigung) values"
                   " ('Anna', 'anna', '%1', 'Benutzer'),"
                   " ('Bernd', 'bernd', '%2', 'Admin'),"
                   " ('Carla', 'Carla', '%3', 'Administrator'),"
                   " ('Dora', 'dora', '%4', 'admin'),"
                   " ('Emil', 'emil', '%5', ''),"
                   " ('Jörg', 'jörg', '%6', 'Superuser'),"
                   " ('Alt', 'alt', 'Klartext1', 'Benutzer')")
        .arg(PasswordHash::hash(QStringLiteral("Anna-1")), PasswordHash::hash(QStringLiteral("Bernd-1")),
             PasswordHash::hash(QStringLiteral("Carla-1")), PasswordHash::hash(QStringLiteral("Dora-1")),
             PasswordHash::hash(QStringLiteral("Emil-1")), PasswordHash::hash(QStringLiteral("Jörg-1")))};

// Reads the stored kennwort column for one exact benutzername, passed as a bound parameter, and
// returns the first cell as text. Tests use it to check that what the database keeps is a hash and
// not the password typed.
QString storedPassword(Database& db, const QString& user)
{
    Query q(db);
    q.setSql(QStringLiteral("select kennwort from benutzer where benutzername=?"), {user});
    q.open();
    return q.field(0, 0).asText();
}

// A station with user control on.
struct Station
{
    // Declared before form, and members are destroyed in reverse order, so the window is torn down
    // before the prompt and the temporary station it uses.
    ScriptedPrompt prompt;
    // Holds the temporary station whose database the window opens.
    TempStation st;
    std::unique_ptr<TForm1> form;

    // Seeds the users, switches user control on or off, and adds a company with an RFID tag and an
    // open first weighing, number 99 with a tare of 14000. The rights test needs both rows: the
    // tag case selects that company and the Image12 case deletes that weighing.
    explicit Station(bool userControl = true)
    {
        st.prepare(Users + QStringList{QStringLiteral("update konfiguration set benutzersteuerung=%1")
                                           .arg(userControl ? 1 : 0),
                                       QStringLiteral("insert into firmenstamm (Firmenname, rfid) values ('Kiesgrube Nord',"
                                                      " 'E2000017221101441890AB12')"),
                                       QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Tara)"
                                                      " values (99, 'Erstwiegung', '2026-12-11 08:15:00', 1, 14000)")});
        // Created only after prepare, so the window opens a database that already holds every
        // seeded row.
        form = std::make_unique<TForm1>(st.path());
    }
    // Clears the dialog hook, because hooks set by tests capture their locals by reference and
    // must not run after the test has returned.
    ~Station() { Modal::setHook(nullptr); }
    // Finds a child of the window by object name, cast to W, or plain QWidget by default.
    template <typename W = QWidget> W* control(const char* name) { return child<W>(form.get(), name); }
    // isVisibleTo asks about the window rather than the screen, so this works whether or not the
    // form was ever shown.
    bool panelShown() { return control("login")->isVisibleTo(form.get()); }
    // Fills in both fields and clicks Button11. Success is judged only by the login panel going
    // away, so a refusal and a throttled attempt look the same here.
    bool login(const QString& name, const QString& password)
    {
        control<QLineEdit>("benutzername")->setText(name);
        control<QLineEdit>("kennwort")->setText(password);
        control<QPushButton>("Button11")->click();
        return !panelShown();
    }
    // Builds one character per page button, in the same order as the role tables: 'x' if the
    // button is visible, '-' if it is not. For example, an Admin gives "xx-".
    QString pages()
    {
        QString out;
        for (const char* b : {"videoansicht_erlauben", "konfiguration_erlauben", "administration_erlauben"})
            out += control(b)->isVisibleTo(form.get()) ? QLatin1Char('x') : QLatin1Char('-');
        return out;
    }
};

} // namespace

class UsersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A pure mapping table with no database. Role names are matched exactly, so "admin" in lower
    // case, an empty role and any unknown name all fall back to the Benutzer pages;
    // "Administrator" is taken as Admin.
    void roles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("pages"); // Videoansicht, Konfiguration, Administration
        QTest::newRow("Benutzer") << "Benutzer"
                                  << "x--";
        QTest::newRow("Admin") << "Admin"
                               << "xx-";
        QTest::newRow("Administrator acts as Admin") << "Administrator"
                                                     << "xx-";
        QTest::newRow("Superuser") << "Superuser"
                                   << "xxx";
        QTest::newRow("other letter case is unknown") << "admin"
                                                      << "x--";
        QTest::newRow("empty") << ""
                               << "x--";
        QTest::newRow("anything else") << "Chef"
                                       << "x--";
    }

    // Runs parse and then pages, and turns the three flags into the same x/- string the table
    // uses.
    void roles()
    {
        QFETCH(QString, role);
        QFETCH(QString, pages);
        const Roles::Pages p = Roles::pages(Roles::parse(role));
        QString got;
        for (bool b : {p.videoansicht, p.konfiguration, p.administration})
            got += b ? QLatin1Char('x') : QLatin1Char('-');
        QCOMPARE(got, pages);
    }

    // User names match regardless of letter case, umlauts included, and the returned name is the
    // stored one. Passwords must match exactly.
    void loginRules()
    {
        TempStation st;
        st.prepare(Users);
        Database db;
        db.open(st.databasePath(), false);
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
        // attempt's result is dereferenced here, so this also checks that a differently cased name
        // logs in at all.
        QCOMPARE(Login::attempt(db, QStringLiteral("ANNA"), QStringLiteral("Anna-1"))->name, QStringLiteral("anna"));
        QCOMPARE(Login::attempt(db, QStringLiteral("JÖRG"), QStringLiteral("Jörg-1"))->role, QStringLiteral("Superuser"));
        QVERIFY(!Login::attempt(db, QStringLiteral("anna"), QStringLiteral("ANNA-1"))); // letter case counts
        QVERIFY(!Login::attempt(db, QStringLiteral("anna"), QString()));
        QVERIFY(!Login::attempt(db, QString(), QString()));
        // Quotes are ordinary characters: no error, and no way around the password.
        QVERIFY(!Login::attempt(db, QStringLiteral("anna' or '1'='1"), QStringLiteral("x' or '1'='1")));
        QVERIFY(!Login::attempt(db, QStringLiteral("anna"), QStringLiteral("' or ''='")));

        // The new database's user with its default password.
        QCOMPARE(Login::attempt(db, QStringLiteral("admin"), QStringLiteral("admin"))->role, QStringLiteral("Superuser"));

        // A plain-text row was replaced by its hash when the database was opened, before anyone logged in.
        const QString upgraded = storedPassword(db, QStringLiteral("alt"));
        // The plain text row is hashed when the database is opened, and with the current
        // parameters, since isOutdated is false.
        QVERIFY(PasswordHash::isHash(upgraded) && !PasswordHash::isOutdated(upgraded));
        // After hashing, the password still has to match exactly, so the lower-case spelling is
        // refused.
        QVERIFY(!Login::attempt(db, QStringLiteral("alt"), QStringLiteral("klartext1")));
        QVERIFY(Login::attempt(db, QStringLiteral("alt"), QStringLiteral("Klartext1")));
        // One that turns up while it runs (written by hand) still logs in, and is hashed then.
        Query(db).setSql(QStringLiteral("update benutzer set kennwort='Klartext2' where benutzername='alt'")).execute();
        QVERIFY(Login::attempt(db, QStringLiteral("alt"), QStringLiteral("Klartext2")));
        QVERIFY(PasswordHash::isHash(storedPassword(db, QStringLiteral("alt"))));

        // An older version's hash (the same scheme, 20000 iterations) is renewed at its next login.
        const QByteArray salt = "saltsaltsaltsalt";
        // Builds a hash in the stored format, scheme$iterations$base64 salt$base64 key, with 20000
        // PBKDF2-SHA256 iterations and a 32-byte key, so that it checks as valid but outdated.
        const QString older = QStringLiteral("pbkdf2-sha256$20000$%1$%2")
                                  .arg(QString::fromLatin1(salt.toBase64()),
                                       QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(
                                                               QCryptographicHash::Sha256, "Anna-1", salt, 20000, 32)
                                                               .toBase64()));
        QVERIFY(PasswordHash::isOutdated(older));
        Query(db).setSql(QStringLiteral("update benutzer set kennwort=? where benutzername='anna'"), {older}).execute();
        // A failed login must leave the outdated hash untouched; only a correct password may
        // replace it.
        QVERIFY(!Login::attempt(db, QStringLiteral("anna"), QStringLiteral("anna-1")));
        QCOMPARE(storedPassword(db, QStringLiteral("anna")), older);
        // The correct password verifies against the old 20000-iteration hash, and the stored value
        // is then rewritten.
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
        const QString renewed = storedPassword(db, QStringLiteral("anna"));
        QVERIFY(renewed != older && !PasswordHash::isOutdated(renewed));
        // The renewed hash uses 600000 iterations, and the next login must still verify against
        // it.
        QVERIFY(renewed.startsWith(QStringLiteral("pbkdf2-sha256$600000$")));
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
    }

    // Each refused case is followed by a login with the unchanged password, which shows that a
    // refusal writes nothing.
    void passwordChange()
    {
        TempStation st;
        st.prepare(Users);
        Database db;
        db.open(st.databasePath(), false);
        const qint64 anna = Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1"))->id;
        using C = Login::Change;
        // The checks run in order: a wrong old password wins even when the new one would be fine.
        // An empty new password and a 7-character one are TooShort, and a repeat that differs only
        // in letter case is NotRepeated.
        const struct
        {
            const char *old, *neu, *repeated;
            C result;
        } cases[] = {
            {"anna-1", "neu'1-lang", "neu'1-lang", C::OldWrong}, // letter case counts
            {"Anna-1", "", "", C::TooShort},
            {"Anna-1", "neu'1-la", "neu'1-lA", C::NotRepeated}, // they differ in letter case only
            {"Anna-1", "1234567", "1234567", C::TooShort},
        };
        for (const auto& c : cases) {
            QCOMPARE(Login::changePassword(db, anna, QString::fromUtf8(c.old), QString::fromUtf8(c.neu),
                                           QString::fromUtf8(c.repeated)),
                     c.result);
            QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
        }
        // "neu'1-la" has exactly 8 characters, so 8 is accepted where 7 was refused, and the quote
        // needs no escaping.
        QCOMPARE(Login::changePassword(db, anna, QStringLiteral("Anna-1"), QStringLiteral("neu'1-la"),
                                       QStringLiteral("neu'1-la")),
                 C::Changed);
        QVERIFY(!Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("neu'1-la")));
        QVERIFY(PasswordHash::isHash(storedPassword(db, QStringLiteral("anna"))));
    }

    // A fresh database holds only the default admin, so row 0 is that account and is the only
    // Superuser.
    void userTable()
    {
        TempStation st;
        st.prepare();
        Database db;
        db.open(st.databasePath(), false);
        ScriptedPrompt prompt;
        UserTableModel m(db);
        m.reload();
        QCOMPARE(m.rowCount(), 1); // admin
        QCOMPARE(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Kennwort"));
        // The display role always shows a mask, and the edit role gives an empty string, so an
        // editor never starts from the stored hash.
        QCOMPARE(m.index(0, UserTableModel::Kennwort).data().toString(), QStringLiteral("********"));
        QCOMPARE(m.index(0, UserTableModel::Kennwort).data(Qt::EditRole).toString(), QString());

        // The only Superuser stays.
        QVERIFY(!m.removeUser(0));
        QVERIFY(!m.setData(m.index(0, UserTableModel::Berechtigung), QStringLiteral("Admin"), Qt::EditRole));
        QCOMPARE(prompt.messages.size(), 2);
        QVERIFY(prompt.messages[0].contains(QStringLiteral("letzte Superuser")));
        QCOMPARE(m.index(0, UserTableModel::Berechtigung).data().toString(), QStringLiteral("Superuser"));

        // A new row: cannot log in until it has a password, which is stored as its hash.
        const int row = m.insertUser();
        QVERIFY(m.setData(m.index(row, UserTableModel::Benutzername), QStringLiteral("fritz"), Qt::EditRole));
        QVERIFY(!Login::attempt(db, QStringLiteral("fritz"), QString()));
        QVERIFY(m.setData(m.index(row, UserTableModel::Kennwort), QStringLiteral("Fritz-1"), Qt::EditRole));
        QVERIFY(PasswordHash::isHash(storedPassword(db, QStringLiteral("fritz"))));
        // A new row with no role chosen logs in as Benutzer.
        QCOMPARE(Login::attempt(db, QStringLiteral("fritz"), QStringLiteral("Fritz-1"))->role, QStringLiteral("Benutzer"));
        // With a second Superuser the first may go.
        QVERIFY(m.setData(m.index(row, UserTableModel::Berechtigung), QStringLiteral("Superuser"), Qt::EditRole));
        QVERIFY(m.removeUser(0));
        // A second removal at row 0 is refused, and after a reload one row is left.
        QVERIFY(!m.removeUser(0));
        m.reload();
        QCOMPARE(m.rowCount(), 1);
    }

    // Over the real main window.
    void pageButtonsPerRole_data()
    {
        // superuserMessage tells whether logging in shows the single message "Superuser".
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<bool>("superuserMessage");
        QTest::newRow("Benutzer") << "anna"
                                  << "Anna-1"
                                  << "x--" << false;
        QTest::newRow("Admin") << "bernd"
                               << "Bernd-1"
                               << "xx-" << false;
        QTest::newRow("Administrator") << "carla"
                                       << "Carla-1"
                                       << "xx-" << false;
        QTest::newRow("unknown role") << "dora"
                                      << "Dora-1"
                                      << "x--" << false;
        QTest::newRow("empty role") << "emil"
                                    << "Emil-1"
                                    << "x--" << false;
        // The name is typed in upper case with an umlaut, while the stored name is lower case.
        QTest::newRow("Superuser, other letter case in the name") << "JÖRG"
                                                                  << "Jörg-1"
                                                                  << "xxx" << true;
    }

    // Before the login, the password change button is hidden. After it, that button and abmelden
    // are shown, and the password field has been cleared.
    void pageButtonsPerRole()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, pages);
        QFETCH(bool, superuserMessage);
        Station s;
        QVERIFY(s.panelShown());
        QVERIFY(!s.control("kennwort_aendern")->isVisibleTo(s.form.get()));
        QVERIFY(s.login(user, password));
        QCOMPARE(s.pages(), pages);
        QCOMPARE(s.prompt.messages, superuserMessage ? QStringList{QStringLiteral("Superuser")} : QStringList());
        QVERIFY(s.control("kennwort_aendern")->isVisibleTo(s.form.get()));
        QVERIFY(s.control("abmelden")->isVisibleTo(s.form.get()));
        QCOMPARE(s.control<QLineEdit>("kennwort")->text(), QString()); // not left for the next one
    }

    // Replaces the throttle's clock with a variable the test moves by hand. The scope guard puts
    // the real clock back however the test ends, including an early return from a failed QVERIFY.
    void refusedLoginsAndTheGrowingDelay()
    {
        qint64 now = 1000000;
        Login::Throttle::clock = [&] { return now; };
        const auto restore = qScopeGuard([] { Login::Throttle::clock = [] { return QDateTime::currentMSecsSinceEpoch(); }; });
        Station s;
        auto* wait = s.control<QLabel>("wartezeit");
        const QString invalid = QStringLiteral("Benutzername oder Kennwort ungültig!");
        // Trace: the first wrong password at now=1000000 shows the invalid message and a 2-second
        // wait for "anna".
        QVERIFY(!s.login(QStringLiteral("anna"), QStringLiteral("anna-1")));
        QCOMPARE(s.prompt.messages, QStringList{invalid});
        QVERIFY(wait->isVisibleTo(s.form.get()));
        QCOMPARE(wait->text(), QStringLiteral("Nach falschen Kennwörtern ist ein neuer Versuch für \"anna\" erst in 2 "
                                              "Sekunden möglich."));
        // Even the right password waits, and is not tried.
        QVERIFY(!s.login(QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QCOMPARE(s.prompt.messages.size(), 1);
        // Other names do not wait for anna's.
        QVERIFY(!s.login(QStringLiteral("niemand"), QStringLiteral("Anna-1")));
        QVERIFY(!s.login(QStringLiteral("anna' --"), QStringLiteral("' or '1'='1")));
        QCOMPARE(s.prompt.messages, QStringList(3, invalid));
        QCOMPARE(s.prompt.errors, QStringList());
        // Each wrong password doubles the wait.
        s.control<QLineEdit>("benutzername")->setText(QStringLiteral("ANNA")); // the same name
        QVERIFY(wait->text().contains(QStringLiteral("erst in 2 Sekunden")));
        // Trace: at +2000 ms the wait is over, and another wrong password makes two failures, so 4
        // seconds. At +3000 ms, 1 second is left and the attempt is not checked. At +1000 ms the
        // login succeeds and hides the label. There are four messages: the three from before plus
        // the one for "falsch".
        now += 2000;
        QVERIFY(!s.login(QStringLiteral("anna"), QStringLiteral("falsch")));
        QVERIFY(wait->text().contains(QStringLiteral("erst in 4 Sekunden")));
        now += 3000;
        QVERIFY(!s.login(QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QVERIFY(wait->text().contains(QStringLiteral("erst in 1 Sekunde ")));
        now += 1000;
        QVERIFY(s.login(QStringLiteral("Anna"), QStringLiteral("Anna-1")));
        QVERIFY(!wait->isVisibleTo(s.form.get()));
        QCOMPARE(s.prompt.messages.size(), 4);

        // The delays by the number of wrong passwords, up to five minutes; a login forgets them.
        Login::Throttle t;
        QList<int> waits;
        for (int i = 0; i < 10; ++i) {
            t.failed(QStringLiteral("x"));
            waits << t.waitFor(QStringLiteral("X"));
        }
        // The wait is 2^n seconds after n failures and is capped at 300: 256 after eight failures,
        // then 300 from the ninth on.
        QCOMPARE(waits, (QList<int>{2, 4, 8, 16, 32, 64, 128, 256, 300, 300}));
        // A successful login clears the count, so the wait drops to 0.
        t.succeeded(QStringLiteral("x"));
        QCOMPARE(t.waitFor(QStringLiteral("x")), 0);
        // Every spelling the database takes for one name waits with it: a dotless i, another case.
        t.failed(QStringLiteral("admin"));
        for (const QString& other : {QStringLiteral("ADMIN"), QStringLiteral("adm\u0131n"), QStringLiteral(" Admin")})
            QVERIFY2(t.waitFor(other) == 2, qPrintable(other));
    }

    // Needs a real, active window so that Tab and Return move the focus the way they do for a
    // user.
    void keyboardOnlyAndNothingBehindThePanel()
    {
        Station s;
        s.form->show();
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        // Tab never leaves the panel, and a click on a weighing button behind it does nothing.
        QWidget* panel = s.control("login");
        // Twelve Tabs never move the focus out of the panel.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(panel->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        auto* image5 = s.control<QToolButton>("Image5");
        QVERIFY(!image5->isEnabled());
        // Image5 is disabled, and the widget under its centre is the panel or a child of it, so a
        // click there cannot reach the button.
        QWidget* hit = s.form->childAt(image5->mapTo(s.form.get(), image5->rect().center()));
        QVERIFY(hit == panel || panel->isAncestorOf(hit));

        auto* name = s.control<QLineEdit>("benutzername");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("bernd"));
        // Return in the name field moves to the password field, and Return there submits. After
        // the login the weighing button is enabled and the Admin pages are shown.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), s.control("kennwort"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bernd-1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!s.panelShown());
        QVERIFY(image5->isEnabled());
        QCOMPARE(s.pages(), QStringLiteral("xx-"));
    }

    // Saving the configuration logs the user out. The next user must not keep the Superuser's
    // pages or the page that was open with them.
    void panelReturnsAfterSavingAndAbmelden()
    {
        Station s;
        QVERIFY(s.login(QStringLiteral("jörg"), QStringLiteral("Jörg-1")));
        s.control<QPushButton>("administration_erlauben")->click();
        s.control<QPushButton>("Button10")->click(); // save the configuration
        QVERIFY(s.panelShown());
        // A "Benutzer" after a "Superuser" in the same run: the pages of the Superuser are gone, and
        // the administration page that was open with them.
        QVERIFY(s.login(QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QCOMPARE(s.pages(), QStringLiteral("x--"));
        QCOMPARE(s.control<QStackedWidget>("anzeige")->currentIndex(), 0);
        // Journal::user holds the name of whoever is logged in, and "-" when nobody is.
        QCOMPARE(Journal::user(), QStringLiteral("anna")); // the weighing journal names her
        QCOMPARE(s.control<QLabel>("angemeldet")->text(), QStringLiteral("Angemeldet: anna (Benutzer)"));
        QVERIFY(s.control("angemeldet")->isVisibleTo(s.form.get()));
        // A window she opened goes with her.
        auto* protocol = s.control<QDialog>("protokoll");
        protocol->show();
        s.control<QPushButton>("abmelden")->click();
        QVERIFY(s.panelShown());
        QVERIFY(!protocol->isVisible());
        QCOMPARE(s.control<QLineEdit>("benutzername")->text(), QString());
        QVERIFY(!s.control("angemeldet")->isVisibleTo(s.form.get()));
        QCOMPARE(Journal::user(), QStringLiteral("-"));
        QVERIFY(!s.control<QToolButton>("Image5")->isEnabled());
        QVERIFY(!s.form->user());

        // Without user control: no panel, every page, no "Abmelden".
        Station off(false);
        QVERIFY(!off.panelShown());
        QCOMPARE(off.pages(), QStringLiteral("xxx"));
        QVERIFY(!off.control("abmelden")->isVisibleTo(off.form.get()));
        QVERIFY(off.control<QToolButton>("Image5")->isEnabled());
        QCOMPARE(Journal::user(), QStringLiteral("-"));
    }

    // Drives the change password dialog through the Modal hook: the hook fills in the three
    // fields, presses OK and notes which field has the focus afterwards. It also records what each
    // field held when the dialog opened.
    void passwordDialog()
    {
        Station s;
        QVERIFY(s.login(QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QStringList typed;
        QString focused;
        auto work = [&](const QString& alt, const QString& neu, const QString& neu1) {
            // alt, neu and neu1 are captured by value because the hook is stored beyond this call
            // of work. The rest is captured by reference and is read only during the click.
            Modal::setHook([&, alt, neu, neu1](QDialog* d) {
                for (const char* name : {"kennwort_alt", "kennwort_neu", "kennwort_neu1"}) {
                    QCOMPARE(child<QLineEdit>(d, name)->echoMode(), QLineEdit::Password);
                    typed << child<QLineEdit>(d, name)->text();
                }
                QVERIFY(child<QPushButton>(d, "abbrechen"));
                child<QLineEdit>(d, "kennwort_alt")->setText(alt);
                child<QLineEdit>(d, "kennwort_neu")->setText(neu);
                child<QLineEdit>(d, "kennwort_neu1")->setText(neu1);
                child<QPushButton>(d, "BitBtn1")->click();
                // After a refusal the focus is on the field the message is about: the old
                // password, the new one, or the repeat.
                focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            });
            s.control<QPushButton>("kennwort_aendern")->click();
        };
        work(QStringLiteral("anna-1"), QStringLiteral("Neu-2-lang"), QStringLiteral("Neu-2-lang"));
        QCOMPARE(focused, QStringLiteral("kennwort_alt"));
        work(QStringLiteral("Anna-1"), QStringLiteral("Neu-2"), QStringLiteral("Neu-2"));
        QCOMPARE(focused, QStringLiteral("kennwort_neu"));
        work(QStringLiteral("Anna-1"), QStringLiteral("Neu-2-lang"), QStringLiteral("neu-2-lang"));
        QCOMPARE(focused, QStringLiteral("kennwort_neu1"));
        QCOMPARE(s.prompt.messages, (QStringList{QStringLiteral("Das alte Kennwort ist falsch."),
                                                 QStringLiteral("Das neue Kennwort muss mindestens 8 Zeichen haben."),
                                                 QStringLiteral("Die Wiederholung stimmt nicht mit dem neuen Kennwort "
                                                                "überein.")}));
        QVERIFY(!s.panelShown());
        // Every opening starts empty: nothing typed is left for the next one.
        QCOMPARE(typed.size(), 9);
        QCOMPARE(typed.filter(QRegularExpression(QStringLiteral("."))), QStringList());
        work(QStringLiteral("Anna-1"), QStringLiteral("Neu-2-lang"), QStringLiteral("Neu-2-lang"));
        // A successful change reopens the configuration and shows the panel, and from then on only
        // the new password works.
        QVERIFY(s.panelShown()); // the configuration opened anew: log in again
        QVERIFY(!Login::attempt(s.form->database(), QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QVERIFY(s.login(QStringLiteral("anna"), QStringLiteral("Neu-2-lang")));
    }

    // Through assistive technology, which reaches hidden controls and writes into disabled edits: what
    // acts is decided by the handlers, by role. Roles: nobody logged in, Benutzer, Admin, Superuser.
    void rightsHoldWhateverPressesTheControl_data()
    {
        // Each action names a control, or one of the special cases "tag", "tare" and
        // "usercontrol", and a check of its own effect. actsFor lists the roles, N, B, A and S,
        // for which it must take effect.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("actsFor"); // "NBAS": a letter for each role it acts for, "-" where it does not
        QTest::newRow("a tag selects its company") << "tag"
                                                   << "-BAS";
        QTest::newRow("a tare typed") << "tare"
                                      << "-BAS";
        QTest::newRow("the evaluation") << "Image9"
                                        << "-BAS";
        QTest::newRow("the own password") << "kennwort_aendern"
                                          << "-BAS";
        QTest::newRow("page Konfiguration") << "konfiguration_erlauben"
                                            << "--AS";
        QTest::newRow("user control switched off") << "usercontrol"
                                                   << "--AS";
        QTest::newRow("an open first weighing deleted") << "Image12"
                                                        << "--AS";
        QTest::newRow("page Administration") << "administration_erlauben"
                                             << "---S";
        QTest::newRow("journal check") << "protokoll_pruefen"
                                       << "---S";
        QTest::newRow("a user added") << "cxGrid1Einfuegen"
                                      << "---S";
    }

    // Each role gets a fresh Station. Controls are pressed and typed into through QAccessible,
    // which reaches hidden buttons and disabled edits, so the only thing left to refuse an action
    // is its handler.
    void rightsHoldWhateverPressesTheControl()
    {
        QFETCH(QString, action);
        QFETCH(QString, actsFor);
        const struct
        {
            QChar letter;
            const char *name, *password;
        } roles[] = {{u'N', nullptr, nullptr}, {u'B', "anna", "Anna-1"}, {u'A', "bernd", "Bernd-1"}, {u'S', "jörg", "Jörg-1"}};
        for (const auto& role : roles) {
            Station s;
            if (role.name)
                QVERIFY(s.login(QString::fromUtf8(role.name), QString::fromUtf8(role.password)));
            s.prompt.messages.clear();
            QStringList opened;
            // Records the name of every modal dialog that opens; a dialog opening counts as acting
            // for the actions that open one.
            Modal::setHook([&](QDialog* d) { opened << d->objectName(); });
            s.prompt.reasons = {QStringLiteral("Probe")};
            auto press = [&](const char* name) {
                auto* b = s.control<QAbstractButton>(name);
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
                QVERIFY(a && a->actionInterface());
                a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                // pressAction animates the press, so this waits until the button is up again,
                // which means its handler has run.
                QTRY_VERIFY(!b->isDown()); // the press is animated: released after a moment
            };
            auto type = [&](const char* name, const QString& text) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s.control(name));
                QVERIFY(a);
                a->setText(QAccessible::Value, text);
            };
            Database& db = s.form->database();
            auto count = [&](const QString& sql) {
                Query q(db);
                q.setSql(sql);
                q.open();
                return q.field(0, 0).asInt();
            };
            // The user count before the action, so adding a user shows as exactly one more row.
            const qint64 users = count(QStringLiteral("select count(*) from benutzer"));
            bool acted = false;
            // Each action is checked by its own effect: the company label for a tag, the tare
            // field, the stored user control flag, the deleted weighing 99, a page other than 0, a
            // new user row, or otherwise a dialog that opened.
            if (action == QLatin1String("tag")) {
                type("graireader", QStringLiteral("E2000017221101441890AB12"));
                acted = s.control<QLabel>("firma_gewaehlt")->text() == QLatin1String("Kiesgrube Nord");
            } else if (action == QLatin1String("tare")) {
                type("Tara", QStringLiteral("5000"));
                acted = s.control<QLineEdit>("Tara")->text() == QLatin1String("5000");
            } else if (action == QLatin1String("usercontrol")) {
                press("DBCheckBox10");
                press("Button10");
                acted = count(QStringLiteral("select benutzersteuerung from konfiguration")) == 0;
            } else if (action == QLatin1String("Image12")) {
                press("Image12");
                acted = count(QStringLiteral("select count(*) from wiegung where wiegenummer=99")) == 0;
            } else if (action.endsWith(QLatin1String("_erlauben"))) {
                press(qPrintable(action));
                acted = s.control<QStackedWidget>("anzeige")->currentIndex() != 0;
            } else if (action == QLatin1String("cxGrid1Einfuegen")) {
                press("cxGrid1Einfuegen");
                acted = count(QStringLiteral("select count(*) from benutzer")) == users + 1;
            } else {
                press(qPrintable(action));
                acted = !opened.isEmpty();
            }
            // Cleared before the checks, because the hook captures opened, which goes out of scope
            // at the end of this pass.
            Modal::setHook(nullptr);
            QVERIFY2(acted == actsFor.contains(role.letter),
                     qPrintable(QStringLiteral("%1 by %2: %3").arg(action, role.letter, acted ? "acted" : "did not act")));
            // Nobody logged in: nothing to say but the login panel.
            if (!role.name)
                QCOMPARE(s.prompt.messages, QStringList());
        }
    }

    // With user control off, no login is needed. The grid shows the default admin plus the seven
    // Users rows, which is eight, and row 1 is the first inserted row.
    void userGridInTheWindow()
    {
        Station s(false);
        auto* grid = s.control<QTableView>("cxGrid1");
        QCOMPARE(grid->model()->rowCount(), 8);
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Berechtigung"));
        // A password typed into the grid is stored as its hash and logs in.
        const int anna = 1;
        // A password set through the grid model is masked in the display, stored as a hash, and
        // logs in.
        QVERIFY(grid->model()->setData(grid->model()->index(anna, UserTableModel::Kennwort), QStringLiteral("Gitter-3")));
        QCOMPARE(grid->model()->index(anna, UserTableModel::Kennwort).data().toString(), QStringLiteral("********"));
        QVERIFY(PasswordHash::isHash(storedPassword(s.form->database(), QStringLiteral("anna"))));
        QVERIFY(Login::attempt(s.form->database(), QStringLiteral("anna"), QStringLiteral("Gitter-3")));
        // Inserting by the navigator: a new row to fill in.
        s.control<QToolButton>("cxGrid1Einfuegen")->click();
        QCOMPARE(grid->model()->rowCount(), 9);
        QCOMPARE(grid->currentIndex().row(), 8);
        // The role editor offers exactly the three roles.
        grid->setCurrentIndex(grid->model()->index(8, UserTableModel::Berechtigung));
        // Opening the editor on the role column puts a combo box into the grid. It offers only
        // Benutzer, Admin and Superuser, even though "Administrator" is also read as Admin.
        grid->edit(grid->currentIndex());
        auto* combo = grid->findChild<QComboBox*>();
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("Benutzer"), QStringLiteral("Admin"), QStringLiteral("Superuser")}));
    }
};

// Creates the application object that the window tests need and runs every test slot of UsersTest.
QTEST_MAIN(UsersTest)
#include "tst_users.moc"
