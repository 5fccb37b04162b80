/*
 * Provides the designer's main window: a scrollable sheet carrying an A4 outline, the green
 * printed band, a tool column and three property panels. Each layout element is a child widget of
 * that sheet. Choosing or renaming a layout leads to DBEdit1Change, which clears the page and
 * rebuilds it from LayoutEditor's rows. A tool button sets m_tool, and a later press on the band
 * inserts a database row before adding the widget. Releasing an element fills its panel. The panel
 * buttons find the element again by name, write the change to the database first, and only then
 * update the widget. m_texts, m_pictures and m_shapes keep the order that restack uses for
 * stacking.
 */
#include "TForm1.h"

#include "ColorText.h"
#include "Database.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "ExportPlace.h"
#include "LayoutTables.h"
#include "Modal.h"
#include "OpenDialog.h"
#include "Panels.h"
#include "PictureFile.h"
#include "PrintPreview.h"
#include "Prompt.h"
#include "TicketError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using ErrorBoundary::guard;

namespace Designer {

namespace {

// Elements and the band share the sheet's coordinates; the band's top-left corner lies at these
// origin values.
constexpr int OriginX = LayoutEditor::OriginX;
constexpr int OriginY = LayoutEditor::OriginY;
// The page area is the printed band; the sheet's edge lies the printer's 10 mm margin outside it.
constexpr int BandWidth = 718;
constexpr int BandHeight = 1049;
// 10 mm at 96 per inch is 10 × 96 / 25.4 ≈ 37.8 pixels, rounded to 38.
constexpr int Margin = 38;

// Shown for any failure while the page is built; the exception's own text is not shown.
const QString KeineAhnung = QStringLiteral("keine Ahnung");

// The A4 sheet's outline.
class SheetOutline : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(120, 120, 120));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

// The page area Shape3: a green dotted outline; a press on it places the chosen tool's element, and
// the pointer's position over it shows in Label24.
class PageArea : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

Q_SIGNALS:
    void pressed(const QPoint& sheetPos);
    void moved(const QPoint& sheetPos);

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(0, 160, 0), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // Positions are mapped to the parent, the sheet. pressed and moved therefore carry the same
    // coordinates as element positions and as OriginX/OriginY.
    void mousePressEvent(QMouseEvent* e) override { Q_EMIT pressed(mapToParent(e->position().toPoint())); }
    void mouseMoveEvent(QMouseEvent* e) override { Q_EMIT moved(mapToParent(e->position().toPoint())); }
};

// m_dir is made absolute, so the station folder and placeholder paths derived from it do not
// depend on the working directory. The window is built before any data is loaded, because the
// field list and the layout box are filled into widgets that buildWindow creates.
TForm1::TForm1(Database& db, const QString& designerDir, QWidget* parent)
    : QWidget(parent), m_db(db), m_editor(db), m_dir(QDir(designerDir).absolutePath())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quarnet Labeldesigner  V18.1"));
    // The station's folder lies above the designer's; a preview never prints into it.
    ExportPlace::setStationFolder(QDir(m_dir).filePath(QStringLiteral("..")));
    QFont f;
    f.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
    f.setPointSize(11);
    setFont(f);
    buildWindow();
    resize(1303, 918);
    // Centres the window in the primary screen's free area; without a screen it stays where Qt
    // places it.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // FormCreate: the field list, then the layouts; the first one's page is built.
    for (const QString& name : LayoutTables::fieldNames(m_db))
        m_textPanel->dbfeldauswahl->addItem(name);
    // With no layouts nothing is chosen and the page stays empty.
    refreshLayouts();
    if (m_layouts->count() > 0)
        chooseLayout(0);
}

