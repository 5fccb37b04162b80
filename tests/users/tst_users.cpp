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
    ScriptedPrompt prompt;
    TempStation st;
    std::unique_ptr<TForm1> form;

    explicit Station(bool userControl = true)
    {
        st.prepare(Users + QStringList{QStringLiteral("update konfiguration set benutzersteuerung=%1")
                                           .arg(userControl ? 1 : 0)});
        form = std::make_unique<TForm1>(st.path());
    }
    ~Station() { Modal::setHook(nullptr); }
    template <typename W = QWidget> W* control(const char* name) { return child<W>(form.get(), name); }
    bool panelShown() { return control("login")->isVisibleTo(form.get()); }
    bool login(const QString& name, const QString& password)
    {
        control<QLineEdit>("benutzername")->setText(name);
        control<QLineEdit>("kennwort")->setText(password);
        control<QPushButton>("Button11")->click();
        return !panelShown();
    }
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

    void loginRules()
    {
        TempStation st;
        st.prepare(Users);
        Database db;
        db.open(st.databasePath(), false);
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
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

        // A plain-text row is accepted once and replaced by its hash.
        QVERIFY(!Login::attempt(db, QStringLiteral("alt"), QStringLiteral("klartext1")));
        QCOMPARE(storedPassword(db, QStringLiteral("alt")), QStringLiteral("Klartext1"));
        QVERIFY(Login::attempt(db, QStringLiteral("alt"), QStringLiteral("Klartext1")));
        const QString upgraded = storedPassword(db, QStringLiteral("alt"));
        QVERIFY(PasswordHash::isHash(upgraded) && !PasswordHash::isOutdated(upgraded));
        QVERIFY(Login::attempt(db, QStringLiteral("alt"), QStringLiteral("Klartext1")));

        // An older version's hash (the same scheme, 20000 iterations) is renewed at its next login.
        const QByteArray salt = "saltsaltsaltsalt";
        const QString older = QStringLiteral("pbkdf2-sha256$20000$%1$%2")
                                  .arg(QString::fromLatin1(salt.toBase64()),
                                       QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(
                                                               QCryptographicHash::Sha256, "Anna-1", salt, 20000, 32)
                                                               .toBase64()));
        QVERIFY(PasswordHash::isOutdated(older));
        Query(db).setSql(QStringLiteral("update benutzer set kennwort=? where benutzername='anna'"), {older}).execute();
        QVERIFY(!Login::attempt(db, QStringLiteral("anna"), QStringLiteral("anna-1")));
        QCOMPARE(storedPassword(db, QStringLiteral("anna")), older);
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
        const QString renewed = storedPassword(db, QStringLiteral("anna"));
        QVERIFY(renewed != older && !PasswordHash::isOutdated(renewed));
        QVERIFY(renewed.startsWith(QStringLiteral("pbkdf2-sha256$600000$")));
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
    }

    void passwordChange()
    {
        TempStation st;
        st.prepare(Users);
        Database db;
        db.open(st.databasePath(), false);
        const qint64 anna = Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1"))->id;
        // The two new ones differ (only in letter case): refused, nothing written.
        QVERIFY(!Login::changePassword(db, anna, QStringLiteral("Anna-1"), QStringLiteral("neu"), QStringLiteral("NEU")));
        // The old one wrong (letter case counts): refused.
        QVERIFY(!Login::changePassword(db, anna, QStringLiteral("anna-1"), QStringLiteral("neu"), QStringLiteral("neu")));
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QVERIFY(Login::changePassword(db, anna, QStringLiteral("Anna-1"), QStringLiteral("neu'1"), QStringLiteral("neu'1")));
        QVERIFY(!Login::attempt(db, QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QVERIFY(Login::attempt(db, QStringLiteral("anna"), QStringLiteral("neu'1")));
        QVERIFY(PasswordHash::isHash(storedPassword(db, QStringLiteral("anna"))));
    }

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
        QCOMPARE(Login::attempt(db, QStringLiteral("fritz"), QStringLiteral("Fritz-1"))->role, QStringLiteral("Benutzer"));
        // With a second Superuser the first may go.
        QVERIFY(m.setData(m.index(row, UserTableModel::Berechtigung), QStringLiteral("Superuser"), Qt::EditRole));
        QVERIFY(m.removeUser(0));
        QVERIFY(!m.removeUser(0));
        m.reload();
        QCOMPARE(m.rowCount(), 1);
    }

    // Over the real main window.
    void pageButtonsPerRole_data()
    {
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
        QTest::newRow("Superuser, other letter case in the name") << "JÖRG"
                                                                  << "Jörg-1"
                                                                  << "xxx" << true;
    }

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

    void refusedLogins()
    {
        Station s;
        QVERIFY(!s.login(QStringLiteral("anna"), QStringLiteral("anna-1")));
        QVERIFY(!s.login(QStringLiteral("anna"), QStringLiteral("falsch")));
        QVERIFY(!s.login(QStringLiteral("niemand"), QStringLiteral("Anna-1")));
        QVERIFY(!s.login(QStringLiteral("anna' --"), QStringLiteral("' or '1'='1")));
        QCOMPARE(s.prompt.messages, QStringList(4, QStringLiteral("Benutzername oder Kennwort ungültig!")));
        QCOMPARE(s.prompt.errors, QStringList());
        QCOMPARE(s.control<QLineEdit>("benutzername")->text(), QStringLiteral("anna' --")); // fields keep their texts
    }

    void keyboardOnlyAndNothingBehindThePanel()
    {
        Station s;
        s.form->show();
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        // Tab never leaves the panel, and a click on a weighing button behind it does nothing.
        QWidget* panel = s.control("login");
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(panel->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        auto* image5 = s.control<QToolButton>("Image5");
        QVERIFY(!image5->isEnabled());
        QWidget* hit = s.form->childAt(image5->mapTo(s.form.get(), image5->rect().center()));
        QVERIFY(hit == panel || panel->isAncestorOf(hit));

        auto* name = s.control<QLineEdit>("benutzername");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("bernd"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), s.control("kennwort"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bernd-1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!s.panelShown());
        QVERIFY(image5->isEnabled());
        QCOMPARE(s.pages(), QStringLiteral("xx-"));
    }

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
        QCOMPARE(Journal::user(), QStringLiteral("anna")); // the weighing journal names her
        s.control<QPushButton>("abmelden")->click();
        QVERIFY(s.panelShown());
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

    void passwordDialog()
    {
        Station s;
        QVERIFY(s.login(QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QStringList typed;
        auto work = [&](const QString& alt, const QString& neu, const QString& neu1) {
            Modal::setHook([&, alt, neu, neu1](QDialog* d) {
                typed << child<QLineEdit>(d, "kennwort_alt")->text();
                child<QLineEdit>(d, "kennwort_alt")->setText(alt);
                child<QLineEdit>(d, "kennwort_neu")->setText(neu);
                child<QLineEdit>(d, "kennwort_neu1")->setText(neu1);
                child<QPushButton>(d, "BitBtn1")->click();
            });
            s.control<QPushButton>("kennwort_aendern")->click();
        };
        work(QStringLiteral("Anna-1"), QStringLiteral("Neu-2"), QStringLiteral("neu-2"));
        work(QStringLiteral("anna-1"), QStringLiteral("Neu-2"), QStringLiteral("Neu-2"));
        QCOMPARE(s.prompt.messages,
                 QStringList(2, QStringLiteral("Kennwort alt falsch, oder die beiden Kennwörter Neu nicht ident!!")));
        QVERIFY(!s.panelShown());
        QCOMPARE(typed.last(), QStringLiteral("Anna-1")); // the fields keep their texts between openings
        work(QStringLiteral("Anna-1"), QStringLiteral("Neu-2"), QStringLiteral("Neu-2"));
        QVERIFY(s.panelShown()); // the configuration opened anew: log in again
        QVERIFY(!s.login(QStringLiteral("anna"), QStringLiteral("Anna-1")));
        QVERIFY(s.login(QStringLiteral("anna"), QStringLiteral("Neu-2")));
    }

    void userGridInTheWindow()
    {
        Station s(false);
        auto* grid = s.control<QTableView>("cxGrid1");
        QCOMPARE(grid->model()->rowCount(), 8);
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Berechtigung"));
        // A password typed into the grid is stored as its hash and logs in.
        const int anna = 1;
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
        grid->edit(grid->currentIndex());
        auto* combo = grid->findChild<QComboBox*>();
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("Benutzer"), QStringLiteral("Admin"), QStringLiteral("Superuser")}));
    }
};

QTEST_MAIN(UsersTest)
#include "tst_users.moc"
