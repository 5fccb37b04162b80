#include "Schema.h"

#include "Database.h"
#include "DatabaseEngine.h"
#include "DatabaseError.h"
#include "Journal.h"
#include "NewDatabaseContent.h"
#include "PasswordHash.h"
#include "Query.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Texts compare without regard to letter case; booleans are 0/1; dates are local time texts
// "YYYY-MM-DD HH:MM:SS" in columns declared DATETIME, so that reading them gives a German date.
const char* const Tables = R"SQL(
CREATE TABLE konfiguration (
    wiegenummer INTEGER NOT NULL DEFAULT 0,
    waage INTEGER NOT NULL DEFAULT 0,
    schnittstelle_waage TEXT COLLATE NOCASE,
    ip_waage TEXT COLLATE NOCASE,
    port_waage INTEGER NOT NULL DEFAULT 0,
    zusatzanzeige INTEGER NOT NULL DEFAULT 0,
    ip_zusatzanzeige TEXT COLLATE NOCASE,
    port_zusatzanzeige INTEGER NOT NULL DEFAULT 0,
    rfid INTEGER NOT NULL DEFAULT 0,
    rfid_ip TEXT COLLATE NOCASE,
    video INTEGER NOT NULL DEFAULT 0,
    url_webcam TEXT COLLATE NOCASE,
    bild1_hoehe INTEGER NOT NULL DEFAULT 0,
    bild1_breite INTEGER NOT NULL DEFAULT 0,
    bild1_x INTEGER NOT NULL DEFAULT 0,
    bild1_y INTEGER NOT NULL DEFAULT 0,
    bild2_hoehe INTEGER NOT NULL DEFAULT 0,
    bild2_breite INTEGER NOT NULL DEFAULT 0,
    bild2_x INTEGER NOT NULL DEFAULT 0,
    bild2_y INTEGER NOT NULL DEFAULT 0,
    erstwiegungsdruck INTEGER NOT NULL DEFAULT 0,
    erstwiegungsdruck_vorschau INTEGER NOT NULL DEFAULT 0,
    summendruck_vorschau INTEGER NOT NULL DEFAULT 0,
    einzelwiegung_vorschau INTEGER NOT NULL DEFAULT 0,
    serverfenster INTEGER NOT NULL DEFAULT 0,
    benutzersteuerung INTEGER NOT NULL DEFAULT 0,
    geraet_waage TEXT NOT NULL DEFAULT '',
    eichwert REAL NOT NULL DEFAULT 10,
    mindestlast REAL,
    hoechstlast REAL NOT NULL DEFAULT 60000,
    leerlast REAL,
    standbild1_url TEXT NOT NULL DEFAULT '',
    standbild2_url TEXT NOT NULL DEFAULT ''
);
CREATE TABLE benutzer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Anzeigename TEXT COLLATE NOCASE,
    Benutzername TEXT COLLATE NOCASE,
    Kennwort TEXT,
    Berechtigung TEXT COLLATE NOCASE
);
CREATE TABLE firmenstamm (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Firmenname TEXT COLLATE NOCASE,
    Adresse TEXT COLLATE NOCASE DEFAULT '',
    plz TEXT COLLATE NOCASE DEFAULT '',
    ort TEXT COLLATE NOCASE DEFAULT '',
    rfid TEXT COLLATE NOCASE DEFAULT '',
    rfid_ausloeser TEXT COLLATE NOCASE DEFAULT '',
    inaktiv INTEGER NOT NULL DEFAULT 0,
    Kunde_Lieferant TEXT COLLATE NOCASE DEFAULT '',
    RFID_Material INTEGER DEFAULT 0,
    RFID_Fahrzeug INTEGER DEFAULT 0
);
CREATE TABLE fahrzeugstamm (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Fahrzeugbeschreibung TEXT COLLATE NOCASE,
    Tara REAL DEFAULT 0,
    inaktiv INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE produktstamm (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Artikelbezeichnung TEXT COLLATE NOCASE,
    inaktiv INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE fahrzeug_zu_firma (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    firmen_id INTEGER,
    fahrzeug_id INTEGER
);
CREATE TABLE wiegung (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    wiegenummer INTEGER,
    wiegeart TEXT COLLATE NOCASE,
    datum DATETIME,
    Firma_id INTEGER,
    Material_id INTEGER,
    Fahrzeug_id INTEGER,
    schnellfirma TEXT COLLATE NOCASE,
    schnellmaterial TEXT COLLATE NOCASE,
    schnellfahrzeug TEXT COLLATE NOCASE,
    RFID TEXT COLLATE NOCASE,
    brutto REAL,
    Tara REAL,
    netto REAL,
    brutto_alibi TEXT COLLATE NOCASE,
    tara_alibi TEXT COLLATE NOCASE,
    netto_alibi TEXT COLLATE NOCASE,
    ein_oder_aus TEXT COLLATE NOCASE,
    datum_zweitwiegung DATETIME,
    simulation INTEGER,
    tara_art TEXT COLLATE NOCASE
);
CREATE TABLE ausdrucke (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung TEXT COLLATE NOCASE,
    xbeginn INTEGER NOT NULL DEFAULT 0,
    ybeginn INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE ausdrucke_fixtexte (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ausdruckart TEXT COLLATE NOCASE,
    bezeichnung TEXT COLLATE NOCASE,
    anzeigetext TEXT COLLATE NOCASE,
    schriftart TEXT COLLATE NOCASE,
    farbe TEXT COLLATE NOCASE,
    x INTEGER NOT NULL DEFAULT 0,
    y INTEGER NOT NULL DEFAULT 0,
    schriftgroesse INTEGER NOT NULL DEFAULT 11,
    schriftschnitt TEXT COLLATE NOCASE DEFAULT '0000',
    feldart TEXT COLLATE NOCASE
);
CREATE TABLE ausdrucke_bilder (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ausdruckart TEXT COLLATE NOCASE,
    bezeichnung TEXT COLLATE NOCASE,
    x INTEGER NOT NULL DEFAULT 0,
    y INTEGER NOT NULL DEFAULT 0,
    datei TEXT,
    hoehe INTEGER NOT NULL DEFAULT 0,
    breite INTEGER NOT NULL DEFAULT 0,
    stretch INTEGER NOT NULL DEFAULT 0,
    bildart TEXT COLLATE NOCASE,
    webcamnummer INTEGER
);
CREATE TABLE ausdrucke_shapes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ausdruckart TEXT COLLATE NOCASE,
    bezeichnung TEXT COLLATE NOCASE,
    x INTEGER NOT NULL DEFAULT 0,
    y INTEGER NOT NULL DEFAULT 0,
    shapehoehe INTEGER NOT NULL DEFAULT 0,
    shapebreite INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE ausdrucke_dbfelder (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    feldname TEXT COLLATE NOCASE,
    tabelle TEXT COLLATE NOCASE,
    spalte TEXT COLLATE NOCASE
);

-- What the lists and the evaluation query: the open first weighings, the last 24 hours by kind,
-- a weighing by its number, and the totals per company, vehicle and product.
CREATE INDEX wiegung_art_datum ON wiegung (wiegeart, datum);
CREATE INDEX wiegung_nummer ON wiegung (wiegenummer, Firma_id);
CREATE INDEX wiegung_firma_summen ON wiegung (Firma_id, wiegeart, ein_oder_aus, brutto, Tara, netto);
CREATE INDEX wiegung_datum ON wiegung (datum);
CREATE INDEX wiegung_fahrzeug ON wiegung (Fahrzeug_id, ein_oder_aus, netto);
CREATE INDEX wiegung_material ON wiegung (Material_id, ein_oder_aus, netto);
CREATE INDEX firmenstamm_rfid ON firmenstamm (rfid);
CREATE INDEX fahrzeug_zu_firma_firma ON fahrzeug_zu_firma (firmen_id);
CREATE INDEX ausdrucke_fixtexte_art ON ausdrucke_fixtexte (ausdruckart);
CREATE INDEX ausdrucke_bilder_art ON ausdrucke_bilder (ausdruckart);
CREATE INDEX ausdrucke_shapes_art ON ausdrucke_shapes (ausdruckart);
)SQL";

// The settings of each station, by its name: its devices and their addresses, its cameras, its
// printing and its message window. The site's settings stay in konfiguration; its columns of the
// same names are the devices as they were before stations had their own, and the first station
// takes them over. neu: a later station's devices start switched off, until it is configured.
const char* const StationTable = R"SQL(
CREATE TABLE station_konfiguration (
    station TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    neu INTEGER NOT NULL DEFAULT 0,
    waage INTEGER NOT NULL DEFAULT 0,
    schnittstelle_waage TEXT COLLATE NOCASE,
    ip_waage TEXT COLLATE NOCASE,
    port_waage INTEGER NOT NULL DEFAULT 0,
    geraet_waage TEXT NOT NULL DEFAULT '',
    zusatzanzeige INTEGER NOT NULL DEFAULT 0,
    ip_zusatzanzeige TEXT COLLATE NOCASE,
    port_zusatzanzeige INTEGER NOT NULL DEFAULT 0,
    rfid INTEGER NOT NULL DEFAULT 0,
    rfid_ip TEXT COLLATE NOCASE,
    video INTEGER NOT NULL DEFAULT 0,
    url_webcam TEXT COLLATE NOCASE,
    bild1_hoehe INTEGER NOT NULL DEFAULT 0,
    bild1_breite INTEGER NOT NULL DEFAULT 0,
    bild1_x INTEGER NOT NULL DEFAULT 0,
    bild1_y INTEGER NOT NULL DEFAULT 0,
    bild2_hoehe INTEGER NOT NULL DEFAULT 0,
    bild2_breite INTEGER NOT NULL DEFAULT 0,
    bild2_x INTEGER NOT NULL DEFAULT 0,
    bild2_y INTEGER NOT NULL DEFAULT 0,
    standbild1_url TEXT NOT NULL DEFAULT '',
    standbild2_url TEXT NOT NULL DEFAULT '',
    erstwiegungsdruck INTEGER NOT NULL DEFAULT 0,
    erstwiegungsdruck_vorschau INTEGER NOT NULL DEFAULT 0,
    summendruck_vorschau INTEGER NOT NULL DEFAULT 0,
    einzelwiegung_vorschau INTEGER NOT NULL DEFAULT 0,
    serverfenster INTEGER NOT NULL DEFAULT 0
);
)SQL";

// One company per tag, whatever the letter case (the column compares without it); the alibi
// numbers looked up before a reading is stored, so that the same reading is never stored twice.
const char* const EvidenceIndexes = R"SQL(
CREATE UNIQUE INDEX firmenstamm_rfid_einmal ON firmenstamm (rfid) WHERE rfid <> '';
CREATE INDEX wiegung_brutto_alibi ON wiegung (brutto_alibi);
CREATE INDEX wiegung_tara_alibi ON wiegung (tara_alibi);
)SQL";

