#pragma once

#include <optional>
#include <QString>

class Database;

// The single row of the table konfiguration, as read at one moment.
struct Configuration
{
    qint64 wiegenummer = 0;
    bool waage = false;
    QString schnittstelle_waage;
    QString ip_waage;
    int port_waage = 0;
    // The serial scale's device by its system name (/dev/ttyUSB0); empty: port number port_waage.
    QString geraet_waage;
    bool zusatzanzeige = false;
    QString ip_zusatzanzeige;
    int port_zusatzanzeige = 0;
    bool rfid = false;
    QString rfid_ip;
    bool video = false;
    QString url_webcam;
    int bild1_hoehe = 0, bild1_breite = 0, bild1_x = 0, bild1_y = 0;
    int bild2_hoehe = 0, bild2_breite = 0, bild2_x = 0, bild2_y = 0;
    bool erstwiegungsdruck = false;
    bool erstwiegungsdruck_vorschau = false;
    bool summendruck_vorschau = false;
    bool einzelwiegung_vorschau = false;
    bool serverfenster = false;
    bool benutzersteuerung = false;
    // The legal-for-trade scale: its interval e, its minimum and maximum load, and the weight up to
    // which the bridge counts as empty, in kg. Min and the empty bridge are 20 e unless set.
    double eichwert = 10;
    std::optional<double> mindestlast;
    double hoechstlast = 60000;
    std::optional<double> leerlast;
    // The cameras' still images (most IP cameras offer one): photos 1 and 2 are taken from them
    // when set, else from the webcam page.
    QString standbild1_url;
    QString standbild2_url;

    double minLoad() const { return mindestlast.value_or(20 * eichwert); }
    double emptyBridge() const { return leerlast.value_or(20 * eichwert); }

    // The interface texts are compared exactly, letter case included: "seriell" is neither.
    bool isSerial() const { return schnittstelle_waage == QLatin1String("SERIELL"); }
    bool isTcp() const { return schnittstelle_waage == QLatin1String("TCP-IP"); }

    // Reads the first row; throws DatabaseError when there is none.
    static Configuration load(Database& db);
    // Writes every column into the row. The weigh-number counter only when asked: it moves with every
    // weighing, and a page that shows an older value must not set it back. A counter below the
    // highest stored weigh number is refused (DatabaseError) and nothing is written.
    void save(Database& db, bool withCounter) const;
};
