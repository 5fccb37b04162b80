/*
 * Builds a `TicketPage` from a stored layout and paints it onto an image, a paged device or a PDF.
 * `fromLayout` places each element relative to the layout's origin and fills data fields through a
 * value callback and webcam pictures through a photo callback. `build` supplies these callbacks
 * from a real weighing, and `sample` supplies fixed example values. `paint` draws in band units of
 * 1/96 inch, inside a margin, with pictures first, rectangles over them and texts on top.
 * `toImage`, `paintOn` and `toPdf` only prepare the device and call `paint`.
 */
#include "TicketRenderer.h"

#include "WeighingPhotos.h"

#include "ColorText.h"
#include "Database.h"
#include "DatabaseError.h"
#include "LayoutTables.h"
#include "PictureFile.h"
#include "Query.h"
#include "SoftwareIdentity.h"
#include "TicketError.h"

#include <algorithm>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace TicketRenderer {

namespace {

constexpr double MmPerInch = 25.4;

// Everything painted is clipped to this rectangle in band units, so a layout element beyond the
// band is cut off.
QRectF bandRect()
{
    return QRectF(0, 0, BandWidth, BandHeight);
}

} // namespace

QFont fontFor(const TicketPage::Text& t, const QPaintDevice* device)
{
    QFont f(t.family);
    // The painter works in units of 1/96 inch, the device converts points at its own resolution.
    f.setPointSizeF(t.pointSize * 96.0 / device->logicalDpiY());
    f.setBold(t.bold);
    f.setItalic(t.italic);
    f.setUnderline(t.underline);
    f.setStrikeOut(t.strikeOut);
    // No ligatures: "tt" as one glyph would read as a gap when the PDF's text is copied or searched.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QRectF drawText(QPainter& painter, const TicketPage::Text& t, const QPointF& at)
{
    painter.setFont(fontFor(t, painter.device()));
    // The text is measured in a box four bands wide, so a long single line is measured at its full
    // width rather than cut to the band.
    const QRectF box = painter.boundingRect(QRectF(at, QSizeF(BandWidth * 4, BandHeight)),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.text);
    // The white fill behind the text covers any picture or rectangle line under it, so the text
    // stays readable.
    painter.fillRect(box, Qt::white);
    painter.setPen(t.color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.text);
    return box;
}

TicketPage::Text textOf(const LayoutTables::Text& row)
{
    TicketPage::Text t;
    t.text = row.anzeigetext;
    t.family = row.schriftart;
    t.pointSize = row.schriftgroesse;
    t.color = ColorText::parse(row.farbe);
    const FontStyle style = FontStyle::parse(row.schriftschnitt);
    t.bold = style.bold;
    t.italic = style.italic;
    t.underline = style.underline;
    t.strikeOut = style.strikeOut;
    return t;
}

TicketPage fromLayout(Database& db, const LayoutTables::Layout& layout,
                      const std::function<std::optional<QString>(const QString& column)>& value,
                      const std::function<QImage(int camera)>& photo)
{
    TicketPage page;
    page.kind = layout.name;
    const QPointF origin(layout.xbeginn, layout.ybeginn);
    for (const LayoutTables::Text& row : layout.texts) {
        TicketPage::Text t = textOf(row);
        // Positions are made relative to the layout's origin. For example, a text at x 250 with
        // xbeginn 200 lands at 50.
        t.pos = QPointF(row.x, row.y) - origin;
        // A data field shows its weighing's value (or the program's identification); its row's text
        // is only the field's name.
        if (!row.isFreeText()) {
            // The row's text is only the field's name. A field whose source is neither a
            // `wiegung_gesamt` column nor the program's identification prints empty.
            t.text.clear();
            const auto source = LayoutTables::fieldSource(db, row.anzeigetext);
            if (source && source->tabelle == QLatin1String("wiegung_gesamt")) {
                const std::optional<QString> v = value(source->spalte);
                // The callback returns none when the weighing has no such column. Rather than
                // printing a wrong ticket, that is an error naming the column.
                if (!v)
                    throw TicketError(
                        QStringLiteral("Das Feld \"%1\" gibt es in wiegung_gesamt nicht.").arg(source->spalte));
                t.text = *v;
            } else if (source && source->tabelle == QLatin1String("programm") &&
                       source->spalte.compare(QLatin1String("softwarekennung"), Qt::CaseInsensitive) == 0) {
                t.text = SoftwareIdentity::ticketText();
            }
        }
        page.texts << t;
    }
    for (const LayoutTables::Shape& row : layout.shapes)
        page.rects << TicketPage::Rect{QRectF(QPointF(row.x, row.y) - origin, QSizeF(row.shapebreite, row.shapehoehe))};
    for (const LayoutTables::Picture& row : layout.pictures) {
        TicketPage::Picture p;
        p.box = QRectF(QPointF(row.x, row.y) - origin, QSizeF(row.breite, row.hoehe));
        p.stretch = row.stretch;
        if (row.isFile()) {
            p.image = PictureFile::read(LayoutTables::picturePath(db, row.datei));
            // An unreadable picture file prints nothing, and its name is collected so the caller
            // can report it.
            if (p.image.isNull())
                page.missingPictures << row.datei;
        } else if (row.webcamnummer) {
            p.image = photo(*row.webcamnummer);
        }
        page.pictures << p;
    }
    return page;
}

TicketPage build(Database& db, const QString& weighNumber, const QString& photoDir)
{
    const QString number = weighNumber.trimmed();
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    Query weighing(db);
    // The statement is prepared before the number check, so the error can show the SQL with the
    // text as typed.
    weighing.setSql(QStringLiteral("Select * from wiegung_gesamt where wiegenummer=?"), {n});
    if (!ok)
        throw DatabaseError(QStringLiteral("\"%1\" ist keine Wiegenummer.").arg(weighNumber),
                            QStringLiteral("Select * from wiegung_gesamt where wiegenummer=") + weighNumber);
    weighing.open();
    // The weighing's `wiegeart` chooses the layout, because a layout is named after the weighing
    // kind it prints.
    const LayoutTables::Layout layout = LayoutTables::load(db, weighing.field(QStringLiteral("wiegeart")).asText());
    // A tare the scale did not weigh says what it was ("Handtara", "Speichertara"): in the tare's
    // alibi field where the layout shows one, else beside the tare itself.
    const QString taraArt = weighing.field(QStringLiteral("taraart")).asText();
    bool showsTareAlibi = false;
    for (const LayoutTables::Text& row : layout.texts) {
        if (row.isFreeText())
            continue;
        const auto source = LayoutTables::fieldSource(db, row.anzeigetext);
        // The check looks only at data fields and whether any of them reads `tara_alibi`. The
        // answer is fixed before the value callback runs.
        showsTareAlibi = showsTareAlibi || (source && source->spalte.compare(QLatin1String("tara_alibi"),
                                                                               Qt::CaseInsensitive) == 0);
    }
    TicketPage page = fromLayout(
        db, layout,
        [&weighing, &taraArt, showsTareAlibi](const QString& column) -> std::optional<QString> {
            // Returning none here makes `fromLayout` throw.
            if (!weighing.hasField(column))
                return std::nullopt;
            const QString text = weighing.field(column).asText();
            if (taraArt.isEmpty())
                return text;
            if (showsTareAlibi && column.compare(QLatin1String("tara_alibi"), Qt::CaseInsensitive) == 0)
                return taraArt;
            // Without an alibi field, the kind goes beside the tare itself. For example, tare
            // "9800" with taraart "Handtara" prints "9800 (Handtara)". An empty tare stays empty.
            if (!showsTareAlibi && !text.isEmpty() &&
                column.compare(QLatin1String("wiegung.Tara"), Qt::CaseInsensitive) == 0)
                return text + QStringLiteral(" (") + taraArt + QLatin1Char(')');
            return text;
        },
        [&](int camera) {
            const QString file = WeighingPhotos::file(db, photoDir, number, camera);
            // A photo that is missing or cannot be read stays an empty box.
            return file.isEmpty() ? QImage() : PictureFile::read(file);
        });
    page.weighNumber = number;
    if (weighing.field(QStringLiteral("simulation")).asInt() != 0) {
        // No layout can leave it off: this ticket shows no reading of the scale.
        TicketPage::Text mark;
        // The mark is added last, so it is painted after, and therefore over, every other text.
        mark.text = QString::fromUtf8(SimulationMark);
        mark.family = QStringLiteral("Liberation Sans");
        mark.pointSize = 16;
        mark.bold = true;
        mark.color = QColor(200, 0, 0);
        mark.pos = QPointF(0, 0);
        page.texts << mark;
    }
    return page;
}

TicketPage sample(Database& db, const QString& layoutName, const QString& placeholderPhoto)
{
    // What a weighing of the layout's kind would show, so the designer can see the layout filled.
    static const std::pair<const char*, const char*> values[] = {
        {"wiegenummer", "1234"},
        {"datum", "11.12.2026 07:05:00"},
        {"datum_zweitwiegung", "11.12.2026 07:48:30"},
        {"namegesamt", "Musterfirma GmbH"},
        {"Firmagesamt", "Musterfirma GmbH"},
        {"Firmenname", "Musterfirma GmbH"},
        {"Adresse", "Hauptstraße 1"},
        {"plz", "4020"},
        {"ort", "Linz"},
        {"Kunde_Lieferant", "K"},
        {"produktgesamt", "Kies 16/32"},
        {"fahrzeuggesamt", "LI-123 AB"},
        {"Fahrzeugstamm.Tara", "9800"},
        {"brutto", "24480"},
        {"wiegung.Tara", "9800"},
        {"netto", "14680"},
        {"brutto_alibi", "00000-000002"},
        {"tara_alibi", "00000-000001"},
        {"netto_alibi", "Berechnet"},
        {"ein_oder_aus", "E"},
        {"RFID", "E2 00 34 12"},
        {"pruefcode", "3f9a0c71d2"},
    };
    const QImage photo(placeholderPhoto);
    TicketPage page = fromLayout(
        db, LayoutTables::load(db, layoutName),
        [&layoutName](const QString& column) -> std::optional<QString> {
            // Column names match ignoring case, and an unknown column prints its own name. So a
            // sample never throws for a missing field, and the designer sees which field sits
            // where.
            if (column.compare(QLatin1String("wiegeart"), Qt::CaseInsensitive) == 0)
                return layoutName; // a layout prints the weighings of its own kind
            for (const auto& [name, text] : values) {
                if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return QString::fromUtf8(text);
            }
            return column;
        },
        [&photo](int) { return photo; });
    page.weighNumber = QStringLiteral("1234");
    page.kind = layoutName;
    return page;
}

void paint(QPainter& painter, const TicketPage& page)
{
    QPaintDevice* device = painter.device();
    // One band unit is 1/96 inch. On a 300 dpi device it spans 3.125 device pixels.
    const double unit = device->logicalDpiX() / 96.0; // device pixels per band unit
    const double margin = MarginMm / MmPerInch * device->logicalDpiX();
    painter.save();
    // The margin is applied in device pixels before the scale, so it stays the same in millimetres
    // at any resolution.
    painter.translate(margin, MarginMm / MmPerInch * device->logicalDpiY());
    painter.scale(unit, device->logicalDpiY() / 96.0);
    painter.setClipRect(bandRect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Pictures are drawn in reverse order, so an earlier one ends up on top of a later one.
    for (auto it = page.pictures.crbegin(); it != page.pictures.crend(); ++it) {
        if (it->image.isNull())
            continue;
        painter.save();
        // Each picture is clipped to its own box as well as to the band, so an unstretched image
        // larger than its box is cut at the box.
        painter.setClipRect(it->box, Qt::IntersectClip);
        if (it->stretch)
            painter.drawImage(it->box, it->image);
        else
            painter.drawImage(it->box.topLeft(), it->image); // own size, cut at the box
        painter.restore();
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    for (auto it = page.rects.crbegin(); it != page.rects.crend(); ++it)
        painter.drawRect(it->rect.adjusted(0.5, 0.5, -0.5, -0.5));

    for (const TicketPage::Text& t : page.texts)
        drawText(painter, t, t.pos);
    painter.restore();
}

QImage toImage(const TicketPage& page, int dpi)
{
    const double dpm = dpi / MmPerInch * 1000.0;
    // The page is A4 at the given resolution. At 96 dpi that is 794 by 1123 pixels.
    QImage img(qRound(210.0 / MmPerInch * dpi), qRound(297.0 / MmPerInch * dpi), QImage::Format_RGB32);
    // Dots per metre are dpi / 25.4 · 1000, about 11811 at 300 dpi, so the image carries its
    // resolution and `paint` scales correctly for it.
    img.setDotsPerMeterX(qRound(dpm));
    img.setDotsPerMeterY(qRound(dpm));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    paint(p, page);
    return img;
}

void paintOn(QPagedPaintDevice& device, const TicketPage& page)
{
    // The page has no margins here because `paint` adds its own, so the ticket sits at the same
    // place on every device.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&device))
        throw TicketError(QStringLiteral("Das Ausgabegerät kann nicht beschrieben werden."));
    paint(p, page);
    p.end();
}

void toPdf(const TicketPage& page, const QString& path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setTitle(QStringLiteral("Wiegeschein %1").arg(page.weighNumber));
    pdf.setCreator(QStringLiteral("Pondamir"));
    try {
        // A device that cannot be written is reported as a file that cannot be written, naming the
        // path in native separators.
        paintOn(pdf, page);
    } catch (const TicketError&) {
        throw TicketError(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace TicketRenderer
