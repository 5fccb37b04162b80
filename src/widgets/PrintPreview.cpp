/*
 * Makes a print preview window-modal and changes what its Print action does. Instead of the
 * preview's own handling, the action opens a print dialog with print-to-file switched off. That
 * dialog runs through Modal::run. A choice that is not a native printer, or that still names an
 * output file, is refused with a message. Otherwise the preview's page view prints and the preview
 * closes as accepted.
 */
#include "PrintPreview.h"

#include "Modal.h"
#include "Prompt.h"

#include <QAction>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

namespace PrintPreview {

void prepare(QPrintPreviewDialog& dialog, QPrinter& printer)
{
    dialog.setWindowModality(Qt::WindowModal);
    // The preview's own print action opens a print dialog that offers a file as a printer.
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() != print)
            continue;
        // Only the action's connections to the dialog are removed, so from here on the lambda is
        // its handler toward the dialog.
        QObject::disconnect(action, &QAction::triggered, &dialog, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, [&dialog, &printer] {
            QPrintDialog choose(&printer, &dialog);
            choose.setObjectName(QStringLiteral("druckdialog"));
            choose.setOption(QAbstractPrintDialog::PrintToFile, false);
            if (Modal::run(&choose) != QDialog::Accepted)
                return;
            // A file target that got past the switched-off option is caught here: a PDF format or
            // any output file name counts as one.
            if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty()) {
                Prompt::instance().message(
                    QStringLiteral("Gedruckt wird nur auf einen eingerichteten Drucker, nicht in "
                                   "eine Datei. Es ist kein Drucker gewählt."));
                return;
            }
            if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
                view->print();
            dialog.accept();
        });
    }
}

} // namespace PrintPreview