void TForm1::buildWindow()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("blatt"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_sheet = new QWidget;
    m_sheet->setObjectName(QStringLiteral("seite"));
    // As wide as the window leaves beside the vertical scroll bar: only the sheet's height scrolls.
    m_sheet->setFixedSize(1280, OriginY + BandHeight + Margin + 10);
    m_sheet->setAutoFillBackground(true);
    m_scroll->setWidget(m_sheet);
    v->addWidget(m_scroll);

    m_shape2 = new SheetOutline(m_sheet);
    m_shape2->setObjectName(QStringLiteral("Shape2"));
    // 794 by 1123 pixels is A4 at 96 per inch: 210 and 297 mm times 96/25.4, rounded. The outline
    // starts one margin to the left of the band and one margin above it.
    m_shape2->setGeometry(OriginX - Margin, OriginY - Margin, 794, 1123);
    m_shape3 = new PageArea(m_sheet);
    m_shape3->setObjectName(QStringLiteral("Shape3"));
    m_shape3->setAccessibleName(QStringLiteral("Druckbereich"));
    m_shape3->setGeometry(OriginX, OriginY, BandWidth, BandHeight);
    // Mouse tracking makes moved fire without a pressed button, so Label24 follows the pointer
    // over the band.
    m_shape3->setMouseTracking(true);
    connect(m_shape3, &PageArea::pressed, this, guard([this](const QPoint& at) { Shape3MouseDown(at); }));
    connect(m_shape3, &PageArea::moved, this, [this](const QPoint& at) {
        // Shows the position, for example "120/340". adjustSize is needed because the label was
        // only moved, never given a size.
        m_label24->setText(QStringLiteral("%1/%2").arg(at.x()).arg(at.y()));
        m_label24->adjustSize();
    });

    buildTools(m_sheet);

    m_textPanel = new TextPanel(m_sheet);
    m_picturePanel = new PicturePanel(m_sheet);
    m_shapePanel = new ShapePanel(m_sheet);
    // All three panels share one place, 300 by 380 at 968/424; showPanel decides which one is
    // visible.
    for (QWidget* panel : std::initializer_list<QWidget*>{m_textPanel, m_picturePanel, m_shapePanel})
        panel->setGeometry(968, 424, 300, 380);
    // At the start the picture panel lies in front and the rectangle panel is hidden.
    m_textPanel->hide();
    m_shapePanel->hide();
    m_picturePanel->raise();
    connect(m_textPanel->uebernehmen, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
    connect(m_textPanel->loeschen, &QPushButton::clicked, this, guard([this] { Button4Click(); }));
    connect(m_picturePanel->uebernehmen, &QPushButton::clicked, this, guard([this] { Button2Click(); }));
    connect(m_picturePanel->loeschen, &QPushButton::clicked, this, guard([this] { Button3Click(); }));
    connect(m_shapePanel->uebernehmen, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(m_shapePanel->loeschen, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));
    // dbfeldauswahlClick: the chosen field becomes the data field's text.
    connect(m_textPanel->dbfeldauswahl, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_textPanel->neuertextwert->setText(item->text()); });
    // bilddateiClick: a picture file, JPEG as the ticket layouts have them, PNG and BMP as well.
    connect(m_picturePanel, &PicturePanel::fileClicked, this, [this] {
        const QString file = OpenDialog::ask(this, QStringLiteral("JPEG-Grafikdatei (*.jpg *.jpeg);;PNG-Grafikdatei "
                                                                  "(*.png);;BMP-Grafikdatei (*.bmp)"));
        if (!file.isEmpty())
            m_picturePanel->bilddatei->setText(QDir::toNativeSeparators(file));
    });
    // Enter in a panel's field applies it.
    for (QLineEdit* e : m_textPanel->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::returnPressed, m_textPanel->uebernehmen, &QPushButton::click);
    // The picture panel lists its number fields instead. The read-only file field and the camera
    // box's line edit are left out, so Enter in those does not apply.
    for (QLineEdit* e :
         {m_picturePanel->bildx, m_picturePanel->bildy, m_picturePanel->bildbreite, m_picturePanel->bildhoehe})
        connect(e, &QLineEdit::returnPressed, m_picturePanel->uebernehmen, &QPushButton::click);
    for (QLineEdit* e : m_shapePanel->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::returnPressed, m_shapePanel->uebernehmen, &QPushButton::click);
}

