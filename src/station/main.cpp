#include "GuardedApplication.h"
#include "JournalCommand.h"
#include "ServerCopy.h"
#include "ServerSetup.h"
#include "TForm1.h"
#include "Translations.h"
#include "WidgetPrompt.h"

#include <QTextStream>

int main(int argc, char** argv)
{
    // pondamir --setup-server / --copy-to-server [owner address] [--station-role role]: the site's
    // server database made ready for the stations by its owner, empty or from the station's file.
    for (int i = 1; i < argc; ++i) {
        const bool setUp = qstrcmp(argv[i], "--setup-server") == 0;
        if (setUp || qstrcmp(argv[i], "--copy-to-server") == 0) {
            QCoreApplication app(argc, argv);
            const QStringList rest = QCoreApplication::arguments().mid(i + 1);
            const QString dir = QCoreApplication::applicationDirPath();
            const auto [ok, report] = setUp ? ServerSetup::command(dir, rest) : ServerCopy::copyStation(dir, rest);
            QTextStream(ok ? stdout : stderr) << report << Qt::endl;
            return ok ? 0 : 1;
        }
        // pondamir --check-journal: the journal check for a nightly job; non-zero when it finds anything.
        if (qstrcmp(argv[i], "--check-journal") == 0) {
            QCoreApplication app(argc, argv);
            QTextStream out(stdout), err(stderr);
            return JournalCommand::run(QCoreApplication::applicationDirPath(), out, err);
        }
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    GuardedApplication app(argc, argv);
    GuardedApplication::setApplicationName(QStringLiteral("pondamir"));
    GuardedApplication::setApplicationDisplayName(QStringLiteral("Pondamir"));
    Translations::installGerman();
    WidgetPrompt prompt;
    Prompt::install(&prompt);

    TForm1 form(QCoreApplication::applicationDirPath());
    form.show();
    const int rc = app.exec();
    Prompt::install(nullptr);
    return rc;
}
