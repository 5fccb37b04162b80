/*
 * Reads stored ticket layouts and the data-field list from the database into the plain structs of
 * `LayoutTables`. It also resolves a picture row's file name to a path. `load` fills a `Layout`
 * from the layout row and its three element tables. Elements belong to a layout by its name, not
 * by its id.
 */
#include "LayoutTables.h"

#include "Database.h"
#include "Query.h"

#include <QDir>
#include <QFileInfo>

namespace LayoutTables {

QString picturePath(Database& db, const QString& datei)
{
    // An empty name, or one that already exists as given, is returned unchanged.
    if (datei.isEmpty() || QFileInfo::exists(datei))
        return datei;
    QString path = datei;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path)) {
        // A relative path is resolved against the folder above the one holding the database file.
        // For example, a database at /st/Data/w.db and "Bilder\logo.png" give /st/Bilder/logo.png.
        // An absolute path only has its separators turned.
        const QDir station(QFileInfo(db.path()).absoluteDir().filePath(QStringLiteral("..")));
        path = QDir::cleanPath(station.absoluteFilePath(path));
    }
    return path;
}

Layout load(Database& db, const QString& name)
{
    Layout l;
    l.name = name;
    Query q(db);
    q.setSql(QStringLiteral("Select * from ausdrucke  where bezeichnung =?"), {name});
    q.open();
    // Without a layout row, `found` stays false and the origin stays (0, 0), but elements naming
    // the layout are still loaded.
    if (q.hasCurrentRow()) {
        l.found = true;
        l.xbeginn = int(q.field(QStringLiteral("xbeginn")).asInt());
        l.ybeginn = int(q.field(QStringLiteral("ybeginn")).asInt());
    }
    // These helpers read the current row of `q` at the time of each call, so they work for each
    // query that follows. Each loop's `seek(r)` is what moves them to row r.
    auto t = [&](const char* c) { return q.field(QString::fromLatin1(c)).asText(); };
    auto i = [&](const char* c) { return int(q.field(QString::fromLatin1(c)).asInt()); };

    q.setSql(QStringLiteral("Select * from ausdrucke_fixtexte  where ausdruckart =? order by id"), {name});
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        q.seek(r);
        Text e;
        e.id = q.field(QStringLiteral("id")).asInt();
        e.bezeichnung = t("bezeichnung");
        e.anzeigetext = t("anzeigetext");
        e.schriftart = t("schriftart");
        e.farbe = t("farbe");
        e.schriftschnitt = t("schriftschnitt");
        e.feldart = t("feldart");
        e.x = i("x");
        e.y = i("y");
        e.schriftgroesse = i("schriftgroesse");
        l.texts << e;
    }
    q.setSql(QStringLiteral("Select * from ausdrucke_bilder  where ausdruckart =? order by id"), {name});
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        q.seek(r);
        Picture e;
        e.id = q.field(QStringLiteral("id")).asInt();
        e.bezeichnung = t("bezeichnung");
        e.datei = t("datei");
        e.bildart = t("bildart");
        e.x = i("x");
        e.y = i("y");
        e.hoehe = i("hoehe");
        e.breite = i("breite");
        e.stretch = q.field(QStringLiteral("stretch")).asBool();
        // A null webcamnummer leaves the optional empty, so a picture without a camera cannot be
        // mistaken for camera 0.
        if (!q.field(QStringLiteral("webcamnummer")).isNull())
            e.webcamnummer = i("webcamnummer");
        l.pictures << e;
    }
    q.setSql(QStringLiteral("Select * from ausdrucke_shapes  where ausdruckart =? order by id"), {name});
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        q.seek(r);
        Shape e;
        e.id = q.field(QStringLiteral("id")).asInt();
        e.bezeichnung = t("bezeichnung");
        e.x = i("x");
        e.y = i("y");
        e.shapehoehe = i("shapehoehe");
        e.shapebreite = i("shapebreite");
        l.shapes << e;
    }
    return l;
}

std::optional<FieldSource> fieldSource(Database& db, const QString& feldname)
{
    Query q(db);
    // Several entries may share a field name. Ordering by id makes the first one the one returned.
    q.setSql(QStringLiteral("Select * from ausdrucke_dbfelder where feldname=? order by id"), {feldname});
    q.open();
    if (!q.hasCurrentRow())
        return std::nullopt;
    return FieldSource{q.field(QStringLiteral("tabelle")).asText(), q.field(QStringLiteral("spalte")).asText()};
}

QStringList fieldNames(Database& db)
{
    Query q(db);
    q.setSql(QStringLiteral("select feldname from ausdrucke_dbfelder order by feldname asc"));
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out << q.field(r, 0).asText();
    return out;
}

} // namespace LayoutTables