void TForm1::buildTools(QWidget* sheet)
{
    auto* logo = new QLabel(sheet);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(8, 16, 153, 52);
    logo->setAlignment(Qt::AlignCenter);
    logo->setText(QStringLiteral("PDMR"));
    logo->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #216ebe,"
                                       " stop:1 #2e9646); color: white; font-size: 22pt; font-weight: bold;"
                                       " border-radius: 6px;"));
    m_label24 = new QLabel(sheet);
    m_label24->setObjectName(QStringLiteral("Label24"));
    m_label24->move(56, 72);

    m_layouts = new QComboBox(sheet);
    m_layouts->setObjectName(QStringLiteral("DBLookupComboBox1"));
    m_layouts->setAccessibleName(QStringLiteral("Layout wählen"));
    m_layouts->setGeometry(0, 104, 153, 26);
    m_name = new QLineEdit(sheet);
    m_name->setObjectName(QStringLiteral("DBEdit1"));
    m_name->setAccessibleName(QStringLiteral("Name des Layouts"));
    // The name editor lies on top of the layout box at the same place, 16 pixels narrower, leaving
    // the box's drop-down arrow uncovered.
    m_name->setGeometry(0, 104, 137, 26);
    connect(m_layouts, &QComboBox::activated, this, guard([this](int index) { chooseLayout(index); }));
    connect(m_name, &QLineEdit::editingFinished, this, guard([this] { renameLayout(); }));

    auto* box = new QFrame(sheet);
    box->setObjectName(QStringLiteral("Shape1"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setGeometry(-8, 136, 153, 201);
    // Each pair holds the button text and the tool name that chooseTool stores and Shape3MouseDown
    // compares against.
    const std::pair<const char*, const char*> tools[] = {{"Fixtext", "Freitext"},
                                                         {"Datenpool", "Datenpool"},
                                                         {"Bilder", "Bilder"},
                                                         {"Webcam", "Webcam"},
                                                         {"Linien Ecken", "Shapes"}};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(sheet);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        b->setText(QString::fromUtf8(tools[i].first));
        b->setToolTip(QStringLiteral("Neues Element: %1").arg(QString::fromUtf8(tools[i].first)));
        // The buttons are stacked 32 pixels apart from y 168; the fifth one sits at 168 + 4 × 32 =
        // 296.
        b->setGeometry(16, 168 + i * 32, 121, 28);
        connect(b, &QToolButton::clicked, this,
                [this, tool = QString::fromLatin1(tools[i].second)] { chooseTool(tool); });
    }
    auto* preview = new QPushButton(QStringLiteral("Vorschau"), sheet);
    preview->setObjectName(QStringLiteral("vorschau"));
    preview->setToolTip(QStringLiteral("Das Layout so, wie die Station es druckt, mit Beispielwerten"));
    preview->setGeometry(8, 352, 137, 30);
    connect(preview, &QPushButton::clicked, this, guard([this] { vorschauClick(); }));
}

// Each item's data holds the layout id, which chooseLayout reads back. Clearing the box loads
// nothing, since only activated is connected.
void TForm1::refreshLayouts()
{
    m_layouts->clear();
    for (const LayoutEditor::LayoutRow& l : m_editor.layouts())
        m_layouts->addItem(l.name, l.id);
}

// Only direct children of the sheet are searched, which is where every element is created. The
// name is the element's bezeichnung.
Element* TForm1::element(const QString& name) const
{
    return m_sheet->findChild<Element*>(name, Qt::FindDirectChildrenOnly);
}

QList<Element*> TForm1::elements() const
{
    return m_sheet->findChildren<Element*>(QString(), Qt::FindDirectChildrenOnly);
}

void TForm1::chooseLayout(int index)
{
    // An out-of-range index, such as −1 from an empty box, does nothing.
    if (index < 0 || index >= m_layouts->count())
        return;
    // A name typed and not stored yet is stored before another layout is shown.
    if (m_layoutId != 0 && m_name->text() != m_layoutName)
        renameLayout();
    m_layouts->setCurrentIndex(index);
    m_layoutId = m_layouts->itemData(index).toLongLong();
    m_layoutName = m_layouts->itemText(index);
    m_name->setText(m_layoutName);
    DBEdit1Change();
}

