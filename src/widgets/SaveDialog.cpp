#include "SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
SaveDialog::Hook g_hook;
}

namespace SaveDialog {

QString withDefaultSuffix(const QString& name, const QString& suffix)
{
    if (name.isEmpty() || suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + suffix;
}

QString ask(QWidget* parent, const QString& defaultSuffix)
{
    if (g_hook)
        return withDefaultSuffix(g_hook(defaultSuffix), defaultSuffix);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void setHook(Hook hook)
{
    g_hook = std::move(hook);
}

} // namespace SaveDialog
