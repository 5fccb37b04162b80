/*
 * Drives the layout designer form against a station database in a temporary folder, working only
 * through its child widgets, synthetic mouse events and the rows it reads and writes. The Station
 * fixture builds that folder, opens the database, copies the designer's two pictures and offers
 * helpers to insert layouts, texts, pictures and rectangles, run SQL and open a shown TForm1 on
 * the result. Free helpers find named children, pick a tool, press the page area, drag elements,
 * list element names and measure where a colour was drawn. Most tests make their own Station; the
 * login tests also set the static Modal hook and Journal user and reset both before returning. The
 * checks cover what is stored, shown and journalled, and whether the designer's page image matches
 * the rendered ticket.
 */
#include "Database.h"
#include "Elements.h"
#include "Journal.h"
#include "JournalCheck.h"
#include "LayoutTables.h"
#include "LoginDialog.h"
#include "Modal.h"
#include "Panels.h"
#include "PasswordHash.h"
#include "Query.h"
#include "TestSupport.h"
#include "TForm1.h"
#include "TicketRenderer.h"

#include <memory>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using Designer::Element;
using Designer::TForm1;

namespace {

// A station folder with its database and the designer below it, with the designer's pictures.
struct Station
{
    // Root of the station folder; QTemporaryDir deletes it with everything below when the Station
    // is destroyed, so each test starts from an empty folder.
    QTemporaryDir dir;
    Database db;
    // The designer folder sits beside Data inside the same root, which is where
    // openStationDatabase looks for the station's database.
    QString designerDir;
    // Folder that image() writes test pictures into; also passed to the ticket renderer as its
    // picture folder.
    QString photos;
    // Tests compare its messages list with the texts they expect the designer to report; an empty
    // list means nothing was reported.
    ScriptedPrompt prompt;

    // With defaults true the database keeps the layouts the open call leaves in it (three of them,
    // per defaultLayoutsOpenAndStartShowsTheFirst); false empties the four layout tables so a test
    // builds exactly the rows it needs.
    explicit Station(bool defaults = true)
    {
        // useFor is given the database path before open is called on the same path.
        TestServer::useFor(dir.filePath(QStringLiteral("Data/daten.db")));
        db.open(dir.filePath(QStringLiteral("Data/daten.db")), true);
        designerDir = dir.filePath(QStringLiteral("designer"));
        // mkpath creates both the designer folder and its bilder subfolder in one call.
        QDir().mkpath(designerDir + QStringLiteral("/bilder"));
        // The two pictures come from a folder named by the build macro; placingElements expects
        // new pictures and webcam rows to point at these copies under designer/bilder.
        for (const char* name : {"kamera.jpg", "dbimage.jpg"})
            QFile::copy(QStringLiteral(PONDA_DESIGNER_PICTURES "/") + QLatin1String(name),
                        designerDir + QStringLiteral("/bilder/") + QLatin1String(name));
        photos = dir.filePath(QStringLiteral("Dokumentation"));
        QDir().mkpath(photos);
        // Clears the layout rows and their texts, pictures and shapes, leaving the rest of the
        // database as opened.
        if (!defaults)
            for (const char* t : {"ausdrucke", "ausdrucke_fixtexte", "ausdrucke_bilder", "ausdrucke_shapes"})
                exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // One statement with bound values; its result is ignored, so setup helpers report no errors of
    // their own.
    void exec(const QString& sql, const QVariantList& v = {}) { Query(db).setSql(sql, v).execute(); }
    // First column of the first row, or an invalid QVariant when the query returns no row, so
    // toInt() then gives 0 and toString() an empty string.
    QVariant value(const QString& sql, const QVariantList& v = {})
    {
        Query q(db);
        q.setSql(sql, v);
        q.open();
        return q.hasCurrentRow() ? q.field(0, 0).value() : QVariant();
    }
    // First column of every row as text, in the order the query returns them; an empty result
    // gives an empty list.
    QStringList column(const QString& sql, const QVariantList& v = {})
    {
        Query q(db);
        q.setSql(sql, v);
        q.open();
        QStringList out;
        for (int r = 0; r < q.rowCount(); ++r)
            out << q.field(r, 0).asText();
        return out;
    }
    // The default origin 200/48 is the one the designer keeps; loadingRenumbersTheElements shows a
    // stored 0/0 rewritten to it.
    void layout(const QString& name, int x0 = 200, int y0 = 48)
    {
        exec(QStringLiteral("insert into ausdrucke (Bezeichnung, xbeginn, ybeginn) values (?, ?, ?)"), {name, x0, y0});
    }
    // Every text gets the same font, style '0000' and kind 'Freitext'; only colour and size vary
    // per call.
    void text(const QString& layout, const QString& name, int x, int y, const QString& t,
              const QString& farbe = QStringLiteral("clBlack"), int size = 11)
    {
        exec(QStringLiteral("insert into ausdrucke_fixtexte (ausdruckart, bezeichnung, anzeigetext, schriftart, farbe,"
                            " x, y, schriftgroesse, schriftschnitt, feldart) values (?, ?, ?, 'Liberation Sans', ?, ?,"
                            " ?, ?, '0000', 'Freitext')"),
             {layout, name, t, farbe, x, y, size});
    }
    // Rows of kind 'Bilder' with stretch on; file is the absolute path stored as given.
    void picture(const QString& layout, const QString& name, int x, int y, int w, int h, const QString& file)
    {
        exec(QStringLiteral("insert into ausdrucke_bilder (ausdruckart, bezeichnung, x, y, breite, hoehe, bildart,"
                            " datei, stretch) values (?, ?, ?, ?, ?, ?, 'Bilder', ?, 1)"),
             {layout, name, x, y, w, h, file});
    }
    void rect(const QString& layout, const QString& name, int x, int y, int w, int h)
    {
        exec(QStringLiteral("insert into ausdrucke_shapes (ausdruckart, bezeichnung, x, y, shapebreite, shapehoehe)"
                            " values (?, ?, ?, ?, ?, ?)"),
             {layout, name, x, y, w, h});
    }
    // A solid-coloured picture saved under photos; QImage::save picks the format from the file's
    // suffix, so "rot.png" becomes a PNG and "blau.jpg" a JPEG.
    QString image(const char* name, const QColor& color, QSize size = {40, 40})
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        const QString path = QDir(photos).filePath(QLatin1String(name));
        img.save(path);
        return path;
    }
    // Showing the form matters: tests check isVisible on its panels and send clicks to its
    // widgets. The caller owns the form.
    std::unique_ptr<TForm1> open()
    {
        auto form = std::make_unique<TForm1>(db, designerDir);
        form->show();
        return form;
    }
};

// findChild searches all descendants by object name; a name that is not found aborts the whole run
// through qFatal, not just the current test.
template <typename T> T* get(TForm1& form, const char* name)
{
    T* w = form.findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// A press on the page area at a point inside it.
void pressPage(TForm1& form, QPoint inside)
{
    // The point is in the widget's own coordinates; with the origin 200/48, a press at 100,100
    // places a text at 300,148 on the sheet.
    QTest::mouseClick(get<QWidget>(form, "Shape3"), Qt::LeftButton, {}, inside);
}

void tool(TForm1& form, int button)
{
    // Clicks SpeedButton<n>; as the tests use them, 1 places a text, 2 a Datenpool text, 3 a
    // picture of kamera.jpg, 4 a webcam row of dbimage.jpg and 5 a rectangle.
    get<QToolButton>(form, qPrintable(QStringLiteral("SpeedButton%1").arg(button)))->click();
}

// Drags an element and lets it go at a point of the sheet.
void drag(Element* e, QPoint sheetPos)
{
    // The press lands at 2,2 inside the element, so it always hits the element itself.
    QTest::mousePress(e, Qt::LeftButton, {}, QPoint(2, 2));
    // The release is sent to the element in its own coordinates, so sheetPos minus its position
    // turns a sheet point into a local one; for an element at 300,148 dropped at 250,68 the
    // release is at -50,-80. drag(e, e->pos()) drops an element on itself, which fills its panel.
    QTest::mouseRelease(e, Qt::LeftButton, {}, sheetPos - e->pos());
}

// Sorted so the comparison does not depend on the order in which the elements were built.
QStringList names(const TForm1& form)
{
    QStringList out;
    for (Element* e : form.elements())
        out << e->objectName();
    out.sort();
    return out;
}

// Where a colour was drawn on white: the pixels' coverage by it, their centre of mass and the box of
// the pixels covered more than half.
struct Ink
{
    // Coverage-weighted mean of the pixel coordinates; stays at 0,0 when no pixel matches the
    // colour.
    QPointF centre;
    // Union of the pixels covered more than half; an empty rectangle when none are.
    QRect box;
};

// Treats each pixel as white blended toward c and estimates that blend from every channel where c
// is below 255: 255 minus the pixel value, divided by 255 minus c's value. Channels where c is 255
// must stay at 250 or above instead.
Ink inkOf(const QImage& img, const QColor& c)
{
    const int want[3] = {c.red(), c.green(), c.blue()};
    double mass = 0, sx = 0, sy = 0;
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            const int got[3] = {p.red(), p.green(), p.blue()};
            double alpha = 0;
            int n = 0;
            bool consistent = true;
            for (int i = 0; i < 3; ++i) {
                if (want[i] == 255)
                    consistent = consistent && got[i] >= 250;
                else {
                    // For pure red (255,0,0) a pixel (255,128,128) gives 127/255, about 0.498, in
                    // both green and blue.
                    alpha += double(255 - got[i]) / (255 - want[i]);
                    ++n;
                }
            }
            // Mean of the per-channel estimates; for black all three channels count, for red only
            // green and blue.
            alpha /= n;
            for (int i = 0; i < 3 && consistent; ++i)
                if (want[i] != 255)
                    consistent = qAbs(double(255 - got[i]) / (255 - want[i]) - alpha) < 0.1 * alpha + 0.02;
            // Near-white pixels below 0.05 coverage are ignored so that faint noise does not pull
            // the centre.
            if (!consistent || alpha < 0.05)
                continue;
            // A pixel darker than the colour itself gives more than 1: for purple (128,0,128) a
            // pixel (120,0,120) estimates about 1.04 and counts as 1.
            alpha = qMin(alpha, 1.0);
            mass += alpha;
            sx += alpha * x;
            sy += alpha * y;
            // The 0.498 pixel above adds to the centre but not to the box; uniting with the
            // initial empty rectangle just yields the first pixel.
            if (alpha > 0.5)
                ink.box |= QRect(x, y, 1, 1);
        }
    if (mass > 0)
        ink.centre = QPointF(sx / mass, sy / mass);
    return ink;
}

// Users of every role with the password "geheim", and user control as given.
void users(Station& st, bool userControl)
{
    // Three accounts, one per role, with display name equal to user name and the password stored
    // as PasswordHash::hash of "geheim".
    for (const auto& [name, role] : {std::pair{"anna", "Benutzer"}, {"admin", "Admin"}, {"chef", "Superuser"}})
        st.exec(QStringLiteral("insert into benutzer (Anzeigename, Benutzername, Kennwort, Berechtigung) values"
                               " (?, ?, ?, ?)"),
                {QString::fromLatin1(name), QString::fromLatin1(name), PasswordHash::hash(QStringLiteral("geheim")),
                 QString::fromLatin1(role)});
    // Sets the switch on every konfiguration row.
    st.exec(QStringLiteral("update konfiguration set benutzersteuerung=?"), {userControl ? 1 : 0});
}

} // namespace

class DesignerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without Data/daten.db beside the designer folder, opening reports a message naming the
    // station's database and creates no file.
    void startOpensOnlyTheStationsDatabase()
    {
        QTemporaryDir dir;
        const QString designer = dir.filePath(QStringLiteral("designer"));
        QDir().mkpath(designer);
        Database db;
        QVERIFY(Designer::openStationDatabase(db, designer).contains(QStringLiteral("Datenbank der Station")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Data/daten.db"))));
        // A file that is no database is not overwritten either.
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        QFile junk(dir.filePath(QStringLiteral("Data/daten.db")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        Database other;
        // A 4096-byte file of 'x' also yields a message; its size afterwards shows it was left as
        // written.
        QVERIFY(!Designer::openStationDatabase(other, designer).isEmpty());
        QCOMPARE(QFileInfo(junk.fileName()).size(), 4096);
    }

    // The designer reads the station's key file: it opens the station's database with it, an older
    // file of the fixed password too (giving it its key as the station would), and without the key
    // file it says why it cannot.
    void startOpensTheStationsDatabaseWithItsKeyFile()
    {
        SKIP_ON_SERVER("the key of the file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data/daten.db"));
        const QString designer = dir.filePath(QStringLiteral("designer"));
        QDir().mkpath(designer);
        {
            Database station;
            station.open(path, true);
        }
        {
            Database db;
            QCOMPARE(Designer::openStationDatabase(db, designer), QString());
            Query q(db);
            q.setSql(QStringLiteral("select count(*) from ausdrucke"));
            q.open();
            // A new database holds three layouts, the same count
            // defaultLayoutsOpenAndStartShowsTheFirst relies on.
            QCOMPARE(q.field(0, 0).asInt(), 3);
        }
        // After makeOldKeyed the designer still opens the file, and a daten.key file exists beside
        // it afterwards.
        makeOldKeyed(path);
        {
            Database db;
            QCOMPARE(Designer::openStationDatabase(db, designer), QString());
        }
        const QString keyFile = dir.filePath(QStringLiteral("Data/daten.key"));
        QVERIFY(QFile::exists(keyFile));
        // With the key file renamed away, opening fails with a message naming Schlüsseldatei and
        // daten.key and leaves the Database closed; renaming it back lets the same object open.
        QVERIFY(QFile::rename(keyFile, keyFile + QStringLiteral(".weg")));
        Database db;
        const QString problem = Designer::openStationDatabase(db, designer);
        QVERIFY2(problem.contains(QStringLiteral("Schlüsseldatei")) && problem.contains(QStringLiteral("daten.key")),
                 qPrintable(problem));
        QVERIFY(!db.isOpen());
        QVERIFY(QFile::rename(keyFile + QStringLiteral(".weg"), keyFile));
        QCOMPARE(Designer::openStationDatabase(db, designer), QString());
    }

    void defaultLayoutsOpenAndStartShowsTheFirst()
    {
        Station st;
        // Opening beside a running station rewrites nothing when the origin is already right.
        TestServer::addTable(st.db, QStringLiteral("aenderungen"), QStringLiteral("n integer"));
        TestServer::addTrigger(st.db, QStringLiteral("ausdrucke_geaendert"), QStringLiteral("AFTER UPDATE"),
                               QStringLiteral("ausdrucke"), QStringLiteral("insert into aenderungen values (1)"));
        // Only the last layout gets a wrong origin, and the log is cleared so just the designer's
        // own updates are counted.
        st.exec(QStringLiteral("update ausdrucke set xbeginn=0 where ID=(select max(ID) from ausdrucke)"));
        st.exec(QStringLiteral("delete from aenderungen"));
        auto form = st.open();
        const QStringList layouts = st.column(QStringLiteral("select Bezeichnung from ausdrucke order by ID"));
        QCOMPARE(layouts.size(), 3);
        QCOMPARE(form->layoutName(), layouts.first());
        QCOMPARE(get<QLineEdit>(*form, "DBEdit1")->text(), layouts.first());
        // One row: the designer updated only the layout whose origin differed, and afterwards
        // every layout sits at 200/48.
        QCOMPARE(st.value(QStringLiteral("select count(*) from aenderungen")).toInt(), 1); // only the row that differed
        QCOMPARE(st.value(QStringLiteral("select count(*) from ausdrucke where xbeginn<>200 or ybeginn<>48")).toInt(),
                 0);
        // Each layout shows one element per row of its texts, pictures and shapes, and the counter
        // equals that number.
        for (int i = 0; i < layouts.size(); ++i) {
            form->chooseLayout(i);
            QCOMPARE(form->layoutName(), layouts[i]);
            // SQLite's ?1 binds the same single value into all three subqueries.
            const int rows = st.value(QStringLiteral("select (select count(*) from ausdrucke_fixtexte where"
                                                     " ausdruckart=?1) + (select count(*) from ausdrucke_bilder where"
                                                     " ausdruckart=?1) + (select count(*) from ausdrucke_shapes where"
                                                     " ausdruckart=?1)"),
                                      {layouts[i]})
                                 .toInt();
            QVERIFY(rows > 0);
            QCOMPARE(form->elements().size(), rows);
            QCOMPARE(form->counter(), rows);
        }
        QCOMPARE(st.prompt.messages, QStringList());
        // Still one row after choosing every layout, so switching layouts writes nothing.
        QCOMPARE(st.value(QStringLiteral("select count(*) from aenderungen")).toInt(), 1);
        // The webcam rows of a new database show the designer's placeholder; on a server, whose stations
        // each have their own folder, from the station's folder.
        const QString placeholder = TestServer::active()
                                        ? QStringLiteral("designer/bilder/dbimage.jpg")
                                        : QDir::toNativeSeparators(st.designerDir + QStringLiteral("/bilder/dbimage.jpg"));
        QCOMPARE(st.column(QStringLiteral("select distinct datei from ausdrucke_bilder where bildart<>'Bilder'")),
                 QStringList{placeholder});
        // Either way picturePath resolves the stored name to a file that exists.
        QVERIFY(QFileInfo::exists(LayoutTables::picturePath(st.db, placeholder)));
    }

    void loadingRenumbersTheElements()
    {
        // Rows are inserted in mixed kinds and with odd, duplicate-looking or empty names to show
        // that loading ignores the stored names.
        Station st(false);
        st.layout(QStringLiteral("Test"), 0, 0);
        const QString red = st.image("rot.png", Qt::red);
        st.rect(QStringLiteral("Test"), QStringLiteral("R"), 400, 400, 30, 30);
        st.text(QStringLiteral("Test"), QStringLiteral("a"), 210, 60, QStringLiteral("eins"));
        st.picture(QStringLiteral("Test"), QStringLiteral("Bild9"), 300, 300, 40, 40, red);
        st.text(QStringLiteral("Test"), QStringLiteral("Fixtext2"), 210, 90, QStringLiteral("zwei"));
        st.picture(QStringLiteral("Test"), QString(), 350, 300, 40, 40, red);
        st.text(QStringLiteral("Test"), QStringLiteral("x"), 210, 120, QStringLiteral("drei"));
        auto form = st.open();
        // Numbering runs over texts first, then pictures, then shapes, with one counter, each kind
        // in id order: three texts give 1 to 3, two pictures 4 and 5, the rectangle 6.
        QCOMPARE(names(*form), (QStringList{"Bild4", "Bild5", "Fixtext1", "Fixtext2", "Fixtext3", "Grafik6"}));
        // The new names are written back to the rows, not just shown.
        QCOMPARE(st.column(QStringLiteral("select bezeichnung from ausdrucke_fixtexte order by id")),
                 (QStringList{"Fixtext1", "Fixtext2", "Fixtext3"}));
        QCOMPARE(st.column(QStringLiteral("select bezeichnung from ausdrucke_bilder order by id")),
                 (QStringList{"Bild4", "Bild5"}));
        QCOMPARE(st.column(QStringLiteral("select bezeichnung from ausdrucke_shapes")), QStringList{"Grafik6"});
        // The stored origin 0/0 was rewritten to 200/48 while elements keep their stored sheet
        // positions.
        QCOMPARE(st.value(QStringLiteral("select xbeginn || '/' || ybeginn from ausdrucke")).toString(),
                 QStringLiteral("200/48"));
        QCOMPARE(form->element(QStringLiteral("Fixtext2"))->pos(), QPoint(210, 90));
        QCOMPARE(form->element(QStringLiteral("Bild5"))->geometry(), QRect(350, 300, 40, 40));
        QCOMPARE(form->element(QStringLiteral("Grafik6"))->geometry(), QRect(400, 400, 30, 30));
        QCOMPARE(st.prompt.messages, QStringList());

        // The pointer over the page area's corner shows the stored origin.
        QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(get<QWidget>(*form, "Shape3"), &move);
        QCOMPARE(get<QLabel>(*form, "Label24")->text(), QStringLiteral("200/48"));
    }

    void aMissingPictureStopsTheBuild()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        const QString red = st.image("rot.png", Qt::red);
        st.text(QStringLiteral("Test"), {}, 210, 60, QStringLiteral("eins"));
        st.text(QStringLiteral("Test"), {}, 210, 90, QStringLiteral("zwei"));
        st.picture(QStringLiteral("Test"), {}, 300, 300, 40, 40, red);
        // The fourth element in build order points at a file that does not exist.
        st.picture(QStringLiteral("Test"), {}, 300, 400, 40, 40, st.photos + QStringLiteral("/fehlt.jpg"));
        st.picture(QStringLiteral("Test"), {}, 300, 500, 40, 40, red);
        st.rect(QStringLiteral("Test"), {}, 400, 400, 30, 30);
        auto form = st.open();
        // One message, and building stops there: the two texts and the first picture (Bild3)
        // remain, while the third picture and the rectangle are never built.
        QCOMPARE(st.prompt.messages, QStringList{"keine Ahnung"});
        QCOMPARE(names(*form), (QStringList{"Bild3", "Fixtext1", "Fixtext2"}));
        // The page still lies behind what was built.
        QWidget* sheet = form->sheet();
        // children() lists a widget's children from the bottom of the stack up, so Shape2 lies
        // below Shape3, which lies below the built elements.
        QVERIFY(sheet->children().indexOf(get<QWidget>(*form, "Shape3")) <
                sheet->children().indexOf(form->element(QStringLiteral("Bild3"))));
        QVERIFY(sheet->children().indexOf(get<QWidget>(*form, "Shape2")) <
                sheet->children().indexOf(get<QWidget>(*form, "Shape3")));
    }

    void anEmptyLayoutNameKeepsThePage()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        // A second layout with an empty name, and a text that belongs to no named layout.
        st.layout(QString());
        st.text(QStringLiteral("Test"), {}, 210, 60, QStringLiteral("eins"));
        st.text(QString(), {}, 210, 90, QStringLiteral("ohne Layout"));
        auto form = st.open();
        QCOMPARE(names(*form), QStringList{"Fixtext1"});
        // Choosing the empty-named layout leaves the page of "Test" as it was, and the text with
        // an empty layout is never shown.
        form->chooseLayout(1);
        QCOMPARE(names(*form), QStringList{"Fixtext1"});
        QCOMPARE(form->element(QStringLiteral("Fixtext1"))->pos(), QPoint(210, 60));
        QCOMPARE(st.prompt.messages, QStringList());
    }

    void placingElements()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        auto form = st.open();
        // An empty layout starts the counter at 0, so the first element placed is number 1.
        QCOMPARE(form->counter(), 0);

        tool(*form, 1);
        pressPage(*form, QPoint(100, 100));
        Element* t = form->element(QStringLiteral("Fixtext1"));
        QVERIFY(t);
        // Pressed at 100,100 of the page area, the text lands at 300,148: the point plus the
        // origin 200/48.
        QCOMPARE(t->pos(), QPoint(300, 148));
        Query q(st.db);
        q.setSql(QStringLiteral("select ausdruckart, anzeigetext, schriftart, farbe, x, y, schriftgroesse,"
                                " schriftschnitt, feldart from ausdrucke_fixtexte where bezeichnung='Fixtext1'"));
        q.open();
        QCOMPARE(q.rowCount(), 1);
        QStringList row;
        // The nine columns in select order; the colour is stored as "clblack" and the font as
        // Calibri, unlike the rows Station::text inserts.
        for (int c = 0; c < 9; ++c)
            row << q.field(0, c).asText();
        QCOMPARE(row, (QStringList{"Test", "Fixtext", "Calibri", "clblack", "300", "148", "11", "0000", "Freitext"}));

        // The tool places one element; a second press places nothing.
        pressPage(*form, QPoint(300, 300));
        QCOMPARE(form->elements().size(), 1);
        QCOMPARE(st.value(QStringLiteral("select count(*) from ausdrucke_fixtexte")).toInt(), 1);

        // With a tool chosen, a press on an element drags it and places nothing; the tool stays.
        tool(*form, 5);
        // Dropping the text on itself with tool 5 chosen only drags; the following press still
        // places the rectangle, numbered 2 because one counter spans all kinds.
        drag(t, t->pos() + QPoint(2, 2));
        QCOMPARE(form->elements().size(), 1);
        pressPage(*form, QPoint(10, 500));
        QVERIFY(form->element(QStringLiteral("Grafik2")));
        // 10,500 plus 200/48 gives 210,548; a new rectangle is 65 by 65.
        QCOMPARE(form->element(QStringLiteral("Grafik2"))->geometry(), QRect(210, 548, 65, 65));
        QCOMPARE(st.value(QStringLiteral("select x || ',' || y || ',' || shapebreite || ',' || shapehoehe || ',' ||"
                                         " ausdruckart from ausdrucke_shapes where bezeichnung='Grafik2'"))
                     .toString(),
                 QStringLiteral("210,548,65,65,Test"));

        tool(*form, 2);
        pressPage(*form, QPoint(10, 10));
        // Tool 2 adds a text of kind Datenpool with that fixed display text, numbered 3.
        QCOMPARE(st.value(QStringLiteral("select anzeigetext || '|' || feldart from ausdrucke_fixtexte where"
                                         " bezeichnung='Fixtext3'"))
                     .toString(),
                 QStringLiteral("undeffinierte Datenpool|Datenpool"));

        tool(*form, 3);
        pressPage(*form, QPoint(400, 10));
        tool(*form, 4);
        pressPage(*form, QPoint(400, 100));
        // Stored file names use native separators, so the expected paths are converted the same
        // way.
        const auto file = [&](const char* name) {
            return QDir::toNativeSeparators(st.designerDir + QStringLiteral("/bilder/") + QLatin1String(name));
        };
        q.setSql(QStringLiteral("select bezeichnung, x, y, datei, hoehe, breite, stretch, bildart from"
                                " ausdrucke_bilder order by id"));
        q.open();
        QCOMPARE(q.rowCount(), 2);
        // Name, x and y concatenated: Bild4 at 400+200 and 10+48 reads "Bild460058".
        QCOMPARE(q.field(0, 0).asText() + q.field(0, 1).asText() + q.field(0, 2).asText(),
                 QStringLiteral("Bild460058"));
        QCOMPARE(q.field(0, 3).asText(), file("kamera.jpg"));
        QCOMPARE(q.field(1, 3).asText(), file("dbimage.jpg"));
        // Height times 1000 plus width: 57 high and 137 wide gives 57137.
        QCOMPARE(q.field(0, 4).asInt() * 1000 + q.field(0, 5).asInt(), 57137);
        QVERIFY(q.field(1, 6).value().toBool());
        QCOMPARE(q.field(0, 7).asText(), QStringLiteral("Bilder"));
        QCOMPARE(q.field(1, 7).asText(), QStringLiteral("Webcam"));
        // The webcam row, pressed at 400,100, sits at 600,148 with the same 137 by 57 size.
        QCOMPARE(form->element(QStringLiteral("Bild5"))->geometry(), QRect(600, 148, 137, 57));
        QCOMPARE(st.prompt.messages, QStringList());
    }

    void draggingAndApplying()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        st.text(QStringLiteral("Test"), {}, 300, 148, QStringLiteral("Kies"));
        st.rect(QStringLiteral("Test"), {}, 500, 500, 40, 40);
        st.picture(QStringLiteral("Test"), {}, 505, 505, 30, 30, st.image("rot.png", Qt::red));
        auto form = st.open();
        // Numbering by kind gives the text 1, the picture 2 and the rectangle 3.
        Element* t = form->element(QStringLiteral("Fixtext1"));
        Element* r = form->element(QStringLiteral("Grafik3"));
        // The rectangle lies above the picture framed by it, but only its outline takes the mouse.
        QCOMPARE(form->sheet()->childAt(520, 520), form->element(QStringLiteral("Bild2")));
        QCOMPARE(form->sheet()->childAt(501, 520), r);

        // Dropped on the page area, the top-left corner jumps to the pointer; the row keeps its place.
        drag(t, QPoint(250, 68));
        QCOMPARE(t->pos(), QPoint(250, 68));
        // A drag moves the element on screen and fills the text panel, but the row stays at
        // 300/148 until Button1 applies it.
        QCOMPARE(st.value(QStringLiteral("select x || '/' || y from ausdrucke_fixtexte")).toString(),
                 QStringLiteral("300/148"));
        QVERIFY(get<QWidget>(*form, "texteingabe")->isVisible());
        QVERIFY(!get<QWidget>(*form, "bildeingabe")->isVisible());
        QCOMPARE(get<QLineEdit>(*form, "feldx")->text(), QStringLiteral("250"));
        QCOMPARE(get<QLineEdit>(*form, "feldy")->text(), QStringLiteral("68"));
        QCOMPARE(get<QLabel>(*form, "textfeld_bezeichnung")->text(), QStringLiteral("Fixtext1"));
        get<QPushButton>(*form, "Button1")->click();
        QCOMPARE(st.value(QStringLiteral("select x || '/' || y from ausdrucke_fixtexte")).toString(),
                 QStringLiteral("250/68"));

        // Dropped on another element it stays where it was, and its panel opens.
        drag(r, t->pos() + QPoint(3, 3));
        QCOMPARE(r->pos(), QPoint(500, 500));
        QVERIFY(get<QWidget>(*form, "shapeeingabe")->isVisible());
        QVERIFY(!get<QWidget>(*form, "texteingabe")->isVisible());
        QCOMPARE(get<QLineEdit>(*form, "shapebreite")->text(), QStringLiteral("40"));
        get<QLineEdit>(*form, "shapebreite")->setText(QStringLiteral("120"));
        get<QLineEdit>(*form, "shapehoehe")->setText(QStringLiteral("20"));
        get<QPushButton>(*form, "BitBtn1")->click();
        // Applying the panel resizes the element and its row together.
        QCOMPARE(r->geometry(), QRect(500, 500, 120, 20));
        QCOMPARE(st.value(QStringLiteral("select shapebreite || 'x' || shapehoehe from ausdrucke_shapes")).toString(),
                 QStringLiteral("120x20"));
        QCOMPARE(form->sheet()->childAt(560, 501), r); // the outline follows the new size

        // A move that was not applied is gone when the page is built again.
        drag(t, QPoint(600, 600));
        // DBEdit1Change rebuilds the page from the tables, so the unapplied drag to 600,600 is
        // lost and the applied 250,68 returns.
        form->DBEdit1Change();
        QCOMPARE(form->element(QStringLiteral("Fixtext1"))->pos(), QPoint(250, 68));
    }

    void textsAreStoredAsTypedAndFieldsMustBeIntegers()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        st.text(QStringLiteral("Test"), {}, 300, 148, QStringLiteral("Kies"));
        auto form = st.open();
        Element* t = form->element(QStringLiteral("Fixtext1"));
        // Dropping the text on itself fills the text panel without moving it.
        drag(t, t->pos());
        // Quotes, dashes and a semicolon must arrive character for character, both in the row and
        // in the element.
        const QString typed = QStringLiteral("Huber's \"Kies\" -- ');drop table wiegung;");
        get<QLineEdit>(*form, "neuertextwert")->setText(typed);
        get<QComboBox>(*form, "groesse")->setCurrentText(QStringLiteral("14"));
        get<QPushButton>(*form, "Button1")->click();
        QCOMPARE(
            st.value(QStringLiteral("select anzeigetext || '|' || schriftgroesse from ausdrucke_fixtexte")).toString(),
            typed + QStringLiteral("|14"));
        QCOMPARE(static_cast<Designer::TextElement*>(t)->text().text, typed);

        // A field that does not hold an integer changes nothing, on screen or in the table.
        struct Bad
        {
            const char* field;
            const char* label;
        };
        // Each round puts "12a" into one coordinate field; the designer must show one message
        // naming that field's label in quotes and leave the text, the row and the position
        // unchanged.
        for (const Bad& bad : {Bad{"feldx", "Links"}, Bad{"feldy", "Oben"}}) {
            st.prompt.messages.clear();
            get<QLineEdit>(*form, "neuertextwert")->setText(QStringLiteral("anders"));
            get<QLineEdit>(*form, bad.field)->setText(QStringLiteral("12a"));
            get<QPushButton>(*form, "Button1")->click();
            QCOMPARE(st.prompt.messages.size(), 1);
            QVERIFY2(st.prompt.messages[0].contains(QStringLiteral("\"%1\"").arg(QLatin1String(bad.label))),
                     qPrintable(st.prompt.messages[0]));
            QCOMPARE(st.value(QStringLiteral("select anzeigetext || '|' || x from ausdrucke_fixtexte")).toString(),
                     typed + QStringLiteral("|300"));
            QCOMPARE(static_cast<Designer::TextElement*>(t)->text().text, typed);
            QCOMPARE(t->pos(), QPoint(300, 148));
            // Refilling the panel resets the bad field, so the next round tests only its own
            // field.
            drag(t, t->pos()); // fills the panel again
        }
    }

    void pictures()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        const QString blue = st.image("blau.jpg", Qt::blue);
        auto form = st.open();
        // Tool 4 comes first and yields the webcam row Bild1; tool 3 then yields the picture
        // Bild2.
        tool(*form, 4);
        pressPage(*form, QPoint(100, 100));
        tool(*form, 3);
        pressPage(*form, QPoint(100, 300));
        Element* cam = form->element(QStringLiteral("Bild1"));
        Element* pic = form->element(QStringLiteral("Bild2"));
        auto* chooser = get<QComboBox>(*form, "webcamauswahl");
        auto* file = get<QLineEdit>(*form, "bilddatei");
        // Reads bildart, webcamnummer ("-" when null), stretch and breite joined by "|".
        const auto row = [&](const char* name) {
            return st
                .value(QStringLiteral("select bildart || '|' || coalesce(cast(webcamnummer as text), '-') || '|' || stretch || '|' ||"
                                      " breite from ausdrucke_bilder where bezeichnung=?"),
                       {QLatin1String(name)})
                .toString();
        };

        // The webcam panel shows the chooser and hides the file field; a new webcam row starts as
        // "Webcam1".
        drag(cam, cam->pos());
        QVERIFY(chooser->isVisible());
        QVERIFY(!file->isVisible());
        QCOMPARE(chooser->currentText(), QStringLiteral("Webcam1"));
        QCOMPARE(get<QLabel>(*form, "bildbezeichnung")->text(), QStringLiteral("Bild1"));
        chooser->setCurrentText(QStringLiteral("Ausfahrt Kamera2"));
        get<QPushButton>(*form, "Button2")->click();
        // The chosen text becomes bildart with webcamnummer 4; after choosing "Webcam1" again only
        // bildart changes and the number still reads 4.
        QCOMPARE(row("Bild1"), QStringLiteral("Ausfahrt Kamera2|4|1|137"));
        chooser->setCurrentText(QStringLiteral("Webcam1"));
        get<QPushButton>(*form, "Button2")->click();
        QCOMPARE(row("Bild1"), QStringLiteral("Webcam1|4|1|137"));

        // A picture row shows the file field and hides the chooser, whose text stays as last set.
        drag(pic, pic->pos());
        QVERIFY(file->isVisible());
        QVERIFY(!chooser->isVisible());
        QCOMPARE(chooser->currentText(), QStringLiteral("Webcam1")); // keeps the text it last had
        file->setText(blue);
        get<QLineEdit>(*form, "bildbreite")->setText(QStringLiteral("80"));
        get<QCheckBox>(*form, "bildstretch")->setChecked(false);
        get<QPushButton>(*form, "Button2")->click();
        // Applying stores the new file, width 80 and stretch off, with webcamnummer left null, and
        // the element follows.
        QCOMPARE(row("Bild2"), QStringLiteral("Bilder|-|0|80"));
        QCOMPARE(st.value(QStringLiteral("select datei from ausdrucke_bilder where bezeichnung='Bild2'")).toString(),
                 blue);
        QCOMPARE(pic->width(), 80);
        QVERIFY(!static_cast<Designer::PictureElement*>(pic)->stretch());

        // A file that cannot be read changes nothing.
        file->setText(st.photos + QStringLiteral("/fehlt.jpg"));
        get<QLineEdit>(*form, "bildbreite")->setText(QStringLiteral("90"));
        get<QPushButton>(*form, "Button2")->click();
        QCOMPARE(st.prompt.messages.size(), 1);
        QCOMPARE(row("Bild2"), QStringLiteral("Bilder|-|0|80"));
        QCOMPARE(pic->width(), 80);
    }

    void panelsReadTheRowsOfTheirOwnLayout()
    {
        Station st(false);
        const QString red = st.image("rot.png", Qt::red);
        // Both layouts get the same kinds in the same order, so their elements carry the same
        // names: texts 1 to 3, Bild4 and Grafik5.
        for (const char* name : {"Erstwiegung", "Zweitwiegung"}) {
            const QString l = QLatin1String(name);
            st.layout(l);
            for (int i = 0; i < 3; ++i)
                st.text(l, {}, 210, 60 + 30 * i, QStringLiteral("t"));
        }
        st.picture(QStringLiteral("Erstwiegung"), {}, 300, 300, 40, 40, red);
        // Only the sizes differ between the layouts, so the panel's width 77 and height 55 prove
        // it read the second layout's rows.
        st.picture(QStringLiteral("Zweitwiegung"), {}, 300, 300, 77, 40, red);
        st.rect(QStringLiteral("Erstwiegung"), {}, 400, 400, 30, 30);
        st.rect(QStringLiteral("Zweitwiegung"), {}, 400, 400, 30, 55);
        auto form = st.open();
        form->chooseLayout(1);
        QCOMPARE(form->layoutName(), QStringLiteral("Zweitwiegung"));
        drag(form->element(QStringLiteral("Bild4")), QPoint(300, 300));
        QCOMPARE(get<QLineEdit>(*form, "bildbreite")->text(), QStringLiteral("77"));
        drag(form->element(QStringLiteral("Grafik5")), QPoint(400, 400));
        QCOMPARE(get<QLineEdit>(*form, "shapehoehe")->text(), QStringLiteral("55"));
        // Deleting touches this layout's element only.
        get<QPushButton>(*form, "BitBtn2")->click();
        QVERIFY(!form->element(QStringLiteral("Grafik5")));
        QCOMPARE(st.column(QStringLiteral("select ausdruckart from ausdrucke_shapes")), QStringList{"Erstwiegung"});
        // Applying or deleting again, the element gone, does nothing.
        get<QPushButton>(*form, "BitBtn2")->click();
        get<QPushButton>(*form, "BitBtn1")->click();
        QCOMPARE(st.value(QStringLiteral("select count(*) from ausdrucke_shapes")).toInt(), 1);
        QCOMPARE(st.prompt.messages, QStringList());
    }

    void numberingContinuesAndStopsAtTheLimit()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        for (int i = 0; i < 3; ++i)
            st.text(QStringLiteral("Test"), {}, 210, 60 + 30 * i, QStringLiteral("t"));
        auto form = st.open();
        drag(form->element(QStringLiteral("Fixtext2")), QPoint(210, 90));
        // Button4 deletes the selected text; the remaining rows keep their names, so the numbers
        // now have a gap.
        get<QPushButton>(*form, "Button4")->click();
        QVERIFY(!form->element(QStringLiteral("Fixtext2")));
        QCOMPARE(st.column(QStringLiteral("select bezeichnung from ausdrucke_fixtexte order by id")),
                 (QStringList{"Fixtext1", "Fixtext3"}));
        tool(*form, 1);
        // The counter continues past the deleted number: the new text is Fixtext4 and 2 is not
        // reused.
        pressPage(*form, QPoint(300, 300));
        QVERIFY(form->element(QStringLiteral("Fixtext4")));
        QVERIFY(!form->element(QStringLiteral("Fixtext2")));

        // A layout holds 100 elements; the 101st is refused with a message and nothing is stored.
        for (int i = 0; i < 97; ++i)
            st.rect(QStringLiteral("Test"), {}, 210 + i, 400, 10, 10);
        form->DBEdit1Change();
        QCOMPARE(form->counter(), 100);
        QCOMPARE(form->elements().size(), 100);
        // Every one of the five tools is refused at 100 elements with a message naming the limit,
        // and no element or row is added.
        for (int button = 1; button <= 5; ++button) {
            st.prompt.messages.clear();
            tool(*form, button);
            pressPage(*form, QPoint(500, 700));
            QCOMPARE(st.prompt.messages.size(), 1);
            QVERIFY(st.prompt.messages[0].contains(QStringLiteral("100")));
            QCOMPARE(form->elements().size(), 100);
        }
        QCOMPARE(st.value(QStringLiteral("select (select count(*) from ausdrucke_fixtexte) + (select count(*) from"
                                         " ausdrucke_bilder) + (select count(*) from ausdrucke_shapes)"))
                     .toInt(),
                 100);
        QVERIFY(!form->element(QStringLiteral("Fixtext101")));
    }

    void loginUnderUserControl_data()
    {
        QTest::addColumn<bool>("userControl");
        // An empty name means the hook only clicks "Abbrechen"; the last two rows show that the
        // name matches in any letter case and that the password does not ("Geheim" fails).
        QTest::addColumn<QString>("name"); // empty: "Abbrechen"
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("without user control, no login") << false << ""
                                                        << "" << true << "";
        QTest::newRow("cancelled") << true << ""
                                   << "" << false << "";
        QTest::newRow("a Benutzer may not") << true << "anna"
                                            << "geheim" << false
                                            << "Layouts ändern dürfen nur Benutzer mit der Berechtigung \"Admin\" oder "
                                               "\"Superuser\"; anna hat die Berechtigung \"Benutzer\".";
        QTest::newRow("a wrong password") << true << "admin"
                                          << "Geheim" << false << "Benutzername oder Kennwort ungültig!";
        QTest::newRow("an Admin may") << true << "ADMIN"
                                      << "geheim" << true << "";
        QTest::newRow("a Superuser may") << true << "chef"
                                         << "geheim" << true << "";
    }

    void loginUnderUserControl()
    {
        QFETCH(bool, userControl);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        Station st;
        users(st, userControl);
        // A user set beforehand shows that opening replaces it rather than leaving it in place.
        Journal::setUser(QStringLiteral("vorher"));
        QStringList seen;
        // The hook takes the place of the operator for each modal dialog and records its object
        // name; the password field must hide its input.
        Modal::setHook([&](QDialog* d) {
            seen << d->objectName();
            QCOMPARE(child<QLineEdit>(d, "kennwort")->echoMode(), QLineEdit::Password);
            if (!name.isEmpty()) {
                child<QLineEdit>(d, "benutzername")->setText(name);
                child<QLineEdit>(d, "kennwort")->setText(password);
                child<QPushButton>(d, "anmelden")->click();
                // The password is typed anew by whoever tries next.
                QCOMPARE(child<QLineEdit>(d, "kennwort")->text(), QString());
            }
            // Refused, or not tried: the operator gives up.
            if (d->result() != QDialog::Accepted)
                child<QPushButton>(d, "abbrechen")->click();
        });
        // Designer::open returns no form when the login is cancelled or refused.
        const std::unique_ptr<TForm1> form = Designer::open(st.db, st.designerDir);
        Modal::setHook(nullptr);
        QCOMPARE(bool(form), opens);
        // The login dialog appears only under user control, and exactly once because a refused
        // attempt is followed by "Abbrechen".
        QCOMPARE(seen, userControl ? QStringList{QStringLiteral("anmeldung")} : QStringList());
        QCOMPARE(st.prompt.messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (opens) {
            // The journal names who changes the layouts: the user as stored, "-" without user control.
            QCOMPARE(Journal::user(), userControl ? name.toLower() : QStringLiteral("-"));
            QCOMPARE(form->layoutName(),
                     st.value(QStringLiteral("select Bezeichnung from ausdrucke order by ID")).toString());
        }
        // Cleared so later tests do not start with this test's user.
        Journal::setUser(QString());
    }

    void layoutChangesAreJournalled()
    {
        Station st(false);
        // The layout already has the origin 200/48, so opening rewrites nothing and logs nothing.
        st.layout(QStringLiteral("Test"));
        users(st, true);
        // Always logs in as admin; a successful login needs no "Abbrechen".
        Modal::setHook([&](QDialog* d) {
            child<QLineEdit>(d, "benutzername")->setText(QStringLiteral("admin"));
            child<QLineEdit>(d, "kennwort")->setText(QStringLiteral("geheim"));
            child<QPushButton>(d, "anmelden")->click();
        });
        const std::unique_ptr<TForm1> form = Designer::open(st.db, st.designerDir);
        Modal::setHook(nullptr);
        QVERIFY(form);
        form->show();
        const auto entries = [&] { return st.column(QStringLiteral("select zeile from wiegeprotokoll order by id")); };
        // Opening and building the page changes nothing worth an entry.
        QCOMPARE(entries(), QStringList());

        // Eight journalled actions follow: placing, applying a move together with the panel's
        // colour spelling, an apply with nothing changed (no entry), a text change, a pure move,
        // placing a rectangle, moving and resizing it, deleting it and renaming the layout.
        tool(*form, 1);
        pressPage(*form, QPoint(100, 100));
        Element* t = form->element(QStringLiteral("Fixtext1"));
        QVERIFY(t);
        drag(t, QPoint(250, 68));
        get<QPushButton>(*form, "Button1")->click();
        // Applied unchanged: nothing changed, nothing written.
        get<QPushButton>(*form, "Button1")->click();
        get<QLineEdit>(*form, "neuertextwert")->setText(QStringLiteral("Netto"));
        get<QPushButton>(*form, "Button1")->click();
        drag(t, QPoint(400, 300));
        get<QPushButton>(*form, "Button1")->click();
        tool(*form, 5);
        pressPage(*form, QPoint(10, 500));
        drag(form->element(QStringLiteral("Grafik2")), QPoint(400, 600));
        get<QLineEdit>(*form, "shapebreite")->setText(QStringLiteral("120"));
        get<QPushButton>(*form, "BitBtn1")->click();
        get<QPushButton>(*form, "BitBtn2")->click();
        auto* name = get<QLineEdit>(*form, "DBEdit1");
        name->setText(QStringLiteral("Lieferschein"));
        Q_EMIT name->editingFinished();
        QCOMPARE(st.prompt.messages, QStringList());

        const QStringList e = entries();
        QCOMPARE(e.size(), 8);
        // Who and what kind: the user who logged in, no weighing.
        QCOMPARE(st.column(QStringLiteral("select distinct benutzer || '|' || aktion || '|' || wiegung_id from"
                                          " wiegeprotokoll")),
                 QStringList{QStringLiteral("admin|Layout geändert|0")});
        QVERIFY2(e[0].startsWith(QStringLiteral("layout=Test\nvorgang=Element hinzugefügt\nelement=Fixtext1 (Text)\n")),
                 qPrintable(e[0]));
        QVERIFY2(e[0].contains(QStringLiteral("\nanzeigetext=Fixtext\n")) && e[0].contains(QStringLiteral("\nx=300\n")),
                 qPrintable(e[0]));
        // The panel writes the colour in its own spelling: stored anew, so named.
        QCOMPARE(e[1], QStringLiteral("layout=Test\nvorgang=Element geändert\nelement=Fixtext1 (Text)\n"
                                      "farbe: clblack → clBlack\nx: 300 → 250\ny: 148 → 68"));
        QCOMPARE(e[2], QStringLiteral("layout=Test\nvorgang=Element geändert\nelement=Fixtext1 (Text)\n"
                                      "anzeigetext: Fixtext → Netto"));
        // An apply that only moved the element is logged as "Element verschoben"; e[5] moved and
        // resized, so it is "Element geändert" with all three changes.
        QCOMPARE(e[3], QStringLiteral("layout=Test\nvorgang=Element verschoben\nelement=Fixtext1 (Text)\nx: 250 → 400\n"
                                      "y: 68 → 300"));
        QVERIFY2(
            e[4].startsWith(QStringLiteral("layout=Test\nvorgang=Element hinzugefügt\nelement=Grafik2 (Rechteck)\n")),
            qPrintable(e[4]));
        QCOMPARE(e[5],
                 QStringLiteral("layout=Test\nvorgang=Element geändert\nelement=Grafik2 (Rechteck)\nx: 210 → 400\n"
                                "y: 548 → 600\nshapebreite: 65 → 120"));
        // The delete entry records the values at deletion, including the width 120 applied just
        // before.
        QVERIFY2(
            e[6].startsWith(QStringLiteral("layout=Test\nvorgang=Element gelöscht\nelement=Grafik2 (Rechteck)\n")) &&
                e[6].contains(QStringLiteral("shapebreite=120")),
            qPrintable(e[6]));
        QCOMPARE(e[7],
                 QStringLiteral("layout=Lieferschein\nvorgang=Layout umbenannt\nvorher=Test\nnachher=Lieferschein"));

        // The entries keep the chain whole, and are neither weighings nor refusals.
        const JournalCheck::Report report = JournalCheck::run(st.db);
        QVERIFY2(report.clean(), qPrintable(report.lines().join(QLatin1Char('\n'))));
        QCOMPARE(report.entries, 8);
        QCOMPARE(report.refusals, 0);
        Journal::setUser(QString());
    }

    void renamingCarriesTheElements()
    {
        Station st;
        auto form = st.open();
        const QString first = form->layoutName();
        const auto count = [&](const QString& layout) {
            return st
                .value(QStringLiteral("select (select count(*) from ausdrucke_fixtexte where ausdruckart=?1) + (select"
                                      " count(*) from ausdrucke_bilder where ausdruckart=?1) + (select count(*) from"
                                      " ausdrucke_shapes where ausdruckart=?1)"),
                       {layout})
                .toInt();
        };
        const int elements = count(first);
        QVERIFY(elements > 0);
        auto* name = get<QLineEdit>(*form, "DBEdit1");
        name->setText(QStringLiteral("Erst 'neu'"));
        // Renaming fires on editingFinished; quotes in the name are stored as typed and every
        // element row follows the new name.
        Q_EMIT name->editingFinished();
        QCOMPARE(form->layoutName(), QStringLiteral("Erst 'neu'"));
        QCOMPARE(count(first), 0);
        QCOMPARE(count(QStringLiteral("Erst 'neu'")), elements);
        QCOMPARE(form->elements().size(), elements);
        QCOMPARE(get<QComboBox>(*form, "DBLookupComboBox1")->currentText(), QStringLiteral("Erst 'neu'"));

        // A name another layout has (in any letter case) is refused, and nothing changes.
        const QString second =
            st.value(QStringLiteral("select Bezeichnung from ausdrucke order by ID limit 1 offset 1")).toString();
        // The second layout's name in upper case still counts as taken: one message quoting the
        // typed name, the field reverts and no row moves.
        name->setText(second.toUpper());
        Q_EMIT name->editingFinished();
        QCOMPARE(st.prompt.messages.size(), 1);
        QVERIFY(st.prompt.messages[0].contains(second.toUpper()));
        QCOMPARE(name->text(), QStringLiteral("Erst 'neu'"));
        QCOMPARE(count(QStringLiteral("Erst 'neu'")), elements);
        QCOMPARE(st.value(QStringLiteral("select count(*) from ausdrucke where Bezeichnung=?"), {second}).toInt(), 1);

        // A name typed and then another layout chosen is stored too.
        name->setText(QStringLiteral("Erstwiegung"));
        form->chooseLayout(1);
        QCOMPARE(count(QStringLiteral("Erstwiegung")), elements);
        QCOMPARE(form->layoutName(), second);
    }

    // The designer and a station work on one database (on a server, from machines of their own): a
    // layout changed and applied in the designer prints changed on the station's next ticket.
    void aLayoutAppliedInTheDesignerPrintsAtTheStation()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        st.text(QStringLiteral("Test"), {}, 300, 148, QStringLiteral("Kies"));
        st.exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, brutto, Tara, netto) values (7,"
                               " 'Test', '2026-12-12 10:00:00', 1, 1, 0)"));
        Database station;
        // A second connection to the same database plays the station; tickets are built through
        // it, not through the designer's connection.
        station.openSame(st.db);
        // Position of the "Kies" text on the ticket of weighing 7, or -1,-1 when the ticket has no
        // such text.
        auto where = [&] {
            const TicketPage page = TicketRenderer::build(station, QStringLiteral("7"), st.photos);
            for (const TicketPage::Text& t : page.texts) {
                if (t.text == QLatin1String("Kies"))
                    return t.pos;
            }
            return QPointF(-1, -1);
        };
        const QPointF before = where();
        auto form = st.open();
        drag(form->element(QStringLiteral("Fixtext1")), QPoint(250, 68));
        QCOMPARE(where(), before); // not applied yet
        get<QPushButton>(*form, "Button1")->click();
        // The ticket moves by exactly the drag's offset: 250-300 and 68-148 give -50,-80.
        QCOMPARE(where() - before, QPointF(-50, -80));
    }

    void whatTheDesignerShowsIsWhatPrints()
    {
        Station st(false);
        st.layout(QStringLiteral("Test"));
        const QString red = st.image("rot.png", Qt::red, {50, 30});
        st.picture(QStringLiteral("Test"), {}, 260, 100, 50, 30, red);
        st.rect(QStringLiteral("Test"), {}, 420, 700, 120, 60);
        st.text(QStringLiteral("Test"), {}, 250, 400, QStringLiteral("Kies 0/16"), QStringLiteral("clBlue"), 20);
        st.text(QStringLiteral("Test"), {}, 700, 1000, QStringLiteral("Ende"), QStringLiteral("clPurple"), 11);
        st.exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, brutto, Tara, netto) values (7,"
                               " 'Test', '2026-12-12 10:00:00', 1, 1, 0)"));
        auto form = st.open();
        QCOMPARE(st.prompt.messages, QStringList());
        // The designer's page for this layout is 718 by 1049 pixels.
        const QImage designer = form->pageImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(designer.size(), QSize(718, 1049));
        // The ticket is rendered at 96 dpi, the same pixel scale as the designer's page.
        const QImage ticket = TicketRenderer::toImage(TicketRenderer::build(st.db, QStringLiteral("7"), st.photos), 96)
                                  .convertToFormat(QImage::Format_RGB32);
        // The band starts 10 mm into the sheet.
        const double margin = 10 / 25.4 * 96;
        const struct
        {
            QColor color;
            QRect expected; // in the page area
        } items[] = {{Qt::red, QRect(60, 52, 50, 30)},
                     {Qt::blue, {}},
                     {QColor(128, 0, 128), {}},
                     {Qt::black, QRect(220, 652, 120, 60)}};
        for (const auto& item : items) {
            const Ink d = inkOf(designer, item.color);
            const Ink t = inkOf(ticket, item.color);
            const QString where = QStringLiteral("%1: designer %2,%3 ticket %4,%5")
                                      .arg(item.color.name())
                                      .arg(d.centre.x())
                                      .arg(d.centre.y())
                                      .arg(t.centre.x() - margin)
                                      .arg(t.centre.y() - margin);
            QVERIFY2(!d.box.isEmpty() && !t.box.isEmpty(), qPrintable(where));
            // Centres of the ink must agree within one pixel once the ticket's margin is removed,
            // and the boxes' sizes within one pixel.
            QVERIFY2(qAbs(d.centre.x() - (t.centre.x() - margin)) <= 1.0 &&
                         qAbs(d.centre.y() - (t.centre.y() - margin)) <= 1.0,
                     qPrintable(where));
            QVERIFY2(qAbs(d.box.width() - t.box.width()) <= 1 && qAbs(d.box.height() - t.box.height()) <= 1,
                     qPrintable(where));
            // A default-constructed QRect is null, which is how the text rows skip the exact box
            // check.
            if (!item.expected.isNull())
                QCOMPARE(d.box, item.expected);
        }
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order; the moc
// include is needed because DesignerTest is declared in this .cpp.
QTEST_MAIN(DesignerTest)
#include "tst_designer.moc"
