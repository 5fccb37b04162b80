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
    // Choosing a file is all it does: the dialog's own delete, rename and new folder are off.
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void setHook(Hook hook)
{
    g_hook = std::move(hook);
}

} // namespace OpenDialog
