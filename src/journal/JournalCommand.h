#pragma once

#include <QString>

class QTextStream;

// `pondamir --check-journal`: the journal check without a window, for a job run every night. Opens
// the station's database of programFolder (its file, or the server its connection file names; never a
// new one), writes the report to out and problems to err. Returns 0 when the check found nothing, 1
// when it found something, 2 when it could not run. After a clean check the head is anchored.
namespace JournalCommand {

int run(const QString& programFolder, QTextStream& out, QTextStream& err);

} // namespace JournalCommand