// A quick-entry weighing points at the master row with the NULL name and keeps the typed name in
// the weighing itself, so every name column falls back to the weighing's own text.
// The weighing journal: appended to with every change of a weighing, never changed; see Journal.
const char* const JournalTable = R"SQL(
CREATE TABLE wiegeprotokoll (
    id INTEGER PRIMARY KEY,
    zeit TEXT NOT NULL,
    benutzer TEXT NOT NULL,
    aktion TEXT NOT NULL,
    wiegung_id INTEGER NOT NULL,
    wiegenummer INTEGER,
    zeile TEXT NOT NULL,
    vorheriger_hash TEXT NOT NULL,
    hash TEXT NOT NULL
);
CREATE INDEX wiegeprotokoll_zeile ON wiegeprotokoll (wiegung_id, id);
CREATE TRIGGER wiegeprotokoll_unveraendert BEFORE UPDATE ON wiegeprotokoll
BEGIN SELECT RAISE(ABORT, 'Das Wiegeprotokoll wird nur fortgeschrieben.'); END;
CREATE TRIGGER wiegeprotokoll_vollstaendig BEFORE DELETE ON wiegeprotokoll
BEGIN SELECT RAISE(ABORT, 'Das Wiegeprotokoll wird nur fortgeschrieben.'); END;
)SQL";

