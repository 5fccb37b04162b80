#include "SaveDialog.h"

#include "ExportPlace.h"
#include "Prompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

SaveDialog::Hook g_hook;

// Refuses a file in the station's folders before the dialog closes (and before it asks whether to
// replace one there), so the operator chooses again right in it.
class GuardedFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
            const QString refused = ExportPlace::refusal(files.first());
            if (!refused.isEmpty()) {
                Prompt::instance().message(refused);
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

namespace SaveDialog {

QString withDefaultSuffix(const QString& name, const QString& suffix)
{
    if (name.isEmpty() || suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + suffix;
}

QString ask(QWidget* parent, const QString& defaultSuffix, const QString& suggestedName)
{
    const QString folder = ExportPlace::folder();
    QString offered = QDir(folder).filePath(suggestedName);
    for (;;) {
        QString chosen;
        if (g_hook) {
            chosen = withDefaultSuffix(g_hook(defaultSuffix, offered), defaultSuffix);
        } else {
            GuardedFileDialog dialog(parent);
            dialog.setObjectName(QStringLiteral("SaveDialog1"));
            // It names a file and nothing more: its own delete and rename would reach the station's
            // files (the database's key among them) past every guard.
            dialog.setOption(QFileDialog::ReadOnly);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(defaultSuffix);
            dialog.setDirectory(QFileInfo(offered).absolutePath());
            dialog.selectFile(QFileInfo(offered).fileName());
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return {};
            chosen = dialog.selectedFiles().first();
        }
        if (chosen.isEmpty())
            return {};
        // Also where the dialog could not check it itself (a native dialog, a test's answer).
        const QString refused = ExportPlace::refusal(chosen);
        if (refused.isEmpty())
            return chosen;
        Prompt::instance().message(refused);
        offered = QDir(folder).filePath(QFileInfo(chosen).fileName());
    }
}

void setHook(Hook hook)
{
    g_hook = std::move(hook);
}

} // namespace SaveDialog
