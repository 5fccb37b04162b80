/*
 * Builds the search statements and the insert and update statements for vehicles and products.
 * Both kinds share one search helper, which differs only in the display view and column it reads.
 * Writes go to the master tables through bound parameters. Each insert returns the id the
 * connection reports for the row it has just added.
 */
#include "Vehicles.h"

#include "Database.h"
#include "GermanText.h"
#include "Query.h"

namespace {

// Only the search text is bound: the view and column are written straight into the SQL, so callers
// pass fixed names. Example: text "LKW" with inactive false gives "… (inaktiv=0) and
// (fahrzeugbeschreibung like ?) and (id>0) …", bound to "%LKW%".
void search(Query& q, const char* view, const char* column, const QString& text, bool inactive)
{
    const QString c = QString::fromLatin1(column);
    q.clear();
    q.add(QStringLiteral("select * from %1  where (%2 is not null) and ").arg(QString::fromLatin1(view), c));
    q.add(inactive ? QStringLiteral(" (inaktiv=1) and ") : QStringLiteral(" (inaktiv=0) and "));
    // An empty text adds no filter, so every named row of the chosen activity is listed.
    if (!text.isEmpty()) {
        q.add(QStringLiteral(" (%1 like ?) and ").arg(c));
        q.bind(QLatin1Char('%') + text + QLatin1Char('%'));
    }
    // Every earlier clause ends in "and", and this id term closes the chain whether or not the
    // text clause was added.
    q.add(QStringLiteral(" (id>0) order by %1 asc").arg(c));
}

} // namespace

namespace Vehicles {

void buildSearch(Query& q, const QString& text, bool inactive)
{
    search(q, "fahrzeuganzeige", "fahrzeugbeschreibung", text, inactive);
}

bool parseTara(const QString& text, double& tara, QString& problem)
{
    const GermanText::Typed t = GermanText::parseTyped(text);
    if (!t.value) {
        problem = t.problem(QStringLiteral("Tara"), text);
        return false;
    }
    // Zero passes, and tara is written only on success.
    if (*t.value < 0) {
        problem = QStringLiteral("Tara: sie darf nicht negativ sein.");
        return false;
    }
    tara = *t.value;
    return true;
}

qint64 insert(Database& db, const QString& description, double tara)
{
    Query q(db);
    q.add(QStringLiteral("Insert into fahrzeugstamm (fahrzeugBeschreibung,tara) values ("))
        .add(QStringLiteral("?, ?)"));
    q.bind(description).bind(tara).execute();
    return db.lastInsertId();
}

void update(Database& db, qint64 id, const QString& description, double tara, bool inactive)
{
    Query(db)
        .setSql(QStringLiteral("update fahrzeugstamm set Fahrzeugbeschreibung=?, Tara=?, inaktiv=? where id=?"),
                {description, tara, inactive, id})
        .execute();
}

} // namespace Vehicles

namespace Products {

void buildSearch(Query& q, const QString& text, bool inactive)
{
    search(q, "produktanzeige", "artikelbezeichnung", text, inactive);
}

qint64 insert(Database& db, const QString& name)
{
    Query q(db);
    q.add(QStringLiteral("Insert into produktstamm (artikelbezeichnung) values (")).add(QStringLiteral("?)"));
    q.bind(name).execute();
    return db.lastInsertId();
}

void update(Database& db, qint64 id, const QString& name, bool inactive)
{
    Query(db)
        .setSql(QStringLiteral("update produktstamm set Artikelbezeichnung=?, inaktiv=? where id=?"),
                {name, inactive, id})
        .execute();
}

} // namespace Products
