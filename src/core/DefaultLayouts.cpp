#include "DefaultLayouts.h"

#include "Database.h"
#include "Query.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int X0 = 200; // the designer's page origin, stored in every layout row
constexpr int Y0 = 48;

// Writes the elements of one layout, naming them as the designer does: one counter for texts,
// pictures and rectangles.
class LayoutWriter
{
public:
    LayoutWriter(Database& db, const QString& kind)
        : m_q(db), m_kind(kind),
          // The designer shows its own placeholder for a webcam photo; it lies in designer/bilder beside
          // the station, the database in Data.
          // On a server, whose stations each have their own folder, the path is relative to the station's.
          m_placeholder(db.path().isEmpty()
                            ? QStringLiteral("designer/bilder/dbimage.jpg")
                            : QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(db.path()).absoluteDir().filePath(
                                  QStringLiteral("../designer/bilder/dbimage.jpg")))))
    {
    }

    void text(int x, int y, const QString& text, int size = 11, const char* style = "0000",
              const char* color = "clBlack")
    {
        insertText(x, y, text, size, style, color, QStringLiteral("Freitext"));
    }
    void field(int x, int y, const char* name, int size = 11, const char* style = "0000")
    {
        insertText(x, y, QString::fromUtf8(name), size, style, "clBlack", QStringLiteral("Datenpool"));
    }
    void rect(int x, int y, int w, int h) { m_rects.append({x, y, w, h}); }
    void photo(int x, int y, int w, int h, int camera) { m_photos.append({x, y, w, h, camera}); }

    // Pictures and rectangles follow the texts, numbered after them.
    void finish()
    {
        for (const Photo& p : m_photos) {
            m_q.setSql(
                   QStringLiteral("INSERT INTO ausdrucke_bilder (ausdruckart, bezeichnung, x, y, datei, hoehe,"
                                  " breite, stretch, bildart, webcamnummer) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                   {m_kind, QStringLiteral("Bild%1").arg(++m_counter), X0 + p.x, Y0 + p.y, m_placeholder, p.h, p.w,
                    p.camera <= 2 ? QStringLiteral("Einfahrt Kamera%1").arg(p.camera)
                                  : QStringLiteral("Ausfahrt Kamera%1").arg(p.camera - 2),
                    p.camera})
                .execute();
        }
        for (const Rect& r : m_rects) {
            m_q.setSql(QStringLiteral("INSERT INTO ausdrucke_shapes (ausdruckart, bezeichnung, x, y, shapehoehe,"
                                      " shapebreite) VALUES (?, ?, ?, ?, ?, ?)"),
                       {m_kind, QStringLiteral("Grafik%1").arg(++m_counter), X0 + r.x, Y0 + r.y, r.h, r.w})
                .execute();
        }
    }

private:
    struct Rect
    {
        int x, y, w, h;
    };
    struct Photo
    {
        int x, y, w, h, camera;
    };

    void insertText(int x, int y, const QString& text, int size, const char* style, const char* color,
                    const QString& kind)
    {
        m_q.setSql(QStringLiteral("INSERT INTO ausdrucke_fixtexte (ausdruckart, bezeichnung, anzeigetext, schriftart,"
                                  " farbe, x, y, schriftgroesse, schriftschnitt, feldart)"
                                  " VALUES (?, ?, ?, 'Calibri', ?, ?, ?, ?, ?, ?)"),
                   {m_kind, QStringLiteral("Fixtext%1").arg(++m_counter), text, QString::fromLatin1(color), X0 + x,
                    Y0 + y, size, QString::fromLatin1(style), kind})
            .execute();
    }

    Query m_q;
    QString m_kind;
    QString m_placeholder;
    int m_counter = 0;
    QList<Rect> m_rects;
    QList<Photo> m_photos;
};

enum class Kind
{
    First,
    Second,
    Single
};

