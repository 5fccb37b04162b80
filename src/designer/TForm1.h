#pragma once

#include "Elements.h"
#include "LayoutEditor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace Designer {

class PageArea;
class PicturePanel;
class ShapePanel;
class TextPanel;

// The layout designer's window "Quarnet Labeldesigner  V18.1": an A4 sheet at 96 units per inch with
// the page area as the ticket prints it, a chooser and name box for the layout, the tool box and the
// three panels of the selected element. Positions are the window coordinates of the unscrolled
// sheet, as the layout tables store them.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // designerDir: the designer's folder (its pictures lie in bilder/ below it).
    TForm1(Database& db, const QString& designerDir, QWidget* parent = nullptr);

    // The sheet: every element and the page area are its children, at window coordinates.
    QWidget* sheet() const { return m_sheet; }
    // The layout whose page is shown.
    QString layoutName() const { return m_layoutName; }
    int counter() const { return m_counter; }
    Element* element(const QString& name) const;
    QList<Element*> elements() const;

    // Choosing a layout in the list; its page is built.
    void chooseLayout(int index);
    // DBEdit1Change: builds the page of the current layout from the tables.
    void DBEdit1Change();
    // The name box's text becomes the layout's name.
    void renameLayout();

    // The tools: "Freitext", "Datenpool", "Bilder", "Webcam", "Shapes".
    void chooseTool(const QString& tool);
    // A press on the page area at a point of the sheet.
    void Shape3MouseDown(const QPoint& at);
    // A dragged element let go at a point of the sheet; its panel opens.
    void dragEnded(Element* element, const QPoint& at);

    void Button1Click(); // apply a text
    void Button4Click(); // delete a text
    void Button2Click(); // apply a picture
    void Button3Click(); // delete a picture
    void BitBtn1Click(); // apply a rectangle
    void BitBtn2Click(); // delete a rectangle
    void vorschauClick();

    // The page area as it shows, 718 x 1049, to compare with the ticket.
    QImage pageImage();

private:
    void buildWindow();
    void buildTools(QWidget* sheet);
    void clearPage();
    void restack();
    Element* addText(const QString& name, const LayoutTables::Text& row);
    PictureElement* addPicture(const QString& name, int x, int y, int w, int h);
    ShapeElement* addShape(const QString& name, int x, int y, int w, int h);
    void wire(Element* e);
    void openPanel(Element* e);
    void showPanel(QWidget* panel);
    QImage placeholder(bool webcam) const;
    QString placeholderPath(bool webcam) const;
    void refreshLayouts();
    bool integers(const std::initializer_list<std::pair<QLineEdit*, const char*>>& fields, QList<int>& values);
    void removeElement(Element* e);

    Database& m_db;
    LayoutEditor m_editor;
    QString m_dir;
    QString m_layoutName;
    qint64 m_layoutId = 0;
    int m_counter = 0;
    QString m_tool;
    QList<TextElement*> m_texts;
    QList<PictureElement*> m_pictures;
    QList<ShapeElement*> m_shapes;
    QPointer<Element> m_selected;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_sheet = nullptr;
    QWidget* m_shape2 = nullptr;
    PageArea* m_shape3 = nullptr;
    QLabel* m_label24 = nullptr;
    QComboBox* m_layouts = nullptr;
    QLineEdit* m_name = nullptr;
    TextPanel* m_textPanel = nullptr;
    PicturePanel* m_picturePanel = nullptr;
    ShapePanel* m_shapePanel = nullptr;
};

// Opens the station's database, Data/daten.db in the folder above the designer's, and never makes a
// new one. Returns the message for the operator when it cannot be opened, else an empty text.
QString openStationDatabase(Database& db, const QString& designerDir);

} // namespace Designer
