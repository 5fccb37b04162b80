/*
 * Qt Test suite that checks how a weighing ticket is built and drawn from layout rows and weighing
 * data. Each test makes a fresh temporary database through the Db fixture, adds layout elements
 * and a weighing, and then either inspects the TicketPage returned by TicketRenderer::build or
 * looks at pixels of the image that TicketRenderer::toImage draws at 96 dpi. Positions are written
 * in designer units and turned into image pixels by px, which adds the printable-area margin.
 * Other tests cover colour and font-style text parsing, which picture files may be read, the
 * layout editor's database writes, and the default tickets rendered to PDF and read back as text.
 */
#include "ColorText.h"
#include "Database.h"
#include "DatabaseError.h"
#include "Journal.h"
#include "LayoutEditor.h"
#include "LayoutTables.h"
#include "PictureFile.h"
#include "Query.h"
#include "SoftwareIdentity.h"
#include "TestSupport.h"
#include "TicketError.h"
#include "TicketRenderer.h"

#include <QGuiApplication>
#include <QFontMetricsF>
#include <QPalette>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

namespace {

// At 96 dpi one band unit is one pixel; the printable area starts 10 mm (37.8 px) in.
constexpr double Margin = 10 / 25.4 * 96;

// Maps a band coordinate to an image pixel at 96 dpi by adding the margin and rounding. For
// example, px(96) = qRound(37.795 + 96) = 134.
int px(double unit)
{
    return qRound(Margin + unit);
}

// Fixture that gives each test its own temporary database, photo folder, one layout called 'Test'
// and one weighing numbered 42. It holds no state beyond its members, so every Db instance starts
// empty.
struct Db
{
    QTemporaryDir dir;
    Database db;
    QString photos;

    Db()
    {
        // The test server is pointed at the database path before open, so the database is created
        // inside this temporary directory.
        TestServer::useFor(dir.filePath(QStringLiteral("Data/daten.db")));
        // The default text, picture and shape rows are deleted just below, so each test sees only
        // the elements it adds. The default ausdrucke and ausdrucke_dbfelder rows are kept.
        db.open(dir.filePath(QStringLiteral("Data/daten.db")), true);
        photos = dir.filePath(QStringLiteral("Dokumentation"));
        QDir().mkpath(photos);
        // Test layouts of their own, not the defaults.
        for (const char* t : {"ausdrucke_fixtexte", "ausdrucke_bilder", "ausdrucke_shapes"})
            db.exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        // Origin (200, 48): an element stored at x = 296 lands 96 units right of the printable
        // area's left edge.
        exec(QStringLiteral("insert into ausdrucke (Bezeichnung, xbeginn, ybeginn) values ('Test', 200, 48)"));
        // Weighing 42 of kind 'Test', so build picks the 'Test' layout. The tests read back its
        // date, netto and brutto_alibi values.
        exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, brutto, Tara, netto, brutto_alibi)"
                            " values (42, 'Test', '2026-12-11 09:05:00', 980, 250, 730.5, '00000-000002')"));
    }
    // Values are passed separately from the SQL text and bound by Query, not pasted into the
    // statement.
    void exec(const QString& sql, const QVariantList& v = {}) { Query(db).setSql(sql, v).execute(); }
    // Adds a text element to the 'Test' layout. It uses Liberation Sans, and its defaults are
    // black, size 20, style "0000" (nothing set) and kind Freitext.
    void text(int x, int y, const QString& t, const QString& farbe = QStringLiteral("clBlack"), int size = 20,
              const QString& feldart = QStringLiteral("Freitext"), const QString& style = QStringLiteral("0000"))
    {
        exec(QStringLiteral(
                 "insert into ausdrucke_fixtexte (ausdruckart, anzeigetext, schriftart, farbe, x, y,"
                 " schriftgroesse, schriftschnitt, feldart) values ('Test', ?, 'Liberation Sans', ?, ?, ?, ?, ?, ?)"),
             {t, farbe, x, y, size, style, feldart});
    }
    // Adds a rectangle to 'Test'. Its width and height are stored in shapebreite and shapehoehe.
    void rect(int x, int y, int w, int h)
    {
        exec(QStringLiteral("insert into ausdrucke_shapes (ausdruckart, x, y, shapebreite, shapehoehe) values ('Test', "
                            "?, ?, ?, ?)"),
             {x, y, w, h});
    }
    // Adds a picture to 'Test'. A null camera is stored as NULL in webcamnummer, and stretch
    // defaults to true.
    void picture(int x, int y, int w, int h, const QString& bildart, const QString& datei, const QVariant& camera = {},
                 bool stretch = true)
    {
        exec(QStringLiteral("insert into ausdrucke_bilder (ausdruckart, x, y, breite, hoehe, bildart, datei,"
                            " webcamnummer, stretch) values ('Test', ?, ?, ?, ?, ?, ?, ?, ?)"),
             {x, y, w, h, bildart, datei, camera, stretch});
    }
    // Writes a solid-colour BMP into the photo folder and returns its full path. Ticket pictures
    // and webcam photos are looked up from there.
    QString image(const char* name, const QColor& color, QSize size = {40, 40})
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        const QString path = QDir(photos).filePath(QString::fromLatin1(name));
        img.save(path, "BMP");
        return path;
    }
    // Builds the page for the given weighing number and draws it at 96 dpi, so one band unit
    // equals one pixel before the margin.
    QImage render(const QString& number = QStringLiteral("42"))
    {
        return TicketRenderer::toImage(TicketRenderer::build(db, number, photos), 96);
    }
};

