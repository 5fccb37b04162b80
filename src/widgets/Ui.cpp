/*
 * Configures grids, row selection, default buttons and line edits for the windows. The key and
 * double-click behaviour comes from two event filters. Each filter is parented to the widget it
 * watches, so it is deleted together with that widget.
 */
#include "Ui.h"

#include <functional>
#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace Ui {

namespace {

// Swallows a key press whose text holds anything but digits and the characters of m_marks.
// Returning true keeps the key from reaching the edit.
class KeyFilter : public QObject
{
public:
    KeyFilter(const QString& marks, QObject* parent) : QObject(parent), m_marks(marks) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(e)->text();
            // Keys without text pass, such as arrows, Home or Shift pressed alone.
            if (text.isEmpty())
                return false;
            // Control characters are keys, not input: Tab, Escape, Enter, Backspace, Delete.
            if (text.size() == 1 && (text[0] < QLatin1Char(' ') || text[0] == QChar(0x7f)))
                return false;
            if (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ControlModifier)
                return false; // shortcuts such as paste
            // Text of several characters is refused as a whole if any one of them is not allowed.
            // With marks ",", "1," passes but "1a" is swallowed.
            for (QChar c : text) {
                if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !m_marks.contains(c))
                    return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QString m_marks;
};

// Consumes the double click, so the widget's own handling of it, such as selecting a word in a
// line edit, does not happen.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(std::function<void()> fn, QObject* parent) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_fn();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_fn;
};

} // namespace

void setupGrid(QTableView* grid, const QString& accessibleName)
{
    grid->setAccessibleName(accessibleName);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The statement's own order first; a click on a header sorts by that column.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    // The name column takes the room, the others fit their contents.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A column's resize mode can only be set once that column exists. So column 0 is stretched
    // again each time the model brings in columns, and on the next line for columns that already
    // exist.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionCountChanged, grid, [grid](int, int count) {
        if (count > 0)
            grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    });
    if (grid->horizontalHeader()->count() > 0)
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->horizontalHeader()->setSortIndicatorShown(true);
}

int currentRow(const QAbstractItemView* view)
{
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void selectRow(QAbstractItemView* view, int row)
{
    // Without a model, or with a row out of range, there is no current index at all. For example,
    // row 0 of an empty model clears it.
    if (!view->model() || row < 0 || row >= view->model()->rowCount()) {
        view->setCurrentIndex({});
        return;
    }
    view->setCurrentIndex(view->model()->index(row, 0));
    // Selects the whole row and replaces any earlier selection, because moving the current index
    // alone does not change the selection.
    view->selectionModel()->select(view->currentIndex(),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void filterNumberKeys(QLineEdit* edit, const QString& marks)
{
    edit->installEventFilter(new KeyFilter(marks, edit));
}

void defaultButton(QWidget* dialog, QPushButton* button)
{
    // autoDefault is cleared on every push button, since in a dialog an autoDefault button becomes
    // the default while it has the focus.
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }
    if (button) {
        button->setAutoDefault(true);
        button->setDefault(true);
    }
}

void onDoubleClick(QWidget* widget, std::function<void()> fn)
{
    widget->installEventFilter(new DoubleClickFilter(std::move(fn), widget));
}

} // namespace Ui
