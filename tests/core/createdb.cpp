// Opens (and so creates) a station's database and exits: the first start as far as the file is
// concerned. The test kills it at random moments.
#include "Database.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        Database db;
        db.open(app.arguments().value(1), true);
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        std::fputc('\n', stderr);
        return 1;
    }
    return 0;
}
