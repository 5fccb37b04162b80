/*
 * Qt Test suite for the master-data windows of a weighing station: the company, vehicle and
 * product search dialogs, the company editor, and the quick-entry panels on the main form. Each
 * test builds its own Fixture, which is a temporary station folder with a TForm1 over it and a few
 * seeded companies, products and vehicles. The test finds dialogs and widgets by object name,
 * drives them with clicks, keys or setText, and then checks database rows with scalar or Query,
 * label texts, and the strings gathered in the ScriptedPrompt. When a button opens a dialog
 * modally, the test drives that dialog through a Modal hook lambda; the Fixture destructor clears
 * the hook again.
 */
#include "Configuration.h"
#include "DatabaseError.h"
#include "ItemWindows.h"
#include "Modal.h"
#include "Query.h"
#include "SearchWindows.h"
#include "TestSupport.h"
#include "Tfirmaanlegen.h"
#include "TForm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Returns the display text of every row in one column, in model order, so QCOMPARE checks both
// content and sort order. A grid with zero rows gives an empty list.
QStringList column(QTableView* grid, int col = 0)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, col).data().toString();
    return out;
}

// Same as column, but for the single column of a list view; used on the editor's lookup lists.
QStringList entries(QListView* list)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, 0).data().toString();
    return out;
}

// Makes the first row whose column-0 text matches exactly the current index. A missing entry calls
// qFatal, which aborts the whole test run instead of failing one check.
void selectEntry(QAbstractItemView* view, const QString& text)
{
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        if (view->model()->index(r, 0).data().toString() == text) {
            view->setCurrentIndex(view->model()->index(r, 0));
            return;
        }
    }
    qFatal("no entry %s", qPrintable(text));
}

// Runs a select with positional values and returns the first column of the first row as an
// integer. Tests use it for count(*) checks and for looking up a single id.
qint64 scalar(Database& db, const QString& sql, const QVariantList& values = {})
{
    Query q(db);
    q.setSql(sql, values);
    q.open();
    return q.field(0, 0).asInt();
}

// A station over a temporary folder with a few companies, products and vehicles.
struct Fixture
{
    // Receives the messages, questions and reasons that tests read and preset. It is declared
    // first, so it is destroyed last, after the form that may still use it.
    ScriptedPrompt prompt;
    // Temporary station folder. prepare() must run before TForm1 is built on its path.
    TempStation st;
    // Declared after st, so the form is destroyed before the temporary folder it works in.
    std::unique_ptr<TForm1> form;
    // Row ids of the seeded rows, keyed by product name, vehicle description or company name.
    QHash<QString, qint64> ids;

    Fixture()
    {
        st.prepare();
        form = std::make_unique<TForm1>(st.path());
        Database& db = form->database();
        // Runs one insert and stores lastInsertId under the key. The id is read right after
        // execute, so no other insert may run in between.
        auto add = [&](const QString& key, const QString& sql, const QVariantList& v) {
            Query(db).setSql(sql, v).execute();
            ids[key] = db.lastInsertId();
        };
        // Four products are inserted. Altholz is then made inactive, which leaves three active
        // ones (Erde, Kies, Sand) for the lists that show only active products.
        for (const char* p : {"Kies", "Sand", "Erde", "Altholz"})
            add(QString::fromLatin1(p), QStringLiteral("insert into produktstamm (Artikelbezeichnung) values (?)"),
                {QString::fromLatin1(p)});
        Query(db)
            .setSql(QStringLiteral("update produktstamm set inaktiv=1 where id=?"), {ids[QStringLiteral("Altholz")]})
            .execute();
        // LKW 2 has a fractional tare (9000.5), so taking it over shows whether the main form
        // writes a decimal comma ("9000,5").
        for (auto [v, t] : {std::pair<const char*, double>{"LKW 1", 7500}, {"LKW 2", 9000.5}, {"Traktor", 4000}})
            add(QString::fromLatin1(v),
                QStringLiteral("insert into fahrzeugstamm (Fahrzeugbeschreibung, Tara) values (?, ?)"),
                {QString::fromLatin1(v), t});
        // Each row holds name, Kunde_Lieferant code, inaktiv, address and town; the postcode is
        // fixed to '4020' in the SQL. In the search tests, 'A' counts as both customer and
        // supplier. Delta Alt is the only inactive company. O'Neil & Söhne has a quote, an
        // ampersand and a non-ASCII letter, so it is read with fromUtf8.
        const char* companies[][5] = {{"Alpha Bau", "K", "0", "Ring 1", "Linz"},
                                      {"Beta Recycling", "L", "0", "Weg 2", "Wels"},
                                      {"Gamma Handel", "A", "0", "Platz 3", "Steyr"},
                                      {"Delta Alt", "K", "1", "Gasse 4", "Enns"},
                                      {"O'Neil & Söhne", "K", "0", "Kai 5", "Linz"}};
        for (auto& c : companies)
            add(QString::fromUtf8(c[0]),
                QStringLiteral("insert into firmenstamm (Firmenname, Kunde_Lieferant, inaktiv, Adresse, plz, ort)"
                               " values (?, ?, ?, ?, '4020', ?)"),
                {QString::fromUtf8(c[0]), QString::fromLatin1(c[1]), QString::fromLatin1(c[2]).toInt(),
                 QString::fromLatin1(c[3]), QString::fromLatin1(c[4])});
    }
    // Clears the global hook, so a lambda that captured this test's locals by reference never
    // drives a dialog in a later test.
    ~Fixture() { Modal::setHook(nullptr); }

