/*
 * Builds the designer's three property panels for text, picture and rectangle, and the colour
 * button the text panel uses. Each panel is a styled QFrame. Its child widgets are created here,
 * given object names and laid out in a grid. The widgets stay public members, so the designer
 * window fills them, reads them back and wires the Übernehmen and Löschen buttons itself. Only the
 * picture panel reacts to a widget of its own: a click on its read-only file field emits
 * fileClicked.
 */
#include "Panels.h"

#include "LayoutEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace Designer {

namespace {

// Sets the object name from a Latin-1 literal and returns the same pointer with its own type, so a
// widget can be created, named and stored in one expression.
template <typename W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A named line edit for a number, at most 90 pixels wide.
QLineEdit* field(const char* name)
{
    auto* e = named(new QLineEdit, name);
    e->setMaximumWidth(90);
    return e;
}

// Puts a label in the given column and the widget in the next one on row r. The label is the
// widget's buddy, so its mnemonic moves focus to the widget. The label text is read as UTF-8
// because labels such as "Höhe:" contain umlauts.
void row(QGridLayout* g, int r, const char* label, QWidget* w, int column = 0)
{
    auto* l = new QLabel(QString::fromUtf8(label));
    l->setBuddy(w);
    g->addWidget(l, r, column);
    g->addWidget(w, r, column + 1);
}

// A styled panel frame that fills its own background, so a panel placed over the sheet hides the
// elements lying behind it.
void frame(QFrame* f, const char* name)
{
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
}

} // namespace

ColorButton::ColorButton(QWidget* parent) : QToolButton(parent)
{
    setAccessibleName(QStringLiteral("Farbe"));
    setToolTip(QStringLiteral("Farbe wählen"));
    // setColor paints its swatch at the icon size, so the size has to be set before the first
    // setColor call below.
    setIconSize(QSize(40, 14));
    setColor(Qt::black);
    connect(this, &QToolButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_color, this, QStringLiteral("Farbe"));
        // The dialog returns an invalid colour when it is cancelled; the old colour then stays.
        if (chosen.isValid())
            setColor(chosen);
    });
}

void ColorButton::setColor(const QColor& color)
{
    m_color = color;
    QPixmap swatch(iconSize());
    swatch.fill(color);
    // A one-pixel black border. The rectangle is shrunk by one so the right and bottom lines fall
    // inside the pixmap.
    QPainter(&swatch).drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    setIcon(swatch);
    // The colour's name, for example "#000000" for black, lets assistive tools tell the colour.
    setAccessibleDescription(color.name());
}

TextPanel::TextPanel(QWidget* parent) : QFrame(parent)
{
    frame(this, "texteingabe");
    auto* g = new QGridLayout(this);
    feldx = field("feldx");
    feldy = field("feldy");
    row(g, 0, "Links:", feldx);
    row(g, 1, "Oben:", feldy);
    neuertextwert = named(new QLineEdit, "neuertextwert");
    auto* textLabel = new QLabel(QStringLiteral("Text:"));
    textLabel->setBuddy(neuertextwert);
    g->addWidget(textLabel, 2, 0);
    g->addWidget(neuertextwert, 2, 1, 1, 3);
    dbfeldauswahl = named(new QListWidget, "dbfeldauswahl");
    dbfeldauswahl->setAccessibleName(QStringLiteral("Datenfelder"));
    dbfeldauswahl->setMaximumHeight(90);
    g->addWidget(dbfeldauswahl, 3, 1, 1, 3);
    auto* font = new QGroupBox(QStringLiteral("Schrift"));
    auto* fg = new QGridLayout(font);
    schriftart = named(new QComboBox, "schriftart");
    schriftart->setEditable(true);
    schriftart->addItems(QFontDatabase::families());
    schriftart->setCurrentText(QStringLiteral("Calibri"));
    textfarbe = named(new ColorButton, "textfarbe");
    groesse = named(new QComboBox, "groesse");
    groesse->setEditable(true);
    groesse->addItems({"6", "8", "10", "11", "12", "14", "16", "18", "20", "36", "48"});
    groesse->setCurrentText(QStringLiteral("6"));
    row(fg, 0, "Art:", schriftart);
    row(fg, 1, "Farbe:", textfarbe);
    row(fg, 2, "Grösse::", groesse);
    g->addWidget(font, 4, 0, 1, 4);
    loeschen = named(new QPushButton(QStringLiteral("Löschen")), "Button4");
    uebernehmen = named(new QPushButton(QStringLiteral("Übernehmen")), "Button1");
    g->addWidget(loeschen, 5, 0, 1, 2);
    g->addWidget(uebernehmen, 5, 2, 1, 2);
    // Row 6 takes all spare height, so the fields stay packed at the top of the panel.
    g->setRowStretch(6, 1);
    // A child of the panel that is hidden and kept out of the layout. It only carries the selected
    // element's name, which the designer window reads back.
    bezeichnung = named(new QLabel(this), "textfeld_bezeichnung");
    bezeichnung->hide();
}

