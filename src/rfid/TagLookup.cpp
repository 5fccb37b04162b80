/*
 * find maps the first firmenstamm row whose RFID column equals tag into a Company. openFirstRow
 * searches an erstwiegungen query that is already open for a company's row.
 */
#include "TagLookup.h"

#include "Query.h"

namespace TagLookup {

std::optional<Company> find(Database& db, const QString& tag)
{
    Query q(db);
    q.setSql(QStringLiteral("Select * from firmenstamm where ( RFID=?)"), {tag});
    q.open();
    // An unknown tag gives no company rather than an error.
    if (!q.hasCurrentRow())
        return std::nullopt;
    auto text = [&q](const char* column) { return q.field(QString::fromLatin1(column)).asText(); };
    Company c;
    c.id = q.field(QStringLiteral("id")).asInt();
    c.name = text("Firmenname");
    c.address = text("Adresse");
    c.plz = text("plz");
    c.ort = text("ort");
    c.trigger = text("rfid_ausloeser");
    c.product = q.field(QStringLiteral("RFID_Material")).asInt();
    c.vehicle = q.field(QStringLiteral("RFID_Fahrzeug")).asInt();
    return c;
}

int openFirstRow(const Query& erstwiegungen, qint64 companyId)
{
    const int column = erstwiegungen.columnIndex(QStringLiteral("Firma_id"));
    // A query without a Firma_id column matches no company.
    if (column < 0)
        return -1;
    // The rows are scanned in the query's order, so the first match wins.
    for (int row = 0; row < erstwiegungen.rowCount(); ++row) {
        if (erstwiegungen.field(row, column).asInt() == companyId)
            return row;
    }
    return -1;
}

} // namespace TagLookup
