#pragma once

#include "Login.h"

#include <memory>
#include <optional>
#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;

namespace Designer {

class TForm1;

// "Anmeldung" of the layout designer, asked for before its window opens while user control is on.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(Database& db, QWidget* parent = nullptr);

    // "Anmelden": admitted users close the dialog; otherwise a message, and it stays.
    void anmeldenClick();
    const std::optional<Login::User>& user() const { return m_user; }

private:
    Database& m_db;
    QLineEdit* m_name;
    QLineEdit* m_password;
    std::optional<Login::User> m_user;
};

// The designer's window for its folder, after the login that user control asks for; nothing when
// the operator cancels it. The journal names the user who logged in ("-" without user control).
std::unique_ptr<TForm1> open(Database& db, const QString& designerDir);

} // namespace Designer
