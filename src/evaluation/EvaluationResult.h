#pragma once

#include "EvaluationStatement.h"

#include <array>
#include <functional>
#include <list>
#include <QAbstractTableModel>
#include <QHash>
#include <vector>

class Database;

// The evaluation's result: the rows of the statement, newest weigh number first, and the sums of
// gross, tare and net over all of them. The sums and the row count come from the database in one
// run; rows are fetched a page at a time as the grid shows them, never all at once, and exports step
// through them without keeping them. Weighings stored after the run stay out until the next run.
class EvaluationResult : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        const char* name;    // the grid column's objectName
        const char* caption;
        const char* field;   // in wiegung_gesamt
        int width;           // 0: the grid's default
    };
    // The grid's ten columns, in order; the last three are the weights.
    static const std::array<Column, 10>& columns();
    static constexpr int Brutto = 7, Tara = 8, Netto = 9;

    struct Sums
    {
        qint64 rows = 0;
        double brutto = 0, tara = 0, netto = 0;
    };
    struct Row
    {
        qint64 id = 0;
        QVariant values[10]; // as the columns
        QString datum;       // as the database layer gives it as text
        QString bruttoAlibi, taraAlibi;
        bool simulated = false; // made with the station's test tools, not weighed by the scale
        QString taraArt;        // "Handtara", "Speichertara", or empty for a weighed tare
        QString wiegeart;
    };

    explicit EvaluationResult(Database& db, QObject* parent = nullptr);

    // Runs the statement; throws DatabaseError with the statement text, leaving the result closed.
    void run(const EvaluationStatement& statement);
    // The same statement again (after a delete).
    void rerun();
    void close();
    bool isOpen() const { return m_open; }
    const Sums& sums() const { return m_sums; }

    Row row(int index) const;
    // Every row in order; fn returns false to stop. Returns whether all rows were seen.
    bool each(const std::function<bool(const Row& row)>& fn) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text a weight or number cell shows.
    static QString cellText(const QVariant& value);

    static constexpr int PageSize = 200;

private:
    QString select(const QString& tail) const;
    const std::vector<Row>& page(int number) const;

    Database& m_db;
    bool m_open = false;
    QString m_where;
    QVariantList m_values;
    QList<EvaluationStatement::Part> m_parts;
    qint64 m_snapshot = 0; // the highest id when the statement ran
    bool m_alongNumbers = false;
    Sums m_sums;
    mutable QHash<int, std::vector<Row>> m_pages;
    mutable std::list<int> m_recent; // most recently used page first
};
