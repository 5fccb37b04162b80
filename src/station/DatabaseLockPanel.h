#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

// Covers the whole main window while the station has no database: says what is wrong and where the
// station looked, offers to try again, and, when the database is missing, lets a Superuser have a
// new one made after a question that says what is lost.
class DatabaseLockPanel : public QFrame
{
    Q_OBJECT
public:
    explicit DatabaseLockPanel(QWidget* parent = nullptr);

    // missing: the database is not there (a new one may be made); otherwise it cannot be used.
    void showProblem(const QString& text, bool missing, bool superuserKnown);

    QLabel* meldung;
    QPushButton* erneut;
    QLineEdit* benutzername;
    QLineEdit* kennwort;
    QPushButton* neu;

private:
    QWidget* m_newBox;
};
