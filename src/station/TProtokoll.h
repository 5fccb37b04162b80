#pragma once

#include "JournalCheck.h"

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Wiegeprotokoll prüfen": runs the journal check, lists what it found (to be saved as PDF and
// printed), and confirms or rejects a check code typed from a paper ticket.
class TProtokoll : public QDialog
{
    Q_OBJECT
public:
    // anchorFile: the anchor file the check compares the chain against.
    TProtokoll(Database& db, const QString& anchorFile, QWidget* parent = nullptr);

    // Runs the check and shows its report.
    void pruefen();
    // Looks up the code in the code field.
    void codePruefen();
    // Saves the report shown as PDF through the save dialog.
    void alsPdf();

    const JournalCheck::Report& report() const { return m_report; }

private:
    Database& m_db;
    QString m_anchorFile;
    JournalCheck::Report m_report;
    QPlainTextEdit* m_bericht;
    QLineEdit* m_code;
    QLabel* m_ergebnis;
};
