/*
 * Turns an evaluation statement into a grid model over the wiegung_gesamt view. run() takes the
 * base condition, its values and its parts from the statement, and rerun() fixes a snapshot of the
 * highest weighing id and reads the row count and the three weight sums in one query. Rows are
 * then read on demand by page(), which caches up to PagesKept pages of PageSize rows, while each()
 * streams the whole result in one query for exports. Every query bounds ids by the snapshot, so
 * pages, sums and exports agree until the next rerun().
 */
#include "EvaluationResult.h"

#include "Database.h"
#include "DatabaseError.h"
#include "GermanText.h"
#include "Query.h"

#include <QColor>

namespace {

constexpr int PagesKept = 32;

// Light grey behind company and product, light blue behind the vehicle.
const QColor Grey(219, 227, 230);
const QColor Blue(248, 226, 194);

// The order fixes the positions readRow() uses: 0 is the id, 1 to 10 the grid's ten columns, then
// datum, the two alibi texts, simulation, taraart and wiegeart.
const char* const RowColumns = "id, wiegenummer, namegesamt, Adresse, plz, ort, produktgesamt, fahrzeuggesamt,"
                               " brutto, \"wiegung.Tara\", netto, datum, brutto_alibi, tara_alibi, simulation, taraart, wiegeart";

EvaluationResult::Row readRow(const Query& q)
{
    EvaluationResult::Row r;
    r.id = q.field(0, 0).asInt();
    // Grid column c is field c + 1, so values[] lines up with columns(); the raw QVariant is kept
    // for cellText() to format later.
    for (int c = 0; c < 10; ++c)
        r.values[c] = q.field(0, c + 1).value();
    r.datum = q.field(0, 11).asText();
    r.bruttoAlibi = q.field(0, 12).asText();
    r.taraAlibi = q.field(0, 13).asText();
    r.simulated = q.field(0, 14).asInt() != 0;
    r.taraArt = q.field(0, 15).asText();
    r.wiegeart = q.field(0, 16).asText();
    return r;
}

} // namespace

const std::array<EvaluationResult::Column, 10>& EvaluationResult::columns()
{
    static const std::array<Column, 10> all = {{
        {"wiegenr", "WNr.", "wiegenummer", 0},
        {"cxGrid1DBTableView1Column2", "Firmenname", "namegesamt", 200},
        {"cxGrid1DBTableView1Column3", "Adresse", "Adresse", 100},
        {"cxGrid1DBTableView1Column4", "plz", "plz", 50},
        {"cxGrid1DBTableView1Column5", "Ort", "ort", 120},
        {"cxGrid1DBTableView1Column6", "Produkt", "produktgesamt", 150},
        {"cxGrid1DBTableView1Column7", "fahrzeuggesamt", "fahrzeuggesamt", 150},
        {"cxGrid1DBTableView1Column8", "Brutto", "brutto", 107},
        {"cxGrid1DBTableView1Column9", "Tara", "wiegung.Tara", 93},
        {"cxGrid1DBTableView1Column1", "netto", "netto", 93},
    }};
    return all;
}

