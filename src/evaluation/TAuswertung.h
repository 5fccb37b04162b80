#pragma once

#include "EvaluationFilter.h"
#include "EvaluationResult.h"

#include <functional>
#include <QDialog>

class Database;
class MessageLog;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class TAuswertungsdruck;

// "Auswertungen": every stored weighing, filtered, with the sums of gross, tare and net under the
// grid, the ticket, photos and delete of a row, and the summary list and exports. Created once; its
// filters and its last result stay between openings.
class TAuswertung : public QDialog
{
    Q_OBJECT
public:
    // log: the station's message window; showTicket: the ticket of a weigh number in the preview.
    TAuswertung(Database& db, MessageLog& log, const QString& photoDir, TAuswertungsdruck& druck,
                std::function<void(const QString& weighNumber)> showTicket, QWidget* parent = nullptr);

    EvaluationFilter filter() const;
    EvaluationResult& result() { return m_result; }

    // "Abfragen".
    void Button1Click();
    // The row actions of PopupMenu1, on the grid's current row.
    void Wiegeschein1Click();
    void Verwiegefotos1Click();
    void Wiegunglschen1Click();
    // Summary preview, spreadsheet, Rich Text, PDF.
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();

private:
    QWidget* buildFilters();
    QWidget* buildGrid();
    void showSums();
    int currentRow() const;
    // The name the save dialog offers: what and today's date.
    static QString exportName(const char* what, const char* suffix);
    // Runs an export with a progress bar and "Abbrechen" for a big result.
    void exportFile(const QString& file, const std::function<bool(const QString&, QString&,
                                                                   const std::function<bool(qint64)>&)>& write);

    Database& m_db;
    MessageLog& m_log;
    QString m_photoDir;
    TAuswertungsdruck& m_druck;
    std::function<void(const QString&)> m_showTicket;
    EvaluationResult m_result;

    QLineEdit* m_texts[7] = {};
    QButtonGroup* m_groups[4] = {};
    QDateEdit* m_von = nullptr;
    QDateEdit* m_bis = nullptr;
    QTableView* m_grid = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_sums[3] = {};
    QLabel* m_count = nullptr;
};
