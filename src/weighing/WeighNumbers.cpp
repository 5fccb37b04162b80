/*
 * Hands out the next weigh number from one of two places, chosen by whether the database is
 * diverted. Without the server, it takes the lowest number of this station's reserved block in
 * ausgang_nummern. Otherwise, it takes the shared counter in konfiguration. WeighingRecorder calls
 * it inside its transaction, right before it inserts the row.
 */
#include "WeighNumbers.h"

#include "Database.h"
#include "DatabaseError.h"
#include "Query.h"

namespace WeighNumbers {

qint64 draw(Database& db)
{
    Query q(db);
    // Taking the number and moving von past it keep "von <= bis" as the mark of a block with
    // numbers left. Example: von 500, bis 500 returns 500 and sets von to 501, so the next call
    // finds no row and throws.
    if (db.diverted()) {
        // Without the server: the next number of the block it reserved for this station.
        q.setSql(QStringLiteral("select von from ausgang_nummern where von <= bis order by von limit 1"));
        q.open();
        if (!q.hasCurrentRow())
            throw DatabaseError(QStringLiteral("Ohne Datenbankserver ist keine Wiegenummer mehr frei: der Nummernblock "
                                               "dieser Station ist aufgebraucht."));
        const qint64 n = q.field(0, 0).asInt();
        q.setSql(QStringLiteral("update ausgang_nummern set von=von+1 where von=?"), {n}).execute();
        return n;
    }
    // Increment first and read afterwards, so the value read is the one this call has just raised
    // the counter to.
    q.setSql(QStringLiteral("update konfiguration set wiegenummer=wiegenummer+1")).execute();
    q.setSql(QStringLiteral("select wiegenummer from konfiguration"));
    q.open();
    if (!q.hasCurrentRow())
        throw DatabaseError(QStringLiteral("Die Tabelle konfiguration enthält keine Zeile."), q.sql());
    return q.field(QStringLiteral("wiegenummer")).asInt();
}

} // namespace WeighNumbers
