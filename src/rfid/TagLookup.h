#pragma once

#include <optional>
#include <QString>

class Database;
class Query;

// The company a tag is registered to, with what it asks of the station: its preferred product and
// vehicle, and the weighing its trigger starts.
namespace TagLookup {

struct Company
{
    qint64 id = 0;
    QString name, address, plz, ort;
    // rfid_ausloeser: "Einzelwiegung", "Ein-Ausfahrt" or anything else (no weighing).
    QString trigger;
    // RFID_Material and RFID_Fahrzeug; 0 for none.
    qint64 product = 0;
    qint64 vehicle = 0;
};

// The first company whose rfid is tag (letter case ignored); none for an unknown tag.
std::optional<Company> find(Database& db, const QString& tag);

// The row of erstwiegungen holding the company's first open first weighing, or -1.
int openFirstRow(const Query& erstwiegungen, qint64 companyId);

} // namespace TagLookup