// The photos of the weighings, kept in the database when it is on a server, so that every station
// shows every weighing's photos (PNG; the station's own files stay BMP in Dokumentation).
const char* const PhotoTable = R"SQL(
CREATE TABLE wiegebilder (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    wiegenummer INTEGER NOT NULL,
    kamera INTEGER NOT NULL,
    bild BLOB NOT NULL
);
CREATE UNIQUE INDEX wiegebilder_nummer ON wiegebilder (wiegenummer, kamera);
)SQL";

// What the server does with triggers of its own kind: the journal refuses changes and emptying,
// and the totals follow every change of a weighing.
const char* const ServerTriggers = R"SQL(
CREATE FUNCTION wiegeprotokoll_fortschreiben() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'Das Wiegeprotokoll wird nur fortgeschrieben.';
END $$;
CREATE TRIGGER wiegeprotokoll_unveraendert BEFORE UPDATE ON wiegeprotokoll
    FOR EACH ROW EXECUTE FUNCTION wiegeprotokoll_fortschreiben();
CREATE TRIGGER wiegeprotokoll_vollstaendig BEFORE DELETE ON wiegeprotokoll
    FOR EACH ROW EXECUTE FUNCTION wiegeprotokoll_fortschreiben();
CREATE TRIGGER wiegeprotokoll_nicht_leeren BEFORE TRUNCATE ON wiegeprotokoll
    FOR EACH STATEMENT EXECUTE FUNCTION wiegeprotokoll_fortschreiben();

CREATE TABLE stammsummen (
    art text NOT NULL,
    stamm_id bigint NOT NULL,
    richtung text NOT NULL,
    gramm bigint NOT NULL DEFAULT 0,
    PRIMARY KEY (art, stamm_id, richtung)
);
-- Grams rounded half away from zero, as on the file.
CREATE FUNCTION stammsummen_gramm(netto double precision) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT round((COALESCE(netto, 0) * 1000)::numeric)::bigint $$;
)SQL";

