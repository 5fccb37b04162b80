/*
 * Builds two forms of one evaluation query from an EvaluationFilter. The first is a text statement
 * over the wiegung_gesamt view, kept as lines together with a WHERE text and its values. The
 * second, which EvaluationResult runs, filters the base table wiegung w through company
 * alternatives plus shared base conditions. baseWhere() and baseValues() join the alternatives
 * with OR and the rest with AND, keeping values in placeholder order, and baseParts() gives each
 * alternative with every base condition so each can be summed apart.
 */
#include "EvaluationStatement.h"

#include "GermanText.h"

#include <QDateTime>

namespace {
// Midnight of the day as the database's datetime text, so days are compared as half-open ranges.
QString dayStart(const QDate& day)
{
    return GermanText::sqlDateTime(QDateTime(day, QTime(0, 0)));
}
QString contains(const QString& text)
{
    // Makes a substring pattern for LIKE: "Mül" becomes "%Mül%".
    return QLatin1Char('%') + text + QLatin1Char('%');
}
} // namespace

EvaluationStatement::EvaluationStatement(const EvaluationFilter& f)
{
    m_lines << QStringLiteral("SELECT * from wiegung_gesamt  ");
    // Only this first line carries " where ", which condition() strips for m_where; every later
    // line starts with " and ".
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
    // Every choice admits 'A'; Kunde adds 'K', Lieferant adds 'L', and any other value admits
    // both.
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
    // A single day uses datumvon as its last day too: day D gives datum from midnight of D up to,
    // not including, midnight of D+1, so every time on D is inside.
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

    // The base form. The company must exist with a kind (the view's join finds nothing otherwise);
    // its name is the master name, or the weighing's own text for the quick-entry row.
    QString kinds;
    // The same kinds as above, now tested on firmenstamm for the base form.
    switch (f.firmenart) {
    case EvaluationFilter::Kunde:
        kinds = QStringLiteral("Kunde_Lieferant IN ('A', 'K')");
        break;
    case EvaluationFilter::Lieferant:
        kinds = QStringLiteral("Kunde_Lieferant IN ('A', 'L')");
        break;
    default:
        kinds = QStringLiteral("Kunde_Lieferant IN ('A', 'K', 'L')");
    }
    QStringList companyConditions{kinds};
    QVariantList companyValues;
    const std::pair<const QString*, const char*> companyTexts[] = {
        {&f.adresse, "Adresse LIKE ?"}, {&f.plz, "plz LIKE ?"}, {&f.ort, "ort LIKE ?"}};
    // Address, postcode and place belong to the company, so they narrow the company subquery, each
    // adding its pattern to companyValues in order.
    for (const auto& [text, condition] : companyTexts) {
        if (!text->isEmpty()) {
            companyConditions << QString::fromLatin1(condition);
            companyValues << contains(*text);
        }
    }
    const QString companies =
        QStringLiteral("SELECT id FROM firmenstamm WHERE ") + companyConditions.join(QStringLiteral(" AND "));
    // Two ways of being named so, which no weighing takes both: the master's name, or the typed one
    // of the quick-entry row. Apart, each finds its weighings through the company index alone.
    if (f.firma.isEmpty()) {
        m_companies.append({QStringLiteral("w.Firma_id IN (%1)").arg(companies), companyValues});
    } else {
        // A typed name gives two alternatives, each bound to the company values and then the name
        // pattern.
        m_companies.append({QStringLiteral("w.Firma_id IN (%1 AND Firmenname LIKE ?)").arg(companies),
                            companyValues + QVariantList{contains(f.firma)}});
        // A company row without Firmenname is matched through the weighing's own schnellfirma text
        // instead.
        m_companies.append({QStringLiteral("w.Firma_id IN (%1 AND Firmenname IS NULL) AND w.schnellfirma LIKE ?")
                                .arg(companies),
                            companyValues + QVariantList{contains(f.firma)}});
    }
    if (!f.produkt.isEmpty())
        baseNames(QStringLiteral("w.Material_id"), QStringLiteral("w.schnellmaterial"), QStringLiteral("produktstamm"),
                  QStringLiteral("Artikelbezeichnung"), f.produkt);
    if (!f.fahrzeug.isEmpty())
        baseNames(QStringLiteral("w.Fahrzeug_id"), QStringLiteral("w.schnellfahrzeug"), QStringLiteral("fahrzeugstamm"),
                  QStringLiteral("Fahrzeugbeschreibung"), f.fahrzeug);
    // The number is compared as text so a fragment matches anywhere: "12" finds 120 and 312.
    if (!f.wiegenummer.isEmpty())
        base(QStringLiteral("CAST(w.wiegenummer AS TEXT) LIKE ?"), {contains(f.wiegenummer)});
    if (f.zeitleiste == EvaluationFilter::Einzeltag || f.zeitleiste == EvaluationFilter::Zeitspanne) {
        const QDate last = f.zeitleiste == EvaluationFilter::Einzeltag ? f.datumvon : f.datumbis;
        base(QStringLiteral("w.datum >= ? AND w.datum < ?"), {dayStart(f.datumvon), dayStart(last.addDays(1))});
    }
    if (f.verwiegeart == EvaluationFilter::ErstZweitwiegungen)
        base(QStringLiteral("w.wiegeart <> 'Einzelwiegung'"));
    else if (f.verwiegeart == EvaluationFilter::Einzelwiegungen)
        base(QStringLiteral("w.wiegeart = 'Einzelwiegung'"));
    if (f.einoderausgang == EvaluationFilter::Eingang)
        base(QStringLiteral("w.ein_oder_aus = 'E'"));
    else if (f.einoderausgang == EvaluationFilter::Ausgang)
        base(QStringLiteral("w.ein_oder_aus = 'A'"));
}

