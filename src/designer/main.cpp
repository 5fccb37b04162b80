#include "Database.h"
#include "GuardedApplication.h"
#include "LoginDialog.h"
#include "TForm1.h"
#include "Translations.h"
#include "WidgetPrompt.h"

#include <QDir>

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    GuardedApplication::setApplicationName(QStringLiteral("pondadesign"));
    GuardedApplication::setApplicationDisplayName(QStringLiteral("Quarnet Labeldesigner"));
    Translations::installGerman();
    WidgetPrompt prompt;
    Prompt::install(&prompt);
    // The designer lives in a folder below the station's and works on the station's database; it
    // never makes a database of its own.
    const QString dir = QCoreApplication::applicationDirPath();
    Database db;
    if (const QString problem = Designer::openStationDatabase(db, dir); !problem.isEmpty()) {
        prompt.message(problem);
        Prompt::install(nullptr);
        return 1;
    }
    // With user control on, only an "Admin" or "Superuser" changes the layouts; cancelled, nothing opens.
    const std::unique_ptr<Designer::TForm1> form = Designer::open(db, dir);
    if (!form) {
        Prompt::install(nullptr);
        return 0;
    }
    form->show();
    const int rc = app.exec();
    Prompt::install(nullptr);
    return rc;
}
