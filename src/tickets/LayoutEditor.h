#pragma once

#include "LayoutTables.h"

#include <optional>
#include <QList>
#include <QString>

class Database;

// What the layout designer writes into the layout tables: elements placed, changed and deleted, the
// names renumbered at every load, the page origin, and layouts renamed with their elements. Every
// value is bound, so texts are stored exactly as typed.
class LayoutEditor
{
public:
    // The designer's page origin in its window coordinates, stored in every layout row.
    static constexpr int OriginX = 200;
    static constexpr int OriginY = 48;
    // The elements one layout may hold, of all kinds together.
    static constexpr int MaxElements = 100;

    explicit LayoutEditor(Database& db) : m_db(db) {}

    struct LayoutRow
    {
        qint64 id = 0;
        QString name;
    };
    // Every layout, in stored order.
    QList<LayoutRow> layouts() const;

    // xbeginn and ybeginn of every layout row to the origin, only where they differ. Nothing else.
    void writeOrigin();

    // The layout's elements renamed from 1 in the order texts, pictures, rectangles (Fixtext1, Bild4,
    // Grafik6), the names written back where they changed. The counter is the last number given.
    struct Loaded
    {
        LayoutTables::Layout layout;
        int counter = 0;
    };
    Loaded loadAndRenumber(const QString& name);

    // Placing: the rows as a new element gets them.
    void insertText(const QString& layout, const QString& name, int x, int y, bool dataField);
    void insertPicture(const QString& layout, const QString& name, int x, int y, const QString& file, bool webcam);
    void insertShape(const QString& layout, const QString& name, int x, int y);

    // Applying a panel.
    void updateText(const QString& layout, const QString& name, const QString& anzeigetext, const QString& farbe,
                    int schriftgroesse, int x, const QString& schriftart, int y);
    // bildart: "Bilder", a camera's label, or another text for a webcam photo; webcamnummer only when
    // a camera was chosen.
    void updatePicture(const QString& layout, const QString& name, const QString& datei, int hoehe, int breite,
                       const QString& bildart, int x, int y, bool stretch, std::optional<int> webcamnummer);
    void updateShape(const QString& layout, const QString& name, int x, int y, int breite, int hoehe);

    // Deleting; false when no row had that name.
    bool deleteText(const QString& layout, const QString& name);
    bool deletePicture(const QString& layout, const QString& name);
    bool deleteShape(const QString& layout, const QString& name);

    std::optional<LayoutTables::Picture> picture(const QString& layout, const QString& name) const;
    std::optional<LayoutTables::Shape> shape(const QString& layout, const QString& name) const;

    // Renames the layout and, in the same transaction, its elements. Returns an error text (and
    // changes nothing) when the name is empty or another layout has it already.
    QString rename(qint64 id, const QString& newName);

    // The camera labels of a webcam photo, camera 1 to 4.
    static const QStringList& cameraLabels();
    // The camera of a label, or none.
    static std::optional<int> camera(const QString& label);

private:
    bool erase(const char* table, const QString& layout, const QString& name);

    Database& m_db;
};
