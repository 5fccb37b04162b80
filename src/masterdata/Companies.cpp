/*
 * Keeps company master data in firmenstamm: it maps the customer and supplier boxes to a
 * one-letter kind and back, builds the filtered search over Firmenanzeige, finds which company
 * holds an RFID tag, and inserts and updates companies with their preferred article and vehicle
 * and their vehicle assignments. Erasure deletes the company's weighings and journals each deleted
 * row. It then deletes photo rows only for numbers that no remaining weighing carries, commits,
 * and only after that removes the photo files.
 */
#include "Companies.h"

#include "Database.h"
#include "Journal.h"
#include "Query.h"

#include <QDir>
#include <QFile>

namespace Companies {

// kind and boxes round-trip: kind(true, true) gives "A" and boxes("A") ticks both, while neither
// box gives an empty kind, which boxes maps back to none.
QString kind(bool kunde, bool lieferant)
{
    if (kunde && lieferant)
        return QStringLiteral("A");
    if (kunde)
        return QStringLiteral("K");
    if (lieferant)
        return QStringLiteral("L");
    return {};
}

void boxes(const QString& k, bool& kunde, bool& lieferant)
{
    kunde = k == QLatin1String("K") || k == QLatin1String("A");
    lieferant = k == QLatin1String("L") || k == QLatin1String("A");
}

void buildSearch(Query& q, const Filter& f)
{
    q.clear();
    // Every clause added ends in "and", so the fixed "(id>0)" at the end closes the chain; with no
    // filters the condition is only a non-null name, the inactive flag and id>0.
    q.add(QStringLiteral("select * from Firmenanzeige  where (firmenname is not null) and"));
    q.add(f.inactive ? QStringLiteral(" (inaktiv = 1) and ") : QStringLiteral(" (inaktiv = 0) and "));
    const std::pair<const QString*, const char*> texts[] = {
        {&f.name, "firmenname"}, {&f.address, "adresse"}, {&f.plz, "plz"}, {&f.ort, "ort"}};
    // Each filled-in text adds one placeholder and binds it in the same order; a name of "Bau"
    // binds "%Bau%", matching any name that contains it.
    for (const auto& [text, column] : texts) {
        if (!text->isEmpty()) {
            q.add(QStringLiteral(" (%1 like ?) and ").arg(QString::fromLatin1(column)));
            q.bind(QLatin1Char('%') + *text + QLatin1Char('%'));
        }
    }
    // With neither box ticked no kind clause is added, so companies of every kind, including an
    // empty one, match.
    if (f.kunde && f.lieferant)
        q.add(QStringLiteral(" ((Kunde_Lieferant='A') or (Kunde_Lieferant='K') or (Kunde_Lieferant='L') ) and "));
    else if (f.kunde)
        q.add(QStringLiteral(" ((Kunde_Lieferant='A') or (Kunde_Lieferant='K') ) and "));
    else if (f.lieferant)
        q.add(QStringLiteral(" ((Kunde_Lieferant='A') or  (Kunde_Lieferant='L') ) and "));
    q.add(QStringLiteral(" (id>0) order by firmenname asc"));
}

QString tagOwner(Database& db, const QString& tag, qint64 except)
{
    // A blank tag belongs to no company; the lookup uses the trimmed tag, so " X1 " is looked up
    // as "X1".
    if (tag.trimmed().isEmpty())
        return {};
    Query q(db);
    q.setSql(QStringLiteral("select Firmenname from firmenstamm where rfid=? and id<>?"), {tag.trimmed(), except});
    q.open();
    if (!q.hasCurrentRow())
        return {};
    const QString name = q.field(0, 0).asText();
    // A holder with an empty name is shown as "(Schnelleingabe)", so the message still names
    // something.
    return name.isEmpty() ? QStringLiteral("(Schnelleingabe)") : name;
}

QString tagTaken(const QString& tag, const QString& owner)
{
    return QStringLiteral("Der Tag \"%1\" ist schon der Firma \"%2\" zugeordnet. Ein Tag gehört zu einer Firma: bitte "
                          "ihn dort zuerst entfernen.")
        .arg(tag.trimmed(), owner);
}

qint64 insert(Database& db, const Data& d)
{
    Query q(db);
    q.add(QStringLiteral(
        "Insert into firmenstamm (Firmenname,adresse,plz,ort,rfid,rfid_Ausloeser,inaktiv,kunde_Lieferant)"
        " values (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The binding order follows the column list, and the kind is stored as the letter from kind().
    for (const QVariant& v : {QVariant(d.name), QVariant(d.address), QVariant(d.plz), QVariant(d.ort), QVariant(d.rfid),
                              QVariant(d.trigger), QVariant(d.inactive), QVariant(kind(d.kunde, d.lieferant))})
        q.bind(v);
    q.execute();
    return db.lastInsertId();
}

bool update(Database& db, qint64 id, const Data& d)
{
    Query q(db);
    q.add(QStringLiteral("update firmenstamm set firmenname=?, adresse=?, plz=?, ort=?, rfid=?, rfid_ausloeser=?,"
                         " inaktiv=?, kunde_Lieferant=? where id=?"));
    for (const QVariant& v :
         {QVariant(d.name), QVariant(d.address), QVariant(d.plz), QVariant(d.ort), QVariant(d.rfid),
          QVariant(d.trigger), QVariant(d.inactive), QVariant(kind(d.kunde, d.lieferant)), QVariant(id)})
        q.bind(v);
    q.execute();
    // The update changes no row when no company has this id, which the caller reads as the company
    // being gone.
    return db.changes() > 0;
}

void setPreferredArticle(Database& db, qint64 company, qint64 product)
{
    Query(db)
        .setSql(QStringLiteral("Update firmenstamm set rfid_material=? where id =?"), {product, company})
        .execute();
}

void setPreferredVehicle(Database& db, qint64 company, qint64 vehicle)
{
    Query(db)
        .setSql(QStringLiteral("Update firmenstamm set rfid_fahrzeug=? where id =?"), {vehicle, company})
        .execute();
}

void assignVehicle(Database& db, qint64 company, qint64 vehicle)
{
    Query(db)
        .setSql(QStringLiteral("insert into fahrzeug_zu_firma (Firmen_id,fahrzeug_id) values (?, ?)"),
                {company, vehicle})
        .execute();
}

void removeVehicle(Database& db, qint64 company, qint64 vehicle)
{
    Query(db)
        .setSql(QStringLiteral("delete from fahrzeug_zu_firma  where (Firmen_id=?) and (fahrzeug_id=?)"),
                {company, vehicle})
        .execute();
}

int erase(Database& db, qint64 id, const QString& photoDir, const QString& reason)
{
    QList<qint64> numbers;
    Database::Transaction tx(db);
    Query q(db);
    // The numbers are collected before the delete, because once the rows are gone they can no
    // longer be found by firma_id.
    q.setSql(QStringLiteral("select distinct wiegenummer from wiegung where firma_id=? and wiegenummer is not null"),
             {id});
    q.open();
    for (int r = 0; r < q.rowCount(); ++r)
        numbers << q.field(r, 0).asInt();
    // The journal keeps which weighings went, by weigh number, and nothing of the company.
    QList<std::pair<qint64, QVariant>> rows;
    // Ids and numbers are read before the delete so that each row can be journaled afterwards; the
    // number stays a QVariant because it may be null.
    q.setSql(QStringLiteral("select id, wiegenummer from wiegung where firma_id=? order by id"), {id});
    q.open();
    for (int r = 0; r < q.rowCount(); ++r)
        rows.append({q.field(r, 0).asInt(), q.field(r, 1).value()});
    q.setSql(QStringLiteral("Delete from wiegung where firma_id=?"), {id}).execute();
    // The count is taken right after the weighing delete, before the later statements replace
    // db.changes().
    const int deleted = db.changes();
    for (const auto& [row, number] : rows)
        Journal::recordDeleted(db, Journal::withReason(QStringLiteral("Löschung Firma (DSGVO)"), reason), row, number);
    // A number that another company's weighing also carries (a counter set back by hand in an older
    // version) names that weighing's photos too: those stay.
    QList<qint64> ownNumbers;
    for (qint64 n : numbers) {
        // This runs after the company's weighings are gone, so a count of 0 means no other
        // weighing carries the number; with numbers 5 and 7, where 7 is also on another company's
        // weighing, only 5 is kept.
        q.setSql(QStringLiteral("select count(*) from wiegung where wiegenummer=?"), {n});
        q.open();
        if (q.field(0, 0).asInt() == 0)
            ownNumbers << n;
    }
    numbers = ownNumbers;
    for (qint64 n : numbers)
        q.setSql(QStringLiteral("delete from wiegebilder where wiegenummer=?"), {n}).execute();
    q.setSql(QStringLiteral("delete from fahrzeug_zu_firma where firmen_id=?"), {id}).execute();
    q.setSql(QStringLiteral("Delete from firmenstamm where id=?"), {id}).execute();
    tx.commit();

    // The photos go only once the rows are gone for good.
    const QDir dir(photoDir);
    // Files are named number_camera.bmp for cameras 1 to 4, so number 5 removes 5_1.bmp through
    // 5_4.bmp; a file that cannot be removed does not stop the loop.
    for (qint64 n : numbers) {
        for (int camera = 1; camera <= 4; ++camera)
            QFile::remove(dir.filePath(QStringLiteral("%1_%2.bmp").arg(n).arg(camera)));
    }
    // The count covers every deleted row of the company, including rows without a weigh number.
    return deleted;
}

} // namespace Companies
