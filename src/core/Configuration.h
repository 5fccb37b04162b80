#pragma once

#include <optional>
#include <QString>
#include <QStringList>

class Database;

// A station's configuration as read at one moment: the site's settings from the single row of
// konfiguration (weigh-number counter, user control, the scale's limits) and the station's own from
// its row of station_konfiguration (devices, cameras, printing, message window). Stations sharing a
// server share the site but never each other's devices.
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

    // The station's devices were switched off when it was added, and it has not been configured since.
    bool neu = false;

    double minLoad() const { return mindestlast.value_or(20 * eichwert); }
    double emptyBridge() const { return leerlast.value_or(20 * eichwert); }

    // The interface texts are compared exactly, letter case included: "seriell" is neither.
    bool isSerial() const { return schnittstelle_waage == QLatin1String("SERIELL"); }
    bool isTcp() const { return schnittstelle_waage == QLatin1String("TCP-IP"); }

    // The site's settings and those of the station of that name; throws DatabaseError when there is
    // no site row or the station has no settings yet (addStation gives it some).
    static Configuration load(Database& db, const QString& station);
    // The site's settings alone, the station's fields at their defaults: for what is no station.
    static Configuration loadSite(Database& db);
    // Writes the site's settings and the station's (adding its row if missing); the station counts as
    // configured from then on. The weigh-number counter only when asked: it moves with every
    // weighing, and a page that shows an older value must not set it back. A counter below the
    // highest stored weigh number is refused (DatabaseError) and nothing is written.
    void save(Database& db, const QString& station, bool withCounter) const;

    // How a station came by its settings.
    enum class Added
    {
        Known,     // it had them already
        TookOver,  // the first station: the devices the site's row held before stations had their own
        DevicesOff // a later one: the same settings with its devices switched off, so that two stations
                   // never answer the same scale or reader by accident
    };
    static Added addStation(Database& db, const QString& station);
    // The names of the stations that have settings, in order.
    static QStringList stations(Database& db);
};
