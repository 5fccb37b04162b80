/*
 * Draws each icon kind into a 56-by-56 transparent pixmap, with antialiasing and a dark 1.5-pixel
 * outline pen, and wraps it in a QIcon. All coordinates below lie in that 56-pixel square. The
 * three helpers draw shapes that several kinds share: a truck, a left or right arrow, and a sheet
 * with a labelled band. They work on the painter that icon() set up and change its brush
 * (drawSheet also its font), so whatever a case draws after a helper must set its own brush.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Icons {

namespace {

// The body and cab are filled with c, the cab window is white and the wheels are dark grey. The
// brush is left dark grey afterwards.
void drawTruck(QPainter& p, const QColor& c)
{
    p.setBrush(c);
    p.drawRoundedRect(QRectF(6, 22, 32, 18), 2, 2);
    p.drawRoundedRect(QRectF(38, 28, 14, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(42, 30, 7, 5));
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(15, 43), 5, 5);
    p.drawEllipse(QPointF(45, 43), 5, 5);
}

// The arrow is a closed seven-point outline with its shaft between x 14 and 42 at y 10 to 18. Its
// head points to x 42 when right is true and to x 14 otherwise. It spans y 4 to 24, so it overlaps
// the truck body, which starts at y 22, by two pixels.
void drawArrow(QPainter& p, bool right, const QColor& c)
{
    QPainterPath a;
    if (right) {
        a.moveTo(14, 10);
        a.lineTo(30, 10);
        a.lineTo(30, 4);
        a.lineTo(42, 14);
        a.lineTo(30, 24);
        a.lineTo(30, 18);
        a.lineTo(14, 18);
    } else {
        a.moveTo(42, 10);
        a.lineTo(26, 10);
        a.lineTo(26, 4);
        a.lineTo(14, 14);
        a.lineTo(26, 24);
        a.lineTo(26, 18);
        a.lineTo(42, 18);
    }
    a.closeSubpath();
    p.setBrush(c);
    p.drawPath(a);
}

// A sheet of paper with a folded corner and a coloured band carrying a short label.
void drawSheet(QPainter& p, const QColor& band, const QString& label)
{
    QPainterPath sheet;
    sheet.moveTo(12, 4);
    sheet.lineTo(36, 4);
    sheet.lineTo(46, 14);
    sheet.lineTo(46, 52);
    sheet.lineTo(12, 52);
    sheet.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // These two lines mark the folded corner that the cut from (36, 4) to (46, 14) leaves.
    p.drawLine(QPointF(36, 4), QPointF(36, 14));
    p.drawLine(QPointF(36, 14), QPointF(46, 14));
    p.setBrush(band);
    // The band starts at x 6, six pixels left of the sheet's edge, so it sticks out on that side.
    p.drawRect(QRectF(6, 28, 36, 16));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    // save and restore limit the white pen to the label. The bold 11-pixel font was set before
    // save, so it stays on the painter.
    p.save();
    p.setPen(Qt::white);
    p.drawText(QRectF(6, 28, 36, 16), Qt::AlignCenter, label);
    p.restore();
}

} // namespace

QIcon icon(Kind kind)
{
    QPixmap pm(56, 56);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    const QColor blue(33, 110, 190), green(46, 150, 70), orange(230, 130, 30), red(200, 45, 45);
    switch (kind) {
    case Kind::Company:
        p.setBrush(blue);
        p.drawRect(QRectF(12, 14, 32, 34));
        p.setBrush(Qt::white);
        // This draws nine white windows of 6 pixels, 9 pixels apart: at x 16, 25 and 34 and at y
        // 18, 27 and 36, all inside the building's 12–44 by 14–48 rectangle.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRectF(16 + col * 9, 18 + r * 9, 6, 6));
        break;
    case Kind::Product:
        p.setBrush(orange);
        p.drawRect(QRectF(12, 20, 32, 26));
        p.drawLine(QPointF(12, 20), QPointF(20, 10));
        p.drawLine(QPointF(44, 20), QPointF(36, 10));
        p.drawLine(QPointF(20, 10), QPointF(36, 10));
        break;
    case Kind::Vehicle:
        drawTruck(p, blue);
        break;
    case Kind::Reset:
        // Reset replaces the outline pen with a thick red round-capped one, so the cross is drawn
        // by the pen alone.
        p.setPen(QPen(red, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(40, 40));
        p.drawLine(QPointF(40, 16), QPointF(16, 40));
        break;
    case Kind::FirstWeighing:
        drawTruck(p, green);
        drawArrow(p, true, green);
        break;
    case Kind::SecondWeighing:
        drawTruck(p, orange);
        drawArrow(p, false, orange);
        break;
    // The blue block sits above the truck's body, which starts at y 22.
    case Kind::SingleWeighing:
        drawTruck(p, blue);
        p.setBrush(blue);
        p.drawRect(QRectF(18, 6, 20, 10));
        break;
    // The braces give the local font f a scope of its own, which a variable declared under a case
    // label needs.
    case Kind::Zero: {
        p.setBrush(QColor(90, 90, 90));
        p.drawEllipse(QRectF(8, 8, 40, 40));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(26);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(8, 8, 40, 40), Qt::AlignCenter, QStringLiteral("0"));
        break;
    }
    // The three bars are 18, 30 and 40 pixels tall and all end at y 48, so they rise from left to
    // right.
    case Kind::Evaluation:
        p.setBrush(blue);
        p.drawRect(QRectF(10, 30, 9, 18));
        p.setBrush(green);
        p.drawRect(QRectF(23, 18, 9, 30));
        p.setBrush(orange);
        p.drawRect(QRectF(36, 8, 9, 40));
        break;
    // The red body of a bin with its lid above it.
    case Kind::Delete:
        p.setBrush(red);
        p.drawRect(QRectF(16, 16, 24, 32));
        p.drawRect(QRectF(12, 10, 32, 5));
        break;
    // A grey body with a white sheet showing above it and another below.
    case Kind::Preview:
        p.setBrush(QColor(90, 90, 90));
        p.drawRect(QRectF(6, 22, 44, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(14, 6, 28, 16));
        p.drawRect(QRectF(14, 34, 28, 16));
        break;
    case Kind::Spreadsheet:
        drawSheet(p, green, QStringLiteral("XLS"));
        break;
    case Kind::Document:
        drawSheet(p, blue, QStringLiteral("RTF"));
        break;
    case Kind::Pdf:
        drawSheet(p, red, QStringLiteral("PDF"));
        break;
    }
    return QIcon(pm);
}

} // namespace Icons
