/*
 * Drives the weighing station's main window, TForm1, through Qt Test, one scenario per private
 * slot. Most slots build a throwaway station folder with TempStation, change its configuration
 * rows with SQL through prepare(), and only then construct TForm1. The constructor opens the
 * database and connects the devices, so anything it should see must be stored first. The checks
 * then read named child widgets, the message window through log(), what ScriptedPrompt recorded,
 * and what fake TCP, pseudo-terminal and camera peers received. Static hooks such as the serial
 * resolver, photo renderer, login throttle clock, save dialog and modal hooks are set for one
 * scenario and put back afterwards. Many slots branch on TestServer::active(), so one check covers
 * both a database server and a local database file.
 */
#include "AdminPage.h"
#include "Clock.h"
#include "DeviceHub.h"
#include "ExportPlace.h"
#include "Login.h"
#include "MessageWindow.h"
#include "Modal.h"
#include "OpenDialog.h"
#include "PhotoCapture.h"
#include "Query.h"
#include "SaveDialog.h"
#include "StationDatabase.h"
#include "StationIdentity.h"
#include "Tdruck_wiegung.h"
#include "GermanText.h"
#include "TestSupport.h"
#include "TodayLists.h"
#include "WeighingPhotos.h"
#include "TForm1.h"
#include "TicketError.h"
#include "TicketRenderer.h"
#include "Translations.h"
#include "WebcamView.h"
#include "WeightDisplay.h"
#include "WidgetPrompt.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QMessageBox>
#include <QWebEngineView>
#include <QTcpServer>
#include <QtTest>

// Qt Test runs each private slot below in declaration order, with initTestCase first. Slots ending
// in _data supply the rows for the slot of the same name without that suffix.
class StationTest : public QObject
{
    Q_OBJECT

    static QString log(TForm1& f)
    {
        // Calls flush() before reading the text, so lines the form has appended to its message log
        // are counted even if the window has not shown them yet. The
        // messageWindowKeepsTheLatestLines scenario shows that appended lines only reach the
        // widget after a flush.
        auto* w = child<MessageWindow>(&f, "serverfenster");
        w->flush();
        return w->toPlainText();
    }

private Q_SLOTS:
    // Shortens the timings for every scenario that follows, so retries and settling fit inside
    // short test waits. For example, with a 200 ms reconnect interval, the 700 ms wait in
    // unreachableDisplayIsReportedOnce covers several reconnect attempts.
    void initTestCase()
    {
        // These are static settings, so they hold for every TForm1 the later scenarios construct.
        TcpDevice::reconnectIntervalMs = 200;
        DeviceHub::serialSettleMs = 10;
        TForm1::photoSettleMs = 10;
    }

    // A fresh folder with no prepared rows: the constructor must create the database, open the
    // configuration without any error box, and build every control with its German caption and its
    // initial state.
    void startCreatesTheDatabaseAndShowsEveryControl()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        // On a server there is no local database file to look for, so the file check only applies
        // to the file case.
        QVERIFY(TestServer::active() || QFileInfo::exists(st.databasePath()));
        QVERIFY(f.isConfigurationOpen());
        // The administration page tells where the weighings are kept.
        const QString where = child<QLabel>(&f, "datenbank")->text();
        // The administration label names the server connection on a server, or shows the database
        // file's path with the platform's separators on a file.
        QVERIFY2(TestServer::active() ? where.startsWith(QStringLiteral("Datenbankserver pondamir_station@127.0.0.1:"))
                                      : where == QDir::toNativeSeparators(st.databasePath()),
                 qPrintable(where));
        QCOMPARE(f.windowTitle(), QStringLiteral("Pondamir Version 18.011"));
        // ScriptedPrompt records each error box instead of showing it, so an empty list means the
        // start raised none.
        QCOMPARE(prompt.errors, QStringList());

