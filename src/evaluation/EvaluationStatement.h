#pragma once

#include "EvaluationFilter.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// The evaluation's statement over wiegung_gesamt, built line by line from the filter. Every typed
// text is a bound value (a quote is an ordinary character); a day range covers whole days, from
// the start of the first day to the start of the day after the last, on the stored date texts.
class EvaluationStatement
{
public:
    explicit EvaluationStatement(const EvaluationFilter& filter);

    // "SELECT * from wiegung_gesamt  ", " where id>0", the filters, " order by wiegenummer desc ".
    QStringList lines() const { return m_lines; }
    QVariantList values() const { return m_values; }
    // The conditions alone, as one text after WHERE, with the same values.
    QString where() const { return m_where.join(QString()); }

    // The same rows found on the base tables, for "FROM wiegung w": company, product and vehicle
    // filters become key lists of their master tables, so an index serves them and no row of the
    // archive needs its names looked up. Its own values.
    QString baseWhere() const;
    QVariantList baseValues() const;
    // The same rows as parts that no row is in twice, each a WHERE for "FROM wiegung w" with its
    // values: added up one by one, every part can be read from an index alone.
    struct Part
    {
        QString condition;
        QVariantList values;
    };
    QList<Part> baseParts() const;

private:
    void condition(const QString& line, const QVariantList& values = {});
    void base(const QString& condition, const QVariantList& values = {});
    void baseNames(const QString& idColumn, const QString& quickColumn, const QString& table, const QString& nameColumn,
                   const QString& text);

    QStringList m_lines;
    QStringList m_where;
    QVariantList m_values;
    QList<Part> m_companies; // alternatives, one of which a row meets
    QStringList m_base;      // conditions every row meets
    QVariantList m_baseValues;
};
