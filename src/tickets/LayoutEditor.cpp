#include "LayoutEditor.h"

#include "Database.h"
#include "Query.h"

QList<LayoutEditor::LayoutRow> LayoutEditor::layouts() const
{
    Query q(m_db);
    q.setSql(QStringLiteral("select ID, Bezeichnung from ausdrucke order by ID"));
    q.open();
    QList<LayoutRow> out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append({q.field(r, 0).asInt(), q.field(r, 1).asText()});
    return out;
}

void LayoutEditor::writeOrigin()
{
    // Only where they differ: a designer that merely opens beside a running station writes nothing.
    Query(m_db)
        .setSql(QStringLiteral("Update ausdrucke set xbeginn=?, ybeginn=? where xbeginn<>? or ybeginn<>?"),
                {OriginX, OriginY, OriginX, OriginY})
        .execute();
}

LayoutEditor::Loaded LayoutEditor::loadAndRenumber(const QString& name)
{
    Loaded loaded;
    loaded.layout = LayoutTables::load(m_db, name);
    Database::Transaction tx(m_db);
    Query q(m_db);
    auto renumber = [&](const char* table, const char* prefix, qint64 id, QString& bezeichnung) {
        const QString wanted = QString::fromLatin1(prefix) + QString::number(++loaded.counter);
        if (bezeichnung != wanted) {
            q.setSql(QStringLiteral("update %1 set bezeichnung=? where id=?").arg(QString::fromLatin1(table)),
                     {wanted, id})
                .execute();
            bezeichnung = wanted;
        }
    };
    for (LayoutTables::Text& t : loaded.layout.texts)
        renumber("ausdrucke_fixtexte", "Fixtext", t.id, t.bezeichnung);
    for (LayoutTables::Picture& p : loaded.layout.pictures)
        renumber("ausdrucke_bilder", "Bild", p.id, p.bezeichnung);
    for (LayoutTables::Shape& s : loaded.layout.shapes)
        renumber("ausdrucke_shapes", "Grafik", s.id, s.bezeichnung);
    tx.commit();
    return loaded;
}

void LayoutEditor::insertText(const QString& layout, const QString& name, int x, int y, bool dataField)
{
    Query(m_db)
        .setSql(QStringLiteral("Insert into ausdrucke_fixtexte (ausdruckart,bezeichnung,anzeigetext,schriftart,farbe,x,"
                               "y,schriftgroesse,schriftschnitt,feldart) values(?,?,?,'Calibri','clblack',?,?,11,"
                               "'0000',?)"),
                {layout, name, dataField ? QStringLiteral("undeffinierte Datenpool") : QStringLiteral("Fixtext"), x, y,
                 dataField ? QStringLiteral("Datenpool") : QStringLiteral("Freitext")})
        .execute();
}

void LayoutEditor::insertPicture(const QString& layout, const QString& name, int x, int y, const QString& file,
                                 bool webcam)
{
    Query(m_db)
        .setSql(QStringLiteral("Insert into ausdrucke_bilder (ausdruckart,bezeichnung,x,y,datei,hoehe,breite,stretch,"
                               "bildart) values(?,?,?,?,?,57,137,1,?)"),
                {layout, name, x, y, file, webcam ? QStringLiteral("Webcam") : QStringLiteral("Bilder")})
        .execute();
}

void LayoutEditor::insertShape(const QString& layout, const QString& name, int x, int y)
{
    Query(m_db)
        .setSql(QStringLiteral("Insert into ausdrucke_shapes (ausdruckart,bezeichnung,x,y,shapehoehe,shapebreite)"
                               " values(?,?,?,?,65,65)"),
                {layout, name, x, y})
        .execute();
}

void LayoutEditor::updateText(const QString& layout, const QString& name, const QString& anzeigetext,
                              const QString& farbe, int schriftgroesse, int x, const QString& schriftart, int y)
{
    Query(m_db)
        .setSql(QStringLiteral("Update ausdrucke_fixtexte set anzeigetext=?, farbe=?, schriftgroesse=?, x=?,"
                               " schriftart=?, y=? where (bezeichnung=?) and (ausdruckart=?)"),
                {anzeigetext, farbe, schriftgroesse, x, schriftart, y, name, layout})
        .execute();
}