        // Pairs an object name with the caption expected on it. The captions are plain UTF-8
        // literals, which is why they go through QString::fromUtf8 before comparing, so umlauts
        // such as the one in "Änderung" match.
        struct Caption
        {
            const char* name;
            const char* text;
        };
        // The caption of each page and tool button, looked up by object name. A renamed object
        // makes child<> fail, so this also pins the object names that other scenarios use.
        const Caption buttons[] = {{"Button10", "Änderung speichern"},
                                   {"Button16", "Bild_aufnehmen"},
                                   {"Button13", "Simulation Alibi"},
                                   {"Button12", "Simulation Weight only"},
                                   {"Button15", "Fehllesung"},
                                   {"Button14", "Blockauslesen"},
                                   {"Button17", "abfragen"},
                                   {"Button11", "Login"},
                                   {"kennwort_aendern", "Kennwort ändern"},
                                   {"videoansicht_erlauben", "Videoansicht"},
                                   {"konfiguration_erlauben", "Konfiguration"},
                                   {"administration_erlauben", "Administration"}};
        // Compares each caption in the table in turn.
        for (const Caption& c : buttons)
            QCOMPARE(child<QPushButton>(&f, c.name)->text(), QString::fromUtf8(c.text));
        const Caption checks[] = {{"DBCheckBox1", "Video"},
                                  {"DBCheckBox2", "RFID"},
                                  {"DBCheckBox3", "Waage"},
                                  {"DBCheckBox4", "Zusatzanzeige"},
                                  {"DBCheckBox5", "Erstwiegungsdruck"},
                                  {"DBCheckBox6", "Erstwiegungsdruck Vorschau"},
                                  {"DBCheckBox7", "Summendruck Vorschau"},
                                  {"DBCheckBox8", "Einzelwiegungsdruck Vorschau"},
                                  {"DBCheckBox9", "Serverfenster sichtbar"},
                                  {"DBCheckBox10", "Benutzersteuerung"},
                                  {"gewichtsprotokoll", "Gewicht im Serverfenster anzeigen"},
                                  {"CheckBox1", "Waage dauertest"}};
        for (const Caption& c : checks)
            QCOMPARE(child<QCheckBox>(&f, c.name)->text(), QString::fromUtf8(c.text));
        // READ is the default request text. The TCP and serial scenarios expect "READ\r\n" as the
        // first line the scale receives, so this default and those checks go together.
        QCOMPARE(child<QLineEdit>(&f, "Waagenanfrage")->text(), QStringLiteral("READ"));
        QCOMPARE(child<QLineEdit>(&f, "Tara")->text(), QStringLiteral("0"));
        QCOMPARE(child<QGroupBox>(&f, "GroupBox1")->title(), QStringLiteral("Auswahl"));
        QCOMPARE(child<QGroupBox>(&f, "GroupBox5")->title(), QStringLiteral("Information"));
        QCOMPARE(child<QLabel>(&f, "Label1")->text(), QStringLiteral("kg"));
        QCOMPARE(child<QLabel>(&f, "Label16")->text(), QStringLiteral("PDMR"));
        // The direction group must hold exactly two radio buttons, and the first one, "Ein",
        // starts checked.
        auto* direction = child<QGroupBox>(&f, "einzelwiegungsart");
        const auto radios = direction->findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 2);
        QCOMPARE(radios[0]->text(), QStringLiteral("Ein"));
        QVERIFY(radios[0]->isChecked());
        // DBComboBox1 offers two entries.
        QCOMPARE(child<QComboBox>(&f, "DBComboBox1")->count(), 2);
        // Each image control needs a non-empty accessible name for assistive technology. The
        // object name is passed as the failure text, so a failure says which control lacks one.
        for (const char* name :
             {"Image1", "Image2", "Image3", "Image4", "Image5", "Image6", "Image7", "Image9", "Image11", "Image12"})
            QVERIFY2(!child<QWidget>(&f, name)->accessibleName().isEmpty(), name);
        // These selection panels, the error text, the login panel and the hidden company fields
        // all start hidden until a selection or the configuration shows them.
        for (const char* name : {"firmenauswahl", "produktauswahl", "fahrzeugauswahl", "Panel5", "Fehlertext", "login",
                                 "kennwort_aendern", "firma_gewaehlt_id", "firma_hand"})
            QVERIFY2(child<QWidget>(&f, name)->isHidden(), name);
        // The password edit masks what is typed.
        QCOMPARE(child<QLineEdit>(&f, "kennwort")->echoMode(), QLineEdit::Password);

        // The page buttons switch the notebook.
        auto* pages = child<QStackedWidget>(&f, "anzeige");
        // The page buttons switch the stacked widget by the page's object name. Administration,
        // Konfiguration and Videoansicht are the names the later scenarios rely on.
        child<QPushButton>(&f, "administration_erlauben")->click();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Administration"));
        child<QPushButton>(&f, "konfiguration_erlauben")->click();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Konfiguration"));
        // Calling FormActivate directly behaves like the window coming back to the front: it
        // returns to the video page whatever page was shown.
        f.FormActivate();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Videoansicht"));
    }

    // With the default configuration every device is off, so the constructor writes nothing at all
    // to the message window. The window itself stays visible, because the default configuration
    // shows it.
    void allDevicesOffAppendsNothing()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        // An empty log means that no connection attempt or start message was written.
        QCOMPARE(log(f), QString());
        QVERIFY(child<QWidget>(&f, "serverfenster")->isVisibleTo(&f));
    }

    // The interface text is matched with its letter case. Lower-case 'seriell' matches neither the
    // serial nor the TCP interface, so no link is opened and no error box appears. Compare
    // serialScaleStartsItsCycle, where 'SERIELL' opens the port.
    void interfaceTextInOtherLetterCaseSetsUpNoLink()
    {
        ScriptedPrompt prompt;
        TempStation st;
        // The scale is switched on, but with an interface text that the station does not treat as
        // serial.
        st.prepare({QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='seriell', port_waage=3")});
        TForm1 f(st.path());
        QCOMPARE(prompt.errors, QStringList());
        QCOMPARE(log(f), QString());
        // Neither the serial port nor the scale socket is opened, and the read cycle has no
        // transport, so no requests are ever sent.
        QVERIFY(!f.devices().serial().isOpen());
        QVERIFY(!f.devices().scaleSocket().isConnected());
        QCOMPARE(f.devices().cycle().transport(), ReadCycle::Transport::None);
    }

    // The two flags work independently: user control shows the login panel, and serverfenster=0
    // hides the message window already at construction, without any save.
    void loginPanelAndMessageWindowFollowTheConfiguration()
    {
        ScriptedPrompt prompt;
        TempStation st;
        // Both flags are set in the same update, before the window is built.
        st.prepare({QStringLiteral("update konfiguration set benutzersteuerung=1, serverfenster=0")});
        TForm1 f(st.path());
        QVERIFY(child<QWidget>(&f, "login")->isVisibleTo(&f));
        QVERIFY(!child<QWidget>(&f, "serverfenster")->isVisibleTo(&f));
    }

    // Both FakeTcpDevice peers listen on free local ports, and those ports are written into the
    // configuration before the window exists. The log must show a successful connection to each,
    // and the scale must then receive its first request.
    void displayAndTcpScaleConnectWithTheirMessages()
    {
        ScriptedPrompt prompt;
        FakeTcpDevice display;
        FakeTcpDevice scale;
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set zusatzanzeige=1, ip_zusatzanzeige='127.0.0.1',"
                                   " port_zusatzanzeige=%1, waage=1, schnittstelle_waage='TCP-IP',"
                                   " ip_waage='127.0.0.1', port_waage=%2")
                        .arg(display.port())
                        .arg(scale.port())});
        TForm1 f(st.path());
        QVERIFY(waitFor(
            [&] { return log(f).contains(QStringLiteral("Verbindungsaufbau zur Waage (TCP/IP) aufgebaut!")); }));
        QVERIFY(waitFor([&] { return log(f).contains(QStringLiteral("Zusatzanzeige verbunden!")); }));
        // The display's start message is the first line of the log. The display connection is
        // therefore begun before anything about the scale is logged.
        QVERIFY(log(f).startsWith(QStringLiteral("Verbindungsaufbau Zusatz-Anzeige Funktion in Ordnung -> begonnen!")));
        // A connected TCP scale starts its cycle at once.
        QVERIFY(waitFor([&] { return scale.received().startsWith("READ\r\n"); }));
    }

    // A display port where nothing listens must produce exactly one failure line and no error box,
    // even though the connection is retried every reconnect interval.
    void unreachableDisplayIsReportedOnce()
    {
        ScriptedPrompt prompt;
        quint16 closedPort;
        {
            // The probe listens only inside this block. Its port was free a moment ago and nothing
            // listens on it once the probe is destroyed, which gives a port that refuses
            // connections.
            FakeTcpDevice probe;
            closedPort = probe.port();
        }
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set zusatzanzeige=1, ip_zusatzanzeige='127.0.0.1',"
                                   " port_zusatzanzeige=%1")
                        .arg(closedPort)});
        TForm1 f(st.path());
        QVERIFY(waitFor([&] { return log(f).contains(QStringLiteral("Zusatzanzeige keine Verbindung möglich!")); }));
        // At the 200 ms reconnect interval set in initTestCase, 700 ms allows several more
        // attempts. None of them may add a second failure line.
        QTest::qWait(700); // several retries
        QCOMPARE(log(f).count(QStringLiteral("keine Verbindung möglich")), 1);
        QCOMPARE(prompt.errors, QStringList());
    }

    // Saving the configuration page stores the edited station fields, applies them at once (the
    // display moves to its new port and the message window hides), and leaves alone any counter
    // that changed in the database meanwhile.
    void savingTheConfigurationStoresAndAppliesIt()
    {
        ScriptedPrompt prompt;
        FakeTcpDevice first;
        FakeTcpDevice second;
        TempStation st;
        // The display starts on the first peer. The weigh counter starts at 5, so the later check
        // for 9 shows that the page's stale value was not written back.
        st.prepare({QStringLiteral("update konfiguration set zusatzanzeige=1, ip_zusatzanzeige='127.0.0.1',"
                                   " port_zusatzanzeige=%1, wiegenummer=5")
                        .arg(first.port())});
        TForm1 f(st.path());
        QVERIFY(waitFor([&] { return first.hasClient(); }));

        // Meanwhile weighings advanced the counter: saving the page must not set it back.
        f.database().exec(QStringLiteral("update konfiguration set wiegenummer=9"));
        // The DBEdit9 field holds the display port. Pointing it at the second peer lets the test
        // see the reconnect after saving.
        child<QLineEdit>(&f, "DBEdit9")->setText(QString::number(second.port()));
        child<QLineEdit>(&f, "DBEdit1")->setText(QStringLiteral("http://kamera/bild"));
        child<QCheckBox>(&f, "DBCheckBox9")->setChecked(false);
        child<QPushButton>(&f, "Button10")->click();
        QCOMPARE(prompt.errors, QStringList());

        const Configuration c = Configuration::load(f.database(), f.stationName());
        // Reloading from the database shows what the save actually stored, independent of what the
        // form keeps in memory.
        QCOMPARE(c.port_zusatzanzeige, int(second.port()));
        QCOMPARE(c.url_webcam, QStringLiteral("http://kamera/bild"));
        QVERIFY(!c.serverfenster);
        // The counter is 9, the value written behind the form's back, not the 5 the page showed
        // when it was loaded.
        QCOMPARE(c.wiegenummer, 9);
        QVERIFY(!child<QWidget>(&f, "serverfenster")->isVisibleTo(&f));
        // The display moved to its new address.
        QVERIFY(waitFor([&] { return second.hasClient(); }));
        QVERIFY(waitFor([&] { return !first.hasClient(); }));
        // "begonnen!" appears once for the start and once for the reconnect after saving.
        QCOMPARE(log(f).count(QStringLiteral("begonnen!")), 2);

        // A port that is no number is refused and nothing is stored.
        child<QLineEdit>(&f, "DBEdit3")->setText(QStringLiteral("x"));
        child<QPushButton>(&f, "Button10")->click();
        // The non-numeric port in DBEdit3 is reported in a single message, and the save stops
        // there.
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(Configuration::load(f.database(), f.stationName()).port_waage, 23);

        // The counter typed on the page is taken.
        child<QLineEdit>(&f, "DBEdit3")->setText(QStringLiteral("23"));
        // The port is valid again. The counter edit DBEdit4 is now set on purpose, so this save
        // must take the typed value.
        child<QLineEdit>(&f, "DBEdit4")->setText(QStringLiteral("100"));
        child<QPushButton>(&f, "Button10")->click();
        // The counter is read through loadSite, since it belongs to the whole site and not to one
        // station.
        QCOMPARE(Configuration::loadSite(f.database()).wiegenummer, 100);
    }

    // A database file filled with junk must be reported once, left exactly as it is (never
    // replaced), and keep the station locked. Activating the window again retries without a second
    // message box.
    void unreadableDatabaseIsReportedAndKept()
    {
        // On a server there is no local file to fill, so this scenario only runs on a file.
        SKIP_ON_SERVER("a file of junk");
        ScriptedPrompt prompt;
        TempStation st;
        QDir(st.path()).mkpath(QStringLiteral("Data"));
        QFile junk(st.databasePath());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // Writes 4096 identical bytes, which no database can open. The later size check proves the
        // file was not rewritten or truncated.
        junk.write(QByteArray(4096, '\x42'));
        junk.close();
        TForm1 f(st.path());
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY(prompt.errors[0].contains(QStringLiteral("daten.db")));
        QVERIFY(!f.isConfigurationOpen());
        // The same 4096 bytes are still there after the failed open.
        QCOMPARE(QFileInfo(st.databasePath()).size(), 4096);
        QVERIFY(child<QLabel>(&f, "datenbank_meldung")->text().contains(QStringLiteral("daten.db")));
        // Activation tries again; the same failure stays on the panel, without a second message box.
        f.FormActivate();
        // The retry from FormActivate fails the same way. The lock panel shows the failure instead
        // of a new message box.
        QVERIFY(!f.isConfigurationOpen());
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY(child<QWidget>(&f, "datenbank_gesperrt")->isVisibleTo(&f));
    }

    // A database that has gone is never replaced by a new one silently: its weigh numbers would start
    // again at 1. The station says where it looked and stays locked; a Superuser may have a new one
    // made after a question that says what is lost.
    void missingDatabaseLocksTheStation()
    {
        // The first TForm1 lives only inside its block, so the database is closed before it is
        // taken away.
        ScriptedPrompt prompt;
        TempStation st;
        {
            // The first start creates the database and the record file that the lock message later
            // quotes.
            TForm1 first(st.path()); // the installation's very first start makes it
            QVERIFY(first.isConfigurationOpen());
        }
        QVERIFY(QFileInfo::exists(StationDatabase::recordFile(st.path())));
        // The database goes: a file moved away, or on the server an empty database.
        const QString conf = Database::connectionFileFor(st.databasePath());
        QString serverAddress;
        // On a server the connection file is saved and removed, and the test server is set up for
        // this path again, so the station finds a database with no tables. On a file the database
        // is renamed out of the way, under a name it can be renamed back from.
        if (TestServer::active()) {
            QFile f(conf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The address is kept, so the connection file can be written back later in the
            // scenario.
            serverAddress = QString::fromUtf8(f.readAll());
            f.close();
            QFile::remove(conf);
            TestServer::useFor(st.databasePath(), false);
        } else {
            // The ".weg" name keeps the file intact, so it can be restored for the retry at the
            // end.
            QVERIFY(QFile::rename(st.databasePath(), st.databasePath() + QStringLiteral(".weg")));
        }
        TForm1 f(st.path());
        // The station must not create a replacement database; it stays locked.
        QVERIFY(!f.isConfigurationOpen());
        auto* lock = child<QWidget>(&f, "datenbank_gesperrt");
        QVERIFY(lock->isVisibleTo(&f));
        const QString said = child<QLabel>(&f, "datenbank_meldung")->text();
        // The lock message names the cause: a server without tables, or the file path followed by
        // " fehlt".
        QVERIFY2(said.contains(TestServer::active() ? QStringLiteral("enthält keine Tabellen")
                                                     : QDir::toNativeSeparators(st.databasePath()) +
                                                           QStringLiteral(" fehlt")),
                 qPrintable(said));
        // "zuletzt am" comes from the record file the first start wrote. It tells the user when
        // the database was last seen.
        QVERIFY(said.contains(QStringLiteral("zuletzt am")));
        QCOMPARE(prompt.errors, QStringList()); // the panel says it; no message box on top
        // Image5 stands for the controls behind the lock panel. They are disabled, so nothing acts
        // on a missing database.
        QVERIFY(!child<QWidget>(&f, "Image5")->isEnabled()); // nothing behind the panel acts
        QVERIFY(!f.database().isOpen());
        // Activation retries the open but still must not create anything. The file check below
        // confirms that no empty file appeared.
        f.FormActivate();
        QVERIFY(!f.database().isOpen());
        if (!TestServer::active())
            QVERIFY(!QFileInfo::exists(st.databasePath()));

        // Only a Superuser known to the station, and only after the question, gets a new one.
        qint64 now = 1000000;
        // The throttle's clock is replaced by a variable the test moves by hand, starting at an
        // arbitrary 1000000 ms. The waits after a wrong password then depend only on the test, not
        // on real time.
        Login::Throttle::clock = [&] { return now; };
        // The scope guard puts the real clock back when the scenario ends, also when a failed
        // check returns early from the slot.
        const auto restore = qScopeGuard([] { Login::Throttle::clock = [] { return QDateTime::currentMSecsSinceEpoch(); }; });
        child<QLineEdit>(&f, "datenbank_benutzer")->setText(QStringLiteral("admin"));
        child<QLineEdit>(&f, "datenbank_kennwort")->setText(QStringLiteral("falsch"));
        // A wrong password is refused as "kein Superuser" before any question is asked, so no
        // question is recorded.
        child<QPushButton>(&f, "datenbank_neu")->click();
        QVERIFY(prompt.messages.last().contains(QStringLiteral("kein Superuser")));
        QCOMPARE(prompt.questions, QStringList());
        // Moving the fake clock 2000 ms forward passes the wait the wrong password started.
        // Without this, the next try would be refused because of the wait, not checked.
        now += 2000; // past the wait a wrong password brings
        child<QLineEdit>(&f, "datenbank_kennwort")->setText(QStringLiteral("admin"));
        // The scripted answer "no" to the question about what is lost must leave the database
        // closed.
        prompt.answers = {false};
        child<QPushButton>(&f, "datenbank_neu")->click();
        QCOMPARE(prompt.questions.size(), 1);
        QVERIFY(prompt.questions[0].contains(QStringLiteral("Die Wiegenummern beginnen wieder bei 1")));
        QVERIFY(!f.database().isOpen());

        // The database is back (the share mounted again): "Erneut versuchen" opens it.
        if (TestServer::active()) {
            QFile f2(conf);
            QVERIFY(f2.open(QIODevice::WriteOnly));
            f2.write(serverAddress.toUtf8());
        } else {
            QVERIFY(QFile::rename(st.databasePath() + QStringLiteral(".weg"), st.databasePath()));
        }
        // Once the database is back where it was, "Erneut versuchen" opens it, hides the lock
        // panel and enables the controls again.
        child<QPushButton>(&f, "datenbank_erneut")->click();
        QVERIFY(f.isConfigurationOpen());
        QVERIFY(!lock->isVisibleTo(&f));
        QVERIFY(child<QWidget>(&f, "Image5")->isEnabled());
    }

    // A station that logs in with a role owning the tables works, and says so at its start, once: in
    // a message and in the message window. With the stations' own role it says nothing.
    void stationWhoseRoleOwnsTheTablesSaysSo()
    {
        // Only a server has roles, so on a file this scenario is skipped.
        if (!TestServer::active())
            QSKIP("roles of the server");
        ScriptedPrompt prompt;
        TempStation st;
        {
            TForm1 f(st.path());
            QVERIFY(f.isConfigurationOpen());
            QVERIFY(!log(f).contains(QStringLiteral("Warnung")));
            QCOMPARE(prompt.messages, QStringList());
        }
        // The connection file is rewritten with an address that logs in as the role owning the
        // tables, taken from TestServer::ownerAddress for the station's own address.
        QFile conf(Database::connectionFileFor(st.databasePath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QString station = QString::fromUtf8(conf.readAll()).trimmed();
        conf.close();
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // A trailing newline is written, matching the file the station reads.
        conf.write(TestServer::ownerAddress(station).toUtf8() + '\n');
        conf.close();
        TForm1 f(st.path());
        QVERIFY(f.isConfigurationOpen());
        // An extra activation after construction must not repeat the warning; it is said once per
        // start.
        f.FormActivate();
        // Exactly one message box and one log line. The message must also name the setup command
        // to run.
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY2(prompt.messages[0].contains(QStringLiteral("als pondamir an, und diese Rolle besitzt die Tabellen")),
                 qPrintable(prompt.messages[0]));
        QVERIFY(prompt.messages[0].contains(QStringLiteral("pondamir --setup-server")));
        QCOMPARE(log(f).count(QStringLiteral("Warnung: Die Station meldet sich")), 1);
        QCOMPARE(prompt.errors, QStringList());
    }

    // Making a new database after the question resets the weigh counter and writes the acting
    // Superuser to the log. A wrong password delays the next try, as it does at the login.
    void superuserMakesANewDatabaseAfterTheQuestion()
    {
        SKIP_ON_SERVER("the file that goes missing");
        ScriptedPrompt prompt;
        TempStation st;
        // A counter of 500 is stored before the database is deleted. The new database then shows
        // 0, which proves the old counter is gone.
        st.prepare({QStringLiteral("update konfiguration set wiegenummer=500")});
        {
            TForm1 first(st.path());
        }
        // Removing the file, instead of renaming it, leaves nothing to retry with, so only a new
        // database can unlock the station.
        QVERIFY(QFile::remove(st.databasePath()));
        TForm1 f(st.path());
        QVERIFY(!f.isConfigurationOpen());
        // A wrong password makes the next try wait, as at the login.
        qint64 now = 1000000;
        // The same fake clock as in missingDatabaseLocksTheStation, restored by the guard on the
        // next line.
        Login::Throttle::clock = [&] { return now; };
        const auto restore = qScopeGuard([] { Login::Throttle::clock = [] { return QDateTime::currentMSecsSinceEpoch(); }; });
        child<QLineEdit>(&f, "datenbank_benutzer")->setText(QStringLiteral("ADMIN")); // any letter case
        child<QLineEdit>(&f, "datenbank_kennwort")->setText(QStringLiteral("admim"));
        child<QPushButton>(&f, "datenbank_neu")->click();
        QVERIFY(prompt.messages.constLast().contains(QStringLiteral("kein Superuser dieser Station")));
        child<QLineEdit>(&f, "datenbank_kennwort")->setText(QStringLiteral("admin"));
        // The right password given right away is still refused, because the fake clock has not
        // moved. The message states the remaining wait of 2 seconds.
        child<QPushButton>(&f, "datenbank_neu")->click();
        QVERIFY2(prompt.messages.constLast().contains(QStringLiteral("erst in 2 Sekunden möglich")),
                 qPrintable(prompt.messages.constLast()));
        QVERIFY(!f.isConfigurationOpen());
        // After 2000 ms of fake time the wait has passed, and the next try is checked on its
        // merits.
        now += 2000;
        child<QLineEdit>(&f, "datenbank_kennwort")->setText(QStringLiteral("admin"));
        // The scripted answer to the question is "yes", so a new database is made.
        prompt.answers = {true};
        child<QPushButton>(&f, "datenbank_neu")->click();
        QVERIFY(f.isConfigurationOpen());
        // The counter starts again at 0, not at the stored 500; this is the loss the question
        // warns about.
        QCOMPARE(f.configuration().wiegenummer, 0);
        // The log names the Superuser in the letters as typed, "ADMIN", even though the match
        // ignored the letter case.
        QVERIFY(log(f).contains(QStringLiteral("Neue Datenbank angelegt (Superuser ADMIN)")));
        QVERIFY(!child<QWidget>(&f, "datenbank_gesperrt")->isVisibleTo(&f));
    }

    // A connection file that cannot be read, or that names no server, never lets the station fall back
    // to a file of its own.
    void brokenConnectionFileNeverFallsBackToAFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: not readable at all
        QTest::addColumn<QString>("said");
        // The explicit length of 10 is needed because the literal contains a zero byte. Without
        // it, QByteArray would stop at that byte and the row would be empty, and an empty row
        // means something else here.
        QTest::newRow("overwritten") << QByteArray("\x00\x01garbage\n", 10) << "nennt keinen Datenbankserver";
        QTest::newRow("not readable") << QByteArray() << "kann nicht gelesen werden";
    }

    // Either broken form of the connection file must stop the start with one error box. No local
    // database file, no record file and no offer of a new database may appear, because the file
    // itself has to be put right.
    void brokenConnectionFileNeverFallsBackToAFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        ScriptedPrompt prompt;
        TempStation st;
        const QString conf = Database::connectionFileFor(st.databasePath());
        QDir(st.path()).mkpath(QStringLiteral("Data"));
        QFile::remove(conf);
        // An empty row puts a directory at the connection file's path. Opening it as a file fails
        // for every user, which gives the "cannot be read" case.
        if (content.isEmpty()) {
            QVERIFY(QDir().mkpath(conf)); // what no program can read as a file, root included
        } else {
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        TForm1 f(st.path());
        QVERIFY(!f.isConfigurationOpen());
        // No local database was created as a fallback.
        QVERIFY(!QFileInfo::exists(st.databasePath()));
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY2(prompt.errors[0].contains(said), qPrintable(prompt.errors[0]));
        QVERIFY(child<QLabel>(&f, "datenbank_meldung")->text().contains(said));
        // No new database is offered for it: the file is to be put right.
        QVERIFY(!child<QWidget>(&f, "datenbank_neu")->isVisibleTo(&f));
        // No record file either, so a later start cannot mistake this folder for one that once had
        // a database.
        QVERIFY(!QFileInfo::exists(StationDatabase::recordFile(st.path())));
    }

    // Leftovers of starts that were killed while they made the database go at the next start.
    void leftoversOfKilledStartsAreRemoved()
    {
        // Leftover files sit beside a database file, so this scenario only runs on a file.
        SKIP_ON_SERVER("files beside the database file");
        ScriptedPrompt prompt;
        TempStation st;
        st.prepare();
        // Starts a program that exits at once, to get the id of a process that is no longer alive.
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForFinished());
        // Once a process has finished, processId() may return 0. The large fallback then stands
        // for a process id that is not running.
        const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
        const QDir data(QFileInfo(st.databasePath()).absolutePath());
        // Two leftovers named after the dead process, the half-made database and its journal. Both
        // must be gone after the start.
        const QStringList leftovers = {QStringLiteral("daten.db.neu-%1-1765000000000").arg(deadPid),
                                       QStringLiteral("daten.db.neu-%1-1765000000000-journal").arg(deadPid)};
        for (const QString& name : leftovers) {
            QFile f(data.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a database");
        }
        // One that a station is making right now stays.
        QProcess running;
        // A sleeping process stands for a station that is still making its database. Its file must
        // survive the cleanup.
        running.start(QStringLiteral("sleep"), {QStringLiteral("5")});
        QVERIFY(running.waitForStarted());
        // The same naming pattern, but with the id of the running process.
        const QString busy = QStringLiteral("daten.db.neu-%1-1765000000001").arg(running.processId());
        {
            QFile f(data.filePath(busy));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TForm1 f(st.path());
        QVERIFY(f.isConfigurationOpen());
        // After the start, only the file of the running process matches the pattern. Files of the
        // dead process are removed and the live one is kept.
        QCOMPARE(data.entryList({QStringLiteral("daten.db.neu-*")}, QDir::Files), QStringList{busy});
        running.kill();
        running.waitForFinished();
    }

    // A connection file naming a server that refuses connections must give one error box and no
    // local fallback file.
    void unreachableServerIsReported()
    {
        ScriptedPrompt prompt;
        TempStation st;
        // Listening and then closing at once gives a local port where nothing listens.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QDir(st.path()).mkpath(QStringLiteral("Data"));
        QFile conf(Database::connectionFileFor(st.databasePath()));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The connection file is written before the window exists, so the constructor tries this
        // server.
        conf.write(QStringLiteral("postgresql://waage@127.0.0.1:%1/waage\n").arg(port).toUtf8());
        conf.close();
        TForm1 f(st.path());
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY2(prompt.errors[0].contains(QStringLiteral("ist nicht erreichbar")), qPrintable(prompt.errors[0]));
        QVERIFY(!f.isConfigurationOpen());
        // No local database file appears, so the station does not fall back to a file.
        QVERIFY(!QFileInfo::exists(st.databasePath()));
    }

    // The message window keeps only the newest 10000 lines, and trimming works across several
    // flushes.
    void messageWindowKeepsTheLatestLines()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        auto* memo = child<MessageWindow>(&f, "serverfenster");
        for (int i = 0; i < 10020; ++i) {
            f.messageLog().append(QString::number(i));
            if (i == 5000)
                memo->flush();
        }
        for (int i = 10020; i < 10050; ++i)
            f.messageLog().append(QString::number(i));
        memo->flush();
        // 10050 lines were appended in all. The window keeps 10000, so the oldest 50, numbered 0
        // to 49, are dropped.
        QCOMPARE(memo->blockCount(), 10000);
        QVERIFY(memo->toPlainText().endsWith(QStringLiteral("\n10049")));
        // The first line left is 50, which confirms that lines are dropped from the oldest end.
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("50\n")));
    }

    // Scale replies reach the weight display, the message window and the additional display. The
    // read cycle keeps exactly one request in flight, and neither saving nor the disabled
    // simulation button adds another.
    void scaleRepliesReachTheWindow()
    {
        ScriptedPrompt prompt;
        FakeTcpDevice scale;
        FakeTcpDevice display;
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='TCP-IP',"
                                   " ip_waage='127.0.0.1', port_waage=%1, zusatzanzeige=1,"
                                   " ip_zusatzanzeige='127.0.0.1', port_zusatzanzeige=%2")
                        .arg(scale.port())
                        .arg(display.port())});
        TForm1 f(st.path());
        // Connecting starts the cycle with one request; no reply has been sent yet.
        QVERIFY(waitFor([&] { return scale.lines().size() == 1; })); // the cycle started on connecting

        // Saving the configuration puts no second request in flight.
        child<QPushButton>(&f, "Button10")->click();
        // Two saves in a row must not restart the cycle. After 100 ms the scale has still received
        // only one line.
        child<QPushButton>(&f, "Button10")->click();
        QTest::qWait(100);
        QCOMPARE(scale.lines().size(), 1);

        // With this box checked, each weight read is also written to the message window, as the
        // "L:" line below.
        child<QCheckBox>(&f, "gewichtsprotokoll")->setChecked(true);
        // After Image7 is clicked, the request that follows the next reply is "Z" instead of the
        // text in Waagenanfrage.
        child<QToolButton>(&f, "Image7")->click();
        scale.send("ST,GS,   123.5,kg\r\n");
        QVERIFY(waitFor([&] { return scale.lines().size() == 2; }));
        // The reply to READ triggers the next request, and that request is the Z queued by Image7.
        QCOMPARE(scale.lines()[1], QByteArray("Z\r\n"));
        // The reply's decimal point is shown as a comma: "123.5" becomes "123,5".
        QCOMPARE(child<WeightDisplay>(&f, "gewicht")->text(), QStringLiteral("123,5"));
        QVERIFY(log(f).endsWith(QStringLiteral("L:123,5")));
        // The additional display receives the scale's reply with the comma already put in.
        QVERIFY(waitFor([&] { return display.received() == "ST,GS,   123,5,kg\r\n"; }));
        // The request edit still reads READ. The Z sent after Image7 did not replace it.
        QCOMPARE(child<QLineEdit>(&f, "Waagenanfrage")->text(), QStringLiteral("READ"));

        // "Simulation Alibi" is a Superuser's test tool with user control on: here it does nothing but
        // say so.
        QVERIFY(!child<QPushButton>(&f, "Button13")->isEnabled());
        // Calls the slot directly, since the disabled button cannot be clicked. The slot only sets
        // the error text and changes no field, weight or message.
        f.Button13Click();
        QVERIFY(child<QLabel>(&f, "Fehlertext")->text().contains(QStringLiteral("nur für einen angemeldeten Superuser")));
        QCOMPARE(prompt.messages.size(), 0);
        QCOMPARE(child<QLineEdit>(&f, "Alibitext")->text(), QString());
        QCOMPARE(child<QLineEdit>(&f, "wiegeart")->text(), QString());
        QCOMPARE(child<WeightDisplay>(&f, "gewicht")->text(), QStringLiteral("123,5"));
        // The cycle still has exactly one request out ("Z" is unanswered).
        QTest::qWait(50);
        // Z has not been answered, so after 50 ms there is still no third request: one request out
        // at a time.
        QCOMPARE(scale.lines().size(), 2);

        // Typing into the request edit sends the text at the next turn.
        child<QLineEdit>(&f, "Waagenanfrage")->setText(QStringLiteral("TEST"));
        // Answering Z frees the cycle, and the next request uses whatever the request edit holds
        // now.
        scale.send("Z OK\r\n");
        QVERIFY(waitFor([&] { return scale.lines().size() == 3; }));
        QCOMPARE(scale.lines()[2], QByteArray("TEST\r\n"));

        // Nor does a reply pasted into the live memo move the weight the driver sees.
        child<QPlainTextEdit>(&f, "waage_antwort_laufend")->setPlainText(QStringLiteral("ST,GS,     777,kg\r\n"));
        QCOMPARE(child<WeightDisplay>(&f, "gewicht")->text(), QStringLiteral("123,5"));
        // The live memo is cleared instead of being parsed as a reply.
        QCOMPARE(child<QPlainTextEdit>(&f, "waage_antwort_laufend")->toPlainText(), QString());
    }

    // With the scale switched off, the TCP settings are ignored entirely: no connection, no
    // request, even after the simulation button is clicked.
    void noScaleNoRequests()
    {
        ScriptedPrompt prompt;
        FakeTcpDevice scale;
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set waage=0, schnittstelle_waage='TCP-IP',"
                                   " ip_waage='127.0.0.1', port_waage=%1")
                        .arg(scale.port())});
        TForm1 f(st.path());
        // The simulation button is clicked to show that it does not start a connection either.
        child<QPushButton>(&f, "Button13")->click();
        QTest::qWait(150);
        // After 150 ms not even a connection attempt has reached the fake scale.
        QCOMPARE(scale.connectionCount(), 0);
        QCOMPARE(scale.received(), QByteArray());
    }

    // A serial scale opens the device that the resolver gives for the stored port number, and its
    // cycle starts at once. Saving keeps the port open and sends nothing extra.
    void serialScaleStartsItsCycle()
    {
        ScriptedPrompt prompt;
        PtyDevice pty;
        const QString name = pty.slaveName();
        int asked = -1;
        // The resolver maps the stored port number to a device name. Here it records the number it
        // was asked for and returns the pseudo-terminal, so no real serial hardware is needed.
        SerialScaleLink::setResolver([name, &asked](int n) {
            asked = n;
            return name;
        });
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='SERIELL', port_waage=3")});
        TForm1 f(st.path());
        QCOMPARE(asked, 3);
        QVERIFY(f.devices().serial().isOpen());
        // The cycle's first request arrives on the pseudo-terminal.
        QVERIFY(waitFor([&] { return pty.lines().size() == 1; }));
        QCOMPARE(pty.lines()[0], QByteArray("READ\r\n"));
        // Saving keeps the open port and sends no extra request.
        child<QPushButton>(&f, "Button10")->click();
        QTest::qWait(100);
        // The save reused the open port and did not send a second request.
        QCOMPARE(pty.lines().size(), 1);
        QCOMPARE(prompt.errors, QStringList());
        // Resets the static resolver, so later scenarios use the real mapping again.
        SerialScaleLink::setResolver(nullptr);
    }

    // A stored port number maps to a serial device name. A device chosen by name on the page is
    // stored beside the number and used instead of it, and choosing the first entry again drops
    // the stored name.
    void serialScaleOnADeviceChosenByName()
    {
        ScriptedPrompt prompt;
        // A stored port number keeps its meaning.
        QCOMPARE(SerialScaleLink::deviceNameFor(1), QStringLiteral("/dev/ttyS0"));
        // Port number n maps to the device with index n-1: 1 gives ttyS0 and 4 gives ttyS3.
        QCOMPARE(SerialScaleLink::deviceNameFor(4), QStringLiteral("/dev/ttyS3"));
        PtyDevice pty;
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='SERIELL', port_waage=1")});
        // The resolver names a device that does not exist, so the start reports exactly one error.
        SerialScaleLink::setResolver([](int) { return QStringLiteral("/dev/pondamir-no-such-port"); });
        TForm1 f(st.path());
        // The resolver is reset right after construction. Opening the chosen device below goes by
        // its name, not through the resolver.
        SerialScaleLink::setResolver(nullptr);
        QCOMPARE(prompt.errors.size(), 1);

        // The page offers the ports present, after the entry that leaves it to the port number.
        auto* device = child<QComboBox>(&f, "waage_geraet");
        // Collects every entry of the device list, in order, to compare with the system's list.
        QStringList offered;
        for (int i = 0; i < device->count(); ++i)
            offered << device->itemText(i);
        QStringList present{QStringLiteral("(Portnummer)")};
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            present << info.systemLocation();
        // The first entry leaves the choice to the port number. After it come the ports
        // QSerialPortInfo reports, in the order it reports them.
        QCOMPARE(offered, present);
        QCOMPARE(device->currentText(), QStringLiteral("(Portnummer)"));

        // A device chosen (here the pseudo-terminal playing a USB adapter) is stored and opened.
        device->setCurrentText(pty.slaveName());
        child<QPushButton>(&f, "Button10")->click();
        QCOMPARE(Configuration::load(f.database(), f.stationName()).geraet_waage, pty.slaveName());
        // The port number stays as it was. A chosen device only adds a name; it does not replace
        // the number.
        QCOMPARE(Configuration::load(f.database(), f.stationName()).port_waage, 1);
        QVERIFY(f.devices().serial().isOpen());
        QCOMPARE(f.devices().serial().deviceName(), pty.slaveName());
        QVERIFY(waitFor([&] { return !pty.lines().isEmpty(); }));
        QCOMPARE(pty.lines()[0], QByteArray("READ\r\n"));
        // Back to the port number: the device is no longer stored.
        device->setCurrentIndex(0);
        // Index 0 is the port-number entry, and saving with it stores an empty device name.
        child<QPushButton>(&f, "Button10")->click();
        // An empty name means the port number decides again.
        QCOMPARE(Configuration::load(f.database(), f.stationName()).geraet_waage, QString());
    }

    // When the serial scale cannot be opened, the error is reported once, naming the device, and
    // the RFID reader configured with it is not connected.
    void missingSerialPortIsReportedAndTheReaderNotConnected()
    {
        ScriptedPrompt prompt;
        // Every port number resolves to a device that does not exist.
        SerialScaleLink::setResolver([](int) { return QStringLiteral("/dev/pondamir-no-such-port"); });
        FakeTcpDevice reader;
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='SERIELL', port_waage=1,"
                                   " rfid=1, rfid_ip='127.0.0.1'")});
        TForm1 f(st.path());
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY(prompt.errors[0].contains(QStringLiteral("/dev/pondamir-no-such-port")));
        // No line mentions the reader, so no connection to it was attempted after the serial
        // failure.
        QVERIFY(!log(f).contains(QStringLiteral("Reader")));
        SerialScaleLink::setResolver(nullptr);
    }

    // The photo file suffix depends on the weighing kind, and a second region with height 0 gives
    // no second photo.
    void photosPerKindAndRegion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("height2");
        QTest::addColumn<QStringList>("files");
        // A first weighing whose second region has height 0 gives only the photo of region 1.
        QTest::newRow("first weighing") << "Erstwiegung" << 0 << QStringList{"77_1.bmp"};
        QTest::newRow("first weighing, two regions") << "Erstwiegung" << 50 << QStringList{"77_1.bmp", "77_2.bmp"};
        QTest::newRow("single weighing") << "Einzelwiegung" << 50 << QStringList{"77_1.bmp", "77_2.bmp"};
        // A second weighing uses suffixes 3 and 4, so it does not overwrite the first weighing's 1
        // and 2. An empty kind falls back to 1 and 2.
        QTest::newRow("second weighing") << "Zweitwiegung" << 50 << QStringList{"77_3.bmp", "77_4.bmp"};
        QTest::newRow("no kind") << "" << 50 << QStringList{"77_1.bmp", "77_2.bmp"};
    }

    // Saves photos for weigh number 77 with the rendered webcam page stubbed out, then checks the
    // file names, the region asked for, the saved size, and that the photo panel is hidden again.
    void photosPerKindAndRegion()
    {
        QFETCH(QString, kind);
        QFETCH(int, height2);
        QFETCH(QStringList, files);
        ScriptedPrompt prompt;
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set bild1_x=10, bild1_y=20, bild1_breite=64, bild1_hoehe=48,"
                                   " bild2_x=100, bild2_y=20, bild2_breite=32, bild2_hoehe=%1")
                        .arg(height2)});
        TForm1 f(st.path());
        QList<QRect> asked;
        // The renderer records each region it is asked for and returns a plain image of that size,
        // so no camera or page drawing is involved.
        PhotoCapture::setRenderer([&](const QRect& r) {
            asked << r;
            QImage img(r.size(), QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            return img;
        });
        // Moving the window first shows that the region is taken relative to the window. The first
        // region asked for is still 10,20 with size 64x48.
        f.move(200, 100);
        f.webcambilder_speichern(QStringLiteral("77"), kind, QStringLiteral("980"));
        PhotoCapture::setRenderer(nullptr);
        // Lists the photo folder, so the comparison covers every file written, not just the
        // expected ones.
        const QDir photos(f.photoDir());
        QCOMPARE(photos.entryList(QDir::Files), files);
        // The region of the webcam page, relative to the window wherever it stands.
        QCOMPARE(asked.first(), QRect(QPoint(10, 20), QSize(64, 48)));
        const QImage saved(photos.filePath(files.first()));
        QCOMPARE(saved.size(), QSize(64, 48));
        // The photo panel is hidden again once the photos are saved.
        QVERIFY(child<QWidget>(&f, "Panel5")->isHidden());
    }

    // With a server the photos go into the database too: another station, with a folder of its own,
    // shows them in its lists, its evaluation and on its tickets. On the file they stay the station's.
    void photosReachTheOtherStationsOfAServer()
    {
        // A photo saved by one station is read back by another station that uses the same server
        // database but has its own photo folder. On a file the second station has its own database
        // and sees no photos.
        ScriptedPrompt prompt;
        TempStation st, other;
        // Weighing 77 is dated now, so it shows up in the second station's list of today's single
        // weighings.
        st.prepare({QStringLiteral("update konfiguration set bild1_x=10, bild1_y=20, bild1_breite=64, bild1_hoehe=48"),
                    QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id) values"
                                   " (77, 'Einzelwiegung', '%1', 1)")
                        .arg(GermanText::sqlDateTime(QDateTime::currentDateTime()))});
        // On a server the second station gets a copy of the first station's connection file, so
        // both use the same database.
        if (TestServer::active()) {
            QFile::remove(Database::connectionFileFor(other.databasePath()));
            QVERIFY(QFile::copy(Database::connectionFileFor(st.databasePath()),
                                Database::connectionFileFor(other.databasePath())));
        }
        {
            TForm1 f(st.path());
            PhotoCapture::setRenderer([](const QRect& r) {
                QImage img(r.size(), QImage::Format_RGB32);
                img.fill(Qt::darkCyan);
                return img;
            });
            f.webcambilder_speichern(QStringLiteral("77"), QStringLiteral("Einzelwiegung"), QStringLiteral("980"));
            PhotoCapture::setRenderer(nullptr);
        }
        // The second station is built only after the first one has been destroyed, so it reads
        // what the first one stored.
        TForm1 g(other.path());
        const QStringList shown = g.todayLists().photoFiles(TodayLists::EinzelwiegungHeute, g.photoDir());
        // On a file the lists are empty, and the scenario ends here.
        if (!TestServer::active()) {
            QCOMPARE(shown, QStringList());
            return;
        }
        // The photo is written into the second station's own folder under the same name, from the
        // copy kept in the database.
        QCOMPARE(shown, QStringList{QDir(g.photoDir()).filePath(QStringLiteral("77_1.bmp"))});
        const QImage fetched(shown.first());
        QCOMPARE(fetched.size(), QSize(64, 48));
        QCOMPARE(fetched.pixelColor(5, 5), QColor(Qt::darkCyan));
        // Only region 1 was configured, so there is no photo 2, and the lookup returns an empty
        // path.
        QCOMPARE(WeighingPhotos::file(g.database(), g.photoDir(), QStringLiteral("77"), 2), QString());
        QCOMPARE(prompt.errors, QStringList());
    }

    // The photos are the camera's own picture, never a copy of the screen: a window over the video,
    // a message box or the simulator's window ends up in no photo.
    void photosAreTheCamerasPictureWhateverCoversTheVideo()
    {
        // With a still image URL, the photo is the camera's image at full size, whatever covers
        // the window. Without it, the webcam page is drawn from the widget itself, so a window
        // raised over it does not show in the photo.
        ScriptedPrompt prompt;
        FakeCamera camera;
        // Every pixel gets a distinct colour from its coordinates. A cropped, scaled or
        // screen-grabbed photo therefore fails the exact comparison below.
        camera.picture = QImage(640, 360, QImage::Format_RGB32);
        for (int y = 0; y < camera.picture.height(); ++y)
            for (int x = 0; x < camera.picture.width(); ++x)
                camera.picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set bild1_x=10, bild1_y=20, bild1_breite=64, bild1_hoehe=48,"
                                   " bild2_hoehe=0")});
        {
            // The still image URL is written straight into the database before the window is
            // built, since the constructor reads the configuration.
            Database db;
            db.open(st.databasePath(), false);
            Query(db).setSql(QStringLiteral("update konfiguration set standbild1_url=?"), {camera.url()}).execute();
        }
        TForm1 f(st.path());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A red top-level widget placed exactly over the main window. Any photo taken from the
        // screen would come out red.
        QWidget cover;
        cover.setStyleSheet(QStringLiteral("background: red;"));
        cover.setGeometry(f.geometry());
        cover.show();
        f.webcambilder_speichern(QStringLiteral("77"), QStringLiteral("Erstwiegung"), QStringLiteral("980"));
        const QImage saved(QDir(f.photoDir()).filePath(QStringLiteral("77_1.bmp")));
        // Full camera size, not the 64x48 configured for region 1, so region 1 does not crop the
        // still image.
        QCOMPARE(saved.size(), camera.picture.size()); // the camera's picture, at its full size
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), camera.picture);
        // Exactly one request to the camera per photo.
        QCOMPARE(camera.requests, 1);

        // Without a still image the webcam page draws itself, the window over it or not.
        auto* page = child<QWidget>(&f, "Videoansicht");
        // The page's origin in window coordinates. The region edits below expect coordinates
        // relative to the window.
        const QPoint origin = page->mapTo(&f, QPoint(0, 0));
        // Video is switched on, the camera page is set as the webcam URL, and the still image URL
        // is cleared, so the next photo is drawn from the page.
        child<QCheckBox>(&f, "DBCheckBox1")->setChecked(true);
        child<QLineEdit>(&f, "DBEdit1")->setText(camera.url(QStringLiteral("/kamera.html")));
        child<QLineEdit>(&f, "standbild1_url")->clear();
        const int region[4] = {80, 120, origin.x() + 40, origin.y() + 120}; // Höhe, Breite, X, Y: below the overlay
        const char* edits[4] = {"DBEdit11", "DBEdit12", "DBEdit13", "DBEdit14"};
        for (int i = 0; i < 4; ++i)
            child<QLineEdit>(&f, edits[i])->setText(QString::number(region[i]));
        // Saving applies the new page and region.
        child<QPushButton>(&f, "Button10")->click();
        // The camera's request counter rising to at least 2 shows that the page has been fetched.
        // The generous 10 s limit allows for the web engine starting up.
        QVERIFY(waitFor([&] { return camera.requests >= 2; }, 10000));
        QTest::qWait(500); // the page is drawn
        // Raising the cover again, right before the photo, puts it on top of the window.
        cover.raise();
        f.webcambilder_speichern(QStringLiteral("78"), QStringLiteral("Erstwiegung"), QStringLiteral("980"));
        const QImage drawn(QDir(f.photoDir()).filePath(QStringLiteral("78_1.bmp")));
        // The region was 80 high and 120 wide, so the photo is 120x80.
        QCOMPARE(drawn.size(), QSize(120, 80));
        // The centre pixel has the colour expected from the camera page, not the red of the cover.
        QCOMPARE(drawn.pixelColor(60, 40), QColor(0, 0xa0, 0));
        QCOMPARE(prompt.errors, QStringList());
    }

    // WebcamView::onCamera allows navigation only to the same host as the camera page, on any port
    // or scheme, plus an empty frame. Other hosts, hosts that merely begin with the camera's
    // address, local files and data URLs are refused.
    void theCameraPageStaysOnItsHost_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("another page of the camera") << "http://192.168.1.20/bild.html" << true;
        QTest::newRow("the camera on another port") << "http://192.168.1.20:8080/stream" << true;
        QTest::newRow("the camera over TLS") << "https://192.168.1.20/" << true;
        QTest::newRow("an empty frame") << "about:blank" << true;
        QTest::newRow("another host") << "http://192.168.1.21/" << false;
        // A host that starts with the camera's address but continues is a different host, and is
        // refused.
        QTest::newRow("a host named like it") << "http://192.168.1.20.example.com/" << false;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        // A data URL is refused even though it names no host.
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    }

    // Compares each target against the camera's page for the row's expected answer.
    void theCameraPageStaysOnItsHost()
    {
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        QCOMPARE(WebcamView::onCamera(QUrl(QStringLiteral("http://192.168.1.20/live.html")), QUrl(target)), allowed);
    }

    // The camera's page asks, alerts, opens windows and goes elsewhere: none of it reaches the station.
    void theCameraPageOpensNothing()
    {
        // The page tries a prompt, an alert, a confirm, a new window and a navigation away. A
        // timer then writes into the title what the prompt and confirm returned, so the test can
        // see the page kept running where it was.
        FakeCamera camera;
        camera.page = "<html><body><script>"
                      "document.title = 'vor';"
                      "var r = prompt('Kennwort?'); alert('x'); var c = confirm('y');"
                      "window.open('http://127.0.0.1:1/fenster');"
                      "location.href = 'http://localhost:1/weg';"
                      "setTimeout(function () { document.title = 'nach:' + r + ':' + c; }, 300);"
                      "</script></body></html>";
        // A dialog that opens all the same is closed and counted, so the test never waits on it.
        int dialogs = 0;
        // Polls every 50 ms for a modal widget. Any dialog that appears is closed and counted, so
        // a failure shows as a count instead of a hang.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                ++dialogs;
                m->close();
            }
        });
        // The polling starts before the page loads, so a dialog opened at load time is caught.
        closer.start(50);
        WebcamView view;
        view.resize(320, 240);
        view.show();
        view.open(QUrl(camera.url(QStringLiteral("/seite.html"))));
        // "null" and "false" are what the prompt and confirm returned without showing a dialog.
        // The 30 s limit allows for the web engine starting up.
        QTRY_COMPARE_WITH_TIMEOUT(view.browser()->title(), QStringLiteral("nach:null:false"), 30000);
        QCOMPARE(dialogs, 0);
        // Host and path are unchanged, so both the window.open and the location change were
        // blocked.
        QCOMPARE(view.browser()->url().host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(view.browser()->url().path(), QStringLiteral("/seite.html"));
    }

    // A file dialog names a file and does nothing else: its own delete and rename (right click) would
    // reach the station's files past every guard.
    void fileDialogsDeleteAndRenameNothing()
    {
        // A file placed in the export folder, which the dialogs open on. The test then tries to
        // delete it through each dialog's own delete action.
        const QString victim = QDir(ExportPlace::folder()).filePath(QStringLiteral("daten.key"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x'00'");
        }
        QStringList seen;
        // Runs inside the dialog's modal loop. It checks the read-only option, selects the file,
        // fires the dialog's delete action if it has one, and rejects the dialog.
        auto tryToDelete = [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen << d->objectName();
            // The read-only option keeps the dialog from deleting or renaming files.
            QVERIFY(d->testOption(QFileDialog::ReadOnly));
            d->selectFile(victim);
            // The action is looked up by its object name. If it is absent, there is nothing to
            // trigger.
            if (auto* del = d->findChild<QAction*>(QStringLiteral("qt_delete_action")))
                del->trigger();
            d->reject();
        };
        // A zero-delay timer fires only once ask() has entered the dialog's event loop, so the
        // modal dialog exists by then.
        QTimer::singleShot(0, tryToDelete);
        QCOMPARE(SaveDialog::ask(nullptr, QStringLiteral("pdf"), QStringLiteral("x.pdf")), QString());
        QTimer::singleShot(0, tryToDelete);
        QCOMPARE(OpenDialog::ask(nullptr, QStringLiteral("Bilder (*.jpg *.png *.key)")), QString());
        // Both dialogs appeared, in this order and with these object names, so the checks really
        // ran inside them.
        QCOMPARE(seen, (QStringList{QStringLiteral("SaveDialog1"), QStringLiteral("OpenDialog1")}));
        // The file survived both attempts.
        QVERIFY(QFile::exists(victim));
        QFile::remove(victim);
    }

    // The page says which settings are this station's and which all stations of the site share, in
    // words that assistive technology reads; a station that joined after another says that its
    // devices are off until it is configured.
    void configurationPageSeparatesStationAndSite()
    {
        // Adding a second station first makes this one a latecomer. Its devices then start
        // switched off and it is marked new until its configuration is saved once.
        ScriptedPrompt prompt;
        TempStation st;
        st.prepare();
        {
            Database db;
            db.open(st.databasePath(), false);
            // Another station is added to the database before this one starts. The site then
            // already has a station, and this one joins it.
            Configuration::addStation(db, QStringLiteral("Waage Nord"));
        }
        TForm1 f(st.path());
        QCOMPARE(f.stationName(), QStringLiteral("Teststation"));
        auto* station = child<QGroupBox>(&f, "station_einstellungen");
        auto* site = child<QGroupBox>(&f, "standort_einstellungen");
        // Reads a widget's name the way assistive technology does, and gives an empty string if Qt
        // has no accessible interface for it.
        const auto name = [](QWidget* w) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            return a ? a->text(QAccessible::Name) : QString();
        };
        QCOMPARE(name(station), QStringLiteral("Diese Station (Teststation)"));
        QCOMPARE(name(site), QStringLiteral("Standort (alle Stationen)"));
        // Each station-level control must sit inside the station group, and the failure text names
        // the control that does not.
        for (const char* c :
             {"DBCheckBox1", "DBEdit1",     "DBEdit11",     "standbild1_url", "DBCheckBox2", "DBEdit2", "DBCheckBox3",
              "DBComboBox1", "DBEdit3",     "waage_geraet", "DBEdit10",       "DBCheckBox4", "DBEdit5", "DBEdit9",
              "DBCheckBox5", "DBCheckBox6", "DBCheckBox7",  "DBCheckBox8",    "DBCheckBox9", "Button16"})
            QVERIFY2(station->isAncestorOf(child<QWidget>(&f, c)), c);
        // The counter, the legal-for-trade values and user control belong to the site group,
        // shared by all stations.
        for (const char* c : {"DBCheckBox10", "DBEdit4", "eichwert", "mindestlast", "hoechstlast", "leerlast"})
            QVERIFY2(site->isAncestorOf(child<QWidget>(&f, c)), c);

        child<QPushButton>(&f, "konfiguration_erlauben")->click();
        auto* hint = child<QLabel>(&f, "station_hinweis");
        QVERIFY(hint->isVisibleTo(&f));
        // The hint and the log line both say the devices are switched off.
        QVERIFY(hint->text().contains(QStringLiteral("ausgeschaltet")));
        QVERIFY(log(f).contains(QStringLiteral("Neue Station \"Teststation\": Waage, Zusatzanzeige, RFID und Video "
                                               "sind ausgeschaltet")));
        // The scale is off and the station is marked new.
        QVERIFY(!f.configuration().waage && f.configuration().neu);
        // Configured once, it is a station like any other.
        child<QPushButton>(&f, "Button10")->click();
        // One save of the page makes it a configured station like any other.
        QCOMPARE(prompt.errors, QStringList());
        QVERIFY(!hint->isVisibleTo(&f));
        // The new flag is cleared in the database as well, not only in the hint's visibility.
        QVERIFY(!Configuration::load(f.database(), QStringLiteral("Teststation")).neu);
    }

    // At its first start on a server a station asks for its name; without one it does not work with
    // the server and asks again when it is activated.
    void nameAskedAtFirstStartOnAServer()
    {
        // On a file the name comes from the machine, so this scenario runs only on a server.
        SKIP_ON_FILE("on the file the station is named after its machine without asking");
        ScriptedPrompt prompt;
        TempStation st;
        st.prepare();
        // Deleting the identity file makes the next start a first start.
        QVERIFY(QFile::remove(StationIdentity::file(st.path())));
        {
            TForm1 f(st.path());
            // Without a name the station does not open the server database, and it reports why in
            // one error box.
            QVERIFY(!f.isConfigurationOpen());
            QCOMPARE(prompt.errors.size(), 1);
            QVERIFY2(prompt.errors[0].contains(QStringLiteral("Ohne Namen")), qPrintable(prompt.errors[0]));
            // The scripted answer gives the name asked for at the next activation.
            prompt.texts = {QStringLiteral("Waage Ost")};
            f.FormActivate();
            QVERIFY(f.isConfigurationOpen());
            QCOMPARE(f.stationName(), QStringLiteral("Waage Ost"));
            QCOMPARE(child<QGroupBox>(&f, "station_einstellungen")->title(),
                     QStringLiteral("Diese Station (Waage Ost)"));
            // The first station: nothing was switched off.
            QVERIFY(child<QLabel>(&f, "station_hinweis")->isHidden());
        }
        // Counts the questions so far. The next start, with the name stored, must ask none.
        const qsizetype asked = prompt.questions.size();
        TForm1 again(st.path());
        QCOMPARE(again.stationName(), QStringLiteral("Waage Ost"));
        // The second start reads the stored name and asks nothing.
        QCOMPARE(prompt.questions.size(), asked);
    }

    // The name dialog proposes a name and takes none but a given one.
    void nameDialog()
    {
        // WidgetPrompt shows real dialogs, so each check runs from a zero-delay timer inside the
        // dialog's modal loop.
        WidgetPrompt prompt;
        bool okEnabledWhenEmpty = true;
        // Clears the edit to see whether OK turns off, then enters a name with spaces around and
        // inside it, and clicks OK.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            auto* edit = child<QLineEdit>(d, "text");
            auto* ok = child<QPushButton>(d, "ok");
            // The proposed name "pc1" is in the edit when the dialog opens. Clearing it is how the
            // empty case is tested.
            edit->clear();
            okEnabledWhenEmpty = ok->isEnabled();
            // Spaces at both ends are removed and the inner run of spaces is kept, giving "Waage
            // West".
            edit->setText(QStringLiteral("  Waage   West "));
            ok->click();
        });
        // A confirmed dialog returns the trimmed text.
        QCOMPARE(prompt.text(QStringLiteral("Name?"), QStringLiteral("Name dieser Station:"), QStringLiteral("pc1")),
                 std::optional<QString>(QStringLiteral("Waage   West")));
        QVERIFY(!okEnabledWhenEmpty);
        // Cancelling gives an empty optional instead of an empty string, so callers can tell "no
        // name given" from a blank one.
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                child<QPushButton>(d, "abbrechen")->click();
        });
        // The cancelled dialog returns no value at all.
        QCOMPARE(prompt.text(QStringLiteral("Name?"), QStringLiteral("Name dieser Station:"), QStringLiteral("pc1")),
                 std::optional<QString>());
    }

    // Message boxes show what they are given, a name from the database included, as plain text.
    void messagesAreShownAsPlainText()
    {
        // The box is read and rejected from a timer inside its own modal loop. The rejection also
        // makes confirm return false.
        WidgetPrompt prompt;
        QString shown;
        Qt::TextFormat format = Qt::RichText;
        // Starts as RichText, so only a box that really reports plain text passes.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                format = box->textFormat();
                box->reject();
            }
        });
        // The text contains HTML tags, which must come through literally.
        QVERIFY(!prompt.confirm(QStringLiteral("Alle Datensätze von <b>Fett</b> löschen?")));
        // Plain text format means the tags are shown as written instead of being rendered.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QStringLiteral("Alle Datensätze von <b>Fett</b> löschen?"));
    }

    // A camera that gives no picture is named in the message window; nothing else stops.
    void aCameraWithoutAPictureIsNamed()
    {
        // The fake camera answers with HTTP 500. The photo must be skipped with a line naming the
        // file, the camera URL and the status, and no error box.
        ScriptedPrompt prompt;
        FakeCamera camera;
        // The camera refuses, so every request fails.
        camera.refuse = true;
        TempStation st;
        st.prepare();
        {
            Database db;
            db.open(st.databasePath(), false);
            Query(db).setSql(QStringLiteral("update konfiguration set standbild1_url=?"), {camera.url()}).execute();
        }
        TForm1 f(st.path());
        f.webcambilder_speichern(QStringLiteral("79"), QStringLiteral("Einzelwiegung"), QStringLiteral("980"));
        // The failure line names the file, the camera URL and the HTTP status in one line.
        QVERIFY2(log(f).contains(QStringLiteral("79_1.bmp: die Kamera %1 lieferte kein Bild (HTTP 500)").arg(camera.url())),
                 qPrintable(log(f)));
        // No empty or partial photo file is left behind.
        QVERIFY(!QFileInfo::exists(QDir(f.photoDir()).filePath(QStringLiteral("79_1.bmp"))));
        QCOMPARE(prompt.errors, QStringList());
    }

    // The test photo button writes under the name "Test", leaving any weighing's photo untouched.
    // A photo folder that cannot be created is reported in the log only.
    void testCaptureAndUnwritablePhotos()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        // Video is off by default, and the test capture still works without it.
        QVERIFY(!f.configuration().video);
        // "Bild_aufnehmen" takes its test photos from the webcam page, video or not, under a name that
        // no weighing has: a weighing's photo 1234_1.bmp stays as it was.
        QDir().mkpath(f.photoDir());
        QFile evidence(QDir(f.photoDir()).filePath(QStringLiteral("1234_1.bmp")));
        QVERIFY(evidence.open(QIODevice::WriteOnly));
        evidence.write("photo of weighing 1234");
        evidence.close();
        // Button16 is the "Bild_aufnehmen" button.
        child<QPushButton>(&f, "Button16")->click();
        // The test photo is written under the "Test" prefix at 320x240.
        QCOMPARE(QImage(QDir(f.photoDir()).filePath(QStringLiteral("Test_1.bmp"))).size(), QSize(320, 240));
        QVERIFY(evidence.open(QIODevice::ReadOnly));
        QCOMPARE(evidence.readAll(), QByteArray("photo of weighing 1234"));
        // The video labels show the test name and 0 kg instead of a weighing.
        QCOMPARE(child<QLabel>(&f, "videowiegenummer")->text(), QStringLiteral("Test"));
        QCOMPARE(child<QLabel>(&f, "videogewicht")->text(), QStringLiteral("0 kg"));

        // A photo that cannot be written is reported and nothing stops.
        QDir(f.photoDir()).removeRecursively();
        // A plain file is created at the photo folder's path, so the folder cannot be created and
        // the write fails.
        QFile blocker(f.photoDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        // The photo call returns normally. The only trace of the failure is the log line checked
        // next.
        f.webcambilder_speichern(QStringLiteral("5"), QStringLiteral("Einzelwiegung"), QStringLiteral("0"));
        QVERIFY(log(f).contains(QStringLiteral("5_1.bmp konnte nicht gespeichert werden!")));
        QCOMPARE(prompt.errors, QStringList());
    }

    // Printing a ticket without a default printer throws a TicketError that says so. The check
    // only runs on machines without a printer.
    void noPrinterIsAClearMessage()
    {
        // With a default printer present, print() would really print, so the scenario is skipped.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a printer");
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        f.database().exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart) values (5, 'Einzelwiegung')"));
        f.ticketForm()->setWeighNumber(QStringLiteral("5"));
        // print() must throw; returning normally fails the test.
        try {
            f.ticketForm()->print();
            // Reaching this line means print() returned without throwing.
            QFAIL("printed without a printer");
        } catch (const TicketError& e) {
            QVERIFY(e.message().contains(QStringLiteral("kein Standarddrucker")));
        }
    }

    // The ticket preview opens with the main window as its parent, and with Qt's own actions in
    // German.
    void previewOpensOverItsWindowInGerman()
    {
        ScriptedPrompt prompt;
        // Installing the German translations first makes Qt's own preview actions read "Drucken"
        // and "Als PDF speichern".
        QVERIFY(Translations::installGerman());
        TempStation st;
        TForm1 f(st.path());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.database().exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart) values (5, 'Einzelwiegung')"));
        f.ticketForm()->setWeighNumber(QStringLiteral("5"));
        QWidget* parent = nullptr;
        QStringList actions;
        // A zero-delay timer runs once preview() has entered its modal loop. It records the parent
        // and the action texts of the visible preview, then closes it.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                    parent = d->parentWidget();
                    for (QAction* a : d->findChildren<QAction*>())
                        actions << a->text();
                    d->close();
                }
            }
        });
        f.ticketForm()->preview(); // returns when the preview is closed
        // The preview belongs to the main window and opens over it.
        QCOMPARE(parent, &f);
        // The joined action list is printed on failure, to show which texts were there instead.
        QVERIFY2(actions.contains(QStringLiteral("Drucken")), qPrintable(actions.join(QLatin1Char('|'))));
        QVERIFY(actions.contains(QStringLiteral("Als PDF speichern")));
        QCOMPARE(prompt.errors, QStringList());
    }

    // The preview is window-modal over the main window. Saving a PDF into the station's own Data
    // folder is refused, and the file is then saved where the export folder offers. The print
    // dialog leaves out printing to a file.
    void ticketPreviewIsModalAndSavesOnlyOutsideTheStation()
    {
        ScriptedPrompt prompt;
        QVERIFY(Translations::installGerman());
        TempStation st;
        TForm1 f(st.path());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.database().exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart) values (5, 'Einzelwiegung')"));
        f.ticketForm()->setWeighNumber(QStringLiteral("5"));
        // A fixed clock makes the first offered file name predictable. It is reset right after the
        // preview returns.
        Clock::set(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        // The ticket as PDF: first into the station's Data folder (refused), then where it is offered.
        QStringList offers;
        // The first answer to the save dialog is a path inside the station's Data folder, which
        // must be refused. Once the answers run out, the hook accepts whatever is offered.
        QStringList answers{st.dir.filePath(QStringLiteral("Data/wiegeschein.pdf"))};
        // Records every offered path. The second offer shows where the refused name was moved.
        SaveDialog::setHook([&](const QString&, const QString& offer) {
            offers << offer;
            return answers.isEmpty() ? offer : answers.takeFirst();
        });
        // "Drucken" of the preview: a print dialog without "print to file".
        QString printDialog;
        QStringList printers;
        // Replaces running the print dialog. It records the dialog's name and its printer list,
        // which needs the dialog shown briefly.
        Modal::setHook([&](QDialog* d) {
            printDialog = d->objectName();
            d->show(); // fills its printer list
            if (auto* c = d->findChild<QComboBox*>(QStringLiteral("printers")))
                for (int i = 0; i < c->count(); ++i)
                    printers << c->itemText(i);
            d->hide();
        });
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        // Inside the preview's modal loop: records the parent and the modality, asks for the PDF
        // through the action named "alspdf", triggers "Drucken", and closes the preview.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                    parent = d->parentWidget();
                    modality = d->windowModality();
                    // The PDF action is found by object name, since its text is a translation.
                    child<QAction>(d, "alspdf")->trigger();
                    for (QAction* a : d->findChildren<QAction*>())
                        if (a->text() == QLatin1String("Drucken"))
                            a->trigger();
                    d->close();
                }
            }
        });
        f.ticketForm()->preview();
        // Resets the clock and both hooks, so later scenarios use the real ones.
        Clock::reset();
        SaveDialog::setHook(nullptr);
        Modal::setHook(nullptr);
        QCOMPARE(parent, &f);
        // Window-modal means the preview blocks only the main window it belongs to.
        QCOMPARE(modality, Qt::WindowModal);
        const QDir exports(ExportPlace::folder());
        // The first offer is the default name in the export folder. The second keeps the refused
        // file's name but moves it into the export folder.
        QCOMPARE(offers, (QStringList{exports.filePath(QStringLiteral("Wiegeschein 5 2026-12-12.pdf")),
                                      exports.filePath(QStringLiteral("wiegeschein.pdf"))}));
        // A single message explains why nothing may be saved in the Data folder.
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY2(prompt.messages[0].startsWith(QStringLiteral("Im Ordner %1 wird nichts gespeichert")
                                                   .arg(QDir::toNativeSeparators(ExportPlace::resolved(
                                                       st.dir.filePath(QStringLiteral("Data")))))),
                 qPrintable(prompt.messages[0]));
        // Nothing was written inside the Data folder.
        QVERIFY(!QFileInfo::exists(st.dir.filePath(QStringLiteral("Data/wiegeschein.pdf"))));
        QFile pdf(offers.last());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file starts with "%PDF-", so this shows a real PDF was written.
        QVERIFY(pdf.read(5) == "%PDF-");
        // Mode 0600 lets only the owner read and write the saved ticket.
        QCOMPARE(fileMode(offers.last()), 0600);
        pdf.remove();
        QCOMPARE(printDialog, QStringLiteral("druckdialog"));
        // The entry text is taken through Qt's own translation, so the check matches whichever
        // language is installed.
        QVERIFY2(!printers.contains(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")),
                 qPrintable(printers.join(QLatin1Char('|'))));
    }

    // The tare field accepts only digits and takes part in tab order. No dialog of the form makes
    // a delete or remove button the default for Enter, and each has at most one default button.
    void keysInTheTareAndDefaultButtons()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* tara = child<QLineEdit>(&f, "Tara");
        tara->setFocus();
        tara->clear();
        // Traced keys: typing "95x00" gives "9500", since x is not taken. Backspace gives "950",
        // and Home then Delete removes the first digit, leaving "50".
        QTest::keyClicks(tara, QStringLiteral("95x00"));
        QTest::keyClick(tara, Qt::Key_Backspace);
        QTest::keyClick(tara, Qt::Key_Home);
        QTest::keyClick(tara, Qt::Key_Delete);
        // The result of the key trace: x rejected, last and first digits removed.
        QCOMPARE(tara->text(), QStringLiteral("50"));
        // Tab leaves the field and Backtab from the next widget returns to it, so the field is in
        // the tab chain both ways.
        QTest::keyClick(tara, Qt::Key_Tab);
        QVERIFY(!tara->hasFocus());
        QWidget* next = QApplication::focusWidget();
        QTest::keyClick(next, Qt::Key_Backtab);
        QVERIFY(tara->hasFocus());

        // No dialog of the station presses a destructive button on Enter.
        const QList<QDialog*> dialogs = f.findChildren<QDialog*>();
        // At least 8 dialogs must be found, so an empty search cannot pass the loop unnoticed.
        QVERIFY(dialogs.size() >= 8);
        // Checks each dialog of the form in turn.
        for (QDialog* d : dialogs) {
            int defaults = 0;
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                const QString t = b->text().toLower();
                // The match on "lösch" or "entfern" is done on the lower-cased caption, so it
                // covers words such as "Löschen" and "entfernen".
                if (t.contains(QStringLiteral("lösch")) || t.contains(QStringLiteral("entfern")))
                    QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(d->objectName() + ": " + b->text()));
                defaults += b->isDefault();
            }
            // At most one default button per dialog.
            QVERIFY2(defaults <= 1, qPrintable(d->objectName()));
        }
    }

    // Every label and display that shows a value gives that value in its accessible name. The
    // weight adds its unit.
    void labelsSpeakTheValuesTheyShow()
    {
        ScriptedPrompt prompt;
        TempStation st;
        st.prepare({QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, schnellmaterial,"
                                   " schnellfahrzeug, netto) values (77, 'Einzelwiegung', now(), 'Kies 0/32',"
                                   " 'LI-4711', 12000)")});
        TForm1 f(st.path());
        f.show();
        // Sets company, product and vehicle directly through the selection, without the search
        // dialogs.
        f.selection().setCompany(1, QStringLiteral("Kieswerk Huber"), QStringLiteral("Hauptstraße 1"),
                                 QStringLiteral("4020"), QStringLiteral("Linz"), true);
        f.selection().setProduct(1, QStringLiteral("Sand 0/4"), true);
        f.selection().setVehicle(1, QStringLiteral("LKW Volvo"), true);
        f.setFehlertext(QStringLiteral("Waage antwortet nicht"), true);
        child<WeightDisplay>(&f, "gewicht")->setText(QStringLiteral("24480"));
        // The second tab shows the weighing inserted above in the DBText fields.
        child<QTabWidget>(&f, "TabbedNotebook1")->setCurrentIndex(1);
        const auto spoken = [&](const char* name) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child<QWidget>(&f, name));
            return a ? a->text(QAccessible::Name) : QString();
        };
        const std::pair<const char*, const char*> shown[] = {
            {"firma_gewaehlt", "Kieswerk Huber"}, {"firma_adresse", "Hauptstraße 1"},
            {"Firma_plz_ort", "4020 Linz"},       {"produkt_gewaehlt", "Sand 0/4"},
            {"Fahrzeug_gewaehlt", "LKW Volvo"},   {"Fehlertext", "Waage antwortet nicht"},
            {"gewicht", "24480"},                 {"DBText4", "77"},
            {"DBText5", "Kies 0/32"},             {"DBText6", "LI-4711"},
        };
        // QTRY retries, since accessible names may follow the shown text only after events are
        // processed.
        for (const auto& [name, value] : shown)
            QTRY_VERIFY2(spoken(name).contains(QString::fromUtf8(value)), qPrintable(name + (": " + spoken(name))));
        // The weight's name is exact: the word, the number and the unit.
        QCOMPARE(spoken("gewicht"), QStringLiteral("Gewicht 24480 kg"));
    }

    // A ticket whose logo file is absent still reaches the output once, and one message names the
    // file that is missing.
    void aTicketWithAMissingLogoPrintsAndSaysSo()
    {
        // Stands in for the printer. It records the weigh number of every page handed to it and
        // neither shows nor prints anything.
        struct Recorder : TicketOutput
        {
            QStringList printed;
            void preview(const TicketPage& page, QWidget*) override { printed << page.weighNumber; }
            void print(const TicketPage& page) override { printed << page.weighNumber; }
        } recorder;
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        // The output is static and is reset to nullptr after printing.
        Tdruck_wiegung::setOutput(&recorder);
        f.database().exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart) values (5, 'Einzelwiegung')"));
        // The logo row points to a relative file that the station folder does not contain.
        f.database().exec(QStringLiteral("insert into ausdrucke_bilder (ausdruckart, x, y, breite, hoehe, bildart,"
                                         " datei, stretch) values ('Einzelwiegung', 200, 48, 100, 40, 'Bilder',"
                                         " 'logos/firmenlogo.jpg', 1)"));
        f.ticketForm()->setWeighNumber(QStringLiteral("5"));
        f.ticketForm()->print();
        Tdruck_wiegung::setOutput(nullptr);
        // Exactly one page went to the output, so the missing logo did not stop the print.
        QCOMPARE(recorder.printed, QStringList{"5"});
        // One message names the missing logo's path.
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY2(prompt.messages[0].contains(QStringLiteral("logos/firmenlogo.jpg")), qPrintable(prompt.messages[0]));
    }

    // Coming back from a modal dialog keeps the selection and the page. Coming back from a
    // separate window counts as activation: the selection is cleared and the video page returns.
    void comingBackFromAnotherWindowActivates()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* firma = child<QLabel>(&f, "firma_gewaehlt");

        // Back from a modal dialog (a search window): the selection stays.
        f.selection().setCompany(1, QStringLiteral("Kieswerk"), {}, {}, {}, true);
        // The administration page is shown first, so a later return to the video page is visible.
        child<QPushButton>(&f, "administration_erlauben")->click();
        QDialog modal(&f);
        modal.setModal(true);
        modal.show();
        QVERIFY(QTest::qWaitForWindowActive(&modal));
        modal.accept();
        // The main window is active again after the modal dialog closed.
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The company chosen before the dialog is still shown, and the administration page stays.
        QCOMPARE(firma->text(), QStringLiteral("Kieswerk"));
        QCOMPARE(child<QStackedWidget>(&f, "anzeige")->currentWidget()->objectName(), QStringLiteral("Administration"));

        // Back from a window that did not block the main window (a ticket preview): activation.
        QWidget other;
        // A separate top-level window that does not block the main window, as a ticket preview
        // does not.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Returning from the other window cleared the company, and the page went back to the video
        // view.
        QCOMPARE(firma->text(), QString());
        QCOMPARE(child<QStackedWidget>(&f, "anzeige")->currentWidget()->objectName(), QStringLiteral("Videoansicht"));
    }

    // The evaluation button hands its dialog to Modal. The hook records the dialog's object name
    // and title instead of running it.
    void evaluationOpensModally()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        QStringList shown;
        // The hook only records "name/title", so the dialog never blocks the test.
        Modal::setHook([&](QDialog* d) { shown << d->objectName() + QLatin1Char('/') + d->windowTitle(); });
        child<QToolButton>(&f, "Image9")->click();
        Modal::setHook(nullptr);
        // Exactly one modal dialog, the evaluation.
        QCOMPARE(shown, QStringList{QStringLiteral("Auswertung/Auswertungen")});
    }

    // Button17 writes the window's frame position as "x/y" into Label33.
    void coordinatesOfTheWindow()
    {
        ScriptedPrompt prompt;
        TempStation st;
        TForm1 f(st.path());
        f.move(120, 45);
        // The button is clicked after the move, so the label reflects the new position.
        child<QPushButton>(&f, "Button17")->click();
        // Compared with the frame's top left as Qt reports it after the move, not with the values
        // passed to move().
        const QPoint p = f.frameGeometry().topLeft();
        QCOMPARE(child<QLabel>(&f, "Label33")->text(), QStringLiteral("%1/%2").arg(p.x()).arg(p.y()));
    }
};

// Builds the application object and runs the slots of StationTest in order.
QTEST_MAIN(StationTest)
#include "tst_station.moc"
