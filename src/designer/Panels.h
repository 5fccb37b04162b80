/*
 * Declares the colour button and the three property panels. The panels expose their widgets as
 * public pointers, parented to the panel, so the designer window can fill, read and connect them
 * directly.
 */
#pragma once

#include <QColor>
#include <QFrame>
#include <QToolButton>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Designer {

// A colour chosen in Qt's colour dialog behind a small button that shows it.
class ColorButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

private:
    // Black until setColor runs; the constructor calls setColor with black, which also paints the
    // first icon.
    QColor m_color = Qt::black;
};

// The text panel "texteingabe".
class TextPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TextPanel(QWidget* parent = nullptr);
    QLineEdit *feldx, *feldy, *neuertextwert;
    QListWidget* dbfeldauswahl;
    QComboBox *schriftart, *groesse;
    ColorButton* textfarbe;
    QPushButton *loeschen, *uebernehmen;
    // Holds the selected element's object name. The designer window looks the element up by this
    // text when a panel button is pressed.
    QLabel* bezeichnung;
};

// The picture panel "bildeingabe".
class PicturePanel : public QFrame
{
    Q_OBJECT
public:
    explicit PicturePanel(QWidget* parent = nullptr);
    QLineEdit *bildx, *bildy, *bilddatei, *bildbreite, *bildhoehe;
    QComboBox* webcamauswahl;
    QCheckBox* bildstretch;
    QPushButton *loeschen, *uebernehmen;
    QLabel* bezeichnung;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Emitted on a mouse release over the file field while that field is shown.
    void fileClicked();
};

// The rectangle panel "shapeeingabe".
class ShapePanel : public QFrame
{
    Q_OBJECT
public:
    explicit ShapePanel(QWidget* parent = nullptr);
    QLineEdit *shapex, *shapey, *shapebreite, *shapehoehe;
    QPushButton *loeschen, *uebernehmen;
    // As in the other panels, the label names the element that the buttons act on.
    QLabel* bezeichnung;
};

} // namespace Designer