QString EvaluationStatement::baseWhere() const
{
    QStringList alternatives;
    for (const Part& c : m_companies)
        alternatives << QLatin1Char('(') + c.condition + QLatin1Char(')');
    // With two company parts and base conditions c and d this gives "((a) OR (b)) AND c AND d".
    return (QStringList{QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')')} + m_base)
        .join(QStringLiteral(" AND "));
}

QVariantList EvaluationStatement::baseValues() const
{
    QVariantList values;
    for (const Part& c : m_companies)
        values += c.values;
    // Company values come first because the alternatives stand first in baseWhere().
    return values + m_baseValues;
}

QList<EvaluationStatement::Part> EvaluationStatement::baseParts() const
{
    QList<Part> parts;
    for (const Part& c : m_companies)
        parts.append({(QStringList{c.condition} + m_base).join(QStringLiteral(" AND ")), c.values + m_baseValues});
    return parts;
}

void EvaluationStatement::base(const QString& condition, const QVariantList& values)
{
    m_base << condition;
    m_baseValues += values;
}

void EvaluationStatement::baseNames(const QString& idColumn, const QString& quickColumn, const QString& table,
                                    const QString& nameColumn, const QString& text)
{
    // COALESCE(master name, typed name) LIKE text: the master's name where the row has one, the
    // weighing's own text where the key finds no named row (the quick-entry row, or none at all).
    base(QStringLiteral("(%1 IN (SELECT id FROM %3 WHERE %4 LIKE ?) OR (%2 LIKE ? AND (%1 IS NULL OR %1 NOT IN"
                        " (SELECT id FROM %3 WHERE %4 IS NOT NULL))))")
             .arg(idColumn, quickColumn, table, nameColumn),
         {contains(text), contains(text)});
}

void EvaluationStatement::condition(const QString& line, const QVariantList& values)
{
    m_lines << line;
    // " where id>0" becomes "id>0"; later lines are appended as they stand, leading " and "
    // included.
    m_where << (m_where.isEmpty() ? line.mid(QStringLiteral(" where ").size()) : line);
    m_values += values;
}