// Stores the typed name through the editor. If the editor returns a problem text or a database
// error occurs, the old name is restored and the text is shown. On success the box item is renamed
// and the page is reloaded under the new name.
void TForm1::renameLayout()
{
    if (m_layoutId == 0 || m_name->text() == m_layoutName)
        return;
    QString problem;
    try {
        problem = m_editor.rename(m_layoutId, m_name->text());
    } catch (const DatabaseError& e) {
        problem = e.text();
    }
    if (!problem.isEmpty()) {
        m_name->setText(m_layoutName);
        Prompt::instance().message(problem);
        return;
    }
    m_layoutName = m_name->text();
    m_layouts->setItemText(m_layouts->currentIndex(), m_layoutName);
    DBEdit1Change();
}

// Deletes every element widget on the sheet and resets the three lists and the counter that
// numbers new elements.
void TForm1::clearPage()
{
    for (Element* e : elements())
        delete e;
    m_texts.clear();
    m_pictures.clear();
    m_shapes.clear();
    m_counter = 0;
}

// Writes the editor's origin first and only reports a failure there. It then rebuilds the page
// from the layout's rows. Each row raises m_counter, so with 3 texts and 2 pictures loaded the
// counter ends at 5 and the next new element gets number 6.
void TForm1::DBEdit1Change()
{
    try {
        m_editor.writeOrigin();
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
    }
    // Without a layout name the old elements are kept and only restacked.
    if (m_layoutName.isEmpty()) {
        restack();
        return; // the page keeps what it shows
    }
    clearPage();
    try {
        const LayoutEditor::Loaded loaded = m_editor.loadAndRenumber(m_layoutName);
        for (const LayoutTables::Text& t : loaded.layout.texts) {
            ++m_counter;
            addText(t.bezeichnung, t);
        }
        for (const LayoutTables::Picture& row : loaded.layout.pictures) {
            ++m_counter;
            QImage image(LayoutTables::picturePath(m_db, row.datei));
            // A webcam photo only shows a placeholder; where its file is gone (the folder moved), ours.
            if (image.isNull() && !row.isFile())
                image = placeholder(true);
            if (image.isNull())
                throw TicketError(row.datei);
            // The box takes the row's size, and the picture is stretched or cut as the row says.
            addPicture(row.bezeichnung, row.x, row.y, row.breite, row.hoehe)->setPicture(image, row.stretch);
        }
        for (const LayoutTables::Shape& s : loaded.layout.shapes) {
            ++m_counter;
            addShape(s.bezeichnung, s.x, s.y, s.shapebreite, s.shapehoehe);
        }
    } catch (const std::exception&) {
        // The elements built so far stay; the rest of the layout is not shown.
        Prompt::instance().message(KeineAhnung);
    }
    // Runs after success and after failure alike, so the elements built so far lie in ticket
    // order.
    restack();
}

void TForm1::restack()
{
    // As the ticket lies: pictures at the bottom (a later row lower), rectangles above them (a
    // later row lower), texts on top (a later row higher).
    m_shape2->lower();
    // The band sits above the outline but below every element, because the elements are raised
    // after it.
    m_shape3->raise();
    // With pictures Bild1 and Bild2 in that order, Bild2 is raised first and Bild1 last, so Bild1
    // lies on top.
    for (auto it = m_pictures.crbegin(); it != m_pictures.crend(); ++it)
        (*it)->raise();
    for (auto it = m_shapes.crbegin(); it != m_shapes.crend(); ++it)
        (*it)->raise();
    for (TextElement* t : m_texts)
        t->raise();
    // The panels are raised last, so no element can cover the open panel.
    m_textPanel->raise();
    m_picturePanel->raise();
    m_shapePanel->raise();
}

// Every element gets the same two connections. The cursor set when a drag starts is reset in
// dragEnded.
void TForm1::wire(Element* e)
{
    connect(e, &Element::dragStarted, this, [this](Element*) { setCursor(Qt::DragMoveCursor); });
    connect(e, &Element::dragEnded, this, guard([this](Element* el, const QPoint& at) { dragEnded(el, at); }));
}

