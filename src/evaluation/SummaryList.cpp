/*
 * Lays out the evaluation summary as fixed bands in pixels at 96 dpi and renders it in three ways:
 * painted onto a paged device by Painter, written as a PDF through QPdfWriter, or written as a
 * Rich Text table whose cell edges come from the same box table. All three outputs take their
 * strings from text(), so they show the same values. PDF and RTF go into an ExportTarget's
 * temporary file and are committed only after the sum row. A progress callback is asked before the
 * first row and then every 500 rows, and can stop the export.
 */
#include "SummaryList.h"

#include "EvaluationResult.h"
#include "ExportTarget.h"
#include "WeightFormat.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

namespace SummaryList {

namespace {

// The band layout in pixels at 96 dpi.
constexpr int TitleHeight = 99;
// The heads are framed from y 64 to 97 inside the title band of 99, so the first row band starts
// just below them.
constexpr int HeadTop = 64;
constexpr int BoxHeight = 33;
// Each band moves down 34 pixels while its boxes are 33 high.
constexpr int RowHeight = 34;

// Each box starts one pixel before the previous one ends, e.g. 8 + 89 = 97 and the next starts at
// 96, so neighbouring frames share an edge.
struct Box
{
    int left, width;
};
// Wiegenr./Datum, Firma, Adresse/Plz Ort, Produkt/Fahrzeug, Brutto, Tara, Netto, Alibi Brutto/Tara.
constexpr Box Boxes[8] = {{8, 89}, {96, 177}, {272, 217}, {488, 121}, {608, 97}, {704, 97}, {800, 97}, {896, 137}};

// With lower null, the upper label is centred alone in the box; otherwise the two labels are
// stacked.
struct Heading
{
    int box;
    const char* upper;
    const char* lower; // nullptr: a single label
    int lowerLeft = 0; // the second label of the lower line ("Ort")
};
const Heading Headings[8] = {
    {0, "Wiegenr.", "Datum"},
    {1, "Firma", nullptr},
    {2, "Adresse", "Plz", 328},
    {3, "Produkt", "Fahrzeug"},
    {4, "Brutto", nullptr},
    {5, "Tara", nullptr},
    {6, "Netto", nullptr},
    {7, "Alibi Brutto", "Alibi Tara"},
};

// The thirteen fields of a row: left, top, width, and what they show.
enum class Source
{
    Wiegenummer,
    Datum,
    Name,
    Adresse,
    Plz,
    Ort,
    Produkt,
    Fahrzeug,
    Brutto,
    Tara,
    Netto,
    BruttoAlibi,
    TaraAlibi
};
// top is relative to the band: 0 for the upper line, 16 for the lower and 8 for the centred
// weights. Most fields sit 8 pixels inside their box, e.g. Name at 104 in the box from 96.
struct FieldBox
{
    int left, top, width;
    Source source;
};
constexpr FieldBox Fields[13] = {
    {8, 0, 89, Source::Wiegenummer},   {8, 16, 89, Source::Datum},     {104, 0, 169, Source::Name},
    {280, 0, 201, Source::Adresse},    {280, 16, 57, Source::Plz},     {336, 16, 145, Source::Ort},
    {496, 0, 105, Source::Produkt},    {496, 16, 105, Source::Fahrzeug}, {616, 8, 81, Source::Brutto},
    {712, 8, 81, Source::Tara},        {808, 8, 81, Source::Netto},    {904, 0, 121, Source::BruttoAlibi},
    {904, 16, 121, Source::TaraAlibi},
};

// Weight fields are the ones drawn right-aligned.
bool isWeight(Source s)
{
    return s == Source::Brutto || s == Source::Tara || s == Source::Netto;
}

QString weight(const QVariant& v)
{
    // A null weight gives an empty text, so a missing weight prints blank rather than as zero.
    return v.isNull() ? QString() : WeightFormat::grouped(v.toDouble(), QStringLiteral("kg"));
}

// Columns 0 to 6 of the row are read in grid order through cellText, weights go through weight(),
// and the date and alibi texts come from their own row members.
QString text(const EvaluationResult::Row& r, Source s)
{
    auto cell = [&r](int column) { return EvaluationResult::cellText(r.values[column]); };
    switch (s) {
    case Source::Wiegenummer:
        // A simulated weighing is marked next to its number, e.g. "1234 SIMULATION".
        return r.simulated ? cell(0) + QStringLiteral(" SIMULATION") : cell(0);
    case Source::Datum:
        return r.datum;
    case Source::Name:
        return cell(1);
    case Source::Adresse:
        return cell(2);
    case Source::Plz:
        return cell(3);
    case Source::Ort:
        return cell(4);
    case Source::Produkt:
        return cell(5);
    case Source::Fahrzeug:
        return cell(6);
    case Source::Brutto:
        return weight(r.values[EvaluationResult::Brutto]);
    case Source::Tara:
        return weight(r.values[EvaluationResult::Tara]);
    case Source::Netto:
        return weight(r.values[EvaluationResult::Netto]);
    case Source::BruttoAlibi:
        return r.bruttoAlibi;
    case Source::TaraAlibi:
        // When a tara kind is set, the lower alibi line shows it instead of taraAlibi.
        return r.taraArt.isEmpty() ? r.taraAlibi : r.taraArt;
    }
    // Reached only for a value outside the enum, which gives an empty field.
    return {};
}

const char* const Caption = "Pondamir Wiegeprogramm - Auswertung der gespeicherten Wiegungen";

QFont font(int pixels, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    // No ligatures: "tt" as one glyph would read as a gap when the PDF's text is copied or searched.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Paints the bands from top to bottom, keeping the current y and the page number. title() must be
// called first, then row() once per weighing, then sums() last; each band first asks room()
// whether it still fits.
class Painter
{
public:
    Painter(QPagedPaintDevice& device, const QDate& today) : m_device(device), m_painter(&device), m_today(today)
    {
        // Scales the painter so that one unit is one pixel at 96 dpi; at 1200 dpi the factor is
        // 12.5. The page height is kept in the same units, so room() compares like with like.
        const double scale = device.logicalDpiX() / 96.0;
        m_painter.scale(scale, scale);
        m_pageHeight = int(device.height() / scale);
    }

    void title()
    {
        m_painter.setFont(font(24));
        m_painter.drawText(QRect(32, 16, 360, 32), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("Zusammenfassung"));
        m_painter.setFont(font(8));
        m_painter.drawText(QRect(408, 0, 500, 12), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(Caption));
        m_painter.setFont(font(13));
        m_painter.drawText(QRect(931, 0, 60, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Seite:"));
        m_painter.drawText(QRect(991, 0, 48, 20), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_page));
        m_painter.drawText(QRect(931, 32, 108, 20), Qt::AlignRight | Qt::AlignVCenter,
                           m_today.toString(QStringLiteral("dd.MM.yyyy")));
        for (const Heading& h : Headings) {
            const Box& b = Boxes[h.box];
            m_painter.drawRect(QRect(b.left, HeadTop, b.width, BoxHeight));
            // Boxes 4 to 6 are Brutto, Tara and Netto, whose heads are right-aligned like their
            // numbers.
            const bool right = h.box >= 4 && h.box <= 6;
            const int flags = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            // inner is built at y 0 and moved down: a single label lands at 75, near the middle of
            // the 64–97 box, and two labels land at 67 and 83.
            const QRect inner(b.left + 4, 0, b.width - 8, 16);
            if (!h.lower) {
                m_painter.drawText(inner.translated(0, 75), flags, QString::fromUtf8(h.upper));
                continue;
            }
            m_painter.drawText(inner.translated(0, 67), flags, QString::fromUtf8(h.upper));
            if (h.lowerLeft) {
                // Adresse's lower line holds two labels: "Plz" runs from 276 with a width of 328 -
                // 272 - 8 = 48, and "Ort" runs from 328 to 4 pixels before the box end, i.e. 485.
                m_painter.drawText(QRect(b.left + 4, 83, h.lowerLeft - b.left - 8, 16), flags, QString::fromUtf8(h.lower));
                m_painter.drawText(QRect(h.lowerLeft, 83, b.left + b.width - h.lowerLeft - 4, 16), flags,
                                   QStringLiteral("Ort"));
            } else {
                m_painter.drawText(inner.translated(0, 83), flags, QString::fromUtf8(h.lower));
            }
        }
        // Only the first page starts its rows below the head band; room() starts later pages at 0.
        m_y = TitleHeight;
    }

    void row(const EvaluationResult::Row& r)
    {
        // room() runs before anything is drawn, so a band is never split across two pages.
        room();
        m_painter.setFont(font(13));
        for (const Box& b : Boxes)
            m_painter.drawRect(QRect(b.left, m_y, b.width, BoxHeight));
        for (const FieldBox& f : Fields) {
            const int flags = (isWeight(f.source) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                              Qt::TextSingleLine;
            m_painter.drawText(QRect(f.left, m_y + f.top, f.width, 16), flags, text(r, f.source));
        }
        m_y += RowHeight;
    }

    void sums(const EvaluationResult::Sums& s)
    {
        room();
        m_painter.setFont(font(13, true));
        for (int b : {4, 5, 6})
            m_painter.drawRect(QRect(Boxes[b].left, m_y, Boxes[b].width, BoxHeight));
        // "Summe:" sits right-aligned in the Produkt/Fahrzeug box without a frame of its own, next
        // to the framed sums.
        m_painter.drawText(QRect(Boxes[3].left, m_y + 8, Boxes[3].width - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Summe:"));
        const double values[3] = {s.brutto, s.tara, s.netto};
        // Fields 8 to 10 are Brutto, Tara and Netto, so the sums line up with the weights in the
        // rows.
        for (int i = 0; i < 3; ++i)
            m_painter.drawText(QRect(Fields[8 + i].left, m_y + 8, Fields[8 + i].width, 16),
                               Qt::AlignRight | Qt::AlignVCenter, WeightFormat::grouped(values[i], QStringLiteral("kg")));
        m_y += RowHeight;
    }

private:
    // A band that does not fit any more goes on a new page; only the first page has the head.
    void room()
    {
        // A band fits when it ends at or above the page height: with a height of 700, a band at y
        // 666 still fits, while one at 667 moves to a new page.
        if (m_y + RowHeight <= m_pageHeight)
            return;
        m_device.newPage();
        ++m_page;
        m_y = 0;
    }

    QPagedPaintDevice& m_device;
    QPainter m_painter;
    QDate m_today;
    int m_pageHeight = 0;
    int m_page = 1;
    int m_y = 0;
};

// Rich Text: the same bands as a table, widths in twips (15 to the pixel at 96 dpi).
QString rtfText(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (u == '\t' || u == '\n' || u == '\r')
            out += QLatin1Char(' ');
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return out;
}

QString rtfRowStart(bool borders)
{
    // Left edge and row height are in twips: 8 px gives 120 and 34 px gives 510. Each cell's right
    // edge is its box end, e.g. 97 * 15 = 1455 for Wiegenr.
    QString s = QStringLiteral("\\trowd\\trgaph60\\trleft%1\\trrh%2").arg(Boxes[0].left * 15).arg(RowHeight * 15);
    for (const Box& b : Boxes) {
        // Data and head rows get thin borders on all four sides; the sum row is drawn without
        // borders.
        if (borders)
            s += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                                "\\clbrdrr\\brdrs\\brdrw10");
        s += QStringLiteral("\\cellx%1").arg((b.left + b.width) * 15);
    }
    return s + QLatin1Char('\n');
}

QString rtfCell(const QString& upper, const QString& lower, bool right, bool bold = false)
{
    QString s = QStringLiteral("\\pard\\intbl\\f0\\fs20");
    s += right ? QStringLiteral("\\qr ") : QStringLiteral("\\ql ");
    if (bold)
        s += QStringLiteral("\\b ");
    s += rtfText(upper);
    // Only a null lower gives a one-line cell; an empty but non-null lower still adds a second
    // line after \line.
    if (!lower.isNull())
        s += QStringLiteral("\\line ") + rtfText(lower);
    if (bold)
        s += QStringLiteral("\\b0");
    return s + QStringLiteral("\\cell\n");
}

} // namespace

// Gives A4 landscape with 10 mm margins on every side. writePdf sets this layout itself, and
// paint() expects it to be set already on other devices.
QPageLayout pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

bool paint(QPagedPaintDevice& device, const EvaluationResult& result, const QDate& today, const Progress& progress)
{
    Painter p(device, today);
    p.title();
    qint64 done = 0;
    // When progress stops the walk, paint returns before the sum row; pages already painted stay
    // on the device.
    const bool complete = (!progress || progress(0)) && result.each([&](const EvaluationResult::Row& r) {
        p.row(r);
        ++done;
        return !progress || done % 500 != 0 || progress(done);
    });
    if (!complete)
        return false;
    p.sums(result.sums());
    return true;
}

bool writePdf(const QString& file, const EvaluationResult& result, const QDate& today, QString& error,
              const Progress& progress)
{
    ExportTarget target(file);
    if (!target.writable(error))
        return false;
    {
        QPdfWriter pdf(target.temporaryPath());
        pdf.setPageLayout(pageLayout());
        pdf.setTitle(QStringLiteral("Zusammenfassung"));
        pdf.setCreator(QStringLiteral("Pondamir"));
        if (!paint(pdf, result, today, progress)) {
            error.clear();
            return false;
        }
    }
    return target.commit(error);
}

bool writeRtf(const QString& file, const EvaluationResult& result, const QDate& today, QString& error,
              const Progress& progress)
{
    ExportTarget target(file);
    if (!target.writable(error))
        return false;
    QFile out(target.temporaryPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, out.errorString());
        return false;
    }
    QTextStream s(&out);
    s.setEncoding(QStringConverter::Latin1); // everything above 127 is written as \u escapes
    // Paper size and margins are in twips: 16838 × 11906 is A4 landscape, and 567 is 10 mm on each
    // side, matching pageLayout().
    s << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
         "{\\fonttbl{\\f0\\fswiss Calibri;}{\\f1\\fswiss Arial;}}\n"
         "\\paperw16838\\paperh11906\\landscape\\margl567\\margr567\\margt567\\margb567\n";
    // The title band: heading, caption, page number and date, then the column heads.
    s << "\\pard\\plain\\f0\\fs36\\tx6120\\tqr\\tx15600 " << rtfText(QStringLiteral("Zusammenfassung"))
      << "\\tab{\\fs12 " << rtfText(QString::fromUtf8(Caption)) << "}\\tab{\\fs20 Seite: {\\field{\\*\\fldinst PAGE}"
      << "{\\fldrslt 1}}\\line " << today.toString(QStringLiteral("dd.MM.yyyy")) << "}\\par\n";
    s << rtfRowStart(true);
    // The head cells follow the painted heads; the Adresse cell puts "Plz" and "Ort" on one line
    // with spaces between them.
    s << rtfCell(QStringLiteral("Wiegenr."), QStringLiteral("Datum"), false)
      << rtfCell(QStringLiteral("Firma"), QString(), false)
      << rtfCell(QStringLiteral("Adresse"), QStringLiteral("Plz    Ort"), false)
      << rtfCell(QStringLiteral("Produkt"), QStringLiteral("Fahrzeug"), false)
      << rtfCell(QStringLiteral("Brutto"), QString(), true) << rtfCell(QStringLiteral("Tara"), QString(), true)
      << rtfCell(QStringLiteral("Netto"), QString(), true)
      << rtfCell(QStringLiteral("Alibi Brutto"), QStringLiteral("Alibi Tara"), false) << "\\row\n";
    qint64 done = 0;
    const bool complete = (!progress || progress(0)) && result.each([&](const EvaluationResult::Row& r) {
        s << rtfRowStart(true);
        // Data rows use the same text() strings as the painted list; Plz and Ort share the lower
        // line, separated by four spaces.
        s << rtfCell(text(r, Source::Wiegenummer), text(r, Source::Datum), false)
          << rtfCell(text(r, Source::Name), QString(), false)
          << rtfCell(text(r, Source::Adresse), text(r, Source::Plz) + QStringLiteral("    ") + text(r, Source::Ort),
                     false)
          << rtfCell(text(r, Source::Produkt), text(r, Source::Fahrzeug), false)
          << rtfCell(text(r, Source::Brutto), QString(), true) << rtfCell(text(r, Source::Tara), QString(), true)
          << rtfCell(text(r, Source::Netto), QString(), true)
          << rtfCell(text(r, Source::BruttoAlibi), text(r, Source::TaraAlibi), false) << "\\row\n";
        ++done;
        return !progress || done % 500 != 0 || progress(done);
    });
    if (!complete) {
        error.clear();
        return false;
    }
    const EvaluationResult::Sums& sums = result.sums();
    // The sum row leaves the first three cells and the last cell empty and puts "Summe:" in the
    // fourth, which gives eight cells as in every other row.
    s << rtfRowStart(false);
    s << rtfCell(QString(), QString(), false) << rtfCell(QString(), QString(), false)
      << rtfCell(QString(), QString(), false) << rtfCell(QStringLiteral("Summe:"), QString(), true, true)
      << rtfCell(WeightFormat::grouped(sums.brutto, QStringLiteral("kg")), QString(), true, true)
      << rtfCell(WeightFormat::grouped(sums.tara, QStringLiteral("kg")), QString(), true, true)
      << rtfCell(WeightFormat::grouped(sums.netto, QStringLiteral("kg")), QString(), true, true)
      << rtfCell(QString(), QString(), false) << "\\row\n";
    s << "\\pard\\par\n}\n";
    // The stream's buffer must reach the file before its error state is checked, otherwise a
    // failed last write would go unseen.
    s.flush();
    if (out.error() != QFileDevice::NoError || !out.flush()) {
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, out.errorString());
        return false;
    }
    out.close();
    return target.commit(error);
}

} // namespace SummaryList
