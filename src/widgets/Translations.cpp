#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Translations {

bool installGerman()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_de pulls in the module catalogues (qtbase_de and the others) that are installed.
    if (!t->load(QStringLiteral("qt_de"), dir) && !t->load(QStringLiteral("qtbase_de"), dir)) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

} // namespace Translations