void writeLayout(Database& db, Kind kind)
{
    const QString name = kind == Kind::First    ? QStringLiteral("Erstwiegung")
                         : kind == Kind::Second ? QStringLiteral("Zweitwiegung")
                                                : QStringLiteral("Einzelwiegung");
    Query(db)
        .setSql(QStringLiteral("INSERT INTO ausdrucke (Bezeichnung, xbeginn, ybeginn) VALUES (?, ?, ?)"),
                {name, X0, Y0})
        .execute();
    LayoutWriter w(db, name);

    // The weighbridge operator's header: placeholders to be replaced in the layout designer.
    w.text(0, 0, QStringLiteral("Musterwaage GmbH"), 16, "1000");
    w.text(0, 28, QStringLiteral("Musterstraße 1, 1234 Musterstadt"), 10);
    w.text(0, 46, QStringLiteral("Tel. +43 1234 567890, waage@musterwaage.at"), 10);
    w.text(470, 0, QStringLiteral("Wiegeschein"), 22, "1000");
    w.field(470, 38, "Wiegeart", 12);
    w.rect(0, 68, 718, 2);

    // Weigh number and the time of each weighing.
    w.text(0, 82, QStringLiteral("Wiegenummer:"), 12);
    w.field(120, 79, "Wiegenummer", 14, "1000");
    if (kind == Kind::Second) {
        w.text(400, 78, QStringLiteral("Erstwiegung:"), 10);
        w.field(520, 78, "Datum", 10);
        w.text(400, 96, QStringLiteral("Zweitwiegung:"), 10);
        w.field(520, 96, "Datum Zweitwiegung", 10);
    } else {
        w.text(400, 84, QStringLiteral("Datum, Uhrzeit:"), 11);
        w.field(520, 84, "Datum", 11);
    }
    w.rect(0, 118, 718, 1);

    // Company, product and vehicle, each on a line of its own so that long names print in full.
    w.text(0, 126, QStringLiteral("Firma"), 9, "0000", "clGray");
    w.field(0, 142, "Firma", 12, "1000");
    w.field(0, 164, "Adresse", 11);
    w.field(0, 184, "PLZ", 11);
    w.field(60, 184, "Ort", 11);
    w.text(0, 210, QStringLiteral("Ladung"), 9, "0000", "clGray");
    w.text(0, 226, QStringLiteral("Produkt:"), 11);
    w.field(120, 226, "Produkt", 11, "1000");
    w.text(0, 246, QStringLiteral("Fahrzeug:"), 11);
    w.field(120, 246, "Fahrzeug", 11);
    // At the first weighing the direction is not known yet.
    if (kind != Kind::First) {
        w.text(0, 266, QStringLiteral("Richtung (E/A):"), 11);
        w.field(120, 266, "Richtung", 11);
    }

    // The weights with their alibi numbers.
    constexpr int B = 296;
    w.rect(0, B, 718, 132);
    w.text(14, B + 8, QStringLiteral("Gewicht"), 10, "1000");
    w.text(430, B + 8, QStringLiteral("Alibi-Nr."), 10, "1000");
    w.rect(0, B + 30, 718, 1);
    if (kind == Kind::First) {
        w.text(14, B + 46, QStringLiteral("Erstwiegung (Einfahrt):"), 13);
        w.field(250, B + 44, "Tara", 15, "1000");
        w.text(360, B + 46, QStringLiteral("kg"), 13);
        w.field(430, B + 46, "Tara Alibi", 13);
        w.text(14, B + 86, QStringLiteral("Das Nettogewicht wird bei der Zweitwiegung ermittelt."), 10, "0100",
               "clGray");
    } else {
        w.text(14, B + 40, QStringLiteral("Brutto:"), 12);
        w.field(250, B + 40, "Brutto", 12);
        w.text(360, B + 40, QStringLiteral("kg"), 12);
        w.field(430, B + 40, "Brutto Alibi", 12);
        w.text(14, B + 68, QStringLiteral("Tara:"), 12);
        w.field(250, B + 68, "Tara", 12);
        w.text(360, B + 68, QStringLiteral("kg"), 12);
        w.field(430, B + 68, "Tara Alibi", 12);
        w.rect(240, B + 96, 160, 1);
        w.text(14, B + 100, QStringLiteral("Netto:"), 14, "1000");
        w.field(250, B + 100, "Netto", 14, "1000");
        w.text(360, B + 100, QStringLiteral("kg"), 14, "1000");
        if (kind == Kind::Second)
            w.text(430, B + 102, QStringLiteral("Berechnet"), 12);
        else
            w.field(430, B + 102, "Netto Alibi", 12);
    }

    // The webcam photos of this weighing; without a photo the place stays blank.
    const int firstCamera = kind == Kind::Second ? 3 : 1;
    for (int i = 0; i < 2; ++i)
        w.photo(i * 368, 448, 350, 262, firstCamera + i);

    // Legal note and signatures.
    w.text(0, 728, QStringLiteral("Messwerte aus frei programmierbarer Zusatzeinrichtung."), 9);
    w.text(0, 743,
           QStringLiteral("Die geeichten Messwerte können im Alibispeicher der Waage unter der angegebenen Alibi-Nummer"
                          " eingesehen werden."),
           9);
    // What ties the paper to the weighing journal and to the program that printed it.
    w.text(0, 766, QStringLiteral("Prüfcode:"), 9);
    w.field(80, 766, "Prüfcode", 9, "1000");
    w.text(300, 766, QStringLiteral("Softwarekennung:"), 9);
    w.field(410, 766, "Softwarekennung", 9);
    w.rect(0, 840, 300, 1);
    w.rect(418, 840, 300, 1);
    w.text(0, 846, QStringLiteral("Unterschrift Fahrer"), 9);
    w.text(418, 846, QStringLiteral("Unterschrift Waagenpersonal"), 9);
    w.finish();
}

} // namespace

namespace DefaultLayouts {

void write(Database& db)
{
    writeLayout(db, Kind::First);
    writeLayout(db, Kind::Second);
    writeLayout(db, Kind::Single);
}

} // namespace DefaultLayouts