Element* TForm1::addText(const QString& name, const LayoutTables::Text& row)
{
    // A row that is not free text becomes a data field. Its look comes from
    // TicketRenderer::textOf, and only the position is taken from x and y here.
    auto* e = new TextElement(name, !row.isFreeText(), m_sheet);
    e->setText(TicketRenderer::textOf(row));
    e->move(row.x, row.y);
    e->show();
    wire(e);
    // The list keeps the order in which texts were added, which restack uses to stack texts.
    m_texts << e;
    return e;
}

PictureElement* TForm1::addPicture(const QString& name, int x, int y, int w, int h)
{
    auto* e = new PictureElement(name, m_sheet);
    e->setGeometry(x, y, w, h);
    e->show();
    wire(e);
    m_pictures << e;
    return e;
}

ShapeElement* TForm1::addShape(const QString& name, int x, int y, int w, int h)
{
    auto* e = new ShapeElement(name, m_sheet);
    e->setGeometry(x, y, w, h);
    e->show();
    wire(e);
    m_shapes << e;
    return e;
}

// The path uses native separators because it goes into messages and into the inserted row.
// placeholder converts it back before reading. The flag picks one of two files in the bilder
// folder under the designer folder.
QString TForm1::placeholderPath(bool webcam) const
{
    return QDir::toNativeSeparators(
        QDir(m_dir).filePath(webcam ? QStringLiteral("bilder/dbimage.jpg") : QStringLiteral("bilder/kamera.jpg")));
}

QImage TForm1::placeholder(bool webcam) const
{
    return PictureFile::read(QDir::fromNativeSeparators(placeholderPath(webcam)));
}

// Only remembers the tool and shows the copy cursor; nothing is placed until a press on the band.
void TForm1::chooseTool(const QString& tool)
{
    m_tool = tool;
    setCursor(Qt::DragCopyCursor);
}

// The row is inserted before the widget is added, so a database error leaves the page unchanged
// and the tool still chosen. The new name uses m_counter + 1: with 7 elements loaded, a rectangle
// becomes "Grafik8". The counter only moves on when something was placed.
void TForm1::Shape3MouseDown(const QPoint& at)
{
    if (m_tool.isEmpty())
        return;
    // At the limit the tool is dropped and the cursor reset, so further presses do nothing until a
    // tool is chosen again.
    if (m_counter >= LayoutEditor::MaxElements) {
        m_tool.clear();
        unsetCursor();
        Prompt::instance().message(QStringLiteral("Ein Layout hat höchstens %1 Elemente; es wurde nichts eingefügt.")
                                       .arg(LayoutEditor::MaxElements));
        return;
    }
    const int n = m_counter + 1;
    Element* placed = nullptr;
    try {
        if (m_tool == QLatin1String("Freitext") || m_tool == QLatin1String("Datenpool")) {
            const bool data = m_tool == QLatin1String("Datenpool");
            const QString name = QStringLiteral("Fixtext%1").arg(n);
            m_editor.insertText(m_layoutName, name, at.x(), at.y(), data);
            LayoutTables::Text row;
            // This row only builds the widget; the row stored in the database comes from
            // insertText. Its font, colour "clblack" and style "0000" are read through textOf, as
            // for loaded rows.
            row.anzeigetext = data ? QStringLiteral("undeffinierte Datenpool") : QStringLiteral("Fixtext");
            row.schriftart = QStringLiteral("Calibri");
            row.farbe = QStringLiteral("clblack");
            row.schriftschnitt = QStringLiteral("0000");
            row.feldart = data ? QStringLiteral("Datenpool") : QStringLiteral("Freitext");
            row.x = at.x();
            row.y = at.y();
            placed = addText(name, row);
        } else if (m_tool == QLatin1String("Bilder") || m_tool == QLatin1String("Webcam")) {
            const bool webcam = m_tool == QLatin1String("Webcam");
            const QImage image = placeholder(webcam);
            if (image.isNull()) {
                // The tool stays chosen; nothing is placed.
                Prompt::instance().message(
                    QStringLiteral("Das Bild %1 kann nicht gelesen werden.").arg(placeholderPath(webcam)));
                return;
            }
            const QString name = QStringLiteral("Bild%1").arg(n);
            m_editor.insertPicture(m_layoutName, name, at.x(), at.y(), placeholderPath(webcam), webcam);
            // A new picture starts as a stretched 137 by 57 box, a new rectangle as 65 by 65.
            auto* p = addPicture(name, at.x(), at.y(), 137, 57);
            p->setPicture(image, true);
            placed = p;
        } else if (m_tool == QLatin1String("Shapes")) {
            const QString name = QStringLiteral("Grafik%1").arg(n);
            m_editor.insertShape(m_layoutName, name, at.x(), at.y());
            placed = addShape(name, at.x(), at.y(), 65, 65);
        }
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
        return;
    }
    // For an unknown tool name nothing is placed and the counter keeps its value, but the tool is
    // still cleared below.
    if (placed)
        m_counter = n;
    m_tool.clear();
    unsetCursor();
    restack();
}

