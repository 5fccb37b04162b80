/*
 * Opens the station database, runs the journal check against the program folder's anchor file,
 * writes a heading with time, database, version and program hash followed by the report, and turns
 * the outcome into the exit code.
 */
#include "JournalCommand.h"

#include "Database.h"
#include "DatabaseError.h"
#include "JournalAnchors.h"
#include "JournalCheck.h"
#include "SoftwareIdentity.h"

#include <QDateTime>
#include <QDir>
#include <QTextStream>

namespace JournalCommand {

int run(const QString& programFolder, QTextStream& out, QTextStream& err)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("Data/daten.db"));
    const QString anchorFile = JournalAnchors::fileIn(programFolder);
    try {
        Database db;
        db.open(path, false);
        const JournalCheck::Report report = JournalCheck::run(db, anchorFile);
        out << QStringLiteral("Prüfung des Wiegeprotokolls, %1\n%2\nPondamir %3, SHA-256 %4\n\n")
                   .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), db.description(),
                        SoftwareIdentity::version(), SoftwareIdentity::programHash());
        out << report.lines().join(QLatin1Char('\n')) << Qt::endl;
        // A report with findings returns 1 before anchoring, so this command notes no anchor for a
        // chain that has findings.
        if (!report.clean())
            return 1;
        QString error;
        // A failed note goes only to err: the check itself found nothing, so the exit code stays
        // 0.
        if (!JournalAnchors::note(db, anchorFile, &error))
            err << error << Qt::endl;
        return 0;
    } catch (const DatabaseError& e) {
        err << QStringLiteral("Das Wiegeprotokoll kann nicht geprüft werden: %1").arg(e.text()) << Qt::endl;
        return 2;
    }
}

} // namespace JournalCommand