// The totals' triggers on the server: one booking per statement from the rows it changed (its
// transition tables), so that a statement writing many weighings changes each total once.
QString serverTotalsTriggers()
{
    const auto shares = [](const char* rows, const char* sign) {
        return QStringLiteral("SELECT a.art, a.stamm_id, upper(z.ein_oder_aus::text) AS richtung,"
                              " %2 * stammsummen_gramm(z.netto) AS gramm FROM %1 z"
                              " CROSS JOIN LATERAL (VALUES ('F', z.firma_id), ('P', z.material_id),"
                              " ('V', z.fahrzeug_id)) AS a(art, stamm_id)"
                              " WHERE a.stamm_id IS NOT NULL AND upper(z.ein_oder_aus::text) IN ('E', 'A')")
            .arg(QLatin1String(rows), QLatin1String(sign));
    };
    const auto function = [&](const char* name, const QString& added, const QString& all) {
        QString body;
        if (!added.isEmpty())
            body += QStringLiteral("INSERT INTO stammsummen (art, stamm_id, richtung) SELECT DISTINCT art, stamm_id,"
                                   " richtung FROM (%1) x ON CONFLICT DO NOTHING;\n")
                        .arg(added);
        body += QStringLiteral("UPDATE stammsummen s SET gramm = s.gramm + d.gramm FROM (SELECT art, stamm_id,"
                               " richtung, sum(gramm) AS gramm FROM (%1) x GROUP BY art, stamm_id, richtung) d"
                               " WHERE s.art = d.art AND s.stamm_id = d.stamm_id AND s.richtung = d.richtung"
                               " AND d.gramm <> 0;\n")
                    .arg(all);
        return QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n%2RETURN NULL;\nEND $$;\n")
            .arg(QLatin1String(name), body);
    };
    const QString added = shares("neu", "1"), removed = shares("alt", "-1");
    return function("stammsummen_neu", added, added) + function("stammsummen_weg", {}, removed) +
           function("stammsummen_anders", added, removed + QStringLiteral(" UNION ALL ") + added) +
           QStringLiteral(
               "CREATE TRIGGER stammsummen_neu AFTER INSERT ON wiegung REFERENCING NEW TABLE AS neu\n"
               "    FOR EACH STATEMENT EXECUTE FUNCTION stammsummen_neu();\n"
               "CREATE TRIGGER stammsummen_weg AFTER DELETE ON wiegung REFERENCING OLD TABLE AS alt\n"
               "    FOR EACH STATEMENT EXECUTE FUNCTION stammsummen_weg();\n"
               "CREATE TRIGGER stammsummen_anders AFTER UPDATE ON wiegung REFERENCING OLD TABLE AS alt NEW TABLE AS neu\n"
               "    FOR EACH STATEMENT EXECUTE FUNCTION stammsummen_anders();\n");
}

const char* const WeighingView = R"SQL(
CREATE VIEW wiegung_gesamt AS
SELECT w.id AS id, w.wiegenummer AS wiegenummer, w.wiegeart AS wiegeart, w.datum AS datum,
       w.Firma_id AS Firma_id, w.Material_id AS Material_id, w.Fahrzeug_id AS Fahrzeug_id,
       w.schnellfirma AS schnellfirma, w.schnellmaterial AS schnellmaterial,
       w.schnellfahrzeug AS schnellfahrzeug, w.RFID AS RFID,
       w.brutto AS brutto, w.Tara AS "wiegung.Tara", w.netto AS netto,
       w.brutto_alibi AS brutto_alibi, w.tara_alibi AS tara_alibi, w.netto_alibi AS netto_alibi,
       w.ein_oder_aus AS ein_oder_aus, w.datum_zweitwiegung AS datum_zweitwiegung,
       w.simulation AS simulation, w.tara_art AS tara_art,
       COALESCE(w.tara_art, CASE WHEN w.tara_alibi = 'Hand' THEN 'Handtara' END) AS taraart,
       f.Firmenname AS Firmenname, f.Adresse AS Adresse, f.plz AS plz, f.ort AS ort,
       f.Kunde_Lieferant AS Kunde_Lieferant,
       COALESCE(f.Firmenname, w.schnellfirma) COLLATE NOCASE AS namegesamt,
       COALESCE(f.Firmenname, w.schnellfirma) COLLATE NOCASE AS Firmagesamt,
       COALESCE(p.Artikelbezeichnung, w.schnellmaterial) COLLATE NOCASE AS produktgesamt,
       COALESCE(v.Fahrzeugbeschreibung, w.schnellfahrzeug) COLLATE NOCASE AS fahrzeuggesamt,
       v.Tara AS "Fahrzeugstamm.Tara",
       (SELECT substr(j.hash, 1, 10) FROM wiegeprotokoll j WHERE j.wiegung_id = w.id ORDER BY j.id DESC LIMIT 1)
           AS pruefcode