void LayoutEditor::updatePicture(const QString& layout, const QString& name, const QString& datei, int hoehe,
                                 int breite, const QString& bildart, int x, int y, bool stretch,
                                 std::optional<int> webcamnummer)
{
    Query q(m_db);
    q.add(QStringLiteral("Update ausdrucke_bilder set datei=?, hoehe=?, breite=?, bildart=?, x=?, y=?, stretch=?"));
    q.bind(datei).bind(hoehe).bind(breite).bind(bildart).bind(x).bind(y).bind(stretch);
    if (webcamnummer) {
        q.add(QStringLiteral(", webcamnummer=?"));
        q.bind(*webcamnummer);
    }
    q.add(QStringLiteral(" where (bezeichnung=?) and (ausdruckart=?)"));
    q.bind(name).bind(layout);
    q.execute();
}

void LayoutEditor::updateShape(const QString& layout, const QString& name, int x, int y, int breite, int hoehe)
{
    Query(m_db)
        .setSql(QStringLiteral("Update ausdrucke_shapes set x=?, y=?, shapebreite=?, shapehoehe=? where"
                               " (bezeichnung=?) and (ausdruckart=?)"),
                {x, y, breite, hoehe, name, layout})
        .execute();
}

bool LayoutEditor::erase(const char* table, const QString& layout, const QString& name)
{
    Query(m_db)
        .setSql(
            QStringLiteral("delete from %1 where (bezeichnung=?) and (ausdruckart=?)").arg(QString::fromLatin1(table)),
            {name, layout})
        .execute();
    return m_db.changes() > 0;
}

bool LayoutEditor::deleteText(const QString& layout, const QString& name)
{
    return erase("ausdrucke_fixtexte", layout, name);
}

bool LayoutEditor::deletePicture(const QString& layout, const QString& name)
{
    return erase("ausdrucke_bilder", layout, name);
}

bool LayoutEditor::deleteShape(const QString& layout, const QString& name)
{
    return erase("ausdrucke_shapes", layout, name);
}

std::optional<LayoutTables::Picture> LayoutEditor::picture(const QString& layout, const QString& name) const
{
    for (const LayoutTables::Picture& p : LayoutTables::load(m_db, layout).pictures) {
        if (p.bezeichnung == name)
            return p;
    }
    return std::nullopt;
}

std::optional<LayoutTables::Shape> LayoutEditor::shape(const QString& layout, const QString& name) const
{
    for (const LayoutTables::Shape& s : LayoutTables::load(m_db, layout).shapes) {
        if (s.bezeichnung == name)
            return s;
    }
    return std::nullopt;
}

QString LayoutEditor::rename(qint64 id, const QString& newName)
{
    if (newName.trimmed().isEmpty())
        return QStringLiteral("Das Layout braucht einen Namen.");
    Database::Transaction tx(m_db);
    Query q(m_db);
    q.setSql(QStringLiteral("select Bezeichnung from ausdrucke where ID=?"), {id});
    q.open();
    if (!q.hasCurrentRow())
        return QStringLiteral("Das Layout gibt es nicht mehr.");
    const QString oldName = q.field(0, 0).asText();
    if (oldName == newName)
        return {};
    // Names compare ignoring letter case, as the station finds a layout by its name.
    q.setSql(QStringLiteral("select count(*) from ausdrucke where Bezeichnung=? and ID<>?"), {newName, id});
    q.open();
    if (q.field(0, 0).asInt() > 0)
        return QStringLiteral("Es gibt schon ein Layout \"%1\".").arg(newName);
    q.setSql(QStringLiteral("update ausdrucke set Bezeichnung=? where ID=?"), {newName, id}).execute();
    for (const char* table : {"ausdrucke_fixtexte", "ausdrucke_bilder", "ausdrucke_shapes"})
        q.setSql(QStringLiteral("update %1 set ausdruckart=? where ausdruckart=?").arg(QString::fromLatin1(table)),
                 {newName, oldName})
            .execute();
    tx.commit();
    return {};
}

const QStringList& LayoutEditor::cameraLabels()
{
    static const QStringList labels{QStringLiteral("Einfahrt Kamera1"), QStringLiteral("Einfahrt Kamera2"),
                                    QStringLiteral("Ausfahrt Kamera1"), QStringLiteral("Ausfahrt Kamera2")};
    return labels;
}

std::optional<int> LayoutEditor::camera(const QString& label)
{
    const qsizetype i = cameraLabels().indexOf(label);
    if (i < 0)
        return std::nullopt;
    return int(i) + 1;
}
