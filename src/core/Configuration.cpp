/*
 * Reads and writes a station's settings, which live in two tables: the single site row of
 * konfiguration and one row per station in station_konfiguration. load reads the site row first
 * and lays the station's own row over it, throwing DatabaseError when either row is missing, while
 * loadSite reads the site row alone. addStation counts the station's rows without taking a lock,
 * and only for an unknown name does it open a write transaction in which insertStation copies the
 * site row into a new station row. The first station takes over the device columns; later ones get
 * their devices switched off. save runs in one transaction: it updates the site row, with an
 * optional, checked counter, then makes sure the station row exists and updates it.
 */
#include "Configuration.h"

#include "Database.h"
#include "DatabaseError.h"
#include "Query.h"

namespace {

// The columns of a station's own, in station_konfiguration and, from before, in konfiguration.
const char* const StationColumns[] = {"waage",
                                      "schnittstelle_waage",
                                      "ip_waage",
                                      "port_waage",
                                      "geraet_waage",
                                      "zusatzanzeige",
                                      "ip_zusatzanzeige",
                                      "port_zusatzanzeige",
                                      "rfid",
                                      "rfid_ip",
                                      "video",
                                      "url_webcam",
                                      "bild1_hoehe",
                                      "bild1_breite",
                                      "bild1_x",
                                      "bild1_y",
                                      "bild2_hoehe",
                                      "bild2_breite",
                                      "bild2_x",
                                      "bild2_y",
                                      "standbild1_url",
                                      "standbild2_url",
                                      "erstwiegungsdruck",
                                      "erstwiegungsdruck_vorschau",
                                      "summendruck_vorschau",
                                      "einzelwiegung_vorschau",
                                      "serverfenster"};

// What a later station does not take over: the switches of its devices, and the cameras' still images,
// which are taken at every weighing whatever the switches say and would show another lane.
QString takenOver(const char* column)
{
    // Returns an SQL expression for the insert's select list, not a value. A bare column name
    // copies the site row's value, "0" switches a device off and "''" empties a still image URL.
    // For example, "waage" gives 0, "standbild2_url" gives '' and "ip_waage" gives ip_waage, so
    // the address is copied.
    const QString c = QString::fromLatin1(column);
    if (c == QLatin1String("waage") || c == QLatin1String("zusatzanzeige") || c == QLatin1String("rfid") ||
        c == QLatin1String("video"))
        return QStringLiteral("0");
    if (c.startsWith(QLatin1String("standbild")))
        return QStringLiteral("''");
    return c;
}

// The site's fields come from the row that siteRow leaves current. The two optional limits stay
// unset when their column is NULL, so minLoad and emptyBridge fall back to 20 e; with eichwert 10
// that is 200 kg.
void readSite(const Query& q, Configuration& c)
{
    c.wiegenummer = q.field(QStringLiteral("wiegenummer")).asInt();
    c.benutzersteuerung = q.field(QStringLiteral("benutzersteuerung")).asBool();
    // A NULL column becomes an empty optional; only a non-NULL one is read as a number.
    auto optional = [&](const char* n) -> std::optional<double> {
        const Field f = q.field(QString::fromLatin1(n));
        if (f.isNull())
            return std::nullopt;
        return f.asDouble();
    };
    c.eichwert = q.field(QStringLiteral("eichwert")).asDouble();
    c.mindestlast = optional("mindestlast");
    c.hoechstlast = q.field(QStringLiteral("hoechstlast")).asDouble();
    c.leerlast = optional("leerlast");
}

void readStation(const Query& q, Configuration& c)
{
    // Each helper reads one column by name from the current row. The integer helper narrows
    // asInt's result to int for ports and image geometry.
    auto i = [&](const char* n) { return int(q.field(QString::fromLatin1(n)).asInt()); };
    auto b = [&](const char* n) { return q.field(QString::fromLatin1(n)).asBool(); };
    auto t = [&](const char* n) { return q.field(QString::fromLatin1(n)).asText(); };
    c.neu = b("neu");
    c.waage = b("waage");
    c.schnittstelle_waage = t("schnittstelle_waage");
    c.ip_waage = t("ip_waage");
    c.port_waage = i("port_waage");
    c.geraet_waage = t("geraet_waage");
    c.zusatzanzeige = b("zusatzanzeige");
    c.ip_zusatzanzeige = t("ip_zusatzanzeige");
    c.port_zusatzanzeige = i("port_zusatzanzeige");
    c.rfid = b("rfid");
    c.rfid_ip = t("rfid_ip");
    c.video = b("video");
    c.url_webcam = t("url_webcam");
    c.bild1_hoehe = i("bild1_hoehe");
    c.bild1_breite = i("bild1_breite");
    c.bild1_x = i("bild1_x");
    c.bild1_y = i("bild1_y");
    c.bild2_hoehe = i("bild2_hoehe");
    c.bild2_breite = i("bild2_breite");
    c.bild2_x = i("bild2_x");
    c.bild2_y = i("bild2_y");
    c.erstwiegungsdruck = b("erstwiegungsdruck");
    c.erstwiegungsdruck_vorschau = b("erstwiegungsdruck_vorschau");
    c.summendruck_vorschau = b("summendruck_vorschau");
    c.einzelwiegung_vorschau = b("einzelwiegung_vorschau");
    c.serverfenster = b("serverfenster");
    c.standbild1_url = t("standbild1_url");
    c.standbild2_url = t("standbild2_url");
}

// The query is returned open, its current row holding the site's settings. An empty table throws
// rather than yielding default settings.
Query siteRow(Database& db)
{
    Query q(db);
    q.setSql(QStringLiteral("select * from konfiguration"));
    q.open();
    if (!q.hasCurrentRow())
        throw DatabaseError(QStringLiteral("Die Tabelle konfiguration enthält keine Zeile."), q.sql());
    return q;
}

} // namespace