FROM wiegung w
LEFT JOIN firmenstamm f ON f.id = w.Firma_id
LEFT JOIN produktstamm p ON p.id = w.Material_id
LEFT JOIN fahrzeugstamm v ON v.id = w.Fahrzeug_id;
)SQL";

// The net weight in and out per company, product and vehicle, kept in step with every change of a
// weighing by triggers, in the same transaction as the change, so the search windows show them
// without adding up the archive. Grams as integers: added and taken away a million times, they
// stay exact.
const char* const Totals = R"SQL(
CREATE TABLE stammsummen (
    art TEXT NOT NULL,
    stamm_id INTEGER NOT NULL,
    richtung TEXT NOT NULL,
    gramm INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (art, stamm_id, richtung)
);
CREATE TRIGGER stammsummen_neu AFTER INSERT ON wiegung BEGIN
    INSERT OR IGNORE INTO stammsummen (art, stamm_id, richtung)
        SELECT a, i, upper(NEW.ein_oder_aus) FROM (SELECT 'F' AS a, NEW.Firma_id AS i UNION ALL
            SELECT 'P', NEW.Material_id UNION ALL SELECT 'V', NEW.Fahrzeug_id)
        WHERE i IS NOT NULL AND upper(NEW.ein_oder_aus) IN ('E', 'A');
    UPDATE stammsummen SET gramm = gramm + CAST(round(COALESCE(NEW.netto, 0) * 1000) AS INTEGER)
        WHERE richtung = upper(NEW.ein_oder_aus) AND ((art = 'F' AND stamm_id = NEW.Firma_id)
            OR (art = 'P' AND stamm_id = NEW.Material_id) OR (art = 'V' AND stamm_id = NEW.Fahrzeug_id));
END;
CREATE TRIGGER stammsummen_weg AFTER DELETE ON wiegung BEGIN
    UPDATE stammsummen SET gramm = gramm - CAST(round(COALESCE(OLD.netto, 0) * 1000) AS INTEGER)
        WHERE richtung = upper(OLD.ein_oder_aus) AND ((art = 'F' AND stamm_id = OLD.Firma_id)
            OR (art = 'P' AND stamm_id = OLD.Material_id) OR (art = 'V' AND stamm_id = OLD.Fahrzeug_id));
END;
CREATE TRIGGER stammsummen_anders AFTER UPDATE OF netto, ein_oder_aus, Firma_id, Material_id, Fahrzeug_id
ON wiegung BEGIN
    UPDATE stammsummen SET gramm = gramm - CAST(round(COALESCE(OLD.netto, 0) * 1000) AS INTEGER)
        WHERE richtung = upper(OLD.ein_oder_aus) AND ((art = 'F' AND stamm_id = OLD.Firma_id)
            OR (art = 'P' AND stamm_id = OLD.Material_id) OR (art = 'V' AND stamm_id = OLD.Fahrzeug_id));
    INSERT OR IGNORE INTO stammsummen (art, stamm_id, richtung)
        SELECT a, i, upper(NEW.ein_oder_aus) FROM (SELECT 'F' AS a, NEW.Firma_id AS i UNION ALL
            SELECT 'P', NEW.Material_id UNION ALL SELECT 'V', NEW.Fahrzeug_id)
        WHERE i IS NOT NULL AND upper(NEW.ein_oder_aus) IN ('E', 'A');
    UPDATE stammsummen SET gramm = gramm + CAST(round(COALESCE(NEW.netto, 0) * 1000) AS INTEGER)
        WHERE richtung = upper(NEW.ein_oder_aus) AND ((art = 'F' AND stamm_id = NEW.Firma_id)
            OR (art = 'P' AND stamm_id = NEW.Material_id) OR (art = 'V' AND stamm_id = NEW.Fahrzeug_id));
END;
)SQL";

// Fills the totals from the weighings there are.
const char* const TotalsFromWeighings = R"SQL(
INSERT INTO stammsummen (art, stamm_id, richtung, gramm)
    SELECT 'F', Firma_id, upper(ein_oder_aus), SUM(CAST(round(COALESCE(netto, 0) * 1000) AS INTEGER)) FROM wiegung
    WHERE Firma_id IS NOT NULL AND upper(ein_oder_aus) IN ('E', 'A') GROUP BY Firma_id, upper(ein_oder_aus);
INSERT INTO stammsummen (art, stamm_id, richtung, gramm)
    SELECT 'P', Material_id, upper(ein_oder_aus), SUM(CAST(round(COALESCE(netto, 0) * 1000) AS INTEGER)) FROM wiegung
    WHERE Material_id IS NOT NULL AND upper(ein_oder_aus) IN ('E', 'A') GROUP BY Material_id, upper(ein_oder_aus);