    Database& db() { return form->database(); }
    // Finds a dialog among the form's children by object name.
    QDialog* dialog(const char* name) { return child<QDialog>(form.get(), name); }
    // Text of a named label on the main form; tests use it to see what was taken over.
    QString label(const char* name) { return child<QLabel>(form.get(), name)->text(); }
};

} // namespace

// Every private slot is one test case. QTest runs each X_data slot before X, once per table row,
// and each run gets a fresh Fixture.
class MasterDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns are: name filter, customer box, supplier box, inactive box, and the expected names
    // in grid order. Example for "customers": only K and A qualify, so Alpha Bau, Gamma Handel and
    // O'Neil & Söhne. "inactive only" shows that the inactive box replaces the active rows instead
    // of adding to them. The last two rows need case-insensitive matching, including Ö against ö,
    // with a quote in the filter.
    void companySearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kunde");
        QTest::addColumn<bool>("lieferant");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all active") << "" << true << true << false
                                    << QStringList{"Alpha Bau", "Beta Recycling", "Gamma Handel", "O'Neil & Söhne"};
        QTest::newRow("customers") << "" << true << false << false
                                   << QStringList{"Alpha Bau", "Gamma Handel", "O'Neil & Söhne"};
        QTest::newRow("suppliers") << "" << false << true << false << QStringList{"Beta Recycling", "Gamma Handel"};
        QTest::newRow("no kind box lists every kind")
            << "" << false << false << false
            << QStringList{"Alpha Bau", "Beta Recycling", "Gamma Handel", "O'Neil & Söhne"};
        QTest::newRow("inactive only") << "" << true << true << true << QStringList{"Delta Alt"};
        QTest::newRow("name in any case") << "RECYC" << true << true << false << QStringList{"Beta Recycling"};
        QTest::newRow("name with a quote") << "o'neil & SÖ" << true << true << false << QStringList{"O'Neil & Söhne"};
    }

    // Sets the filter widgets from the current data row, searches with Button1, and checks the
    // grid rows, two column headers, and that no message was shown.
    void companySearch()
    {
        QFETCH(QString, name);
        QFETCH(bool, kunde);
        QFETCH(bool, lieferant);
        QFETCH(bool, inactive);
        QFETCH(QStringList, expected);
        Fixture fx;
        // The cast is unchecked and relies on the dialog named Firmenauswahlmaske being a
        // TFirmenauswahlmaske.
        auto* w = static_cast<TFirmenauswahlmaske*>(fx.dialog("Firmenauswahlmaske"));
        child<QLineEdit>(w, "Edit1")->setText(name);
        child<QCheckBox>(w, "kunde")->setChecked(kunde);
        child<QCheckBox>(w, "lieferant")->setChecked(lieferant);
        // This checkbox is the inactive filter, whatever its name says.
        child<QCheckBox>(w, "RadioButton1")->setChecked(inactive);
        child<QPushButton>(w, "Button1")->click();
        auto* grid = child<QTableView>(w, "firmen");
        QCOMPARE(column(grid), expected);
        // Columns 3 and 4 must be the town and the incoming kilograms. Any change to the column
        // order breaks this check.
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Ort"));
        QCOMPARE(grid->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Eingang kg"));
        QCOMPARE(fx.prompt.messages, QStringList());
        // "Inaktive anzeigen" can be switched off again.
        child<QCheckBox>(w, "RadioButton1")->setChecked(false);
        child<QPushButton>(w, "Button1")->click();
        QVERIFY(!column(grid).contains(QStringLiteral("Delta Alt")));
    }

    // The editor is opened through the search dialog's Button2, and the hook drives it through two
    // refused saves, one creating save and one editing save.
    void createAndEditACompany()
    {
        Fixture fx;
        // An older company with the very same name, address, postcode and tag.
        Query(fx.db())
            .setSql(QStringLiteral("insert into firmenstamm (Firmenname, Adresse, plz, ort, rfid, Kunde_Lieferant)"
                                   " values ('Zeta', '', '', 'Alt', '', 'K')"))
            .execute();
        // The new company must get an id above this one. That shows a fresh row was inserted, even
        // though the older Zeta matches it field for field.
        const qint64 older = fx.db().lastInsertId();
        auto* search = static_cast<TFirmenauswahlmaske*>(fx.dialog("Firmenauswahlmaske"));
        auto* editor = static_cast<Tfirmaanlegen*>(fx.dialog("firmaanlegen"));
        QString newId;
        // The hook must receive exactly the editor. In create mode, Panel1 is shown and Button1
        // reads "Firma anlegen".
        Modal::setHook([&](QDialog* d) {
            QCOMPARE(d, editor);
            QVERIFY(child<QLabel>(editor, "Panel1")->isVisibleTo(editor));
            QCOMPARE(child<QPushButton>(editor, "Button1")->text(), QStringLiteral("Firma anlegen"));
            // First refusal: a name but no kind, which gives the first expected message.
            child<QLineEdit>(editor, "firmenname")->setText(QStringLiteral("Zeta"));
            child<QPushButton>(editor, "Button1")->click();
            // Second refusal: a kind but an empty name, which gives the second message. The order
            // of the two messages is checked later.
            child<QCheckBox>(editor, "kunde")->setChecked(true);
            child<QLineEdit>(editor, "firmenname")->clear();
            child<QPushButton>(editor, "Button1")->click();
            // A valid save. Afterwards the editor is in edit mode: art() returns the new id as
            // text, Panel1 is hidden, the button text changes, and the entered town stays in the
            // field.
            child<QLineEdit>(editor, "firmenname")->setText(QStringLiteral("Zeta"));
            child<QLineEdit>(editor, "ort")->setText(QStringLiteral("Neu"));
            child<QPushButton>(editor, "Button1")->click();
            newId = editor->art();
            QVERIFY(!child<QLabel>(editor, "Panel1")->isVisibleTo(editor));
            QCOMPARE(child<QPushButton>(editor, "Button1")->text(), QStringLiteral("Änderung speichern"));
            QCOMPARE(child<QLineEdit>(editor, "ort")->text(), QStringLiteral("Neu"));
            // Now the edit: inactive, both kinds.
            child<QCheckBox>(editor, "Lieferant")->setChecked(true);
            child<QCheckBox>(editor, "Inaktiv")->setChecked(true);
            child<QPushButton>(editor, "Button1")->click();
        });
        child<QPushButton>(search, "Button2")->click();
        // Only the two refusals produce messages; the successful saves are silent.
        QCOMPARE(fx.prompt.messages, (QStringList{QStringLiteral("Es muss Kunde oder Lieferant gewählt werden!"),
                                                  QStringLiteral("Der Firmennamen muss ausgefüllt sein!")}));
        QVERIFY(newId.toLongLong() > older);
        Query q(fx.db());
        q.setSql(QStringLiteral("select * from firmenstamm where id=?"), {newId.toLongLong()});
        q.open();
        QCOMPARE(q.field(QStringLiteral("ort")).asText(), QStringLiteral("Neu"));
        QCOMPARE(q.field(QStringLiteral("Kunde_Lieferant")).asText(), QStringLiteral("A"));
        QVERIFY(q.field(QStringLiteral("inaktiv")).asBool());
        // Columns the editor did not touch must end up as 0 and 'Einzelwiegung'.
        QCOMPARE(q.field(QStringLiteral("RFID_Material")).asInt(), 0);
        QCOMPARE(q.field(QStringLiteral("rfid_ausloeser")).asText(), QStringLiteral("Einzelwiegung"));
        // The inactive company left the normal search, which ran again when the editor closed.
        QCOMPARE(column(child<QTableView>(search, "firmen")).count(QStringLiteral("Zeta")), 1);
    }

    // Works on the editor's assignment lists: available vehicles, assigned vehicles and active
    // products. setArt with a company id loads that company.
    void assignmentActions()
    {
        Fixture fx;
        auto* editor = static_cast<Tfirmaanlegen*>(fx.dialog("firmaanlegen"));
        editor->setArt(QString::number(fx.ids[QStringLiteral("Alpha Bau")]));
        auto* available = child<QListView>(editor, "DBLookupListBox2");
        auto* assigned = child<QListView>(editor, "DBLookupListBox3");
        auto* products = child<QListView>(editor, "DBLookupListBox1");
        QCOMPARE(entries(available), (QStringList{"LKW 1", "LKW 2", "Traktor"}));
        // Altholz is inactive, so it is missing here.
        QCOMPARE(entries(products), (QStringList{"Erde", "Kies", "Sand"})); // not the inactive one
        // With nothing assigned or chosen, the buttons for removing and clearing are hidden.
        QVERIFY(child<QToolButton>(editor, "Image3")->isHidden());
        QVERIFY(child<QToolButton>(editor, "Image5")->isHidden());
        QVERIFY(child<QToolButton>(editor, "Image4")->isHidden());

        // Both Image2 and a double-click move the selected vehicle from the available list to the
        // assigned list. The checks below show that it leaves the available list.
        selectEntry(available, QStringLiteral("LKW 2"));
        child<QToolButton>(editor, "Image2")->click();
        selectEntry(available, QStringLiteral("Traktor"));
        emit available->doubleClicked(available->currentIndex());
        QCOMPARE(entries(assigned), (QStringList{"LKW 2", "Traktor"}));
        QCOMPARE(entries(available), QStringList{"LKW 1"});
        QVERIFY(!child<QToolButton>(editor, "Image3")->isHidden());

        // Image5 puts the selected assigned vehicle into DBEdit2 and shows Image6. Image3 removes
        // the selected assigned vehicle. Image6 empties DBEdit2 again.
        selectEntry(assigned, QStringLiteral("Traktor"));
        child<QToolButton>(editor, "Image5")->click();
        QCOMPARE(child<QLineEdit>(editor, "DBEdit2")->text(), QStringLiteral("Traktor"));
        QVERIFY(!child<QToolButton>(editor, "Image6")->isHidden());
        selectEntry(assigned, QStringLiteral("LKW 2"));
        child<QToolButton>(editor, "Image3")->click();
        QCOMPARE(entries(assigned), QStringList{"Traktor"});
        child<QToolButton>(editor, "Image6")->click();
        QCOMPARE(child<QLineEdit>(editor, "DBEdit2")->text(), QString());

        // A double-clicked product goes into DBEdit1 and leaves the product list; Image4 puts it
        // back in the list.
        selectEntry(products, QStringLiteral("Sand"));
        emit products->doubleClicked(products->currentIndex());
        QCOMPARE(child<QLineEdit>(editor, "DBEdit1")->text(), QStringLiteral("Sand"));
        QCOMPARE(entries(products), (QStringList{"Erde", "Kies"}));
        child<QToolButton>(editor, "Image4")->click();
        QCOMPARE(entries(products), (QStringList{"Erde", "Kies", "Sand"}));

        // Another company still has every vehicle to choose from.
        editor->setArt(QString::number(fx.ids[QStringLiteral("Beta Recycling")]));
        // Vehicle assignments are per company, so Beta Recycling sees all three vehicles again.
        QCOMPARE(entries(available), (QStringList{"LKW 1", "LKW 2", "Traktor"}));
        QCOMPARE(fx.prompt.messages, QStringList());
    }

    // Taking a company over copies its labels to the main form. It replaces product, vehicle and
    // tare only when that company has preferred ones.
    void takingACompanyOver()
    {
        Fixture fx;
        const qint64 alpha = fx.ids[QStringLiteral("Alpha Bau")];
        Companies::setPreferredArticle(fx.db(), alpha, fx.ids[QStringLiteral("Kies")]);
        Companies::setPreferredVehicle(fx.db(), alpha, fx.ids[QStringLiteral("LKW 2")]);
        auto* search = static_cast<TFirmenauswahlmaske*>(fx.dialog("Firmenauswahlmaske"));
        // Fills the grid directly. The row indexes below rely on the default search listing Alpha
        // Bau first and Beta Recycling second.
        search->search();
        auto* grid = child<QTableView>(search, "firmen");

        // A company without preferences changes only the company labels.
        fx.form->selection().setProduct(99, QStringLiteral("Vorher"), true);
        grid->setCurrentIndex(grid->model()->index(1, 0)); // Beta Recycling
        child<QPushButton>(search, "Button4")->click();
        QCOMPARE(fx.label("firma_gewaehlt"), QStringLiteral("Beta Recycling"));
        QCOMPARE(fx.label("firma_adresse"), QStringLiteral("Weg 2"));
        // Postcode and town are joined with a space: "4020" + "Wels" gives "4020 Wels".
        QCOMPARE(fx.label("Firma_plz_ort"), QStringLiteral("4020 Wels"));
        QCOMPARE(fx.label("produkt_gewaehlt"), QStringLiteral("Vorher"));
        QCOMPARE(child<QLineEdit>(fx.form.get(), "Tara")->text(), QStringLiteral("0"));

        // A hand-typed vehicle is set first. Taking Alpha over must replace it with LKW 2 and
        // clear fahrzeug_hand.
        fx.form->selection().quickEntry(fx.db(), Selection::Group::Vehicle, QStringLiteral("Fremd-LKW"));
        grid->setCurrentIndex(grid->model()->index(0, 0)); // Alpha Bau
        child<QPushButton>(search, "Button4")->click();
        QCOMPARE(fx.label("firma_gewaehlt_id"), QString::number(alpha));
        QCOMPARE(fx.label("produkt_gewaehlt"), QStringLiteral("Kies"));
        QCOMPARE(fx.label("produkt_gewaehlt_id"), QString::number(fx.ids[QStringLiteral("Kies")]));
        QCOMPARE(fx.label("Fahrzeug_gewaehlt"), QStringLiteral("LKW 2"));
        QCOMPARE(fx.label("fahrzeug_hand"), QString());
        // LKW 2's tare of 9000.5 appears with a decimal comma.
        QCOMPARE(child<QLineEdit>(fx.form.get(), "Tara")->text(), QStringLiteral("9000,5"));
    }

    // Erasing a company removes its weighings, vehicle links and photos, and nothing that belongs
    // to another company.
    void erasingACompany()
    {
        Fixture fx;
        const qint64 alpha = fx.ids[QStringLiteral("Alpha Bau")], beta = fx.ids[QStringLiteral("Beta Recycling")];
        Query q(fx.db());
        // Weigh number 8 twice: a counter set back by hand in an older version.
        for (auto [n, c] : {std::pair<int, qint64>{7, alpha}, {8, alpha}, {9, beta}, {8, beta}})
            q.setSql(
                 QStringLiteral(
                     "insert into wiegung (wiegenummer, wiegeart, Firma_id, netto) values (?, 'Einzelwiegung', ?, 1)"),
                 {n, c})
                .execute();
        // LKW 1 is linked to both companies, so one of the two links must survive the erasure.
        Companies::assignVehicle(fx.db(), alpha, fx.ids[QStringLiteral("LKW 1")]);
        Companies::assignVehicle(fx.db(), beta, fx.ids[QStringLiteral("LKW 1")]);
        QDir(fx.st.path()).mkpath(QStringLiteral("Dokumentation"));
        const QString photos = fx.form->photoDir();
        // Photos are named weighing number, underscore, index. 8_3.bmp belongs to weighing number
        // 8, which Beta Recycling still has after Alpha Bau's weighings are gone.
        for (const char* f : {"7_1.bmp", "8_3.bmp", "9_1.bmp"}) {
            QFile file(QDir(photos).filePath(QString::fromLatin1(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto* editor = static_cast<Tfirmaanlegen*>(fx.dialog("firmaanlegen"));

        // "neu" stands for an unsaved company. Erasing it asks nothing.
        editor->setArt(QStringLiteral("neu"));
        child<QPushButton>(editor, "Button2")->click(); // a new company: nothing to erase
        QCOMPARE(fx.prompt.questions.size(), 0);

        editor->setArt(QString::number(alpha));
        // With no reason in the prompt, the erasure is dropped after the question, and all four
        // weighings remain.
        child<QPushButton>(editor, "Button2")->click(); // cancelled: no reason given
        QCOMPARE(fx.prompt.questions.last(),
                 QStringLiteral("Es werden alle Datensätze von Alpha Bau gelöscht, dieser Vorgang kann nicht "
                                "rückgängig gemacht werden!!!"));
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from wiegung")), 4);

        // A failure deletes nothing at all.
        TestServer::addFailingTrigger(fx.db(), QStringLiteral("sperre"), QStringLiteral("DELETE"),
                                      QStringLiteral("firmenstamm"), QStringLiteral("gesperrt"));
        fx.prompt.reasons = {QStringLiteral("Auskunftsersuchen")};
        child<QPushButton>(editor, "Button2")->click();
        QCOMPARE(fx.prompt.messages.size(), 1);
        QVERIFY(fx.prompt.messages[0].contains(QStringLiteral("gesperrt")));
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from wiegung")), 4);
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from fahrzeug_zu_firma")), 2);
        QVERIFY(QFile::exists(QDir(photos).filePath(QStringLiteral("7_1.bmp"))));
        TestServer::dropFailingTrigger(fx.db(), QStringLiteral("sperre"), QStringLiteral("firmenstamm"));

        // With a reason, everything of Alpha Bau is erased. Beta keeps its 2 weighings, its 1 link
        // and photos 8_3 and 9_1.
        fx.prompt.reasons = {QStringLiteral("Löschersuchen vom 1.12.")};
        child<QPushButton>(editor, "Button2")->click();
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from firmenstamm where id=?"), {alpha}), 0);
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from wiegung where firma_id=?"), {alpha}), 0);
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from fahrzeug_zu_firma where firmen_id=?"), {alpha}),
                 0);
        QVERIFY(!QFile::exists(QDir(photos).filePath(QStringLiteral("7_1.bmp"))));
        // The other company keeps everything, the photos of its weighing 8 included.
        QVERIFY(QFile::exists(QDir(photos).filePath(QStringLiteral("8_3.bmp"))));
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from wiegung where firma_id=?"), {beta}), 2);
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from fahrzeug_zu_firma where firmen_id=?"), {beta}),
                 1);
        QVERIFY(QFile::exists(QDir(photos).filePath(QStringLiteral("9_1.bmp"))));
    }

    // Saving an edit whose row was deleted behind the editor must report this and must not insert
    // the company again.
    void savingACompanyErasedMeanwhile()
    {
        Fixture fx;
        const qint64 alpha = fx.ids[QStringLiteral("Alpha Bau")];
        auto* editor = static_cast<Tfirmaanlegen*>(fx.dialog("firmaanlegen"));
        editor->setArt(QString::number(alpha));
        child<QLineEdit>(editor, "firmenname")->setText(QStringLiteral("Alpha Bau GmbH"));
        // Another station erases it while the editor is open.
        fx.db().exec(QStringLiteral("delete from firmenstamm where id=%1").arg(alpha));
        child<QPushButton>(editor, "Button1")->click();
        QCOMPARE(fx.prompt.messages,
                 QStringList{QStringLiteral("Die Firma wurde inzwischen gelöscht; die Änderung wurde nicht gespeichert.")});
        // Zero rows like 'Alpha%' proves that neither the old name nor the new one was written.
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from firmenstamm where firmenname like 'Alpha%'")), 0);
    }

    // A tag belongs to one company: the editor names the company that holds it, whatever the letter
    // case, and the database refuses a second owner that another station would have written.
    void aTagHeldByAnotherCompanyIsRefused()
    {
        Fixture fx;
        const qint64 alpha = fx.ids[QStringLiteral("Alpha Bau")];
        const qint64 beta = fx.ids[QStringLiteral("Beta Recycling")];
        // Alpha Bau holds the tag in upper case; Beta Recycling then types it with a leading space
        // in lower case.
        Query(fx.db()).setSql(QStringLiteral("update firmenstamm set rfid='E2 00 34 12' where id=?"), {alpha}).execute();
        auto* editor = static_cast<Tfirmaanlegen*>(fx.dialog("firmaanlegen"));
        editor->setArt(QString::number(beta));
        child<QLineEdit>(editor, "rfid")->setText(QStringLiteral(" e2 00 34 12"));
        child<QPushButton>(editor, "Button1")->click();
        // The message quotes the trimmed input, and it still finds Alpha Bau despite the different
        // letter case.
        QCOMPARE(fx.prompt.messages,
                 QStringList{QStringLiteral("Der Tag \"e2 00 34 12\" ist schon der Firma \"Alpha Bau\" zugeordnet. "
                                            "Ein Tag gehört zu einer Firma: bitte ihn dort zuerst entfernen.")});
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from firmenstamm where rfid<>''")), 1);
        // A new company with it: the same.
        editor->setArt(QStringLiteral("neu"));
        child<QLineEdit>(editor, "firmenname")->setText(QStringLiteral("Epsilon"));
        child<QCheckBox>(editor, "kunde")->setChecked(true);
        child<QLineEdit>(editor, "rfid")->setText(QStringLiteral("E2 00 34 12"));
        child<QPushButton>(editor, "Button1")->click();
        QCOMPARE(fx.prompt.messages.size(), 2);
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from firmenstamm where firmenname='Epsilon'")), 0);
        // Its own tag saved again is fine; another tag too.
        editor->setArt(QString::number(alpha));
        child<QPushButton>(editor, "Button1")->click();
        editor->setArt(QString::number(beta));
        child<QLineEdit>(editor, "rfid")->setText(QStringLiteral("E2 00 56 78"));
        child<QPushButton>(editor, "Button1")->click();
        QCOMPARE(fx.prompt.messages.size(), 2);
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from firmenstamm where rfid<>''")), 2);
        // Past the editor (another program), the database refuses it.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            Query(fx.db()).setSql(QStringLiteral("update firmenstamm set rfid='e2 00 56 78' where id=?"), {alpha}).execute());
    }

    // Covers the tare field in the vehicle create and edit dialogs: the keystroke filter, refusal
    // of unparsable or ambiguous text, and decimal-comma round trips.
    void vehicleTare()
    {
        Fixture fx;
        auto* search = static_cast<TFahrzeugauswahlmaske*>(fx.dialog("Fahrzeugauswahlmaske"));
        auto* create = fx.dialog("fahrzeuganlegen");
        auto* tara = child<QLineEdit>(create, "tara");
        child<QLineEdit>(create, "beschreibung")->setText(QStringLiteral("Kipper"));
        // The letter is dropped while typing: "7a,5" becomes "7,5", which is stored as 7.5.
        QTest::keyClicks(tara, QStringLiteral("7a,5"));
        QCOMPARE(tara->text(), QStringLiteral("7,5"));
        // The hook clicks Button1 of whatever dialog the search window opens modally. It stays
        // installed for the Button2 click further down as well.
        Modal::setHook([](QDialog* d) { child<QPushButton>(d, "Button1")->click(); });
        child<QPushButton>(search, "Button2")->click();
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from fahrzeugstamm where Tara=7.5 and"
                                                " Fahrzeugbeschreibung='Kipper'")),
                 1);
        QVERIFY(column(child<QTableView>(search, "fahrzeug")).contains(QStringLiteral("Kipper")));

        // Pasted text is not filtered, but what is no number is refused and nothing stored.
        tara->setText(QStringLiteral("sieben"));
        child<QPushButton>(search, "Button2")->click();
        QCOMPARE(fx.prompt.messages.size(), 1);
        QVERIFY(fx.prompt.messages[0].startsWith(QStringLiteral("Fehlerhaftes tara:")));
        QCOMPARE(
            scalar(fx.db(), QStringLiteral("select count(*) from fahrzeugstamm where Fahrzeugbeschreibung='Kipper'")),
            1);

        // Editing with a decimal comma, and opening again shows the saved values, the German way.
        auto* grid = child<QTableView>(search, "fahrzeug");
        // Button3 edits the vehicle selected in the grid. The hook sets tare "12,5" and inactive,
        // then saves.
        selectEntry(grid, QStringLiteral("LKW 1"));
        auto* edit = fx.dialog("fahrzeuganpassen");
        Modal::setHook([](QDialog* d) {
            child<QLineEdit>(d, "DBEdit2")->setText(QStringLiteral("12,5"));
            child<QCheckBox>(d, "DBCheckBox1")->setChecked(true);
            child<QPushButton>(d, "Button1")->click();
        });
        child<QPushButton>(search, "Button3")->click();
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from fahrzeugstamm where Tara=12.5 and inaktiv=1")),
                 1);
        // LKW 1 is inactive now, so the grid loses it.
        QVERIFY(!column(grid).contains(QStringLiteral("LKW 1")));
        child<QCheckBox>(search, "CheckBox1")->setChecked(true);
        QVERIFY(!column(grid).contains(QStringLiteral("LKW 1"))); // only "suchen" searches
        // Only Button1 runs the search. With CheckBox1 checked it lists inactive vehicles only,
        // which here is just LKW 1.
        child<QPushButton>(search, "Button1")->click();
        QCOMPARE(column(grid), QStringList{QStringLiteral("LKW 1")});
        // Loading by id shows the stored 12.5 as "12,5".
        static_cast<Tfahrzeuganpassen*>(edit)->setId(QString::number(fx.ids[QStringLiteral("LKW 1")]));
        QCOMPARE(child<QLineEdit>(edit, "DBEdit2")->text(), QStringLiteral("12,5"));
        // "12.5" could be twelve and a half or twelve thousand five hundred: refused, not guessed.
        child<QLineEdit>(edit, "DBEdit2")->setText(QStringLiteral("12.5"));
        Modal::setHook(nullptr);
        child<QPushButton>(edit, "Button1")->click();
        QCOMPARE(fx.prompt.messages.size(), 2);
        QVERIFY(fx.prompt.messages[1].contains(QStringLiteral("Tara: \"12.5\" ist nicht eindeutig")));
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from fahrzeugstamm where Tara=12.5")), 1);

        // Taking a vehicle over leaves the tare alone.
        child<QLineEdit>(fx.form.get(), "Tara")->setText(QStringLiteral("333"));
        child<QPushButton>(search, "Button4")->click();
        QCOMPARE(fx.label("Fahrzeug_gewaehlt"), QStringLiteral("LKW 1"));
        QCOMPARE(child<QLineEdit>(fx.form.get(), "Tara")->text(), QStringLiteral("333"));
    }

    // Enter in the company editor must save and must never start an erasure, even with focus on
    // the erase button.
    void enterSavesAndNeverErases()
    {
        Fixture fx;
        const qint64 alpha = fx.ids[QStringLiteral("Alpha Bau")];
        auto* editor = static_cast<Tfirmaanlegen*>(fx.dialog("firmaanlegen"));
        editor->setArt(QString::number(alpha));
        // The dialog is shown and exposed so that key events reach the focused widget as they
        // would for a user.
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        auto* name = child<QLineEdit>(editor, "firmenname");
        auto* erase = child<QPushButton>(editor, "Button2");
        QCOMPARE(child<QPushButton>(editor, "Button1")->text(), QStringLiteral("Änderung speichern"));
        QVERIFY(child<QPushButton>(editor, "Button1")->isDefault());
        // Button2 is neither default nor autoDefault, so Return cannot trigger it from any child.
        QVERIFY(!erase->isDefault() && !erase->autoDefault());

        name->setFocus();
        name->setText(QStringLiteral("Alpha Bau GmbH"));
        // Return in the name field saves the new name, and no question is asked.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(fx.prompt.questions, QStringList());
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from firmenstamm where Firmenname='Alpha Bau GmbH'")),
                 1);
        // Not even with the erasure button focused does Enter ask to erase.
        editor->setArt(QString::number(alpha));
        editor->show();
        erase->setFocus();
        QTest::keyClick(erase, Qt::Key_Return);
        QTest::keyClick(erase, Qt::Key_Enter);
        QCOMPARE(fx.prompt.questions, QStringList());
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from firmenstamm where id=?"), {alpha}), 1);
        editor->hide();
    }

    // In both search windows, Enter in the filter searches and keeps the window open, while Enter
    // on the grid takes over the row and closes the window.
    void enterInASearchFilterSearches()
    {
        Fixture fx;
        auto* search = static_cast<TFirmenauswahlmaske*>(fx.dialog("Firmenauswahlmaske"));
        search->show();
        QVERIFY(QTest::qWaitForWindowExposed(search));
        auto* grid = child<QTableView>(search, "firmen");
        auto* filter = child<QLineEdit>(search, "Edit1");
        filter->setFocus();
        QTest::keyClicks(filter, QStringLiteral("beta"));
        // After the search, only Beta remains, and nothing has been taken over yet.
        QTest::keyClick(filter, Qt::Key_Return);
        QVERIFY(search->isVisible());
        QCOMPARE(column(grid), QStringList{"Beta Recycling"});
        QCOMPARE(fx.label("firma_gewaehlt"), QString());
        // Enter on a row takes it over and closes the window.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(!search->isVisible());
        QCOMPARE(fx.label("firma_gewaehlt"), QStringLiteral("Beta Recycling"));

        // The same in the vehicle window, whose filter stands beside its buttons.
        auto* vehicles = static_cast<TFahrzeugauswahlmaske*>(fx.dialog("Fahrzeugauswahlmaske"));
        vehicles->show();
        QVERIFY(QTest::qWaitForWindowExposed(vehicles));
        auto* vfilter = child<QLineEdit>(vehicles, "Edit1");
        vfilter->setFocus();
        QTest::keyClicks(vfilter, QStringLiteral("trak"));
        // The vehicle window is tested with keypad Enter instead of Return.
        QTest::keyClick(vfilter, Qt::Key_Enter);
        QVERIFY(vehicles->isVisible());
        QCOMPARE(column(child<QTableView>(vehicles, "fahrzeug")), QStringList{"Traktor"});
        QCOMPARE(fx.label("Fahrzeug_gewaehlt"), QString());
        child<QTableView>(vehicles, "fahrzeug")->setFocus();
        QTest::keyClick(child<QTableView>(vehicles, "fahrzeug"), Qt::Key_Return);
        QVERIFY(!vehicles->isVisible());
        QCOMPARE(fx.label("Fahrzeug_gewaehlt"), QStringLiteral("Traktor"));
    }

    // Editing and focus keys must pass the tare keystroke filter, and Escape must close the dialog
    // without storing anything.
    void navigationKeysPassTheTareFilter()
    {
        Fixture fx;
        const qint64 vehicles = scalar(fx.db(), QStringLiteral("select count(*) from fahrzeugstamm"));
        auto* create = fx.dialog("fahrzeuganlegen");
        create->show();
        QVERIFY(QTest::qWaitForWindowExposed(create));
        auto* description = child<QLineEdit>(create, "beschreibung");
        auto* tara = child<QLineEdit>(create, "tara");
        tara->setFocus();
        // Trace: "12x,5" is filtered to "12,5". Backspace gives "12,". Home moves the cursor to
        // the start, and Delete removes the "1", which leaves "2,".
        QTest::keyClicks(tara, QStringLiteral("12x,5"));
        QTest::keyClick(tara, Qt::Key_Backspace);
        QTest::keyClick(tara, Qt::Key_Home);
        QTest::keyClick(tara, Qt::Key_Delete);
        QCOMPARE(tara->text(), QStringLiteral("2,"));
        // Backtab and Tab move focus between the description and the tare, and the next Tab leaves
        // the tare.
        QTest::keyClick(tara, Qt::Key_Backtab);
        QVERIFY(description->hasFocus());
        QTest::keyClick(description, Qt::Key_Tab);
        QVERIFY(tara->hasFocus());
        QTest::keyClick(tara, Qt::Key_Tab);
        QVERIFY(!tara->hasFocus());
        tara->setFocus();
        QTest::keyClick(tara, Qt::Key_Escape);
        QVERIFY(!create->isVisible());
        // The vehicle count from before the dialog opened is unchanged, so Escape stored nothing.
        QCOMPARE(scalar(fx.db(), QStringLiteral("select count(*) from fahrzeugstamm")), vehicles);
    }

    // A new product with quotes in its name must be found by a filter with quotes in a different
    // letter case, and then taken over.
    void products()
    {
        Fixture fx;
        auto* search = static_cast<Tproduktauswahlmaske*>(fx.dialog("produktauswahlmaske"));
        Modal::setHook([](QDialog* d) {
            child<QLineEdit>(d, "beschreibung")->setText(QStringLiteral("Kies 'gewaschen'"));
            child<QPushButton>(d, "Button1")->click();
        });
        child<QPushButton>(search, "Button2")->click();
        child<QLineEdit>(search, "Edit1")->setText(QStringLiteral("'GEWASCHEN'"));
        child<QPushButton>(search, "Button1")->click();
        auto* grid = child<QTableView>(search, "produkt");
        QCOMPARE(column(grid), QStringList{QStringLiteral("Kies 'gewaschen'")});
        child<QPushButton>(search, "Button4")->click();
        QCOMPARE(fx.label("produkt_gewaehlt"), QStringLiteral("Kies 'gewaschen'"));
        child<QLineEdit>(search, "Edit1")->clear();
        // With an empty filter and CheckBox1 checked, the search lists inactive products only,
        // which is Altholz.
        child<QCheckBox>(search, "CheckBox1")->setChecked(true);
        child<QPushButton>(search, "Button1")->click();
        QCOMPARE(column(grid), QStringList{QStringLiteral("Altholz")});
        QCOMPARE(fx.prompt.messages, QStringList());
    }

    // Covers the quick-entry panels of the main form for product, company and vehicle, their
    // cancel button, and the reset button Image4.
    void quickEntryAndReset()
    {
        Fixture fx;
        auto* search = static_cast<TFirmenauswahlmaske*>(fx.dialog("Firmenauswahlmaske"));
        search->search();
        // Taken over without setting a row, which gives Alpha Bau as its inline comment says. Its
        // address is needed for the check further down.
        child<QPushButton>(search, "Button4")->click(); // Alpha Bau
        auto* panel = child<QWidget>(fx.form.get(), "produktauswahl");
        child<QToolButton>(fx.form.get(), "Image2")->click();
        QVERIFY(panel->isVisibleTo(fx.form.get()));
        auto* edit = child<QLineEdit>(fx.form.get(), "produkt_einfuegen");
        // Return in an empty entry does nothing, and the panel stays open.
        QTest::keyClick(edit, Qt::Key_Return); // empty: nothing, the panel stays
        QVERIFY(panel->isVisibleTo(fx.form.get()));
        QTest::keyClicks(edit, QStringLiteral("Mutterboden"));
        // A typed product closes the panel, clears the entry, marks the product as "Hand" and
        // shows the text.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!panel->isVisibleTo(fx.form.get()));
        QCOMPARE(edit->text(), QString());
        QCOMPARE(fx.label("produkt_hand"), QStringLiteral("Hand"));
        QCOMPARE(fx.label("produkt_gewaehlt"), QStringLiteral("Mutterboden"));
        // The shown id is the produktstamm row with a null Artikelbezeichnung. The seeded products
        // all have one, so this is the row the quick entry added.
        QCOMPARE(fx.label("produkt_gewaehlt_id"),
                 QString::number(
                     scalar(fx.db(), QStringLiteral("select id from produktstamm where artikelbezeichnung is null"))));
        // A quick-entered product leaves the company labels untouched.
        QCOMPARE(fx.label("firma_hand"), QString());
        QCOMPARE(fx.label("firma_gewaehlt"), QStringLiteral("Alpha Bau"));
        // The grid of the page "Administration" shows the quick-entry row looked up.
        auto* grid = child<QTableView>(fx.form.get(), "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Artikelbezeichnung"));

        // A company typed in keeps the address of the company chosen before.
        child<QToolButton>(fx.form.get(), "Image1")->click();
        child<QLineEdit>(fx.form.get(), "firma_einfuegen")->setText(QStringLiteral("Hans Huber"));
        child<QPushButton>(child<QWidget>(fx.form.get(), "firmenauswahl"), "Button2")->click();
        QCOMPARE(fx.label("firma_gewaehlt"), QStringLiteral("Hans Huber"));
        QCOMPARE(fx.label("firma_hand"), QStringLiteral("Hand"));
        QCOMPARE(fx.label("firma_adresse"), QStringLiteral("Ring 1"));

        // "x Abbruch" keeps the typed text.
        child<QToolButton>(fx.form.get(), "Image3")->click();
        child<QLineEdit>(fx.form.get(), "fahrzeug_einfuegen")->setText(QStringLiteral("halb"));
        child<QPushButton>(child<QWidget>(fx.form.get(), "fahrzeugauswahl"), "Button9")->click();
        QVERIFY(!child<QWidget>(fx.form.get(), "fahrzeugauswahl")->isVisibleTo(fx.form.get()));
        QCOMPARE(child<QLineEdit>(fx.form.get(), "fahrzeug_einfuegen")->text(), QStringLiteral("halb"));

        child<QLineEdit>(fx.form.get(), "Tara")->setText(QStringLiteral("250"));
        child<QLineEdit>(fx.form.get(), "graireader")->setText(QStringLiteral("E2 00 34 12"));
        // Image4 empties every selection label, the tag reader field and the tare. The vehicle
        // entry keeps "halb", so reset does not touch that entry.
        child<QToolButton>(fx.form.get(), "Image4")->click();
        for (const char* name : {"firma_hand", "produkt_hand", "fahrzeug_hand", "firma_gewaehlt", "firma_adresse",
                                 "Firma_plz_ort", "firma_gewaehlt_id", "produkt_gewaehlt", "produkt_gewaehlt_id",
                                 "Fahrzeug_gewaehlt", "fahrzeug_gewaehlt_id"})
            QVERIFY2(fx.label(name).isEmpty(), name);
        QCOMPARE(child<QLineEdit>(fx.form.get(), "graireader")->text(), QString());
        // The next truck gets no tare of this one.
        QCOMPARE(child<QLineEdit>(fx.form.get(), "Tara")->text(), QString());
        QCOMPARE(child<QLineEdit>(fx.form.get(), "fahrzeug_einfuegen")->text(), QStringLiteral("halb"));
    }
};

// Creates the application and runs every test slot. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(MasterDataTest)
#include "tst_masterdata.moc"
