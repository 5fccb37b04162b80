#pragma once

#include <QAbstractTableModel>
#include <vector>

class Database;

// The table benutzer as the user grid edits it in place: Anzeigename, Benutzername, Kennwort,
// Berechtigung. A change is written at once. The password is never shown (stars while it is set)
// and what is typed for it is stored as its hash. The last "Superuser" can be neither deleted nor
// demoted, so that the administration cannot be locked out for good.
class UserTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Anzeigename,
        Benutzername,
        Kennwort,
        Berechtigung
    };

    explicit UserTableModel(Database& db, QObject* parent = nullptr);

    // "select * from benutzer", opened afresh.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // A new user row (role "Benutzer", no password yet: it cannot log in before one is set); its row.
    int insertUser();
    // Deletes the row's user; false (with a message) for the last Superuser.
    bool removeUser(int row);
    qint64 idAt(int row) const;

    static const char* const LastSuperuser;

private:
    struct Row
    {
        qint64 id = 0;
        QString values[4];
    };
    bool isLastSuperuser(int row) const;

    Database& m_db;
    std::vector<Row> m_rows;
};
