#pragma once

#include <functional>
#include <QString>

class QWidget;

// The save dialog of the exports: no filter; a name typed without an extension gets the default
// one. It starts in the user's export folder with a name that says what and when, and refuses a file
// in the station's own folders (ExportPlace) with a message, after which the operator chooses again.
// Tests install an answer instead of a dialog.
namespace SaveDialog {

// The chosen file name, or empty when the operator cancelled. suggestedName: the file name offered,
// with its extension.
QString ask(QWidget* parent, const QString& defaultSuffix, const QString& suggestedName);

// Takes the default suffix and the path offered (export folder and suggested name), returns the
// name as if typed (empty: cancelled). A refused name is answered with a message and the hook is
// asked again.
using Hook = std::function<QString(const QString& defaultSuffix, const QString& offered)>;
void setHook(Hook hook);

// A name without an extension gets suffix, as the dialog does.
QString withDefaultSuffix(const QString& name, const QString& suffix);

} // namespace SaveDialog
