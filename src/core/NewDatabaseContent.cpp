/*
 * Fills a freshly created database, in this order: one configuration row with all devices off, the
 * placeholder company, product and vehicle rows, the designer's field list, the default ticket
 * layouts, and a Superuser named admin. Everything goes through the given Database, without a
 * transaction of its own.
 */
#include "NewDatabaseContent.h"

#include "Database.h"
#include "DefaultLayouts.h"
#include "PasswordHash.h"
#include "Query.h"

namespace {

// A designer field name and the column expression it prints, as plain C strings for the static
// table.
struct FieldEntry
{
    const char* name;
    const char* column;
};

// Every printable column of wiegung_gesamt, under the name the designer offers.
const FieldEntry Fields[] = {
    {"Wiegenummer", "wiegenummer"},
    {"Wiegeart", "wiegeart"},
    {"Datum", "datum"},
    {"Datum Zweitwiegung", "datum_zweitwiegung"},
    {"Firma", "namegesamt"},
    {"Firmenname", "Firmagesamt"},
    {"Adresse", "Adresse"},
    {"PLZ", "plz"},
    {"Ort", "ort"},
    {"Kunde/Lieferant", "Kunde_Lieferant"},
    {"Produkt", "produktgesamt"},
    {"Fahrzeug", "fahrzeuggesamt"},
    {"Fahrzeug Tara", "Fahrzeugstamm.Tara"},
    {"Brutto", "brutto"},
    {"Tara", "wiegung.Tara"},
    {"Tara-Art", "taraart"},
    {"Netto", "netto"},
    {"Brutto Alibi", "brutto_alibi"},
    {"Tara Alibi", "tara_alibi"},
    {"Netto Alibi", "netto_alibi"},
    {"Richtung", "ein_oder_aus"},
    {"RFID", "RFID"},
    {"Prüfcode", "pruefcode"},
};

} // namespace

namespace NewDatabaseContent {

void addField(Database& db, const QString& name, const QString& column, const QString& tabelle)
{
    // Inserts one row per call; nothing here checks whether the name is already there.
    Query(db)
        .setSql(QStringLiteral("INSERT INTO ausdrucke_dbfelder (feldname, tabelle, spalte) VALUES (?, ?, ?)"),
                {name, tabelle, column})
        .execute();
}

void write(Database& db)
{
    Query q(db);
    // The values follow the column list position by position. The last two set serverfenster to 1
    // and benutzersteuerung to 0, which leaves user control off.
    q.setSql(
         QStringLiteral("INSERT INTO konfiguration (wiegenummer, waage, schnittstelle_waage, ip_waage, port_waage,"
                        " zusatzanzeige, ip_zusatzanzeige, port_zusatzanzeige, rfid, rfid_ip, video, url_webcam,"
                        " bild1_hoehe, bild1_breite, bild1_x, bild1_y, bild2_hoehe, bild2_breite, bild2_x, bild2_y,"
                        " erstwiegungsdruck, erstwiegungsdruck_vorschau, summendruck_vorschau, einzelwiegung_vorschau,"
                        " serverfenster, benutzersteuerung)"
                        " VALUES (0, 0, 'TCP-IP', '127.0.0.1', 23, 0, '127.0.0.1', 24, 0, '127.0.0.1', 0, '',"
                        " 240, 320, 420, 160, 0, 320, 760, 160, 1, 1, 1, 1, 1, 0)"))
        .execute();

    // The rows that quick-entry weighings point at: the name is NULL.
    q.setSql(QStringLiteral("INSERT INTO firmenstamm (Firmenname, Adresse, plz, ort, rfid, Kunde_Lieferant)"
                            " VALUES (NULL, '', '', '', '', 'A')"))
        .execute();
    // Like the company row, these rows carry a NULL name.
    q.setSql(QStringLiteral("INSERT INTO produktstamm (Artikelbezeichnung) VALUES (NULL)")).execute();
    q.setSql(QStringLiteral("INSERT INTO fahrzeugstamm (Fahrzeugbeschreibung, Tara) VALUES (NULL, 0)")).execute();

    // All these fields go under the default table wiegung_gesamt; only Softwarekennung is stored
    // under programm.
    for (const FieldEntry& f : Fields)
        addField(db, QString::fromUtf8(f.name), QString::fromUtf8(f.column));
    addField(db, QStringLiteral("Softwarekennung"), QStringLiteral("softwarekennung"), QStringLiteral("programm"));

    DefaultLayouts::write(db);

    // The admin password is stored as the fixed default hash, in the format that
    // PasswordHash::verify parses.
    q.setSql(QStringLiteral("INSERT INTO benutzer (Anzeigename, Benutzername, Kennwort, Berechtigung)"
                            " VALUES ('Superuser', 'admin', ?, 'Superuser')"),
             {QString::fromLatin1(PasswordHash::DefaultAdminHash)})
        .execute();
}

} // namespace NewDatabaseContent
