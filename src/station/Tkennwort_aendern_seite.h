#pragma once

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;

// "Kennwort ändern": the logged-in user's own password, typed masked. Accepted when the password was
// changed; a refusal names the field that is wrong.
class Tkennwort_aendern_seite : public QDialog
{
    Q_OBJECT
public:
    Tkennwort_aendern_seite(Database& db, QWidget* parent = nullptr);

    // Whose password the next change is.
    void setUser(qint64 id) { m_user = id; }
    void BitBtn1Click();
    // Empties the fields (at logoff, and when it is cancelled).
    void clearFields();

private:
    Database& m_db;
    qint64 m_user = 0;
    QLineEdit* m_alt;
    QLineEdit* m_neu;
    QLineEdit* m_neu1;
};
