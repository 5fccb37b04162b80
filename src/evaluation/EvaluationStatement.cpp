#include "EvaluationStatement.h"

#include "GermanText.h"

#include <QDateTime>

namespace {
QString dayStart(const QDate& day)
{
    return GermanText::sqlDateTime(QDateTime(day, QTime(0, 0)));
}
QString contains(const QString& text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}
} // namespace

EvaluationStatement::EvaluationStatement(const EvaluationFilter& f)
{
    m_lines << QStringLiteral("SELECT * from wiegung_gesamt  ");
    condition(QStringLiteral(" where id>0"));
    // LIKE compares ignoring the case of every letter, umlauts included.
    const std::pair<const QString*, const char*> texts[] = {
        {&f.firma, " and (Firmagesamt like ?)"},       {&f.adresse, " and (adresse like ?)"},
        {&f.plz, " and ((plz) like ?)"},               {&f.ort, " and (ort like ?)"},
        {&f.produkt, " and (produktgesamt like ?)"},   {&f.fahrzeug, " and (fahrzeuggesamt like ?)"},
        {&f.wiegenummer, " and (wiegenummer like ?)"},
    };
    for (const auto& [text, line] : texts) {
        if (!text->isEmpty())
            condition(QString::fromLatin1(line), {contains(*text)});
    }
    switch (f.firmenart) {
    case EvaluationFilter::Kunde:
        condition(QStringLiteral(" and ((Kunde_lieferant='A') or (Kunde_lieferant='K') )"));
        break;
    case EvaluationFilter::Lieferant:
        condition(QStringLiteral(" and ((Kunde_lieferant='A') or (Kunde_lieferant='L') )"));
        break;
    default:
        condition(QStringLiteral(" and ((Kunde_lieferant='A') or (Kunde_lieferant='K') or (Kunde_lieferant='L') )"));
    }
    if (f.zeitleiste == EvaluationFilter::Einzeltag || f.zeitleiste == EvaluationFilter::Zeitspanne) {
        const QDate last = f.zeitleiste == EvaluationFilter::Einzeltag ? f.datumvon : f.datumbis;
        condition(QStringLiteral(" and ( datum >= ? and datum < ?)"), {dayStart(f.datumvon), dayStart(last.addDays(1))});
    }
    if (f.verwiegeart == EvaluationFilter::ErstZweitwiegungen)
        condition(QStringLiteral(" and ((wiegeart<>'Einzelwiegung'))"));
    else if (f.verwiegeart == EvaluationFilter::Einzelwiegungen)
        condition(QStringLiteral(" and ((wiegeart='Einzelwiegung'))"));
    if (f.einoderausgang == EvaluationFilter::Eingang)
        condition(QStringLiteral(" and ((ein_oder_aus='E'))"));
    else if (f.einoderausgang == EvaluationFilter::Ausgang)
        condition(QStringLiteral(" and ((ein_oder_aus='A'))"));
    m_lines << QStringLiteral(" order by wiegenummer desc ");
}

void EvaluationStatement::condition(const QString& line, const QVariantList& values)
{
    m_lines << line;
    m_where << (m_where.isEmpty() ? line.mid(QStringLiteral(" where ").size()) : line);
    m_values += values;
}