// Tolerant match: each channel must differ by less than 40. For example, (230, 20, 20) counts as
// red but (200, 0, 0) does not.
bool isColor(const QImage& img, int x, int y, const QColor& c)
{
    const QColor p = img.pixelColor(x, y);
    return qAbs(p.red() - c.red()) < 40 && qAbs(p.green() - c.green()) < 40 && qAbs(p.blue() - c.blue()) < 40;
}

// Both rectangle edges are inclusive. QRect(x, y, 2, 1) therefore checks pixels x and x+1, which
// lets a one-pixel line fall on either side of the rounding.
bool anyColor(const QImage& img, const QRect& r, const QColor& c)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (isColor(img, x, y, c))
                return true;
    return false;
}

// Exact test with no tolerance: any pixel that is not pure white fails.
bool allWhite(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

} // namespace

// Each slot builds its own Db, so the tests do not depend on their order.
class TicketsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Colour texts as stored in layouts: named constants in any letter case, hexadecimal and
    // decimal numbers, and system colours mapped to the application palette.
    void colorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("name") << "clRed" << QColor(255, 0, 0);
        QTest::newRow("name in other case") << "CLBLUE" << QColor(0, 0, 255);
        QTest::newRow("lower case as the designer writes") << "clblack" << QColor(0, 0, 0);
        // Byte order is blue, green, red from high to low: 00 blue, 80 green, FF red gives (255,
        // 128, 0).
        QTest::newRow("hexadecimal BGR") << "$000080FF" << QColor(255, 128, 0);
        QTest::newRow("decimal") << "255" << QColor(255, 0, 0);
        // 32768 is 0x8000, so the second byte, green, is 128 and the rest is 0.
        QTest::newRow("decimal green") << "32768" << QColor(0, 128, 0);
        QTest::newRow("system colour") << "clWindow" << QGuiApplication::palette().color(QPalette::Base);
        // The numeric form is expected to give the same palette colour as the name clWindow in the
        // row above.
        QTest::newRow("system colour as number") << "$80000005" << QGuiApplication::palette().color(QPalette::Base);
    }

    void colorTexts()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        // QColor equality also compares the alpha channel, so a parsed colour must be fully opaque
        // to match these rows.
        QCOMPARE(ColorText::parse(text), color);
    }

    void colorTextsBackAndErrors()
    {
        // format prefers a colour name when one exists and falls back to the hexadecimal form,
        // which round-trips through parse.
        QCOMPARE(ColorText::format(QColor(255, 0, 0)), QStringLiteral("clRed"));
        QCOMPARE(ColorText::format(QColor(255, 128, 0)), QStringLiteral("$000080FF"));
        QCOMPARE(ColorText::parse(ColorText::format(QColor(1, 2, 3))), QColor(1, 2, 3));
        // clNone parses to a fully transparent colour instead of throwing.
        QCOMPARE(ColorText::parse(QStringLiteral("clNone")).alpha(), 0);
        // Unknown names, an empty text, bad hexadecimal and mixed digits all throw TicketError.
        for (const char* bad : {"rot", "", "$xyz", "12ab"})
            QVERIFY_THROWS_EXCEPTION(TicketError, ColorText::parse(QString::fromLatin1(bad)));
        // The four style characters stand, in order, for bold, italic, underline and strikeout,
        // and '1' switches one on.
        const FontStyle s = FontStyle::parse(QStringLiteral("1010"));
        QVERIFY(s.bold && !s.italic && s.underline && !s.strikeOut);
        QVERIFY(FontStyle::parse(QStringLiteral("0100")).italic);
        // A character other than '1' reads as off and does not throw.
        QVERIFY(!FontStyle::parse(QStringLiteral("0x00")).italic);
    }

    // Checks the 10 mm margin and the subtraction of the layout origin using a 40×40 rectangle at
    // band (96, 96).
    void placementIsMeasuredFromThePrintableArea()
    {
        Db d;
        d.rect(296, 48 + 96, 40, 40); // one inch right of and below the printable area's corner
        const QImage img = d.render();
        // The left edge lies at px(96) = 134, so the two-pixel window 133–134 must hold black,
        // while 132 stays white.
        QVERIFY(anyColor(img, QRect(px(96) - 1, px(110), 2, 1), Qt::black));
        QVERIFY(isColor(img, px(96) - 2, px(110), Qt::white));
        QVERIFY(isColor(img, px(110), px(110), Qt::white)); // outline only
        // The right edge lies at band 96 + 40 − 1 = 135. The window covers px(135) − 1 and
        // px(135), and px(137) lies outside the outline.
        QVERIFY(anyColor(img, QRect(px(135) - 1, px(110), 2, 1), Qt::black));
        QVERIFY(isColor(img, px(137), px(110), Qt::white));
    }

    // Stacking order: pictures first, rectangles above them, texts on top.
    void textsOverRectanglesOverPictures()
    {
        Db d;
        // The red picture fills band (0, 0) to (200, 200). The rectangle covers band x 100–200
        // over the same height.
        d.picture(200, 48, 200, 200, QStringLiteral("Bilder"), d.image("rot.bmp", Qt::red));
        d.rect(200 + 100, 48, 100, 200); // its left edge runs through the picture
        d.text(200 + 90, 48 + 100, QStringLiteral("    "), QStringLiteral("clBlack"), 30); // blanks: only background
        const QImage img = d.render();
        QVERIFY(isColor(img, px(50), px(50), Qt::red));                      // picture alone
        // At band y 20 the rectangle's left edge must show black over the red picture.
        QVERIFY(anyColor(img, QRect(px(100) - 1, px(20), 2, 1), Qt::black)); // rectangle over the picture
        QVERIFY(isColor(img, px(100), px(110), Qt::white));                  // text background over both
        // The text background at band (90, 100) also hides the picture, not only the rectangle.
        QVERIFY(isColor(img, px(92), px(110), Qt::white));
    }

    // Two texts at the same place: the row inserted later must hide the earlier one with its white
    // background.
    void theLaterTextLiesOnTop()
    {
        for (bool blanksLast : {true, false}) {
            Db d;
            if (!blanksLast)
                d.text(300, 148, QStringLiteral("      "), QStringLiteral("clBlack"), 40);
            d.text(300, 148, QStringLiteral("MMMM"), QStringLiteral("clRed"), 20);
            if (blanksLast)
                d.text(300, 148, QStringLiteral("      "), QStringLiteral("clBlack"), 40);
            const QImage img = d.render();
            // Red is visible only when the red text is inserted after the wider blank one.
            QCOMPARE(anyColor(img, QRect(px(100), px(100), 60, 25), Qt::red), !blanksLast);
        }
    }

    // Datenpool texts are replaced by weighing values looked up through field names. The test
    // checks formatting, unknown names and a broken mapping.
    void dataFields()
    {
        Db d;
        d.exec(QStringLiteral(
            "insert into ausdrucke_dbfelder (feldname, tabelle, spalte) values ('Fremd', 'andere', 'netto')"));
        // This element at (500, 60) must come out at page position (300, 12), which is (500 − 200,
        // 60 − 48).
        d.text(500, 60, QStringLiteral("Netto"), QStringLiteral("clBlack"), 11, QStringLiteral("Datenpool"));
        d.text(500, 80, QStringLiteral("Fremd"), QStringLiteral("clBlack"), 11, QStringLiteral("Datenpool"));
        d.text(500, 100, QStringLiteral("Datum"), QStringLiteral("clBlack"), 11, QStringLiteral("Datenpool"));
        // A lower-case kind 'datenpool' with an unknown field name yields an empty text.
        d.text(500, 120, QStringLiteral("nicht in der Liste"), QStringLiteral("clBlack"), 11,
               QStringLiteral("datenpool"));
        d.text(500, 140, QStringLiteral("Brutto Alibi"), QStringLiteral("clBlack"), 11, QStringLiteral("Datenpool"));
        const TicketPage page = TicketRenderer::build(d.db, QStringLiteral("42"), d.photos);
        QCOMPARE(page.kind, QStringLiteral("Test"));
        // Texts with empty values stay in the page, so the indexes follow the insertion order.
        QCOMPARE(page.texts.size(), 5);
        // 730.5 is printed with a decimal comma.
        QCOMPARE(page.texts[0].text, QStringLiteral("730,5"));
        QCOMPARE(page.texts[0].pos, QPointF(300, 12));
        // 'Fremd' points at the table 'andere', which build does not read, so its text is empty
        // rather than an error.
        QCOMPARE(page.texts[1].text, QString());
        // The stored date '2026-12-11 09:05:00' comes out as day.month.year with seconds.
        QCOMPARE(page.texts[2].text, QStringLiteral("11.12.2026 09:05:00"));
        QCOMPARE(page.texts[3].text, QString());
        QCOMPARE(page.texts[4].text, QStringLiteral("00000-000002"));

        d.exec(QStringLiteral("insert into ausdrucke_dbfelder (feldname, tabelle, spalte) values ('Kaputt', "
                              "'wiegung_gesamt', 'gibtsnicht')"));
        d.text(500, 160, QStringLiteral("Kaputt"), QStringLiteral("clBlack"), 11, QStringLiteral("Datenpool"));
        // A mapping to a column that does not exist makes the whole build throw TicketError.
        QVERIFY_THROWS_EXCEPTION(TicketError, TicketRenderer::build(d.db, QStringLiteral("42"), d.photos));
    }

    // Webcam pictures are found as "<weighing number>_<camera>.bmp" in the photo folder, here
    // 42_3.bmp for camera 3.
    void webcamPhotosByCamera()
    {
        Db d;
        d.image("42_3.bmp", Qt::green);
        d.picture(200, 48, 100, 100, QStringLiteral("Webcam"), QString(), 3);
        d.picture(400, 48, 100, 100, QStringLiteral("Ausfahrt Kamera2"), QString(), 4); // not taken
        d.picture(600, 48, 100, 100, QStringLiteral("Webcam"), QString());              // no camera chosen
        const QImage img = d.render();
        QVERIFY(isColor(img, px(50), px(50), Qt::green));
        // Camera 4 has no 42_4 file, so its box at band x 200–300 stays white.
        QVERIFY(isColor(img, px(250), px(50), Qt::white));
        // Without a camera number no file is looked up, and the box at band x 400–500 stays white.
        QVERIFY(isColor(img, px(450), px(50), Qt::white));
        // A picture that is not stretched keeps its own size and is cut at the box.
        Db e;
        // A 30×300 image in a 100×100 box with stretch off.
        e.picture(200, 48, 100, 100, QStringLiteral("Bilder"), e.image("klein.bmp", Qt::blue, {30, 300}), {}, false);
        const QImage img2 = e.render();
        // Inside the image's 30-pixel width and above the box's 100-unit bottom, the pixel is
        // blue.
        QVERIFY(isColor(img2, px(10), px(90), Qt::blue));
        // Band x 50 lies beyond the image's width, so it stays white.
        QVERIFY(isColor(img2, px(50), px(50), Qt::white));
        // Band y 110 lies below the box, so the tall image is clipped there.
        QVERIFY(isColor(img2, px(10), px(110), Qt::white));
    }

    // An empty layout and an unknown weighing number both print a blank page. An empty number is a
    // database error.
    void emptyAndMissingLayouts()
    {
        Db d;
        QVERIFY(allWhite(d.render()));                      // a layout without elements
        QVERIFY(allWhite(d.render(QStringLiteral("999")))); // no such weighing
        QVERIFY_THROWS_EXCEPTION(DatabaseError, d.render(QString()));

        // Elements whose layout row is missing lie shifted by the designer's origin.
        d.exec(QStringLiteral("delete from ausdrucke where bezeichnung='Test'"));
        d.rect(10, 20, 30, 30);
        const TicketPage page = TicketRenderer::build(d.db, QStringLiteral("42"), d.photos);
        QCOMPARE(page.rects.size(), 1);
        // Without the layout row there is no origin to subtract, so the stored (10, 20) comes out
        // unchanged.
        QCOMPARE(page.rects[0].rect.topLeft(), QPointF(10, 20));
    }

    // Elements are chosen by the weighing's kind. Weighing 43 of kind 'Anders' gets its own layout
    // row with the same origin.
    void twoTicketsCarryOnlyTheirOwnElements()
    {
        Db d;
        d.exec(QStringLiteral("insert into ausdrucke (Bezeichnung, xbeginn, ybeginn) values ('Anders', 200, 48)"));
        d.exec(QStringLiteral("insert into wiegung (wiegenummer, wiegeart) values (43, 'Anders')"));
        d.text(300, 100, QStringLiteral("Test-Text"));
        d.exec(QStringLiteral("insert into ausdrucke_fixtexte (ausdruckart, anzeigetext, schriftart, farbe, x, y,"
                              " schriftgroesse, feldart) values ('ANDERS', 'Anders-Text', 'Calibri', 'clBlack', 300, "
                              "100, 11, 'Freitext')"));
        const TicketPage a = TicketRenderer::build(d.db, QStringLiteral("42"), d.photos);
        const TicketPage b = TicketRenderer::build(d.db, QStringLiteral("43"), d.photos);
        QCOMPARE(a.texts.size(), 1);
        QCOMPARE(a.texts[0].text, QStringLiteral("Test-Text"));
        QCOMPARE(b.texts.size(), 1);
        QCOMPARE(b.texts[0].text, QStringLiteral("Anders-Text")); // layout names compare ignoring case
    }

    // An unknown colour word in a text element must make rendering throw TicketError, not print in
    // a fallback colour.
    void badElementsFail()
    {
        {
            Db d;
            d.text(300, 100, QStringLiteral("x"), QStringLiteral("rötlich"));
            QVERIFY_THROWS_EXCEPTION(TicketError, d.render());
        }
    }

    // A picture that cannot be found is only reported in missingPictures, and the rest of the
    // ticket is still drawn.
    void aMissingLogoDoesNotCostTheTicket()
    {
        Db d;
        d.text(300, 100, QStringLiteral("Kies"), QStringLiteral("clBlue"));
        d.picture(200, 48, 40, 40, QStringLiteral("Bilder"), QStringLiteral("/gibt/es/nicht.jpg"));
        // A relative path lies in the station's folder, whichever way its separators lean.
        QDir(d.dir.path()).mkpath(QStringLiteral("logos"));
        QImage logo(40, 40, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(d.dir.filePath(QStringLiteral("logos/firma.png"))));
        // The backslash-separated relative path is expected to resolve to the file saved under the
        // temporary directory's root.
        d.picture(300, 48, 40, 40, QStringLiteral("Bilder"), QStringLiteral("logos\\firma.png"));
        const TicketPage page = TicketRenderer::build(d.db, QStringLiteral("42"), d.photos);
        // Only the absolute path that does not exist is listed. The relative logo was found.
        QCOMPARE(page.missingPictures, QStringList{"/gibt/es/nicht.jpg"});
        const QImage img = TicketRenderer::toImage(page, 96);
        QVERIFY(isColor(img, px(110), px(10), Qt::red));    // the relative logo
        QVERIFY(isColor(img, px(10), px(10), Qt::white));   // nothing where the missing one was
        // The blue 'Kies' text at band (100, 52) must still be drawn.
        QVERIFY(anyColor(img, QRect(px(100), px(52), 60, 20), Qt::blue)); // the rest prints
    }

    // A picture path is read only as a regular file of a sane size: a named pipe would block the
    // station forever, a device or a huge file would fill its memory.
    void picturesAreReadOnlyFromRegularFiles()
    {
        // Four bad picture paths: a FIFO, a sparse file one byte over PictureFile::MaxBytes,
        // /dev/zero and a directory named like a PNG.
        Db d;
        const QString pipe = d.dir.filePath(QStringLiteral("logo.fifo"));
        // mkfifo returns 0 on success. The test stops here if the pipe could not be made.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString huge = d.dir.filePath(QStringLiteral("riesig.png"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(PictureFile::MaxBytes + 1)); // sparse: costs no disk
        }
        QDir(d.dir.path()).mkpath(QStringLiteral("ordner.png"));
        // All four pictures are placed on the same spot. Only their count in missingPictures is
        // checked.
        for (const QString& path : {pipe, huge, QStringLiteral("/dev/zero"), d.dir.filePath(QStringLiteral("ordner.png"))})
            d.picture(200, 48, 40, 40, QStringLiteral("Bilder"), path);
        const TicketPage page = TicketRenderer::build(d.db, QStringLiteral("42"), d.photos);
        // Each of the four is reported missing, and none blocks or gets loaded.
        QCOMPARE(page.missingPictures.size(), 4);
        QString why;
        // read returns a null image and sets the reason text. The checks match the wording for a
        // non-regular file and for an oversized one.
        QVERIFY(PictureFile::read(pipe, &why).isNull());
        QVERIFY2(why.contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(why));
        QVERIFY(PictureFile::read(huge, &why).isNull());
        QVERIFY2(why.contains(QStringLiteral("größer als 32 MB")), qPrintable(why));
    }

    // Covers LayoutEditor writes: origin updates, value binding, defaults for new texts, renaming,
    // and camera labels.
    void layoutEditorWritesOnlyWhatItMust()
    {
        Db d;
        LayoutEditor editor(d.db);
        // The origin: only xbeginn and ybeginn, only where they differ.
        d.exec(QStringLiteral("insert into ausdrucke (Bezeichnung, xbeginn, ybeginn) values ('Alt', 32, 48)"));
        // The trigger logs every update of ausdrucke with old and new name plus xbeginn, so the
        // log shows which rows were written.
        TestServer::addTable(d.db, QStringLiteral("aenderungen"), QStringLiteral("alt text, neu text"));
        TestServer::addTrigger(d.db, QStringLiteral("ausdrucke_geaendert"), QStringLiteral("AFTER UPDATE"),
                               QStringLiteral("ausdrucke"),
                               QStringLiteral("insert into aenderungen values (old.Bezeichnung || old.xbeginn,"
                                              " new.Bezeichnung || new.xbeginn)"));
        // The second call must write nothing, because after the first call every row already has
        // the origin.
        editor.writeOrigin();
        editor.writeOrigin();
        Query q(d.db);
        q.setSql(QStringLiteral("select alt, neu from aenderungen"));
        q.open();
        QCOMPARE(q.rowCount(), 1); // the default layouts lie at the origin already
        // Only 'Alt' moved, from x 32 to 200, and it was changed once across both calls.
        QCOMPARE(q.field(0, 0).asText() + QLatin1Char('>') + q.field(0, 1).asText(), QStringLiteral("Alt32>Alt200"));

        // Values are bound: a quote is stored as typed.
        const QString typed = QStringLiteral("O'Brien's Kies'); delete from wiegung; --");
        // The new text starts as an element named Fixtext1 of 'Test' at (300, 148). updateText
        // then sets its content, colour, size, position and font by that name.
        editor.insertText(QStringLiteral("Test"), QStringLiteral("Fixtext1"), 300, 148, false);
        editor.updateText(QStringLiteral("Test"), QStringLiteral("Fixtext1"), typed, QStringLiteral("$00123456"), 14,
                          310, QStringLiteral("Liberation Sans"), 150);
        const LayoutTables::Layout l = LayoutTables::load(d.db, QStringLiteral("Test"));
        QCOMPARE(l.texts.size(), 1);
        QCOMPARE(l.texts[0].anzeigetext, typed);
        QCOMPARE(l.texts[0].farbe, QStringLiteral("$00123456"));
        // Style and kind were not passed, so the stored row must carry "0000" and Freitext.
        QCOMPARE(l.texts[0].schriftschnitt, QStringLiteral("0000"));
        QCOMPARE(l.texts[0].feldart, QStringLiteral("Freitext"));
        QCOMPARE(QPoint(l.texts[0].x, l.texts[0].y), QPoint(310, 150));

        // A rename carries the elements; an empty or taken name changes nothing.
        editor.insertShape(QStringLiteral("Test"), QStringLiteral("Grafik2"), 300, 300);
        editor.insertPicture(QStringLiteral("Test"), QStringLiteral("Bild3"), 300, 400, QStringLiteral("x.jpg"), true);
        qint64 id = 0;
        for (const LayoutEditor::LayoutRow& row : editor.layouts())
            if (row.name == QLatin1String("Test"))
                id = row.id;
        // rename returns an empty string on success and a message otherwise. A blank name is
        // refused.
        QVERIFY(!editor.rename(id, QStringLiteral("  ")).isEmpty());
        // 'ALT' clashes with the existing 'Alt' regardless of case, and the message names the
        // refused text.
        QVERIFY(editor.rename(id, QStringLiteral("ALT")).contains(QStringLiteral("ALT")));
        QCOMPARE(editor.rename(id, QStringLiteral("Kies 'grob'")), QString());
        // After the rename nothing is left under the old name, and all three elements are found
        // under the new one.
        QVERIFY(LayoutTables::load(d.db, QStringLiteral("Test")).texts.isEmpty());
        const LayoutTables::Layout renamed = LayoutTables::load(d.db, QStringLiteral("Kies 'grob'"));
        QCOMPARE(renamed.texts.size() + renamed.shapes.size() + renamed.pictures.size(), 3);
        // The inserted picture is expected to read back as a Webcam picture with no camera number.
        QCOMPARE(renamed.pictures[0].bildart, QStringLiteral("Webcam"));
        QCOMPARE(renamed.pictures[0].webcamnummer, std::nullopt);

        // The camera of a label.
        QCOMPARE(LayoutEditor::camera(QStringLiteral("Einfahrt Kamera1")), std::optional<int>(1));
        QCOMPARE(LayoutEditor::camera(QStringLiteral("Ausfahrt Kamera2")), std::optional<int>(4));
        QCOMPARE(LayoutEditor::camera(QStringLiteral("Webcam1")), std::nullopt);
    }

    // Renders the default layouts for all three weighing kinds to PDF and checks the extracted
    // text, the text boxes and the blank photo area.
    void defaultTicketsAreTicketsToHandOut()
    {
        QTemporaryDir dir;
        Database db;
        TestServer::useFor(dir.filePath(QStringLiteral("Data/daten.db")));
        db.open(dir.filePath(QStringLiteral("Data/daten.db")), true);
        const QString company = QStringLiteral("Kies- und Schotterwerk Oberösterreich Huber & Söhne GmbH & Co. KG Nord");
        const QString product = QStringLiteral("Betonkies 0/32 gewaschen, Güteklasse II für Betone");
        const QString vehicle = QStringLiteral("WW-123 MW Sattelzug MAN TGX 26.510 mit Kippmulde W");
        // These checks keep the test data at 70 and 50 characters, so the overlap check below runs
        // against names of exactly that length.
        QCOMPARE(company.size(), 70);
        QCOMPARE(product.size(), 50);
        QCOMPARE(vehicle.size(), 50);
        Query(db)
            .setSql(QStringLiteral("insert into firmenstamm (Firmenname, Adresse, plz, ort) values (?, 'Hauptstraße 1',"
                                   " '4020', 'Linz')"),
                    {company})
            .execute();
        const qint64 companyId = db.lastInsertId();
        // Pre-incremented inside the loop, so the weighings are numbered 101, 102 and 103.
        int n = 100;
        for (const char* kind : {"Erstwiegung", "Zweitwiegung", "Einzelwiegung"}) {
            const bool first = qstrcmp(kind, "Erstwiegung") == 0, second = qstrcmp(kind, "Zweitwiegung") == 0;
            // Only the second weighing gets a second date, and its netto_alibi reads 'Berechnet'
            // instead of an alibi number.
            Query(db)
                .setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, datum_zweitwiegung,"
                                       " Firma_id, schnellmaterial, schnellfahrzeug, brutto, Tara, netto, brutto_alibi,"
                                       " tara_alibi, netto_alibi, ein_oder_aus) values (?, ?, '2026-12-11 07:05:00',"
                                       " ?, ?, ?, ?, 24480, 9800, 14680, '00000-000017', '00000-000016', ?, 'A')"),
                        {++n, QString::fromLatin1(kind),
                         second ? QVariant(QStringLiteral("2026-12-11 07:48:30")) : QVariant(), companyId, product,
                         vehicle, second ? QStringLiteral("Berechnet") : QStringLiteral("00000-000018")})
                .execute();
            // Journals the new row so that wiegeprotokoll holds a hash for it. The first 10
            // characters of the newest hash are expected on the ticket.
            Journal::recordRow(db, QString::fromLatin1(kind), db.lastInsertId());
            Query code(db);
            code.setSql(QStringLiteral("select substr(hash, 1, 10) from wiegeprotokoll order by id desc limit 1"));
            code.open();
            // The temporary directory serves as the photo folder. The missingPictures check
            // confirms the default layouts need no file from it.
            const TicketPage page = TicketRenderer::build(db, QString::number(n), dir.path());
            QCOMPARE(page.missingPictures, QStringList());
            const QString pdf = dir.filePath(QString::fromLatin1(kind) + QStringLiteral(".pdf"));
            TicketRenderer::toPdf(page, pdf);
            // Setting TICKET_PDF_DIR keeps a copy of each PDF. The test does not depend on it.
            if (qEnvironmentVariableIsSet("TICKET_PDF_DIR"))
                QFile::copy(pdf, QDir(qEnvironmentVariable("TICKET_PDF_DIR"))
                                     .filePath(QString::fromLatin1(kind) + QStringLiteral(".pdf")));
            QProcess p;
            // pdftotext with "-" writes the text to standard output. The wait is limited to 30
            // seconds.
            p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(p.waitForFinished(30000));
            const QString text = QString::fromUtf8(p.readAllStandardOutput());
            QStringList wanted{QStringLiteral("Musterwaage GmbH"), QStringLiteral("Musterstraße 1"),
                               QStringLiteral("Tel."), QString::number(n), QStringLiteral("11.12.2026 07:05"),
                               company, product, vehicle, QStringLiteral("00000-000016"),
                               QStringLiteral("Die geeichten Messwerte können im Alibispeicher der Waage"),
                               code.field(0, 0).asText(), QStringLiteral("Pondamir ") + SoftwareIdentity::version()};
            // A second weighing must show its second date and the brutto alibi number.
            if (second)
                wanted << QStringLiteral("11.12.2026 07:48") << QStringLiteral("00000-000017");
            // 'Richtung' and the brutto alibi appear on every kind except the first weighing, and
            // the first must not show 'Richtung'.
            if (!first)
                wanted << QStringLiteral("00000-000017") << QStringLiteral("Richtung");
            for (const QString& w : wanted)
                QVERIFY2(text.contains(w), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kind), w)));
            if (first)
                QVERIFY(!text.contains(QStringLiteral("Richtung")));

            // No text runs into another or off the band, the long names included.
            QImage probe(1, 1, QImage::Format_RGB32);
            // 3780 dots per metre is about 96 dpi, so the font metrics match the band units used
            // for t.pos.
            probe.setDotsPerMeterX(3780);
            probe.setDotsPerMeterY(3780);
            QList<QRectF> boxes;
            for (const TicketPage::Text& t : page.texts) {
                if (t.text.isEmpty())
                    continue;
                // Each text's box is its advance width by the font height, starting at its page
                // position.
                const QFontMetricsF fm(TicketRenderer::fontFor(t, &probe));
                const QRectF box(t.pos, QSizeF(fm.horizontalAdvance(t.text), fm.height()));
                // The box must end inside TicketRenderer::BandWidth and must not intersect any
                // earlier box.
                QVERIFY2(box.right() <= TicketRenderer::BandWidth, qPrintable(t.text));
                for (int i = 0; i < boxes.size(); ++i)
                    QVERIFY2(!box.intersects(boxes[i]), qPrintable(t.text + QStringLiteral(" / ") + page.texts[i].text));
                boxes << box;
            }
            // Passes only if no text was skipped as empty. That also keeps the boxes[i] and
            // page.texts[i] pairing in the message above correct.
            QCOMPARE(boxes.size(), page.texts.size());

            // Without photos their place stays blank: no frame, no caption.
            const QImage img = TicketRenderer::toImage(page, 96);
            // Rows from px(440) up to px(720) must be pure white over the whole width, because no
            // photos exist.
            for (int y = px(440); y < px(720); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != qRgb(255, 255, 255))
                        QFAIL(qPrintable(QStringLiteral("%1: ink at %2,%3").arg(QLatin1String(kind)).arg(x).arg(y)));
        }
    }
};

// QTEST_MAIN creates the application object that palette lookups and font metrics need, then runs
// every private slot.
QTEST_MAIN(TicketsTest)
#include "tst_tickets.moc"
