#pragma once

#include <functional>
#include <QString>

class QWidget;

// The dialog that picks a file to open. Tests install an answer instead of a dialog.
namespace OpenDialog {

// The chosen file's full path, or empty when the operator cancelled.
QString ask(QWidget* parent, const QString& filter);

// Takes the filter, returns the path as if chosen (empty: cancelled).
using Hook = std::function<QString(const QString& filter)>;
void setHook(Hook hook);

} // namespace OpenDialog
