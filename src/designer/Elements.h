#pragma once

#include "TicketRenderer.h"

#include <QImage>
#include <QWidget>

namespace Designer {

// An element of the page: a child of the sheet at its window coordinates. A press on it starts a
// drag; the release says where it ended (in the sheet's coordinates).
class Element : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Text,
        Picture,
        Shape
    };
    Element(Kind kind, const QString& name, QWidget* sheet);
    Kind kind() const { return m_kind; }

Q_SIGNALS:
    void dragStarted(Element* element);
    void dragEnded(Element* element, const QPoint& sheetPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind m_kind;
};

// A text drawn exactly as the ticket draws it, at 96 units per inch: a free text on white, a data
// field on light grey so it can be told apart.
class TextElement : public Element
{
    Q_OBJECT
public:
    TextElement(const QString& name, bool dataField, QWidget* sheet);
    bool isDataField() const { return m_dataField; }
    const TicketPage::Text& text() const { return m_text; }
    void setText(const TicketPage::Text& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dataField;
    TicketPage::Text m_text;
};

// A picture box: the picture stretched to the box, or at its own size cut at the box's edges.
class PictureElement : public Element
{
    Q_OBJECT
public:
    PictureElement(const QString& name, QWidget* sheet);
    void setPicture(const QImage& image, bool stretch);
    bool stretch() const { return m_stretch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_stretch = true;
};

// A rectangle: an outline one unit wide, no fill.
class ShapeElement : public Element
{
    Q_OBJECT
public:
    ShapeElement(const QString& name, QWidget* sheet);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Designer
