/*
 * Turns what the main window holds into rows of the table wiegung. store() picks storeSingle,
 * storeFirst or storeSecond by kind and pairs the weigh number with the configuration's ticket
 * settings. Single and first weighings go through insert(): it checks the three ids, refuses a
 * stored alibi, draws a weigh number, inserts the row and writes its journal entry, all under one
 * transaction. A second weighing updates the open first weighing's row in place under a
 * transaction of its own and draws no number. Bad input throws WeighingError; a duplicate alibi
 * throws ReadingRefused.
 */
#include "WeighingRecorder.h"

#include "Clock.h"

#include "Configuration.h"
#include "Database.h"
#include "GermanText.h"
#include "Journal.h"
#include "Query.h"
#include "Selection.h"
#include "WeighNumbers.h"

#include <cmath>

namespace {

// The text is trimmed and must parse whole as a 64-bit integer; an empty id, meaning nothing was
// chosen, fails and throws with the item's name, e.g. "Firma".
qint64 id(const QString& text, const QString& what)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw WeighingError(QStringLiteral("Die Wiegung wurde nicht gespeichert: %1 nicht gewählt.").arg(what));
    return v;
}

QVariant quick(const QString& name)
{
    // An empty name becomes a null QVariant, so the column stays NULL rather than holding an empty
    // string.
    return name.isEmpty() ? QVariant() : QVariant(name);
}

} // namespace

WeighingRecorder::Inputs WeighingRecorder::fromSelection(const Selection& s)
{
    Inputs in;
    in.companyId = s.value(Selection::FirmaId);
    in.productId = s.value(Selection::ProduktId);
    in.vehicleId = s.value(Selection::FahrzeugId);
    // The displayed name counts as a quick entry only when the hand-entry item has a value;
    // otherwise the quick name is empty and its column NULL.
    auto typed = [&](Selection::Item hand, Selection::Item name) {
        return s.value(hand).isEmpty() ? QString() : s.value(name);
    };
    in.quickCompany = typed(Selection::FirmaHand, Selection::FirmaGewaehlt);
    in.quickProduct = typed(Selection::ProduktHand, Selection::ProduktGewaehlt);
    in.quickVehicle = typed(Selection::FahrzeugHand, Selection::FahrzeugGewaehlt);
    in.tare = s.value(Selection::Tara);
    in.tareKind = s.tareKind();
    return in;
}

std::optional<WeighingRecorder::OpenFirst> WeighingRecorder::openFirst(const Query& q)
{
    if (!q.hasCurrentRow())
        return std::nullopt;
    return OpenFirst{q.field(QStringLiteral("id")).asInt(), q.field(QStringLiteral("wiegenummer")).asInt()};
}

WeighingRecorder::Stored WeighingRecorder::store(const QString& kind, const Inputs& in,
                                                 const std::optional<OpenFirst>& first, const Configuration& c)
{
    // A single weighing always has a ticket; a first weighing only when erstwiegungsdruck is set.
    if (kind == QLatin1String("Einzelwiegung"))
        return {storeSingle(in), true, c.einzelwiegung_vorschau};
    if (kind == QLatin1String("Erstwiegung"))
        return {storeFirst(in), c.erstwiegungsdruck, c.erstwiegungsdruck_vorschau};
    if (kind == QLatin1String("Zweitwiegung")) {
        if (!first)
            throw WeighingError(
                QStringLiteral("Die Zweitwiegung wurde nicht gespeichert: es ist keine Erstwiegung ausgewählt."));
        return {storeSecond(in, *first), true, c.summendruck_vorschau};
    }
    // Any other kind gives a Stored with number 0, and nothing was written.
    return {};
}

double WeighingRecorder::number(const QString& text, const QString& what)
{
    if (const auto v = GermanText::parseNumber(text))
        return *v;
    throw WeighingError(
        QStringLiteral("Die Wiegung wurde nicht gespeichert: %1 \"%2\" ist keine Zahl.").arg(what, text));
}