INSERT INTO stammsummen (art, stamm_id, richtung, gramm)
    SELECT 'V', Fahrzeug_id, upper(ein_oder_aus), SUM(CAST(round(COALESCE(netto, 0) * 1000) AS INTEGER)) FROM wiegung
    WHERE Fahrzeug_id IS NOT NULL AND upper(ein_oder_aus) IN ('E', 'A') GROUP BY Fahrzeug_id, upper(ein_oder_aus);
)SQL";

const char* const Views = R"SQL(
CREATE VIEW Firmenanzeige AS
SELECT f.id AS id, f.Firmenname AS Firmenname, f.Adresse AS Adresse, f.plz AS plz, f.ort AS ort,
       f.rfid AS rfid, f.rfid_ausloeser AS rfid_ausloeser, f.inaktiv AS inaktiv,
       f.Kunde_Lieferant AS Kunde_Lieferant, f.RFID_Material AS RFID_Material,
       f.RFID_Fahrzeug AS RFID_Fahrzeug,
       COALESCE((SELECT s.gramm FROM stammsummen s WHERE s.art = 'F' AND s.stamm_id = f.id AND s.richtung = 'E'), 0)
           / 1000.0 AS netto_ein,
       COALESCE((SELECT s.gramm FROM stammsummen s WHERE s.art = 'F' AND s.stamm_id = f.id AND s.richtung = 'A'), 0)
           / 1000.0 AS netto_aus
FROM firmenstamm f;

CREATE VIEW fahrzeuganzeige AS
SELECT v.id AS id, v.Fahrzeugbeschreibung AS Fahrzeugbeschreibung, v.Tara AS Tara, v.inaktiv AS inaktiv,
       COALESCE((SELECT s.gramm FROM stammsummen s WHERE s.art = 'V' AND s.stamm_id = v.id AND s.richtung = 'E'), 0)
           / 1000.0 AS netto_ein,
       COALESCE((SELECT s.gramm FROM stammsummen s WHERE s.art = 'V' AND s.stamm_id = v.id AND s.richtung = 'A'), 0)
           / 1000.0 AS netto_aus
FROM fahrzeugstamm v;

CREATE VIEW produktanzeige AS
SELECT p.id AS id, p.Artikelbezeichnung AS Artikelbezeichnung, p.inaktiv AS inaktiv,
       COALESCE((SELECT s.gramm FROM stammsummen s WHERE s.art = 'P' AND s.stamm_id = p.id AND s.richtung = 'E'), 0)
           / 1000.0 AS netto_ein,
       COALESCE((SELECT s.gramm FROM stammsummen s WHERE s.art = 'P' AND s.stamm_id = p.id AND s.richtung = 'A'), 0)
           / 1000.0 AS netto_aus
FROM produktstamm p;
)SQL";

QString sql(const char* text)
{
    return QString::fromUtf8(text);
}

// The server's types for the file's: whole numbers of 64 bits, doubles, timestamps to the second,
// and citext for texts that compare ignoring letter case.
QString forServer(const char* fileDdl)
{
    QString ddl = sql(fileDdl);
    const std::pair<const char*, const char*> types[] = {
        {"\\bINTEGER PRIMARY KEY AUTOINCREMENT\\b", "bigserial PRIMARY KEY"},
        {"\\bTEXT COLLATE NOCASE\\b", "citext"},
        {"\\s+COLLATE NOCASE\\b", ""},
        {"\\bINTEGER\\b", "bigint"},
        {"\\bREAL\\b", "double precision"},
        {"\\bDATETIME\\b", "timestamp(0)"},
        {"\\bBLOB\\b", "bytea"},
    };
    for (const auto& [from, to] : types)
        ddl.replace(QRegularExpression(QString::fromLatin1(from)), QString::fromLatin1(to));
    return ddl;
}

// Texts compare ignoring case on the server through citext, which folds letters as the database's
// character type says: with a C or POSIX type only A to Z would fold, and umlauts would not.
void requireCaseFolding(Database& db)
{
    Query q(db);
    q.setSql(QStringLiteral("SELECT lower('ÄÖÜÉ') = 'äöüé'"));
    q.open();
    if (!q.field(0, 0).asBool())
        throw DatabaseError(QStringLiteral(
            "Die Datenbank auf dem Server vergleicht Umlaute nicht ohne Rücksicht auf Groß- und Kleinschreibung. "
            "Bitte die Datenbank mit einer UTF-8-Sprachumgebung anlegen (createdb --locale=C.UTF-8 "
            "--template=template0)."));
}

} // namespace