// The drop point is a sheet position, and childAt returns the topmost widget there. A release over
// any element, the dragged one included, or over a panel therefore leaves the element where it
// was. The move only changes the widget; the panel then shows the new position, which Übernehmen
// stores. Since the panel opens in every case, a short press and release selects an element.
void TForm1::dragEnded(Element* e, const QPoint& at)
{
    unsetCursor();
    // Only the page area takes a dropped element; its top-left corner jumps to the pointer.
    QWidget* target = m_sheet->childAt(at);
    if (target == m_shape3)
        e->move(at);
    openPanel(e);
}

void TForm1::showPanel(QWidget* panel)
{
    for (QWidget* p : std::initializer_list<QWidget*>{m_textPanel, m_picturePanel, m_shapePanel})
        p->setVisible(p == panel);
    panel->raise();
}

void TForm1::openPanel(Element* e)
{
    m_selected = e;
    switch (e->kind()) {
    case Element::Kind::Text: {
        auto* t = static_cast<TextElement*>(e);
        showPanel(m_textPanel);
        // A data field's text is a field name picked from the list. So the text box is read-only
        // and the list shown only for data fields.
        m_textPanel->neuertextwert->setReadOnly(t->isDataField());
        m_textPanel->dbfeldauswahl->setVisible(t->isDataField());
        m_textPanel->feldx->setText(QString::number(t->x()));
        m_textPanel->feldy->setText(QString::number(t->y()));
        m_textPanel->neuertextwert->setText(t->text().text);
        m_textPanel->textfarbe->setColor(t->text().color);
        m_textPanel->schriftart->setCurrentText(t->text().family);
        m_textPanel->groesse->setCurrentText(QString::number(t->text().pointSize));
        // The hidden label carries the element's name, which Button1Click and Button4Click look
        // up.
        m_textPanel->bezeichnung->setText(t->objectName());
        break;
    }
    case Element::Kind::Picture: {
        showPanel(m_picturePanel);
        PicturePanel& p = *m_picturePanel;
        p.bildx->setText(QString::number(e->x()));
        p.bildy->setText(QString::number(e->y()));
        p.bezeichnung->setText(e->objectName());
        // File, width, height and stretch come from the stored row, not from the widget. Without a
        // row these fields keep their previous values and the file field is shown.
        const std::optional<LayoutTables::Picture> row = m_editor.picture(m_layoutName, e->objectName());
        const bool webcam = row && !row->isFile();
        p.bilddatei->setVisible(!webcam);
        p.webcamauswahl->setVisible(webcam);
        if (row) {
            p.bilddatei->setText(row->datei);
            p.bildbreite->setText(QString::number(row->breite));
            p.bildhoehe->setText(QString::number(row->hoehe));
            p.bildstretch->setChecked(row->stretch);
        }
        break;
    }
    case Element::Kind::Shape: {
        showPanel(m_shapePanel);
        ShapePanel& p = *m_shapePanel;
        p.bezeichnung->setText(e->objectName());
        p.shapex->setText(QString::number(e->x()));
        p.shapey->setText(QString::number(e->y()));
        if (const std::optional<LayoutTables::Shape> row = m_editor.shape(m_layoutName, e->objectName())) {
            p.shapebreite->setText(QString::number(row->shapebreite));
            p.shapehoehe->setText(QString::number(row->shapehoehe));
        }
        break;
    }
    }
}

