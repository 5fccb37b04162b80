#pragma once

#include "EvaluationFilter.h"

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

private:
    void condition(const QString& line, const QVariantList& values = {});

    QStringList m_lines;
    QStringList m_where;
    QVariantList m_values;
};
