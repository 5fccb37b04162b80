/*
 * Presents the rows of a Query as a Qt table model. reload caches each column's field positions
 * and resets m_order, a permutation from model rows to query rows. sort reorders only that
 * permutation, so query row numbers stay fixed while data and text read through m_order. queryRow
 * and modelRow translate between the two numberings. reload must run again whenever the query's
 * result changes, since the cached positions and the row count come from it.
 */
#include "QueryModel.h"

#include "GermanText.h"

#include <algorithm>
#include <numeric>

QueryModel::QueryModel(Query& query, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(std::move(columns)), m_allColumns(m_columns.empty())
{
    // Fills the model at construction, so a view shows rows at once.
    reload();
}

void QueryModel::reload()
{
    beginResetModel();
    // With no columns given, they are rebuilt from the query's names on every reload, so a result
    // with other columns still shows all of them.
    if (m_allColumns) {
        m_columns.clear();
        for (const QString& c : m_query.columnNames())
            m_columns.push_back({c, c});
    }
    m_fieldIndex.clear();
    m_markIndex.clear();
    for (const Column& c : m_columns) {
        m_fieldIndex.push_back(m_query.columnIndex(c.field));
        // A column without markField gets -1, which text reads as "never mark".
        m_markIndex.push_back(c.markField.isEmpty() ? -1 : m_query.columnIndex(c.markField));
    }
    m_order.resize(size_t(m_query.rowCount()));
    // Starts from query order, e.g. three rows give {0, 1, 2}.
    std::iota(m_order.begin(), m_order.end(), 0);
    endResetModel();
    // The reset drops the order, so the last chosen sort is applied again.
    if (m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString QueryModel::text(int queryRow, size_t column) const
{
    const Column& c = m_columns[column];
    const Field f = m_query.field(queryRow, m_fieldIndex[column]);
    QString t;
    switch (c.show) {
    case Column::Show::AsIs:
        t = f.asText();
        break;
    case Column::Show::DayTime:
        t = GermanText::parseSqlDateTime(f.value().toString()).toString(QStringLiteral("dd.MM. HH:mm"));
        break;
    case Column::Show::Weight:
        t = f.isNull() ? QString() : GermanText::weight(f.asDouble()) + QStringLiteral(" kg");
        break;
    }
    // The mark is appended after formatting, e.g. "12.340 kg" plus mark.
    if (m_markIndex[column] >= 0 && m_query.field(queryRow, m_markIndex[column]).asInt() != 0)
        t += c.mark;
    return t;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_order.size()))
        return {};
    const Field f = m_query.field(m_order[size_t(index.row())], m_fieldIndex[size_t(index.column())]);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return text(m_order[size_t(index.row())], size_t(index.column()));
    if (role == Qt::TextAlignmentRole) {
        const int type = f.value().typeId();
        // Only doubles and 64-bit integers are right-aligned; everything else uses the default
        // alignment.
        if (type == QMetaType::Double || type == QMetaType::LongLong)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(m_columns.size()))
        return m_columns[size_t(section)].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void QueryModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    const int fi = m_fieldIndex[size_t(column)];
    Q_EMIT layoutAboutToBeChanged();
    // A stable sort keeps rows that compare equal in their previous order.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const QVariant va = m_query.field(a, fi).value(), vb = m_query.field(b, fi).value();
        int cmp;
        // Nulls come first when ascending: va null and vb set gives 0 - 1 = -1.
        if (va.isNull() || vb.isNull())
            cmp = int(!va.isNull()) - int(!vb.isNull());
        else if (va.typeId() == QMetaType::QString && vb.typeId() == QMetaType::QString)
            cmp = va.toString().localeAwareCompare(vb.toString());
        else {
            const QPartialOrdering o = QVariant::compare(va, vb);
            cmp = o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
        }
        // Descending flips the test rather than the comparison.
        return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    Q_EMIT layoutChanged();
}

int QueryModel::queryRow(int modelRow) const
{
    return modelRow >= 0 && modelRow < int(m_order.size()) ? m_order[size_t(modelRow)] : -1;
}

int QueryModel::modelRow(int queryRow) const
{
    // This is a linear search, and it returns -1 for a row not in the result.
    auto it = std::find(m_order.begin(), m_order.end(), queryRow);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}