// Parses each field, trimmed, as an integer and appends it to values in the given order. At the
// first field that fails, it shows a message naming that field's label and returns false, so
// callers change nothing. For example " 12 " gives 12, while "12.5" fails.
bool TForm1::integers(const std::initializer_list<std::pair<QLineEdit*, const char*>>& fields, QList<int>& values)
{
    values.clear();
    for (const auto& [edit, label] : fields) {
        bool ok = false;
        const int v = edit->text().trimmed().toInt(&ok);
        if (!ok) {
            Prompt::instance().message(QStringLiteral("\"%1\" muss eine ganze Zahl sein; es wurde nichts geändert.")
                                           .arg(QString::fromUtf8(label)));
            return false;
        }
        values << v;
    }
    return true;
}

// Takes the address out of all three lists before deleting it, so restack never reaches a deleted
// widget.
void TForm1::removeElement(Element* e)
{
    m_texts.removeAll(static_cast<TextElement*>(e));
    m_pictures.removeAll(static_cast<PictureElement*>(e));
    m_shapes.removeAll(static_cast<ShapeElement*>(e));
    delete e;
}

// Checks the panel, writes the row, then updates the widget. A missing element, a bad number or a
// database error each leave the widget as it was. With Links 40, Oben 100 and size 12, v is {40,
// 100, 12}.
void TForm1::Button1Click()
{
    auto* t = qobject_cast<TextElement*>(element(m_textPanel->bezeichnung->text()));
    if (!t)
        return; // deleted meanwhile
    QList<int> v;
    // The size box is editable, so its line edit holds a typed size as well as a chosen entry.
    QLineEdit* size = m_textPanel->groesse->lineEdit();
    if (!integers({{m_textPanel->feldx, "Links"}, {m_textPanel->feldy, "Oben"}, {size, "Grösse"}}, v))
        return;
    const QString colour = ColorText::format(m_textPanel->textfarbe->color());
    try {
        m_editor.updateText(m_layoutName, t->objectName(), m_textPanel->neuertextwert->text(), colour, v[2], v[0],
                            m_textPanel->schriftart->currentText(), v[1]);
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
        return;
    }
    // Starts from the widget's current text, so properties the panel does not edit keep their
    // values.
    TicketPage::Text text = t->text();
    text.text = m_textPanel->neuertextwert->text();
    text.color = m_textPanel->textfarbe->color();
    text.family = m_textPanel->schriftart->currentText();
    text.pointSize = v[2];
    t->setText(text);
    t->move(v[0], v[1]);
}

void TForm1::Button4Click()
{
    Element* t = element(m_textPanel->bezeichnung->text());
    if (!t)
        return;
    try {
        m_editor.deleteText(m_layoutName, t->objectName());
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
        return;
    }
    removeElement(t);
}

