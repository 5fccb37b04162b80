#include "OpenDialog.h"

#include <QFileDialog>

namespace {
OpenDialog::Hook g_hook;
}

namespace OpenDialog {

QString ask(QWidget* parent, const QString& filter)
{
    if (g_hook)
        return g_hook(filter);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

void setHook(Hook hook)
{
    g_hook = std::move(hook);
}

} // namespace OpenDialog
