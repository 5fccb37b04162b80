/*
 * Records every edit of a ticket layout in the database and writes a journal entry for each one.
 * Each insert, update and delete runs in its own transaction together with its journal entry.
 * Inside that transaction, `values` reads the element's row before and after the write, and
 * `record` turns the two snapshots into a description of the edit. `loadAndRenumber` loads a
 * layout and rewrites element names into one running sequence. `rename` moves a layout's name and
 * its elements' `ausdruckart` together.
 */
#include "LayoutEditor.h"

#include "Database.h"
#include "Journal.h"
#include "Query.h"

namespace {

using Values = QList<std::pair<QString, QString>>;

// Table names passed to `values`, `record` and `erase`. `record` tells the element kind by
// comparing pointers, so callers must pass these constants, not equal string literals.
const char* const Texts = "ausdrucke_fixtexte";
const char* const Pictures = "ausdrucke_bilder";
const char* const Shapes = "ausdrucke_shapes";

// Escaping backslashes first keeps the result unambiguous: a real newline becomes the two
// characters backslash-n, and a typed backslash-n becomes three characters, backslash-backslash-n.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// An element's stored values by column, without the keys that name it, for the journal.
Values values(Database& db, const char* table, const QString& layout, const QString& name)
{
    // Only the first row by id is read, so if several elements share a name, the journal describes
    // the oldest one.
    Query q(db);
    q.setSql(QStringLiteral("select * from %1 where (bezeichnung=?) and (ausdruckart=?) order by id")
                 .arg(QString::fromLatin1(table)),
             {name, layout});
    q.open();
    Values out;
    if (!q.hasCurrentRow())
        return out;
    const QStringList columns = q.columnNames();
    for (int c = 0; c < columns.size(); ++c) {
        // Column names are lowercased, so the skipped key columns match in any case, and the
        // journal shows lowercase names.
        const QString column = columns[c].toLower();
        if (column == QLatin1String("id") || column == QLatin1String("ausdruckart") ||
            column == QLatin1String("bezeichnung"))
            continue;
        out.append({column, oneLine(q.field(0, c).asText())});
    }
    return out;
}

// The journal's entry for a placed, changed or deleted element: what happened, and its values (placed,
// deleted) or each changed value with before and after. An apply that changed nothing is no change.
void record(Database& db, const char* table, const QString& layout, const QString& name, const Values& before,
            const Values& after)
{
    QString what;
    QStringList lines;
    // An update snapshot is empty when the element was missing, which the callers already skip. So
    // here both empty means nothing to report.
    if (before.isEmpty() && after.isEmpty())
        return;
    // One empty side means an insert (before empty) or a delete (after empty), and every column of
    // the other side is listed as "column=value".
    if (before.isEmpty() || after.isEmpty()) {
        what = before.isEmpty() ? QStringLiteral("Element hinzugefügt") : QStringLiteral("Element gelöscht");
        for (const auto& [column, value] : before.isEmpty() ? after : before)
            lines << column + QLatin1Char('=') + value;
    } else {
        // Both snapshots come from the same `select *`, so columns pair up by index. The change
        // counts as a move only if every changed column is x or y. For example, x 10→15 alone
        // gives "Element verschoben", but x 10→15 with farbe also changed gives "Element
        // geändert".
        bool moved = true;
        for (int i = 0; i < after.size() && i < before.size(); ++i) {
            if (before[i].second == after[i].second)
                continue;
            lines << after[i].first + QStringLiteral(": ") + before[i].second + QStringLiteral(" → ") + after[i].second;
            moved = moved && (after[i].first == QLatin1String("x") || after[i].first == QLatin1String("y"));
        }
        // An apply that rewrote identical values leaves no lines and writes no journal entry.
        if (lines.isEmpty())
            return;
        what = moved ? QStringLiteral("Element verschoben") : QStringLiteral("Element geändert");
    }
    // Any table other than the text and picture constants is reported as a rectangle.
    const char* kind = table == Texts ? "Text" : table == Pictures ? "Bild" : "Rechteck";
    Journal::recordLayoutChange(
        db, layout,
        QStringLiteral("vorgang=%1\nelement=%2 (%3)\n").arg(what, oneLine(name), QLatin1String(kind)) +
            lines.join(QLatin1Char('\n')));
}

} // namespace

// `ID` is read through `asInt` into the 64-bit `id`.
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