Configuration Configuration::loadSite(Database& db)
{
    Configuration c;
    readSite(siteRow(db), c);
    return c;
}

Configuration Configuration::load(Database& db, const QString& station)
{
    // The site's fields are read first and the station's row is read onto the same object. A
    // missing station row throws with the station's name; nothing is added here, which is
    // addStation's task.
    Configuration c = loadSite(db);
    Query q(db);
    q.setSql(QStringLiteral("select * from station_konfiguration where station=?"), {station});
    q.open();
    if (!q.hasCurrentRow())
        throw DatabaseError(QStringLiteral("Für die Station \"%1\" sind keine Einstellungen gespeichert.").arg(station),
                            q.sql());
    readStation(q, c);
    return c;
}

namespace {

// Inside the caller's transaction, which keeps other stations' writers waiting: of two stations
// starting at once after an upgrade, only one is the first.
Configuration::Added insertStation(Database& db, const QString& station)
{
    // Reads every station name so the case-insensitive comparison is done here. first stays true
    // only while the table is empty. For example, with "Waage1" stored, "waage1" gives Known and
    // "Waage2" gives DevicesOff.
    Query q(db);
    q.setSql(QStringLiteral("select station from station_konfiguration"));
    q.open();
    bool first = true;
    for (int row = 0; row < q.rowCount(); ++row) {
        // The column compares without letter case; so does the name here.
        if (q.field(row, 0).asText().compare(station, Qt::CaseInsensitive) == 0)
            return Configuration::Added::Known;
        first = false;
    }
    QStringList columns, values;
    for (const char* c : StationColumns) {
        columns << QString::fromLatin1(c);
        // For the first station each column copies itself from the site row; for a later one
        // takenOver decides.
        values << (first ? QString::fromLatin1(c) : takenOver(c));
    }
    // The name typed as a text whatever the engine guesses from a bare parameter in a select list.
    q.setSql(QStringLiteral("insert into station_konfiguration (station, neu, %1) select CAST(? AS TEXT), %2, %3"
                            " from konfiguration")
                 .arg(columns.join(QStringLiteral(", ")), first ? QStringLiteral("0") : QStringLiteral("1"),
                      values.join(QStringLiteral(", "))),
             {station});
    // The insert selects from konfiguration, so it writes one row per site row. neu is 0 for the
    // first station and 1 for a later one, whose devices are off until it is configured.
    q.execute();
    // With no site row the select inserts nothing and changes() is 0, hence an error naming
    // konfiguration rather than the station.
    if (db.changes() != 1)
        throw DatabaseError(QStringLiteral("Die Tabelle konfiguration enthält keine Zeile."), q.sql());
    return first ? Configuration::Added::TookOver : Configuration::Added::DevicesOff;
}

} // namespace

Configuration::Added Configuration::addStation(Database& db, const QString& station)
{
    // A known station takes no write lock: this runs at every opening of the configuration.
    Query known(db);
    known.setSql(QStringLiteral("select count(*) from station_konfiguration where station=?"), {station});
    known.open();
    if (known.field(0, 0).asInt() > 0)
        return Added::Known;
    // Only a name not found takes the transaction. insertStation checks again inside it, so a
    // station that another process added between the count and the lock still yields Known.
    Database::Transaction tx(db);
    const Added added = insertStation(db, station);
    tx.commit();
    return added;
}