PicturePanel::PicturePanel(QWidget* parent) : QFrame(parent)
{
    frame(this, "bildeingabe");
    auto* g = new QGridLayout(this);
    bildx = field("Bildx");
    bildy = field("bildy");
    row(g, 0, "Links:", bildx);
    row(g, 1, "Oben:", bildy);
    bilddatei = named(new QLineEdit, "bilddatei");
    // Read-only, so the path changes only when it is set from outside after the file dialog.
    bilddatei->setReadOnly(true);
    bilddatei->setAccessibleName(QStringLiteral("Bilddatei"));
    bilddatei->setToolTip(QStringLiteral("Klicken, um eine Bilddatei zu wählen"));
    // The panel filters the file field's events itself; eventFilter turns a mouse release into
    // fileClicked.
    bilddatei->installEventFilter(this);
    g->addWidget(bilddatei, 2, 0, 1, 4);
    webcamauswahl = named(new QComboBox, "webcamauswahl");
    webcamauswahl->setEditable(true);
    webcamauswahl->setAccessibleName(QStringLiteral("Kamera"));
    webcamauswahl->addItems(LayoutEditor::cameraLabels());
    webcamauswahl->setCurrentText(QStringLiteral("Webcam1"));
    g->addWidget(webcamauswahl, 3, 0, 1, 4);
    bildbreite = field("bildbreite");
    bildhoehe = field("bildhoehe");
    row(g, 4, "Breite:", bildbreite);
    row(g, 5, "Höhe:", bildhoehe);
    bildstretch = named(new QCheckBox(QStringLiteral("Verzerren")), "bildstretch");
    g->addWidget(bildstretch, 6, 0, 1, 2);
    bezeichnung = named(new QLabel, "bildbezeichnung");
    g->addWidget(bezeichnung, 6, 2, 1, 2);
    loeschen = named(new QPushButton(QStringLiteral("Löschen")), "Button3");
    uebernehmen = named(new QPushButton(QStringLiteral("Übernehmen")), "Button2");
    g->addWidget(loeschen, 7, 0, 1, 2);
    g->addWidget(uebernehmen, 7, 2, 1, 2);
    g->setRowStretch(8, 1);
}

bool PicturePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release over the file field counts, and only while that field is shown; for webcam
    // pictures the field is hidden and nothing is emitted. The event still goes on to the base
    // class filter, so the field gets it as usual.
    if (watched == bilddatei && event->type() == QEvent::MouseButtonRelease && !bilddatei->isHidden())
        Q_EMIT fileClicked();
    return QFrame::eventFilter(watched, event);
}

ShapePanel::ShapePanel(QWidget* parent) : QFrame(parent)
{
    frame(this, "shapeeingabe");
    auto* g = new QGridLayout(this);
    shapex = field("shapex");
    shapey = field("shapey");
    shapebreite = field("shapebreite");
    shapehoehe = field("shapehoehe");
    row(g, 0, "Links:", shapex);
    row(g, 1, "Oben:", shapey);
    row(g, 2, "Breite:", shapebreite);
    row(g, 3, "Höhe:", shapehoehe);
    bezeichnung = named(new QLabel, "shapebezeichnung");
    g->addWidget(bezeichnung, 4, 0, 1, 2);
    loeschen = named(new QPushButton(QStringLiteral("Löschen")), "BitBtn2");
    uebernehmen = named(new QPushButton(QStringLiteral("Übernehmen")), "BitBtn1");
    g->addWidget(loeschen, 5, 0);
    g->addWidget(uebernehmen, 5, 1);
    g->setRowStretch(6, 1);
    // Column 2 takes the spare width, so the label and field columns stay narrow.
    g->setColumnStretch(2, 1);
}

} // namespace Designer
