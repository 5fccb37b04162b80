/*
 * Keeps the weighing selection as one string per Item. set stores a value and emits changed only
 * when it differs, so each real change reaches listeners once. The company, product and vehicle
 * setters write id and name items and can clear the group's hand marker; applyPreferences looks up
 * a company's preferred rows, and quickEntry marks a group as typed by hand. m_storedTare
 * remembers the tare a vehicle's master data brought, which lets tareKind tell a stored tare from
 * a typed one.
 */
#include "Selection.h"

#include "Database.h"
#include "DatabaseError.h"
#include "Prompt.h"
#include "Query.h"

Selection::Selection(QObject* parent) : QObject(parent)
{
    // The tare starts as "0"; reset and resetLoad later set it empty instead.
    m_values[Tara] = QStringLiteral("0");
}

void Selection::set(Item item, const QString& value)
{
    // An unchanged value returns before the assignment, so no changed signal is emitted.
    if (m_values[item] == value)
        return;
    m_values[item] = value;
    Q_EMIT changed(item, value);
}

void Selection::setCompany(qint64 id, const QString& name, const QString& address, const QString& plz,
                           const QString& ort, bool clearHand)
{
    if (clearHand)
        set(FirmaHand, {});
    set(FirmaId, QString::number(id));
    set(FirmaGewaehlt, name);
    set(FirmaAdresse, address);
    set(FirmaPlzOrt, plz + QLatin1Char(' ') + ort);
}

void Selection::setProduct(qint64 id, const QString& name, bool clearHand)
{
    if (clearHand)
        set(ProduktHand, {});
    set(ProduktId, QString::number(id));
    set(ProduktGewaehlt, name);
}

void Selection::setVehicle(qint64 id, const QString& name, bool clearHand)
{
    if (clearHand)
        set(FahrzeugHand, {});
    set(FahrzeugId, QString::number(id));
    set(FahrzeugGewaehlt, name);
}

void Selection::applyPreferences(Database& db, qint64 productId, qint64 vehicleId, bool clearHand)
{
    Query q(db);
    // An id of 0 skips the product lookup entirely.
    if (productId != 0) {
        try {
            q.setSql(QStringLiteral("Select * from produktstamm where id=?"), {productId});
            q.open();
            if (q.hasCurrentRow())
                setProduct(q.field(QStringLiteral("id")).asInt(),
                           q.field(QStringLiteral("Artikelbezeichnung")).asText(), clearHand);
        } catch (const DatabaseError& e) {
            Prompt::instance().message(e.statement());
        }
    }
    if (vehicleId != 0) {
        try {
            q.setSql(QStringLiteral("Select * from fahrzeugstamm where id=?"), {vehicleId});
            q.open();
            // Without a row nothing changes, and the tare and its stored copy stay as they were.
            if (q.hasCurrentRow()) {
                setVehicle(q.field(QStringLiteral("id")).asInt(),
                           q.field(QStringLiteral("Fahrzeugbeschreibung")).asText(), clearHand);
                // The stored copy is written before set(Tara), so a changed handler that asks
                // tareKind already gets "Speichertara".
                m_storedTare = q.field(QStringLiteral("Tara")).asText();
                set(Tara, m_storedTare);
            }
        } catch (const DatabaseError& e) {
            Prompt::instance().message(e.statement());
        }
    }
}

bool Selection::quickEntry(Database& db, Group group, const QString& text)
{
    if (text.isEmpty())
        return false;
    struct Target
    {
        Item hand, name, id;
    };
    static const Target targets[] = {
        {FirmaHand, FirmaGewaehlt, FirmaId},
        {ProduktHand, ProduktGewaehlt, ProduktId},
        {FahrzeugHand, FahrzeugGewaehlt, FahrzeugId},
    };
    // The table follows the Group order Company, Product, Vehicle, so int(group) picks the
    // matching items.
    const Target& t = targets[int(group)];
    set(t.hand, QStringLiteral("Hand"));
    set(t.name, text);
    Query q(db);
    q.setSql(quickEntryStatement(group));
    q.open();
    // Without a quick-entry row the id stays empty and storing the weighing refuses it.
    set(t.id, q.hasCurrentRow() ? q.field(QStringLiteral("id")).asText() : QString());
    return true;
}

QString Selection::quickEntryStatement(Group group)
{
    switch (group) {
    case Group::Company:
        return QStringLiteral("select * from firmenstamm where firmenname is null");
    case Group::Product:
        return QStringLiteral("select * from produktstamm where artikelbezeichnung is null");
    case Group::Vehicle:
        break;
    }
    // Vehicle leaves the switch and lands here, as any other value would.
    return QStringLiteral("select * from fahrzeugstamm where fahrzeugbeschreibung is null");
}

void Selection::reset()
{
    for (Item i : {FirmaHand, ProduktHand, FahrzeugHand, FirmaGewaehlt, FirmaAdresse, FirmaPlzOrt, FirmaId,
                   ProduktGewaehlt, ProduktId, FahrzeugGewaehlt, FahrzeugId, Tara})
        set(i, {});
    // Clearing the stored copy makes tareKind report "Handtara" until a vehicle brings a tare
    // again.
    m_storedTare.clear();
}

void Selection::resetLoad()
{
    // The company items stay; only the load's product, vehicle and tare are emptied.
    for (Item i : {ProduktHand, FahrzeugHand, ProduktGewaehlt, ProduktId, FahrzeugGewaehlt, FahrzeugId, Tara})
        set(i, {});
    m_storedTare.clear();
}

QString Selection::tareKind() const
{
    // With a stored "1200" and a tare of "1200" the result is "Speichertara"; typing "1250" gives
    // "Handtara", and typing "1200" again gives "Speichertara".
    return !m_storedTare.isEmpty() && m_values[Tara] == m_storedTare ? QStringLiteral("Speichertara")
                                                                       : QStringLiteral("Handtara");
}
