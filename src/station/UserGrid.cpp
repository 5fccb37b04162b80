/*
 * Turns a given table view into the editable user grid of a UserTableModel: password cells get a
 * masked editor, role cells a combo box of Roles::names(). A row of navigator buttons runs next,
 * insert, remove, edit and post, each through the Administer access gate and the error boundary.
 * setModel attaches the model; before it, next, insert and remove do nothing.
 */
#include "UserGrid.h"

#include "Access.h"
#include "ErrorBoundary.h"
#include "Roles.h"
#include "UserTableModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The password column: typed masked, never shown.
class PasswordDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editor starts empty and masked.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setEchoMode(QLineEdit::Password);
        e->setAccessibleName(QStringLiteral("Neues Kennwort"));
        return e;
    }
};

// The role column: exactly the three roles.
class RoleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* c = new QComboBox(parent);
        c->addItems(Roles::names());
        c->setAccessibleName(QStringLiteral("Berechtigung"));
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* c = static_cast<QComboBox*>(editor);
        const int i = c->findText(index.data(Qt::EditRole).toString());
        // A role text not in the list falls back to the first entry: findText returns -1, and
        // index 0 is chosen.
        c->setCurrentIndex(i < 0 ? 0 : i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The combo box's text is written back in EditRole.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

QToolButton* navigatorButton(const char* name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    // The tool tip doubles as the accessible name, since the buttons show only short text.
    b->setAccessibleName(tip);
    return b;
}

} // namespace

UserGrid::UserGrid(QTableView* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_grid, 1);
    // Without sorting, view rows are model rows, which next, insert and remove rely on.
    m_grid->setSortingEnabled(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing into a selected cell starts editing, besides a double click and the edit key.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // The delegates are children of the grid and go with it.
    m_grid->setItemDelegateForColumn(UserTableModel::Kennwort, new PasswordDelegate(m_grid));
    m_grid->setItemDelegateForColumn(UserTableModel::Berechtigung, new RoleDelegate(m_grid));

    auto* bar = new QHBoxLayout;
    struct Button
    {
        const char* name;
        const char* text;
        const char* tip;
        void (UserGrid::*action)();
    };
    // The buttons appear in this order.
    const Button buttons[] = {
        {"cxGrid1Naechster", "Nächster", "Nächster Benutzer", &UserGrid::next},
        {"cxGrid1Einfuegen", "Einfügen", "Benutzer einfügen", &UserGrid::insert},
        {"cxGrid1Loeschen", "Löschen", "Benutzer löschen", &UserGrid::remove},
        {"cxGrid1Bearbeiten", "Bearbeiten", "Benutzer bearbeiten", &UserGrid::edit},
        {"cxGrid1Speichern", "Speichern", "Änderung speichern", &UserGrid::post},
    };
    for (const Button& b : buttons) {
        QToolButton* button = navigatorButton(b.name, QString::fromUtf8(b.text), QString::fromUtf8(b.tip));
        connect(button, &QToolButton::clicked, this,
                ErrorBoundary::guard(Access::gated(Access::Action::Administer, [this, a = b.action] { (this->*a)(); })));
        bar->addWidget(button);
    }
    bar->addStretch();
    v->addLayout(bar);
}

void UserGrid::setModel(UserTableModel* model)
{
    m_model = model;
    m_grid->setModel(model);
    // The first four columns get fixed widths of 200, 200, 100 and 150.
    const int widths[] = {200, 200, 100, 150};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
}

void UserGrid::next()
{
    // With no current cell row() is -1, so the first row is selected; qMax turns the column of -1
    // into 0.
    const int row = m_grid->currentIndex().row() + 1;
    if (m_model && row < m_model->rowCount())
        m_grid->setCurrentIndex(m_model->index(row, qMax(0, m_grid->currentIndex().column())));
}

void UserGrid::insert()
{
    if (!m_model)
        return;
    const int row = m_model->insertUser();
    // A negative row means no user was added: nothing is selected or edited.
    if (row < 0)
        return;
    m_grid->setCurrentIndex(m_model->index(row, UserTableModel::Anzeigename));
    m_grid->edit(m_grid->currentIndex());
}

void UserGrid::remove()
{
    if (m_model && m_grid->currentIndex().isValid())
        m_model->removeUser(m_grid->currentIndex().row());
}

void UserGrid::edit()
{
    if (m_grid->currentIndex().isValid())
        m_grid->edit(m_grid->currentIndex());
}

void UserGrid::post()
{
    // An open editor hands its text over when it loses the focus.
    m_grid->setFocus();
    // The viewport takes the focus as well, so an editor open in a cell loses it and commits.
    m_grid->viewport()->setFocus();
}
