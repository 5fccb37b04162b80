// Opens (and so creates) a station's database and exits: the first start as far as the file is
// concerned, or the start that gives an older file its own key. The test kills it at random moments.
//   createdb <file> [--kill-at <step>] [--pause-at <step> <ms>]
// stop the process (SIGKILL) or let it wait at a step of giving the file its key.
#include "Database.h"
#include "SqlCipherEngine.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace {
int g_killAt = 0;
int g_pauseAt = 0;
int g_pauseMs = 0;

void atStep(int step)
{
    if (step == g_pauseAt) {
        std::fprintf(stdout, "pause %d\n", step);
        std::fflush(stdout);
        QThread::msleep(static_cast<unsigned long>(g_pauseMs));
    }
    if (step == g_killAt)
        std::raise(SIGKILL);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kill-at"))
            g_killAt = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--pause-at")) {
            g_pauseAt = args.value(++i).toInt();
            g_pauseMs = args.value(++i).toInt();
        }
    }
    SqlCipherEngine::giveOwnKeyStep = atStep;
    try {
        Database db;
        db.open(args.value(1), true);
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        std::fputc('\n', stderr);
        return 1;
    }
    return 0;
}