// The layout is loaded before the transaction starts. Only the renames are written inside it, so
// they commit together or not at all.
LayoutEditor::Loaded LayoutEditor::loadAndRenumber(const QString& name)
{
    Loaded loaded;
    loaded.layout = LayoutTables::load(m_db, name);
    Database::Transaction tx(m_db);
    Query q(m_db);
    // The counter runs across all three kinds, not per kind. For example, 2 texts, 1 picture and 2
    // rectangles become Fixtext1, Fixtext2, Bild3, Grafik4, Grafik5, and `counter` ends at 5, the
    // last number given. The in-memory name is updated too, so the returned layout matches the
    // stored one.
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

// The new row gets fixed defaults: Calibri, clblack, size 11, style '0000'. A data field stores a
// placeholder text and feldart "Datenpool"; a free text stores "Fixtext" and "Freitext".
void LayoutEditor::insertText(const QString& layout, const QString& name, int x, int y, bool dataField)
{
    Database::Transaction tx(m_db);
    Query(m_db)
        .setSql(QStringLiteral("Insert into ausdrucke_fixtexte (ausdruckart,bezeichnung,anzeigetext,schriftart,farbe,x,"
                               "y,schriftgroesse,schriftschnitt,feldart) values(?,?,?,'Calibri','clblack',?,?,11,"
                               "'0000',?)"),
                {layout, name, dataField ? QStringLiteral("undeffinierte Datenpool") : QStringLiteral("Fixtext"), x, y,
                 dataField ? QStringLiteral("Datenpool") : QStringLiteral("Freitext")})
        .execute();
    // The values are read back after the insert, so the journal shows what the row actually holds,
    // database defaults included.
    record(m_db, Texts, layout, name, {}, values(m_db, Texts, layout, name));
    tx.commit();
}

// A new picture is 137 wide and 57 high, stretched, with bildart "Webcam" or "Bilder".
void LayoutEditor::insertPicture(const QString& layout, const QString& name, int x, int y, const QString& file,
                                 bool webcam)
{
    Database::Transaction tx(m_db);
    Query(m_db)
        .setSql(QStringLiteral("Insert into ausdrucke_bilder (ausdruckart,bezeichnung,x,y,datei,hoehe,breite,stretch,"
                               "bildart) values(?,?,?,?,?,57,137,1,?)"),
                {layout, name, x, y, file, webcam ? QStringLiteral("Webcam") : QStringLiteral("Bilder")})
        .execute();
    record(m_db, Pictures, layout, name, {}, values(m_db, Pictures, layout, name));
    tx.commit();
}

// A new rectangle is 65 by 65.
void LayoutEditor::insertShape(const QString& layout, const QString& name, int x, int y)
{
    Database::Transaction tx(m_db);
    Query(m_db)
        .setSql(QStringLiteral("Insert into ausdrucke_shapes (ausdruckart,bezeichnung,x,y,shapehoehe,shapebreite)"
                               " values(?,?,?,?,65,65)"),
                {layout, name, x, y})
        .execute();
    record(m_db, Shapes, layout, name, {}, values(m_db, Shapes, layout, name));
    tx.commit();
}

void LayoutEditor::updateText(const QString& layout, const QString& name, const QString& anzeigetext,
                              const QString& farbe, int schriftgroesse, int x, const QString& schriftart, int y)
{
    Database::Transaction tx(m_db);
    // The snapshot is taken inside the transaction, before the write, so the before/after
    // comparison covers exactly this apply.
    const Values before = values(m_db, Texts, layout, name);
    Query(m_db)
        .setSql(QStringLiteral("Update ausdrucke_fixtexte set anzeigetext=?, farbe=?, schriftgroesse=?, x=?,"
                               " schriftart=?, y=? where (bezeichnung=?) and (ausdruckart=?)"),
                {anzeigetext, farbe, schriftgroesse, x, schriftart, y, name, layout})
        .execute();
    // With no row before, the update touched nothing and no journal entry is written.
    if (!before.isEmpty())
        record(m_db, Texts, layout, name, before, values(m_db, Texts, layout, name));
    tx.commit();
}

void LayoutEditor::updatePicture(const QString& layout, const QString& name, const QString& datei, int hoehe,
                                 int breite, const QString& bildart, int x, int y, bool stretch,
                                 std::optional<int> webcamnummer)
{
    Database::Transaction tx(m_db);
    const Values before = values(m_db, Pictures, layout, name);
    Query q(m_db);
    // The statement is built piece by piece, so each `bind` must follow its placeholder in order:
    // the seven set values, the optional webcamnummer, then name and layout.
    q.add(QStringLiteral("Update ausdrucke_bilder set datei=?, hoehe=?, breite=?, bildart=?, x=?, y=?, stretch=?"));
    q.bind(datei).bind(hoehe).bind(breite).bind(bildart).bind(x).bind(y).bind(stretch);
    // Without a camera, webcamnummer is left out of the update, so the row keeps whatever number
    // it already had.
    if (webcamnummer) {
        q.add(QStringLiteral(", webcamnummer=?"));
        q.bind(*webcamnummer);
    }
    q.add(QStringLiteral(" where (bezeichnung=?) and (ausdruckart=?)"));
    q.bind(name).bind(layout);
    q.execute();
    if (!before.isEmpty())
        record(m_db, Pictures, layout, name, before, values(m_db, Pictures, layout, name));
    tx.commit();
}

void LayoutEditor::updateShape(const QString& layout, const QString& name, int x, int y, int breite, int hoehe)
{
    Database::Transaction tx(m_db);
    const Values before = values(m_db, Shapes, layout, name);
    Query(m_db)
        .setSql(QStringLiteral("Update ausdrucke_shapes set x=?, y=?, shapebreite=?, shapehoehe=? where"
                               " (bezeichnung=?) and (ausdruckart=?)"),
                {x, y, breite, hoehe, name, layout})
        .execute();
    if (!before.isEmpty())
        record(m_db, Shapes, layout, name, before, values(m_db, Shapes, layout, name));
    tx.commit();
}

bool LayoutEditor::erase(const char* table, const QString& layout, const QString& name)
{
    Database::Transaction tx(m_db);
    const Values before = values(m_db, table, layout, name);
    Query(m_db)
        .setSql(
            QStringLiteral("delete from %1 where (bezeichnung=?) and (ausdruckart=?)").arg(QString::fromLatin1(table)),
            {name, layout})
        .execute();
    // Whether a row went is judged by the database's change count for this delete. The snapshot
    // taken before it supplies the journal's listed values.
    const bool erased = m_db.changes() > 0;
    if (erased)
        record(m_db, table, layout, name, before, {});
    tx.commit();
    return erased;
}

bool LayoutEditor::deleteText(const QString& layout, const QString& name)
{
    return erase(Texts, layout, name);
}

bool LayoutEditor::deletePicture(const QString& layout, const QString& name)
{
    return erase(Pictures, layout, name);
}

bool LayoutEditor::deleteShape(const QString& layout, const QString& name)
{
    return erase(Shapes, layout, name);
}

std::optional<LayoutTables::Picture> LayoutEditor::picture(const QString& layout, const QString& name) const
{
    // Each call loads the whole layout and returns the first element of that name, or none.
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
    // A name of only spaces is refused too. The check trims only for the test; a non-empty name is
    // stored untrimmed.
    if (newName.trimmed().isEmpty())
        return QStringLiteral("Das Layout braucht einen Namen.");
    Database::Transaction tx(m_db);
    Query q(m_db);
    q.setSql(QStringLiteral("select Bezeichnung from ausdrucke where ID=?"), {id});
    q.open();
    if (!q.hasCurrentRow())
        return QStringLiteral("Das Layout gibt es nicht mehr.");
    const QString oldName = q.field(0, 0).asText();
    // An unchanged name returns success without writing anything or a journal entry.
    if (oldName == newName)
        return {};
    // Names compare ignoring letter case, as the station finds a layout by its name.
    q.setSql(QStringLiteral("select count(*) from ausdrucke where Bezeichnung=? and ID<>?"), {newName, id});
    q.open();
    // Any other layout row already holding the name makes this an error. The layout's own row is
    // excluded by ID.
    if (q.field(0, 0).asInt() > 0)
        return QStringLiteral("Es gibt schon ein Layout \"%1\".").arg(newName);
    q.setSql(QStringLiteral("update ausdrucke set Bezeichnung=? where ID=?"), {newName, id}).execute();
    // Elements follow the layout by its old name, so the layout row and its elements must be
    // rewritten in the same transaction to stay linked.
    for (const char* table : {"ausdrucke_fixtexte", "ausdrucke_bilder", "ausdrucke_shapes"})
        q.setSql(QStringLiteral("update %1 set ausdruckart=? where ausdruckart=?").arg(QString::fromLatin1(table)),
                 {newName, oldName})
            .execute();
    // The entry is filed under the new name.
    Journal::recordLayoutChange(
        m_db, newName,
        QStringLiteral("vorgang=Layout umbenannt\nvorher=%1\nnachher=%2").arg(oneLine(oldName), oneLine(newName)));
    tx.commit();
    // An empty string means success. Every failure returns a user-facing message.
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
    // The camera number is the label's position counted from 1. For example, "Ausfahrt Kamera1" is
    // at index 2 and gives camera 3. Any label not in the list, such as "Bilder", gives none.
    const qsizetype i = cameraLabels().indexOf(label);
    if (i < 0)
        return std::nullopt;
    return int(i) + 1;
}
