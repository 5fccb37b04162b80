/*
 * Reads values of result rows, and builds and runs statements through the database's engine. A
 * Query collects statement lines and bound values. open() gathers the whole result into memory
 * through the Rows sink, each() has the sink keep one row at a time and call back for it, and
 * execute() runs with no sink. Failures are rethrown with the statement's text, values inline, for
 * messages.
 */
#include "Query.h"

#include "Database.h"
#include "DatabaseEngine.h"
#include "DatabaseError.h"
#include "GermanText.h"

#include <cmath>

namespace {

// Renders a bound value for statementText only: booleans as 1 or 0, integers as digits, dates and
// other values quoted in single quotes.
QString literal(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return GermanText::generalNumber(v.toDouble());
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + GermanText::sqlDateTime(v.toDateTime()) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
}

} // namespace

QString Field::asText() const
{
    if (m_value.isNull())
        return {};
    switch (m_value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(m_value.toLongLong());
    case QMetaType::Double:
        return GermanText::number(m_value.toDouble());
    case QMetaType::QString:
        // Date columns arrive as text; one that does not parse is shown as stored.
        if (m_isDate) {
            QDateTime dt = GermanText::parseSqlDateTime(m_value.toString());
            if (dt.isValid())
                return GermanText::dateTime(dt);
        }
        return m_value.toString();
    default:
        return m_value.toString();
    }
}

qint64 Field::asInt() const
{
    if (m_value.isNull())
        return 0;
    if (m_value.typeId() == QMetaType::LongLong)
        return m_value.toLongLong();
    // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
    if (m_value.typeId() == QMetaType::Double)
        return std::llround(m_value.toDouble());
    // Text is trimmed first, so " 42 " gives 42, while "4,2" throws.
    bool ok = false;
    qint64 v = m_value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' ist keine gültige ganze Zahl.").arg(m_value.toString()));
    return v;
}

double Field::asDouble() const
{
    if (m_value.isNull())
        return 0.0;
    if (m_value.typeId() == QMetaType::LongLong || m_value.typeId() == QMetaType::Double)
        return m_value.toDouble();
    // Text goes through GermanText::parseNumber; integers and doubles are converted directly.
    if (auto v = GermanText::parseNumber(m_value.toString()))
        return *v;
    throw DatabaseError(QStringLiteral("'%1' ist keine gültige Zahl.").arg(m_value.toString()));
}

bool Field::asBool() const
{
    if (m_value.isNull())
        return false;
    // Only "true", "wahr" or "1", in any letter case after trimming, count as true, so the text
    // "0.5" is false while a double 0.5 is true.
    if (m_value.typeId() == QMetaType::QString) {
        const QString t = m_value.toString().trimmed().toLower();
        return t == QLatin1String("true") || t == QLatin1String("wahr") || t == QLatin1String("1");
    }
    return m_value.toDouble() != 0.0;
}

Query::Query(Database& db) : m_db(db) {}

Query::~Query() = default;

void Query::clear()
{
    close();
    m_lines.clear();
    m_values.clear();
}

Query& Query::add(const QString& line)
{
    m_lines.append(line);
    return *this;
}

Query& Query::bind(const QVariant& value)
{
    m_values.append(value);
    return *this;
}

Query& Query::setSql(const QString& sql, const QVariantList& values)
{
    clear();
    m_lines.append(sql);
    m_values = values;
    return *this;
}

QString Query::statementText() const
{
    const QString text = sql();
    QString out;
    out.reserve(text.size() + 32);
    int next = 0;
    // Tracks the open quote so that a "?" inside a quoted section is left alone. For example, "a =
    // ? AND b = '?'" with values [5] gives "a = 5 AND b = '?'". A "?" beyond the bound values
    // stays as it is.
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?') && next < m_values.size()) {
            out += literal(m_values[next++]);
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Keeps the whole result, or hands one row after the other to a function.
class Rows : public ResultSink
{
public:
    Rows(QStringList& names, std::vector<bool>& isDate, std::vector<std::vector<QVariant>>& rows,
         std::function<bool()> each = {})
        : m_names(names), m_isDate(isDate), m_rows(rows), m_each(std::move(each))
    {
    }
    void columns(const QStringList& names, const std::vector<bool>& isDate) override
    {
        m_names = names;
        m_isDate = isDate;
    }
    bool row(std::vector<QVariant>&& values) override
    {
        if (!m_each) {
            m_rows.push_back(std::move(values));
            return true;
        }
        // In per-row mode only the current row is held, so index 0 always names it. fn's answer
        // goes back to the engine.
        m_rows.clear();
        m_rows.push_back(std::move(values));
        return m_each();
    }

private:
    QStringList& m_names;
    std::vector<bool>& m_isDate;
    std::vector<std::vector<QVariant>>& m_rows;
    std::function<bool()> m_each;
};

} // namespace

void Query::run(ResultSink* sink)
{
    if (!m_db.isOpen())
        throw DatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."), statementText());
    try {
        m_db.engine().run(sql(), m_values, sink);
    } catch (const DatabaseError& e) {
        // Reports the failure to the database, then rethrows with the statement and its values
        // inline, keeping the engine's message and reason.
        m_db.noteFailure(e);
        throw DatabaseError(e.message(), statementText(), e.reason());
    }
}

void Query::open()
{
    close();
    Rows rows(m_columns, m_isDate, m_rows);
    try {
        run(&rows);
    } catch (...) {
        close();
        throw;
    }
    m_open = true;
    // The first row is current right away, or none when the result is empty.
    m_current = m_rows.empty() ? -1 : 0;
}

void Query::each(const std::function<bool(const Query& row)>& fn)
{
    close();
    // Set before running so fn sees an open query for each row.
    m_open = true;
    Rows rows(m_columns, m_isDate, m_rows, [&] {
        m_current = 0;
        return fn(*this);
    });
    try {
        run(&rows);
    } catch (...) {
        m_rows.clear();
        m_current = -1;
        throw;
    }
    m_rows.clear();
    m_current = -1;
}

void Query::close()
{
    m_open = false;
    m_rows.clear();
    m_columns.clear();
    m_isDate.clear();
    m_current = -1;
}

void Query::execute()
{
    close();
    run(nullptr);
}

bool Query::seek(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    m_current = row;
    return true;
}

bool Query::next()
{
    // Stepping past the end parks the cursor at rowCount, so hasCurrentRow turns false. With 3
    // rows and current 2, next gives 3 and false, and it stays at 3 on later calls.
    if (m_current + 1 >= rowCount()) {
        m_current = rowCount();
        return false;
    }
    ++m_current;
    return true;
}

int Query::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Linear scan; with duplicate names the first match wins.
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Field Query::field(const QString& name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw DatabaseError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name), statementText());
    return field(m_current, c);
}

Field Query::field(int row, int column) const
{
    // Out of range gives a NULL field; this is how field(name) reads NULL without a current row.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return Field(QVariant(), false);
    return Field(m_rows[size_t(row)][size_t(column)], m_isDate[size_t(column)]);
}