// For a webcam picture an unreadable path falls back to the placeholder; for a file picture
// nothing is changed. The camera box text is stored as the kind, otherwise "Bilder", and only a
// webcam kind is passed to LayoutEditor::camera.
void TForm1::Button2Click()
{
    auto* p = qobject_cast<PictureElement*>(element(m_picturePanel->bezeichnung->text()));
    if (!p)
        return;
    PicturePanel& panel = *m_picturePanel;
    QList<int> v;
    if (!integers(
            {{panel.bildx, "Links"}, {panel.bildy, "Oben"}, {panel.bildbreite, "Breite"}, {panel.bildhoehe, "Höhe"}},
            v))
        return;
    // Whether the picture is a webcam picture is decided by which of the two widgets openPanel
    // made visible, not by the stored row.
    const bool webcam = panel.webcamauswahl->isVisible() || panel.bilddatei->isHidden();
    QImage image(LayoutTables::picturePath(m_db, panel.bilddatei->text()));
    if (image.isNull() && webcam)
        image = placeholder(true);
    if (image.isNull()) {
        Prompt::instance().message(QStringLiteral("Das Bild %1 kann nicht gelesen werden; es wurde nichts geändert.")
                                       .arg(panel.bilddatei->text()));
        return;
    }
    const QString kind = webcam ? panel.webcamauswahl->currentText() : QStringLiteral("Bilder");
    try {
        m_editor.updatePicture(m_layoutName, p->objectName(), panel.bilddatei->text(), v[3], v[2], kind, v[0], v[1],
                               panel.bildstretch->isChecked(), webcam ? LayoutEditor::camera(kind) : std::nullopt);
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
        return;
    }
    // v holds Links, Oben, Breite and Höhe, so the geometry gets x, y, width and height, for
    // example 10, 20, 137, 57.
    p->setGeometry(v[0], v[1], v[2], v[3]);
    p->setPicture(image, panel.bildstretch->isChecked());
}

void TForm1::Button3Click()
{
    Element* p = element(m_picturePanel->bezeichnung->text());
    if (!p)
        return;
    try {
        m_editor.deletePicture(m_layoutName, p->objectName());
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
        return;
    }
    removeElement(p);
}

void TForm1::BitBtn1Click()
{
    Element* s = element(m_shapePanel->bezeichnung->text());
    if (!s)
        return;
    ShapePanel& panel = *m_shapePanel;
    QList<int> v;
    if (!integers({{panel.shapex, "Links"},
                   {panel.shapey, "Oben"},
                   {panel.shapebreite, "Breite"},
                   {panel.shapehoehe, "Höhe"}},
                  v))
        return;
    try {
        m_editor.updateShape(m_layoutName, s->objectName(), v[0], v[1], v[2], v[3]);
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
        return;
    }
    // The widget only changes its geometry, with the same four values in the order the row
    // received them.
    s->setGeometry(v[0], v[1], v[2], v[3]);
}

void TForm1::BitBtn2Click()
{
    Element* s = element(m_shapePanel->bezeichnung->text());
    if (!s)
        return;
    try {
        m_editor.deleteShape(m_layoutName, s->objectName());
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.text());
        return;
    }
    removeElement(s);
}

// Renders the layout as it is stored, not as the sheet shows it, with sample values and the webcam
// placeholder; a TicketError ends the preview with its message. The dialog calls paintOn on every
// paint request. page stays alive on the stack until the modal dialog returns, and the lambda's
// reference depends on that.
void TForm1::vorschauClick()
{
    TicketPage page;
    try {
        page = TicketRenderer::sample(m_db, m_layoutName, QDir::fromNativeSeparators(placeholderPath(true)));
    } catch (const TicketError& e) {
        Prompt::instance().message(e.message());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Vorschau %1").arg(m_layoutName));
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("vorschaudialog"));
    PrintPreview::prepare(dialog, printer);
    dialog.setWindowTitle(QStringLiteral("Vorschau: %1").arg(m_layoutName));
    dialog.resize(820, 1000);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [&page](QPrinter* p) { TicketRenderer::paintOn(*p, page); });
    Modal::run(&dialog);
}

QImage TForm1::pageImage()
{
    // Restacks first so the image shows the elements in ticket order; only the band's rectangle is
    // grabbed.
    restack();
    return m_sheet->grab(QRect(OriginX, OriginY, BandWidth, BandHeight)).toImage();
}

// Opens the station's database, Data/daten.db in the folder above the designer folder. It returns
// an empty string on success, otherwise a message with the native path and the database error.
QString openStationDatabase(Database& db, const QString& designerDir)
{
    const QString path = QDir::cleanPath(QDir(designerDir).filePath(QStringLiteral("../Data/daten.db")));
    try {
        db.open(path, false);
    } catch (const DatabaseError& e) {
        return QStringLiteral("Der Labeldesigner braucht die Datenbank der Station (%1).\n\n%2")
            .arg(QDir::toNativeSeparators(path), e.message());
    }
    return {};
}

} // namespace Designer

#include "TForm1.moc"
