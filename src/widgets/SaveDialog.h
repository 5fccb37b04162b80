#pragma once

#include <functional>
#include <QString>

class QWidget;

// The save dialog of the exports: no filter, no title of its own; a name typed without an extension
// gets the default one. Tests install an answer instead of a dialog.
namespace SaveDialog {

// The chosen file name, or empty when the operator cancelled.
QString ask(QWidget* parent, const QString& defaultSuffix);

// Takes the default suffix, returns the name as if typed (empty: cancelled).
using Hook = std::function<QString(const QString& defaultSuffix)>;
void setHook(Hook hook);

// A name without an extension gets suffix, as the dialog does.
QString withDefaultSuffix(const QString& name, const QString& suffix);

} // namespace SaveDialog
