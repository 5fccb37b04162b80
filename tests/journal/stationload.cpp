// One station storing weighings as fast as its operator could press the button: opens the database
// of the station folder given and stores the given number of single weighings through the station's
// own path. Prints each weigh number; every error an operator would have seen goes to stderr, and
// the exit code is their number.
#include "Database.h"
#include "DatabaseError.h"
#include "WeighingRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout), err(stderr);
    Database db;
    try {
        db.open(QDir(args.value(1)).filePath(QStringLiteral("Data/daten.db")), false);
    } catch (const DatabaseError& e) {
        err << e.text() << Qt::endl;
        return 100;
    }
    int errors = 0;
    const int count = args.value(2).toInt();
    for (int i = 0; i < count; ++i) {
        WeighingRecorder::Inputs in;
        in.weight = QString::number(20000 + i);
        in.tare = QStringLiteral("9000");
        in.alibi = QStringLiteral("%1-%2").arg(args.value(3)).arg(i);
        in.companyId = in.productId = in.vehicleId = QStringLiteral("1");
        try {
            out << WeighingRecorder(db).storeSingle(in) << '\n';
        } catch (const DatabaseError& e) {
            err << e.explained() << Qt::endl;
            ++errors;
        }
    }
    return errors;
}