EvaluationResult::EvaluationResult(Database& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

QString EvaluationResult::select(const QString& tail) const
{
    // The keys are chosen on the base tables, the names for them taken from the view.
    const QString page = tail.isEmpty() ? QString() : QStringLiteral(" ORDER BY w.wiegenummer DESC, w.id DESC") + tail;
    // A result that holds a good part of the archive is read along the weigh numbers, so a page
    // needs only its own rows; a small one is found through its filters and sorted.
    const QString index = !tail.isEmpty() && m_alongNumbers ? QStringLiteral(" INDEXED BY wiegung_nummer") : QString();
    // %1 is the view's columns, %2 the base condition, %3 the page's sort and limit, %4 the index
    // hint. With a tail the inner query sorts and limits itself, so only one page of ids reaches
    // the outer query; bound values are the base values, the snapshot, then limit and offset.
    return QStringLiteral("SELECT %1 FROM wiegung_gesamt WHERE id IN (SELECT w.id FROM wiegung w%4 WHERE %2 AND"
                          " w.id <= ?%3) ORDER BY wiegenummer DESC, id DESC")
        .arg(QString::fromLatin1(RowColumns), m_where, page, index);
}

void EvaluationResult::run(const EvaluationStatement& statement)
{
    close();
    m_where = statement.baseWhere();
    m_values = statement.baseValues();
    m_parts = statement.baseParts();
    rerun();
}

void EvaluationResult::rerun()
{
    beginResetModel();
    m_open = false;
    m_pages.clear();
    m_recent.clear();
    m_sums = {};
    try {
        Query q(m_db);
        // Taking max(id) first fixes which weighings count: rows stored later have higher ids and
        // every "w.id <= ?" leaves them out.
        q.setSql(QStringLiteral("SELECT max(id) FROM wiegung"));
        q.open();
        m_snapshot = q.field(0, 0).asInt();
        QStringList parts;
        QVariantList values;
        // Each part gets its own values followed by the snapshot, so the values list follows the
        // placeholders as the parts are joined.
        for (const EvaluationStatement::Part& part : m_parts) {
            parts << QStringLiteral("SELECT w.brutto AS b, w.Tara AS t, w.netto AS n FROM wiegung w WHERE %1 AND"
                                    " w.id <= ?")
                         .arg(part.condition);
            values += part.values;
            values << m_snapshot;
        }
        // UNION ALL would count a weighing twice if two parts returned it; the statement builds
        // its company alternatives so none does. COALESCE gives zero sums when nothing matches.
        q.setSql(QStringLiteral("SELECT count(*), COALESCE(SUM(b), 0), COALESCE(SUM(t), 0), COALESCE(SUM(n), 0) FROM (%1) AS teile")
                     .arg(parts.join(QStringLiteral(" UNION ALL "))),
                 values);
        q.open();
        m_sums.rows = q.field(0, 0).asInt();
        m_sums.brutto = q.field(0, 1).asDouble();
        m_sums.tara = q.field(0, 2).asDouble();
        m_sums.netto = q.field(0, 3).asDouble();
        // The highest key stands for the size of the archive.
        m_alongNumbers = m_sums.rows * 64 >= m_snapshot;
        m_open = true;
    } catch (...) {
        m_sums = {};
        endResetModel();
        throw;
    }
    endResetModel();
}

void EvaluationResult::close()
{
    beginResetModel();
    m_open = false;
    m_sums = {};
    m_pages.clear();
    m_recent.clear();
    endResetModel();
}

const std::vector<EvaluationResult::Row>& EvaluationResult::page(int number) const
{
    // The number moves to the front even when cached, so the back of the list is always the page
    // used longest ago.
    m_recent.remove(number);
    m_recent.push_front(number);
    auto found = m_pages.find(number);
    if (found != m_pages.end())
        return *found;
    // The list already holds the new number, so trimming to PagesKept evicts the oldest pages
    // before this one is read.
    while (int(m_recent.size()) > PagesKept) {
        m_pages.remove(m_recent.back());
        m_recent.pop_back();
    }
    std::vector<Row> rows;
    rows.reserve(PageSize);
    Query q(m_db);
    // Page 3, for example, binds LIMIT 200 OFFSET 600.
    q.setSql(select(QStringLiteral(" LIMIT ? OFFSET ?")),
             m_values + QVariantList{m_snapshot, PageSize, qint64(number) * PageSize});
    q.each([&rows](const Query& r) {
        rows.push_back(readRow(r));
        return true;
    });
    return *m_pages.insert(number, std::move(rows));
}

EvaluationResult::Row EvaluationResult::row(int index) const
{
    if (!m_open || index < 0 || index >= rowCount())
        return {};
    // Row 450 lies on page 2 at position 50; a page that came back shorter yields an empty Row
    // instead of reading past its end.
    const std::vector<Row>& p = page(index / PageSize);
    const size_t at = size_t(index % PageSize);
    return at < p.size() ? p[at] : Row{};
}

bool EvaluationResult::each(const std::function<bool(const Row& row)>& fn) const
{
    if (!m_open)
        return true;
    bool complete = true;
    Query q(m_db);
    // Without a tail there is no LIMIT and no index hint; fn returning false stops the walk, and
    // that false is returned.
    q.setSql(select(QString()), m_values + QVariantList{m_snapshot});
    q.each([&](const Query& r) {
        complete = fn(readRow(r));
        return complete;
    });
    return complete;
}

int EvaluationResult::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_open ? 0 : int(m_sums.rows);
}

int EvaluationResult::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 10;
}

QString EvaluationResult::cellText(const QVariant& value)
{
    return Field(value, false).asText();
}

QVariant EvaluationResult::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // A simulated weighing and a tare that was not weighed say so where they are shown.
        const Row r = row(index.row());
        QString text = cellText(r.values[c]);
        if (c == 0 && r.simulated)
            text += QStringLiteral(" SIMULATION");
        // The tare kind is shortened in the cell, "Handtara" showing as "Hand"; the tooltip gives
        // the full word.
        if (c == Tara && !r.taraArt.isEmpty())
            text += QLatin1Char(' ') + QString(r.taraArt).remove(QStringLiteral("tara"));
        return text;
    }
    case Qt::ToolTipRole: {
        const Row r = row(index.row());
        if (c == 0 && r.simulated)
            return QStringLiteral("SIMULATION – kein Messwert der Waage");
        if (c == Tara && !r.taraArt.isEmpty())
            return r.taraArt;
        return {};
    }
    case Qt::TextAlignmentRole:
        return c >= Brutto ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::BackgroundRole:
        // A simulated row is coloured on every column, ahead of the grey and blue columns.
        if (row(index.row()).simulated)
            return QColor(255, 214, 170);
        if (c == 1 || c == 5)
            return Grey;
        if (c == 6)
            return Blue;
        return {};
    default:
        return {};
    }
}

QVariant EvaluationResult::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 10)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(columns()[size_t(section)].caption);
    if (role == Qt::TextAlignmentRole && section >= Brutto)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
