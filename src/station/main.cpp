#include "GuardedApplication.h"
#include "JournalCommand.h"
#include "ServerCopy.h"
#include "TForm1.h"
#include "Translations.h"
#include "WidgetPrompt.h"

#include <QTextStream>

int main(int argc, char** argv)
{
    // pondamir --copy-to-server: the station's file to the server of its connection file, once.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--copy-to-server") == 0) {
            QCoreApplication app(argc, argv);
            const auto [ok, report] = ServerCopy::copyStation(QCoreApplication::applicationDirPath());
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
