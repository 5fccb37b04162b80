#pragma once

// Qt's own dialogs (file and colour dialogs, print preview, message box buttons) in German: loads
// Qt's German translations from the system's Qt translation folder. Returns false when they are not
// installed; the dialogs then stay in English.
namespace Translations {
bool installGerman();
}
