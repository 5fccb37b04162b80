#pragma once

#include <QWidget>

class QTableView;
class QToolButton;
class UserTableModel;

// The user grid cxGrid1 on the page "Administration": the table benutzer edited in place, the
// password typed masked, the role chosen from the three roles, and the navigator's buttons next,
// insert, delete, edit and post.
class UserGrid : public QWidget
{
    Q_OBJECT
public:
    UserGrid(QTableView* grid, QWidget* parent = nullptr);

    void setModel(UserTableModel* model);
    QTableView* grid() const { return m_grid; }

private:
    void next();
    void insert();
    void remove();
    void edit();
    void post();

    QTableView* m_grid;
    UserTableModel* m_model = nullptr;
};