namespace Schema {

QHash<QString, QString> declaredNames()
{
    // The spellings of all tables and views together, but for names spelt differently in two places
    // (id and ID): those are left as the server gives them.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> found;
        QSet<QString> clashing;
        for (const QHash<QString, QString>& columns : declaredColumns()) {
            for (auto c = columns.cbegin(); c != columns.cend(); ++c) {
                if (found.contains(c.key()) && found[c.key()] != c.value())
                    clashing.insert(c.key());
                found.insert(c.key(), c.value());
            }
        }
        for (const QString& key : clashing)
            found.remove(key);
        return found;
    }();
    return names;
}

QHash<QString, QHash<QString, QString>> declaredColumns()
{
    static const QHash<QString, QHash<QString, QString>> tables = [] {
        QHash<QString, QHash<QString, QString>> found;
        static const QRegularExpression table(QStringLiteral("CREATE TABLE (\\w+) \\((.*?)\\n\\);"),
                                              QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression column(QStringLiteral("^\\s+(\\w+) "), QRegularExpression::MultilineOption);
        static const QRegularExpression view(QStringLiteral("CREATE VIEW (\\w+) AS(.*?);"),
                                             QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression alias(QStringLiteral("\\bAS (\\w+|\"[^\"]+\")"));
        for (const char* ddl : {Tables, StationTable, PhotoTable, JournalTable, WeighingView, Views}) {
            const QString text = sql(ddl);
            for (auto t = table.globalMatch(text); t.hasNext();) {
                const auto m = t.next();
                auto& columns = found[m.captured(1).toLower()];
                for (auto c = column.globalMatch(m.captured(2)); c.hasNext();) {
                    const QString name = c.next().captured(1);
                    if (name != QLatin1String("PRIMARY"))
                        columns.insert(name.toLower(), name);
                }
            }
            for (auto v = view.globalMatch(text); v.hasNext();) {
                const auto m = v.next();
                auto& columns = found[m.captured(1).toLower()];
                for (auto a = alias.globalMatch(m.captured(2)); a.hasNext();) {
                    QString name = a.next().captured(1);
                    if (name.startsWith(QLatin1Char('"')))
                        name = name.mid(1, name.size() - 2);
                    columns.insert(name.toLower(), name);
                }
            }
        }
        return found;
    }();
    return tables;
}

void createNew(Database& db, bool withContent)
{
    Database::Transaction tx(db);
    // Another station may have created the tables while this one waited for the transaction.
    if (db.engine().hasTables())
        return;
    createTables(db, withContent);
    tx.commit();
}

void createTables(Database& db, bool withContent)
{
    if (db.kind() == Database::Kind::Server) {
        requireCaseFolding(db);
        db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
        db.exec(forServer(Tables));
        db.exec(forServer(StationTable));
        db.exec(forServer(EvidenceIndexes));
        db.exec(forServer(PhotoTable));
        db.exec(forServer(JournalTable).section(QStringLiteral("CREATE TRIGGER"), 0, 0));
        db.exec(sql(ServerTriggers));
        db.exec(serverTotalsTriggers());
        db.exec(forServer(WeighingView));
        db.exec(forServer(Views));
    } else {
        db.exec(sql(Tables));
        db.exec(sql(StationTable));
        db.exec(sql(EvidenceIndexes));
        db.exec(sql(PhotoTable));
        db.exec(sql(JournalTable));
        db.exec(sql(Totals));
        db.exec(sql(WeighingView));
        db.exec(sql(Views));
    }
    if (withContent)
        NewDatabaseContent::write(db);
    db.engine().setSchemaVersion(CurrentVersion);
}

void upgrade(Database& db)
{
    const int version = db.engine().schemaVersion();
    if (version > CurrentVersion)
        throw DatabaseError(
            QStringLiteral("Die Datenbank stammt von einer neueren Programmversion (%1).").arg(version));
    if (version < 1)
        throw DatabaseError(QStringLiteral("Die Datei ist keine Pondamir-Datenbank."));
    // No password stays readable in the database until its user logs in next.
    PasswordHash::hashPlainTexts(db);
    if (version == CurrentVersion)
        return;
    const bool server = db.kind() == Database::Kind::Server;
    // The server came with schema 6; it is brought forward from there.
    if (server && version < 6)
        throw DatabaseError(
            QStringLiteral("Die Datenbank stammt von einer älteren Programmversion (%1).").arg(version));
    const auto ddl = [server](const char* text) { return server ? forServer(text) : sql(text); };
    bool viewDropped = false;
    const auto dropWeighingView = [&] {
        if (!viewDropped)
            db.exec(QStringLiteral("DROP VIEW wiegung_gesamt"));
        viewDropped = true;
    };
    // Every step keeps the rows; a step that fails leaves the database as it was.
    Database::Transaction tx(db);
    // The journal first: the weighing view reads from it.
    if (version < 5)
        db.exec(sql(JournalTable));
    if (version < 2) {
        // The time of the second weighing, shown on the ticket beside the first weighing's time.
        db.exec(QStringLiteral("ALTER TABLE wiegung ADD COLUMN datum_zweitwiegung DATETIME"));
        dropWeighingView();
        NewDatabaseContent::addField(db, QStringLiteral("Datum Zweitwiegung"), QStringLiteral("datum_zweitwiegung"));
    }
    if (version < 3) {
        // Totals per master row instead of adding up the archive at every search; an index for date
        // ranges, one that holds the evaluation's sums, and the company beside the weigh number, so a
        // page of the evaluation is found along the numbers without reading the rows it passes.
        db.exec(QStringLiteral("DROP VIEW Firmenanzeige; DROP VIEW fahrzeuganzeige; DROP VIEW produktanzeige;"
                               " DROP INDEX IF EXISTS wiegung_firma; DROP INDEX IF EXISTS wiegung_nummer;"
                               " CREATE INDEX wiegung_nummer ON wiegung (wiegenummer, Firma_id);"
                               " CREATE INDEX wiegung_firma_summen ON wiegung (Firma_id, wiegeart, ein_oder_aus,"
                               " brutto, Tara, netto);"
                               " CREATE INDEX wiegung_datum ON wiegung (datum);"));
        db.exec(sql(Totals));
        db.exec(sql(TotalsFromWeighings));
        db.exec(sql(Views));
    }
    if (version < 4) {
        // A serial scale on a device named by the system (a USB adapter) besides a port number.
        db.exec(QStringLiteral("ALTER TABLE konfiguration ADD COLUMN geraet_waage TEXT NOT NULL DEFAULT ''"));
    }
    if (version < 5) {
        // The journal starts with an entry for every row there is, so that later changes show.
        dropWeighingView();
        NewDatabaseContent::addField(db, QStringLiteral("Prüfcode"), QStringLiteral("pruefcode"));
        NewDatabaseContent::addField(db, QStringLiteral("Softwarekennung"), QStringLiteral("softwarekennung"),
                                     QStringLiteral("programm"));
        Journal::adoptUnrecorded(db, QStringLiteral("Übernahme"));
    }
    if (version < 6) {
        // The photos of the weighings in the database, for the stations of a server.
        db.exec(sql(PhotoTable));
    }
    if (version < 7) {
        // The scale's limits and the cameras' still images; simulated weighings and the kind of a
        // tare that was not weighed are marked. New columns are NULL in the rows there are, so the
        // journal's texts of those rows stay as they were.
        const char* real = server ? "double precision" : "REAL";
        const char* text = server ? "citext" : "TEXT COLLATE NOCASE";
        const char* integer = server ? "bigint" : "INTEGER";
        for (const QString& column :
             {QStringLiteral("eichwert %1 NOT NULL DEFAULT 10").arg(QLatin1String(real)),
              QStringLiteral("mindestlast %1").arg(QLatin1String(real)),
              QStringLiteral("hoechstlast %1 NOT NULL DEFAULT 60000").arg(QLatin1String(real)),
              QStringLiteral("leerlast %1").arg(QLatin1String(real)),
              QStringLiteral("standbild1_url TEXT NOT NULL DEFAULT ''"),
              QStringLiteral("standbild2_url TEXT NOT NULL DEFAULT ''")})
            db.exec(QStringLiteral("ALTER TABLE konfiguration ADD COLUMN ") + column);
        db.exec(QStringLiteral("ALTER TABLE wiegung ADD COLUMN simulation %1").arg(QLatin1String(integer)));
        db.exec(QStringLiteral("ALTER TABLE wiegung ADD COLUMN tara_art %1").arg(QLatin1String(text)));
        // A tag held by several companies stays with the one a read found (the lowest id); the others
        // keep it visibly marked, for the operator to correct, and no read matches it any more.
        db.exec(QStringLiteral("UPDATE firmenstamm SET rfid = rfid || ' (doppelt, Firma ' || CAST(id AS TEXT) || ')'"
                               " WHERE rfid <> '' AND EXISTS (SELECT 1 FROM firmenstamm f2"
                               " WHERE f2.rfid = firmenstamm.rfid AND f2.id < firmenstamm.id)"));
        db.exec(ddl(EvidenceIndexes));
        dropWeighingView();
        NewDatabaseContent::addField(db, QStringLiteral("Tara-Art"), QStringLiteral("taraart"));
    }
    if (version < 8) {
        // Each station its own devices; the row there is stays the site's, and the first station to
        // start takes over its devices (Configuration::addStation).
        db.exec(ddl(StationTable));
    }
    // The view of the weighings names the columns of the current schema: made once, at the end.
    if (viewDropped)
        db.exec(ddl(WeighingView));
    db.engine().setSchemaVersion(CurrentVersion);
    tx.commit();
}

} // namespace Schema
