/*
 * Holds a copy of the benutzer rows in m_rows for the user grid. Each accepted edit is written to
 * the database first, then to the copy, then signalled. Edits, inserts and removals need the
 * Administer permission. A role change or removal that would leave no Superuser is refused with a
 * message. The Kennwort column holds the stored hash; it shows only as stars and a typed password
 * replaces it with a new hash. The model is empty until reload runs.
 */
#include "UserTableModel.h"

#include "Database.h"
#include "Access.h"
#include "PasswordHash.h"
#include "Prompt.h"
#include "Query.h"
#include "Roles.h"

namespace {
// Column names in the order of the Column enum; the same index serves the query, the header and
// the update statement, so the order must match.
const char* const Fields[] = {"Anzeigename", "Benutzername", "Kennwort", "Berechtigung"};
const QString Hidden = QStringLiteral("********");
} // namespace

const char* const UserTableModel::LastSuperuser =
    "Der letzte Superuser kann weder gelöscht noch herabgestuft werden: ohne ihn wäre die Administration "
    "nicht mehr erreichbar. Zuerst einem anderen Benutzer die Berechtigung \"Superuser\" geben.";

UserTableModel::UserTableModel(Database& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

void UserTableModel::reload()
{
    beginResetModel();
    m_rows.clear();
    // A closed database leaves the model empty instead of querying.
    if (m_db.isOpen()) {
        Query q(m_db);
        q.setSql(QStringLiteral("select * from benutzer order by id"));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            q.seek(r);
            Row row;
            row.id = q.field(QStringLiteral("id")).asInt();
            for (int c = 0; c < 4; ++c)
                row.values[c] = q.field(QString::fromLatin1(Fields[c])).asText();
            m_rows.push_back(row);
        }
    }
    endResetModel();
}

int UserTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UserTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant UserTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QString& value = m_rows[size_t(index.row())].values[index.column()];
    if (index.column() == Kennwort) {
        // Never the stored text, neither shown nor to edit: a new one is typed.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return value.isEmpty() ? QString() : Hidden;
        // The edit role gives an empty string so the editor opens blank; leaving it blank then
        // keeps the password in setData.
        return role == Qt::EditRole ? QVariant(QString()) : QVariant();
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return value;
    return {};
}

QVariant UserTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromLatin1(Fields[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags UserTableModel::flags(const QModelIndex& index) const
{
    // Every cell is editable; the permission is checked only when an edit is committed.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool UserTableModel::isLastSuperuser(int row) const
{
    // Counts Superusers among the loaded rows, not in the database: with two Superusers this gives
    // false, so either may be demoted or deleted.
    if (Roles::parse(m_rows[size_t(row)].values[Berechtigung]) != Roles::Role::Superuser)
        return false;
    int superusers = 0;
    for (const Row& r : m_rows)
        superusers += Roles::parse(r.values[Berechtigung]) == Roles::Role::Superuser ? 1 : 0;
    return superusers == 1;
}

bool UserTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    // The users are a Superuser's, whatever edits the cell.
    if (!Access::check(Access::Action::Administer))
        return false;
    Row& row = m_rows[size_t(index.row())];
    QString text = value.toString();
    if (index.column() == Kennwort) {
        if (text.isEmpty())
            return false; // nothing typed: the password stays
        // The hash is also what the copy keeps, so data shows stars for it like for any stored
        // value.
        text = PasswordHash::hash(text);
    } else if (text == row.values[index.column()]) {
        return true;
    }
    // Only a change away from Superuser is checked; a row already Superuser that keeps the same
    // text returned earlier.
    if (index.column() == Berechtigung && Roles::parse(text) != Roles::Role::Superuser &&
        isLastSuperuser(index.row())) {
        Prompt::instance().message(QString::fromUtf8(LastSuperuser));
        return false;
    }
    // The column name comes from Fields, never from the value, and only the value is bound; the
    // copy changes after the statement, so if execute throws the row stays as it was.
    Query(m_db)
        .setSql(QStringLiteral("update benutzer set %1=? where id=?").arg(QString::fromLatin1(Fields[index.column()])),
                {text, row.id})
        .execute();
    row.values[index.column()] = text;
    Q_EMIT dataChanged(index, index);
    return true;
}

int UserTableModel::insertUser()
{
    if (!Access::check(Access::Action::Administer))
        return -1;
    Query(m_db)
        .setSql(QStringLiteral("insert into benutzer (Anzeigename, Benutzername, Kennwort, Berechtigung)"
                               " values ('', '', NULL, 'Benutzer')"))
        .execute();
    Row row;
    // The other fields stay empty, matching the inserted '' values; with Kennwort empty, data
    // shows no stars for the new row.
    row.id = m_db.lastInsertId();
    row.values[Berechtigung] = QStringLiteral("Benutzer");
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(row);
    endInsertRows();
    return at;
}

bool UserTableModel::removeUser(int row)
{
    if (row < 0 || row >= rowCount() || !Access::check(Access::Action::Administer))
        return false;
    if (isLastSuperuser(row)) {
        Prompt::instance().message(QString::fromUtf8(LastSuperuser));
        return false;
    }
    // Deleted in the database before the row leaves the model, inside beginRemoveRows and
    // endRemoveRows as views require.
    Query(m_db).setSql(QStringLiteral("delete from benutzer where id=?"), {m_rows[size_t(row)].id}).execute();
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

qint64 UserTableModel::idAt(int row) const
{
    // 0 for a row out of range.
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)].id : 0;
}