void WeighingRecorder::refuseStoredAlibi(const Inputs& in)
{
    // Simulated weighings carry a made-up alibi number; they neither refuse nor are refused.
    if (in.simulated || in.alibi.isEmpty())
        return;
    // Both alibi columns are searched because a second weighing may put a reading's alibi into
    // either one, depending on which reading was heavier. Only rows whose simulation is NULL
    // count.
    Query q(m_db);
    q.setSql(QStringLiteral("select wiegenummer from wiegung where (brutto_alibi=? or tara_alibi=?) and simulation is"
                            " null"),
             {in.alibi, in.alibi});
    q.open();
    if (q.hasCurrentRow())
        throw ReadingRefused(
            QStringLiteral(" Alibinummer bereits gespeichert! "),
            QStringLiteral("die Alibinummer %1 ist schon mit Wiegenummer %2 gespeichert: die Antwort der Waage ist ein "
                           "Doppel")
                .arg(in.alibi, q.field(0, 0).asText()));
}

qint64 WeighingRecorder::insert(const Inputs& in, const QString& kind, double brutto, double tara, double netto,
                                const QString& bruttoAlibi, const QString& taraAlibi, const QString& nettoAlibi,
                                bool out, const QString& tareKind)
{
    // The ids are checked before the transaction opens, so a missing selection throws before any
    // weigh number is drawn.
    const qint64 company = id(in.companyId, QStringLiteral("Firma"));
    const qint64 product = id(in.productId, QStringLiteral("Produkt"));
    const qint64 vehicle = id(in.vehicleId, QStringLiteral("Fahrzeug"));
    Database::Transaction tx(m_db);
    // The alibi check and the number draw come after the transaction opens, so they share it with
    // the insert and the journal entry.
    refuseStoredAlibi(in);
    const qint64 n = WeighNumbers::draw(m_db);
    Query q(m_db);
    // The values below are bound in the order of these 19 columns, so a column added here needs
    // its value at the same place in that list. simulation gets 1 or a NULL typed as LongLong.
    q.add(QStringLiteral("Insert into wiegung (Firma_id, schnellfirma, schnellmaterial, schnellfahrzeug, Material_id,"))
        .add(QStringLiteral(" Fahrzeug_id, RFID, brutto, tara, netto, brutto_alibi, tara_alibi, netto_alibi,"))
        .add(QStringLiteral(" datum, wiegeart, wiegenummer, ein_oder_aus, simulation, tara_art)"))
        .add(QStringLiteral(" values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Columns a weighing does not use stay NULL, as in the rows of older versions.
    for (const QVariant& v : {QVariant(company), quick(in.quickCompany), quick(in.quickProduct), quick(in.quickVehicle),
                              QVariant(product), QVariant(vehicle), QVariant(in.rfid), QVariant(brutto), QVariant(tara),
                              QVariant(netto), QVariant(bruttoAlibi), QVariant(taraAlibi), QVariant(nettoAlibi),
                              QVariant(Clock::now()), QVariant(kind), QVariant(n), QVariant(out ? QStringLiteral("A") : QStringLiteral("E")),
                              in.simulated ? QVariant(qint64(1)) : QVariant(QMetaType(QMetaType::LongLong)),
                              quick(tareKind)})
        q.bind(v);
    q.execute();
    // In the same transaction: a weighing whose journal entry cannot be written is not stored.
    Journal::recordRow(m_db, kind, m_db.lastInsertId());
    tx.commit();
    return n;
}

double WeighingRecorder::typedTare(const QString& text)
{
    // The text is read the German way; a negative tare such as "-5" is refused, as is text that
    // gives no value.
    const GermanText::Typed t = GermanText::parseTyped(text);
    if (!t.value)
        throw WeighingError(QStringLiteral("Die Wiegung wurde nicht gespeichert. ") + t.problem(QStringLiteral("Tara"), text));
    if (*t.value < 0)
        throw WeighingError(QStringLiteral("Die Wiegung wurde nicht gespeichert. Tara: sie darf nicht negativ sein."));
    return *t.value;
}

qint64 WeighingRecorder::storeSingle(const Inputs& in)
{
    const double weight = number(in.weight, QStringLiteral("das Gewicht"));
    const double tare = typedTare(in.tare);
    // The net is gross minus tare through significant(): a weight of 12000 with a tare of 4000
    // stores a netto of 8000. The tare's alibi column says "Hand" and the net's says "Berechnet";
    // an empty tareKind is stored as "Handtara".
    return insert(in, QStringLiteral("Einzelwiegung"), weight, tare, GermanText::significant(weight - tare), in.alibi,
                  QStringLiteral("Hand"), QStringLiteral("Berechnet"), in.out,
                  in.tareKind.isEmpty() ? QStringLiteral("Handtara") : in.tareKind);
}

qint64 WeighingRecorder::storeFirst(const Inputs& in)
{
    const double weight = number(in.weight, QStringLiteral("das Gewicht"));
    // The reading of the way in is the tare; brutto and netto come with the second weighing.
    return insert(in, QStringLiteral("Erstwiegung"), 0, weight, 0, QString(), in.alibi, QString(), true, QString());
}

bool WeighingRecorder::isOpenFirst(Database& db, qint64 number)
{
    Query q(db);
    // Only a row still marked Erstwiegung counts, so a weighing completed or deleted elsewhere
    // gives false.
    q.setSql(QStringLiteral("select id from wiegung where wiegenummer=? and wiegeart='Erstwiegung'"), {number});
    q.open();
    return q.hasCurrentRow();
}

qint64 WeighingRecorder::storeSecond(const Inputs& in, const OpenFirst& first)
{
    const double weight = number(in.weight, QStringLiteral("das Gewicht"));
    // The transaction opens before the first weighing is read, so the read, the update and the
    // journal entry run under it together.
    Database::Transaction tx(m_db);
    refuseStoredAlibi(in);
    Query q(m_db);
    // The first reading as stored, not as the list showed it; another station may have completed or
    // deleted the weighing in the meantime.
    // Found by its weigh number, which is the same wherever the row is kept (a first weighing made
    // without the server is handed over under a new id).
    q.setSql(QStringLiteral("select id, Tara, tara_alibi from wiegung where wiegenummer=? and wiegeart='Erstwiegung'"),
             {first.number});
    q.open();
    if (!q.hasCurrentRow())
        throw WeighingError(
            QStringLiteral("Die Zweitwiegung wurde nicht gespeichert: die Erstwiegung %1 ist nicht mehr "
                           "offen.")
                .arg(first.number));
    const qint64 id = q.field(QStringLiteral("id")).asInt();
    const double firstWeight = q.field(QStringLiteral("Tara")).asDouble();
    const QString firstAlibi = q.field(QStringLiteral("tara_alibi")).asText();
    const double d = weight - firstWeight;
    // The heavier reading is the gross and the lighter the tare, each with its own alibi number,
    // whichever way the truck went: "A" when it left heavier (loaded), "E" when it left lighter.
    // Equal readings keep the first as the tare.
    const bool secondHeavier = weight >= firstWeight;
    q.clear();
    q.add(QStringLiteral("Update wiegung set "))
        .add(QStringLiteral("brutto=?,"))
        .add(QStringLiteral("brutto_alibi=?,"))
        .add(QStringLiteral("Tara=?,"))
        .add(QStringLiteral("tara_alibi=?,"))
        .add(QStringLiteral("netto=?,"))
        .add(QStringLiteral("wiegeart='Zweitwiegung',"))
        .add(QStringLiteral("ein_oder_aus=?,"))
        .add(QStringLiteral("datum_zweitwiegung=?"));
    // A simulated reading marks the whole weighing; a real one leaves a simulated first weighing marked.
    if (in.simulated)
        q.add(QStringLiteral(", simulation=1"));
    // The wiegeart condition makes the update touch the row only while it is still a first
    // weighing.
    q.add(QStringLiteral(" where id=? and wiegeart='Erstwiegung'"));
    // First 15000, second 5000: the first becomes the gross with its alibi, the second the tare,
    // netto 10000, d is -10000, so "E". First 5000, second 15000: gross 15000 with the new alibi,
    // d above 0, so "A". Equal readings give netto 0 and "E".
    q.bind(secondHeavier ? weight : firstWeight)
        .bind(secondHeavier ? in.alibi : firstAlibi)
        .bind(secondHeavier ? firstWeight : weight)
        .bind(secondHeavier ? firstAlibi : in.alibi)
        .bind(GermanText::significant(std::fabs(d)))
        .bind(d > 0 ? QStringLiteral("A") : QStringLiteral("E"))
        .bind(Clock::now())
        .bind(id);
    q.execute();
    // The journal entry names the completed row by its id, inside the same transaction as the
    // update.
    Journal::recordRow(m_db, QStringLiteral("Zweitwiegung"), id);
    tx.commit();
    // The first weighing's number is returned, since the completed row keeps it.
    return first.number;
}
