#include "Elements.h"

#include <QMouseEvent>
#include <QPainter>

namespace Designer {

Element::Element(Kind kind, const QString& name, QWidget* sheet) : QWidget(sheet), m_kind(kind)
{
    setObjectName(name);
    setAccessibleName(name);
    setCursor(Qt::OpenHandCursor);
}

void Element::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setCursor(Qt::ClosedHandCursor);
    Q_EMIT dragStarted(this);
}

void Element::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setCursor(Qt::OpenHandCursor);
    Q_EMIT dragEnded(this, mapToParent(event->position().toPoint()));
}

TextElement::TextElement(const QString& name, bool dataField, QWidget* sheet)
    : Element(Kind::Text, name, sheet), m_dataField(dataField)
{
}

void TextElement::setText(const TicketPage::Text& text)
{
    m_text = text;
    // As large as the ticket's text box for it.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(qRound(96 / 0.0254));
    probe.setDotsPerMeterY(qRound(96 / 0.0254));
    QPainter p(&probe);
    p.setFont(TicketRenderer::fontFor(m_text, &probe));
    const QRectF box =
        p.boundingRect(QRectF(0, 0, 4000, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text.text);
    resize(qMax(1, qCeil(box.width())), qMax(1, qCeil(box.height())));
    setAccessibleDescription(m_text.text);
    update();
}

void TextElement::paintEvent(QPaintEvent*)
{
    // Drawn on an image of 96 units per inch, as the ticket is, whatever the screen's dpi.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(96 / 0.0254));
    image.setDotsPerMeterY(qRound(96 / 0.0254));
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        const QRectF box = TicketRenderer::drawText(p, m_text, QPointF(0, 0));
        if (m_dataField) { // the designer's mark of a data field, under the same text
            p.fillRect(box, QColor(219, 227, 230));
            p.setPen(m_text.color);
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text.text);
        }
    }
    QPainter(this).drawImage(0, 0, image);
}

PictureElement::PictureElement(const QString& name, QWidget* sheet) : Element(Kind::Picture, name, sheet) {}

void PictureElement::setPicture(const QImage& image, bool stretch)
{
    m_image = image;
    m_stretch = stretch;
    update();
}

void PictureElement::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch)
        p.drawImage(rect(), m_image);
    else
        p.drawImage(QPoint(0, 0), m_image);
}

ShapeElement::ShapeElement(const QString& name, QWidget* sheet) : Element(Kind::Shape, name, sheet) {}

void ShapeElement::resizeEvent(QResizeEvent*)
{
    // Only the outline takes the mouse, a few pixels either side of it: a frame drawn around a
    // picture or a text does not hide them from a click.
    constexpr int Grip = 4;
    QRegion band(rect());
    if (width() > 2 * Grip && height() > 2 * Grip)
        band -= QRegion(rect().adjusted(Grip, Grip, -Grip, -Grip));
    setMask(band);
}

void ShapeElement::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace Designer