QStringList Configuration::stations(Database& db)
{
    Query q(db);
    // Sorted by the server's ordering of the station column.
    q.setSql(QStringLiteral("select station from station_konfiguration order by station"));
    q.open();
    QStringList names;
    for (int row = 0; row < q.rowCount(); ++row)
        names << q.field(row, 0).asText();
    return names;
}

void Configuration::save(Database& db, const QString& station, bool withCounter) const
{
    // Everything below shares this transaction. If the counter is refused or an update throws,
    // commit is never reached and the transaction's destructor rolls back, leaving both tables as
    // they were.
    Database::Transaction tx(db);
    Query q(db);
    if (withCounter) {
        // Below the highest stored number the next weighings would repeat numbers already on tickets.
        q.setSql(QStringLiteral("select max(wiegenummer) from wiegung"));
        q.open();
        const qint64 highest = q.field(0, 0).asInt();
        // An equal value is accepted. With a highest number of 1200, setting 1200 passes and 1199
        // throws.
        if (wiegenummer < highest)
            throw DatabaseError(QStringLiteral("Die Wiegenummer kann nicht unter die höchste gespeicherte "
                                               "Wiegenummer %1 gesetzt werden.")
                                    .arg(highest));
        // The select is dropped so the update is built on the same query object.
        q.clear();
    }
    q.add(QStringLiteral("update konfiguration set benutzersteuerung=?, eichwert=?, mindestlast=?, hoechstlast=?,"))
        .add(QStringLiteral(" leerlast=?"));
    if (withCounter)
        q.add(QStringLiteral(", wiegenummer=?"));
    // The values are bound in the order of the placeholders. An unset limit is bound as a null
    // double, so the column becomes NULL and the next load falls back to 20 e. The counter comes
    // last because its placeholder does.
    for (const QVariant& v :
         {QVariant(benutzersteuerung), QVariant(eichwert),
          mindestlast ? QVariant(*mindestlast) : QVariant(QMetaType(QMetaType::Double)), QVariant(hoechstlast),
          leerlast ? QVariant(*leerlast) : QVariant(QMetaType(QMetaType::Double))})
        q.bind(v);
    if (withCounter)
        q.bind(wiegenummer);
    q.execute();

    // Adds the station's row if it is missing, copying the site row just updated, so the update
    // below always finds a row. Its Added result is not needed here, and neu=0 in the update marks
    // the station as configured even if insertStation has just written 1.
    insertStation(db, station);
    q.clear();
    q.add(QStringLiteral("update station_konfiguration set neu=0, waage=?, schnittstelle_waage=?, ip_waage=?,"))
        .add(
            QStringLiteral(" port_waage=?, geraet_waage=?, zusatzanzeige=?, ip_zusatzanzeige=?, port_zusatzanzeige=?,"))
        .add(QStringLiteral(" rfid=?, rfid_ip=?, video=?, url_webcam=?, bild1_hoehe=?, bild1_breite=?, bild1_x=?,"))
        .add(QStringLiteral(" bild1_y=?, bild2_hoehe=?, bild2_breite=?, bild2_x=?, bild2_y=?, standbild1_url=?,"))
        .add(QStringLiteral(" standbild2_url=?, erstwiegungsdruck=?, erstwiegungsdruck_vorschau=?,"))
        .add(QStringLiteral(" summendruck_vorschau=?, einzelwiegung_vorschau=?, serverfenster=? where station=?"));
    // This list must follow the placeholders of the update one by one, with station last for the
    // where clause; a shifted entry would write a value into the wrong column.
    for (const QVariant& v : {QVariant(waage),
                              QVariant(schnittstelle_waage),
                              QVariant(ip_waage),
                              QVariant(port_waage),
                              QVariant(geraet_waage),
                              QVariant(zusatzanzeige),
                              QVariant(ip_zusatzanzeige),
                              QVariant(port_zusatzanzeige),
                              QVariant(rfid),
                              QVariant(rfid_ip),
                              QVariant(video),
                              QVariant(url_webcam),
                              QVariant(bild1_hoehe),
                              QVariant(bild1_breite),
                              QVariant(bild1_x),
                              QVariant(bild1_y),
                              QVariant(bild2_hoehe),
                              QVariant(bild2_breite),
                              QVariant(bild2_x),
                              QVariant(bild2_y),
                              QVariant(standbild1_url),
                              QVariant(standbild2_url),
                              QVariant(erstwiegungsdruck),
                              QVariant(erstwiegungsdruck_vorschau),
                              QVariant(summendruck_vorschau),
                              QVariant(einzelwiegung_vorschau),
                              QVariant(serverfenster),
                              QVariant(station)})
        q.bind(v);
    q.execute();
    // Only here do the site and station updates become visible together.
    tx.commit();
}
