/*
 * Sets up a PostgreSQL database for the stations, working as the role that owns the tables.
 * command parses the arguments, takes the owner's address from them or from the connection file,
 * and hands over to setUp. setUp opens the server and runs prepare, which checks the schema and
 * the roles, creates the station role where it is missing and takes tables away from it where it
 * owns them. setUp then creates a new schema with content on an empty server, upgrades an older
 * one, and ends with grant. grant needs the journal to exist, so it must come after createNew and
 * upgrade; report and notes turn the executed statements into text.
 */
#include "ServerSetup.h"

#include "Database.h"
#include "DatabaseError.h"
#include "PostgresEngine.h"
#include "Query.h"
#include "Schema.h"

#include <QDir>
#include <QSet>

namespace ServerSetup {

// Used when neither --station-role nor the connection file names a role other than the owner.
const char* const DefaultStationRole = "pondamir_station";

namespace {

// The journal gets only SELECT and INSERT, so grant handles it apart from the other tables.
const char* const Journal = "wiegeprotokoll";
// The version table is read-only for the stations and is added to their relations explicitly.
const char* const Version = "schemaversion";

// The static_cast relies on a database of kind Server running on a PostgresEngine; any other kind
// throws before the cast.
PostgresEngine& serverOf(Database& db)
{
    if (db.kind() != Database::Kind::Server)
        throw DatabaseError(QStringLiteral("Eingerichtet wird nur eine Datenbank auf einem Server."));
    return static_cast<PostgresEngine&>(db.engine());
}

// Returns the first column of the first row; used for quote_ident and for single boolean checks.
QVariant scalar(Database& db, const QString& sql, const QVariantList& values = {})
{
    Query q(db);
    q.setSql(sql, values);
    q.open();
    return q.field(0, 0).value();
}

// The tables and views of the schema that the stations work with; whatever else the schema holds is
// left alone.
QSet<QString> stationRelations()
{
    // Names are the lower-case keys of declaredColumns, matched later against pg_class.relname.
    QSet<QString> names;
    const auto declared = Schema::declaredColumns();
    for (auto it = declared.cbegin(); it != declared.cend(); ++it)
        names.insert(it.key());
    names << QStringLiteral("stammsummen") << QString::fromLatin1(Version);
    return names;
}

} // namespace

// %1 is filled with DefaultStationRole.
QString usage()
{
    return QStringLiteral(
               "Aufruf: pondamir --setup-server [ADRESSE-DES-EIGENTÜMERS] [--station-role ROLLE]\n"
               "        pondamir --copy-to-server [ADRESSE-DES-EIGENTÜMERS] [--station-role ROLLE]\n"
               "\n"
               "--setup-server richtet die Datenbank auf dem PostgreSQL-Server für die Stationen ein: als ihr\n"
               "Eigentümer legt es die Tabellen mit dem Inhalt einer neuen Datenbank an oder bringt sie auf den\n"
               "Stand dieser Programmversion, und es gibt der Rolle der Stationen die Rechte, die eine Station\n"
               "braucht: lesen und schreiben, das Wiegeprotokoll nur fortschreiben, nichts besitzen. Jedes GRANT\n"
               "wird ausgegeben. Nach einem Update des Programms einmal erneut ausführen.\n"
               "--copy-to-server kopiert Data/daten.db in die leere Datenbank des Servers und richtet sie ebenso ein.\n"
               "\n"
               "  ADRESSE-DES-EIGENTÜMERS  libpq-URI der Rolle, der die Tabellen gehören (sollen), z. B.\n"
               "                           postgresql://pondamir_eigner@server.example/pondamir\n"
               "                           (das Kennwort aus ~/.pgpass oder PGPASSWORD). Ohne: die Adresse in\n"
               "                           Data/datenbank.conf.\n"
               "  --station-role ROLLE     die Rolle, mit der sich die Stationen anmelden. Ohne: die Rolle in\n"
               "                           Data/datenbank.conf, wenn sie nicht der Eigentümer ist, sonst %1.\n"
               "                           Fehlt sie auf dem Server, wird sie ohne Kennwort angelegt, wo der\n"
               "                           Eigentümer Rollen anlegen darf.")
        .arg(QLatin1String(DefaultStationRole));
}

Request parse(const QStringList& arguments)
{
    Request r;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            r.help = true;
        } else if (a == QLatin1String("--station-role") && i + 1 < arguments.size()) {
            // ++i consumes the value so the loop does not read it as an argument of its own.
            r.stationRole = arguments[++i];
        } else if (a.startsWith(QLatin1String("--station-role="))) {
            // section(…, 1) keeps everything after the first '=', so "--station-role=a=b" gives
            // "a=b".
            r.stationRole = a.section(QLatin1Char('='), 1);
        } else if (!a.startsWith(QLatin1Char('-')) && r.ownerAddress.isEmpty() &&
                   (a.startsWith(QLatin1String("postgresql://")) || a.startsWith(QLatin1String("postgres://")))) {
            // Only the first postgres URI is taken; a second one fails this branch because
            // ownerAddress is set, and it ends in the error.
            r.ownerAddress = a;
        } else {
            // Never the argument itself: it may be an address with a password.
            throw DatabaseError(
                QStringLiteral("Unbekannte Angabe Nr. %1 auf der Befehlszeile.\n\n%2").arg(i + 1).arg(usage()));
        }
    }
    // A trailing "--station-role" already failed above as an unknown argument, so this catches
    // "--station-role" followed by an empty argument.
    if (!r.help && r.stationRole.isEmpty() && arguments.contains(QStringLiteral("--station-role")))
        throw DatabaseError(QStringLiteral("--station-role ohne Rolle.\n\n") + usage());
    return r;
}

// Example: asked empty, file user "station1", owner "eigner" gives "station1"; if the file user is
// "eigner" or there is none, the default role is used.
QString stationRoleFor(const QString& asked, const QString& connectionFileAddress, const QString& owner)
{
    if (!asked.isEmpty())
        return asked;
    const QString named = PostgresEngine::userOf(connectionFileAddress);
    if (!named.isEmpty() && named != owner)
        return named;
    return QString::fromLatin1(DefaultStationRole);
}

// Returns the statements it executed (CREATE ROLE, REASSIGN OWNED), which setUp and copyStation
// put at the head of their reports.
QStringList prepare(Database& owner, const QString& stationRole)
{
    PostgresEngine& server = serverOf(owner);
    QStringList done;
    PostgresEngine::Standing me = server.standing();
    // The schema the address names, never another one further along its search path.
    Query path(owner);
    // Reads the current schema and the first search_path entry, skipping "$user" unless a schema
    // named like the current user exists.
    path.setSql(QStringLiteral("SELECT current_schema()::text, (SELECT s FROM unnest(string_to_array(current_setting("
                               "'search_path'), ',')) s WHERE trim(s) <> '\"$user\"' OR EXISTS (SELECT 1 FROM"
                               " pg_catalog.pg_namespace WHERE nspname = current_user) LIMIT 1)"));
    path.open();
    const QString schema = path.field(0, 0).asText();
    const QString named = path.field(0, 1).asText().trimmed().remove(QLatin1Char('"'));
    // A mismatch means the schema named first is missing or unusable and PostgreSQL fell back
    // further along the path. Example: path "lager, public" without lager gives current schema
    // public and named lager, so this throws. "$user" counts as matching when the schema is the
    // role's own.
    const bool elsewhere =
        named.compare(schema, Qt::CaseInsensitive) != 0 && !(named == QLatin1String("$user") && schema == me.role);
    // An empty current schema means no schema on the path is usable at all.
    if (schema.isEmpty() || (!named.isEmpty() && elsewhere))
        throw DatabaseError(
            QStringLiteral("Das Schema %1, das die Adresse nennt, gibt es nicht, oder die Rolle %2 darf "
                           "es nicht benutzen.")
                .arg(named.isEmpty() ? QStringLiteral("(keines)") : named, me.role));
    // An empty database needs the right to create tables, and existing tables need the right to
    // change them; each check applies to one of the two states only.
    if (!server.hasTables() && !me.mayCreateTables)
        throw DatabaseError(
            QStringLiteral("Die Rolle %1 darf im Schema %2 keine Tabellen anlegen. Eingerichtet wird mit "
                           "dem Eigentümer der Datenbank oder des Schemas.")
                .arg(me.role, schema));
    if (server.hasTables() && !me.mayChangeSchema)
        throw DatabaseError(
            QStringLiteral("Die Tabellen gehören nicht der Rolle %1, sondern %2. Eingerichtet wird mit der Rolle, der "
                           "sie gehören, oder als Superuser (der sie, gehören sie noch den Stationen, ihrem neuen "
                           "Eigentümer übergibt).")
                .arg(me.role,
                     scalar(owner, QStringLiteral("SELECT pg_get_userbyid(relowner)::text FROM"
                                                  " pg_catalog.pg_class WHERE oid = "
                                                  "to_regclass(quote_ident(current_schema()) || '.schemaversion')"))
                         .toString()));
    // If the stations logged in as the owner, the revokes and the journal's restriction in grant
    // would not bind them.
    if (stationRole == me.role)
        throw DatabaseError(QStringLiteral("Die Stationen brauchen eine Rolle für sich: %1 ist die Rolle, mit der "
                                           "eingerichtet wird und der die Tabellen gehören. Bitte mit --station-role "
                                           "eine andere nennen (z. B. %2).")
                                .arg(me.role, QLatin1String(DefaultStationRole)));
    // Role names cannot be bound as parameters in DDL, so the quoted identifier is built into the
    // statements instead.
    const QString quoted = scalar(owner, QStringLiteral("SELECT quote_ident(?)"), {stationRole}).toString();
    Query role(owner);
    // Fetches the role's superuser flag and whether it is a member of the current user; either
    // would give it the owner's rights.
    role.setSql(
        QStringLiteral("SELECT r.rolsuper, pg_has_role(r.oid, current_user, 'MEMBER') FROM pg_catalog.pg_roles r"
                       " WHERE r.rolname = ?"),
        {stationRole});
    role.open();
    // No row means the role does not exist; it is created with LOGIN and no password, and notes
    // later asks for one.
    if (role.isEmpty()) {
        const QString create = QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted);
        try {
            owner.exec(create);
        } catch (const DatabaseError& e) {
            throw DatabaseError(
                QStringLiteral("Die Rolle %1 der Stationen gibt es auf dem Server nicht, und %2 darf sie "
                               "nicht anlegen (%3). Bitte als Superuser anlegen, z. B. in psql: "
                               "CREATE ROLE %1 LOGIN PASSWORD '…'; dann erneut einrichten.")
                    .arg(quoted, me.role, e.message()));
        }
        done << create;
    } else if (role.field(0, 0).asBool()) {
        throw DatabaseError(QStringLiteral("Die Rolle %1 der Stationen ist Superuser und dürfte damit alles, auch das "
                                           "Wiegeprotokoll ändern. Bitte eine Rolle ohne besondere Rechte nennen.")
                                .arg(quoted));
    } else if (role.field(0, 1).asBool()) {
        throw DatabaseError(QStringLiteral("Die Rolle %1 der Stationen ist Mitglied der Rolle %2, mit der eingerichtet "
                                           "wird, und hätte damit deren Rechte an den Tabellen. Bitte die "
                                           "Mitgliedschaft aufheben (REVOKE %2 FROM %1) oder eine andere Rolle nennen.")
                                .arg(quoted, me.role));
    }

    // A station used to set the database up itself and so owned it: the owner takes it over.
    const bool owns =
        scalar(owner,
               QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON"
                              " n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relowner = r.oid)"
                              " OR EXISTS (SELECT 1 FROM pg_catalog.pg_namespace n WHERE n.nspname = current_schema()"
                              " AND n.nspowner = r.oid) OR EXISTS (SELECT 1 FROM pg_catalog.pg_database d WHERE"
                              " d.datname = current_database() AND d.datdba = r.oid)"
                              " FROM pg_catalog.pg_roles r WHERE r.rolname = ?"),
               {stationRole})
            .toBool();
    // owns is true when the station role owns a relation in the current schema, the schema itself
    // or the current database; REASSIGN OWNED hands all of it to the owner, so the revokes in
    // grant can take hold.
    if (owns) {
        const QString reassign = QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(quoted);
        try {
            owner.exec(reassign);
        } catch (const DatabaseError& e) {
            throw DatabaseError(QStringLiteral("Der Rolle %1 der Stationen gehören Tabellen, ihr Schema oder die "
                                               "Datenbank (so richtete eine Station die Datenbank früher selbst ein), "
                                               "und %2 darf sie ihr nicht abnehmen (%3). Bitte als Superuser "
                                               "einrichten, z. B. pondamir --setup-server "
                                               "postgresql://postgres@server/datenbank.")
                                    .arg(quoted, me.role, e.message()));
        }
        done << reassign;
        me = server.standing();
    }

    return done;
}

QStringList grant(Database& owner, const QString& stationRole)
{
    // Called only for its check, which throws for a database that is not on a server.
    serverOf(owner);
    const QString role = scalar(owner, QStringLiteral("SELECT quote_ident(?)"), {stationRole}).toString();
    const QString schema = scalar(owner, QStringLiteral("SELECT quote_ident(current_schema())")).toString();
    const QSet<QString> ours = stationRelations();
    QStringList tables, views, sequences;
    QString journal;
    Query q(owner);
    // Sequences count as the table's whose ids they give.
    q.setSql(QStringLiteral(
        "SELECT c.relname::text, c.relkind::text, quote_ident(n.nspname) || '.' || quote_ident(c.relname),"
        " (SELECT t.relname::text FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_class t ON t.oid = d.refobjid"
        "   WHERE d.classid = 'pg_catalog.pg_class'::regclass AND d.objid = c.oid"
        "   AND d.refclassid = 'pg_catalog.pg_class'::regclass AND d.deptype IN ('a', 'i') LIMIT 1)"
        " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'S') ORDER BY c.relname"));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row) {
        const QString name = q.field(row, 0).asText();
        const QString kind = q.field(row, 1).asText();
        const QString qualified = q.field(row, 2).asText();
        // A sequence is kept when the table it depends on (auto for serial, internal for identity
        // columns) is one of the stations' relations.
        if (kind == QLatin1String("S")) {
            if (ours.contains(q.field(row, 3).asText()))
                sequences << qualified;
        } else if (ours.contains(name)) {
            // Relations outside stationRelations are neither sorted here nor granted anything.
            if (name == QLatin1String(Journal))
                journal = qualified;
            else if (kind == QLatin1String("v") || kind == QLatin1String("m"))
                views << qualified;
            else
                tables << qualified;
        }
    }
    // Reaching this means the schema was never created or upgraded, so grant has nothing to
    // restrict.
    if (journal.isEmpty())
        throw DatabaseError(
            QStringLiteral("Im Schema %1 fehlt das Wiegeprotokoll; die Datenbank ist nicht eingerichtet.").arg(schema));

    // Revoking first makes the grants below the role's complete set of direct rights. PUBLIC loses
    // the changing rights on the journal, since the role would otherwise inherit them from PUBLIC.
    QStringList statements = {
        // What the role had, from whatever granted it, goes first: what follows is all it has.
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(schema, role),
        QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2").arg(schema, role),
        QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE, TRIGGER ON TABLE %1 FROM PUBLIC").arg(journal),
        QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role),
        QStringLiteral("GRANT SELECT, INSERT ON TABLE %1 TO %2").arg(journal, role),
    };
    for (const QString& t : tables) {
        // The qualified name is "schema.table"; the part after the last '.' is compared, so the
        // version table gets SELECT only.
        const bool version = t.section(QLatin1Char('.'), -1) == QLatin1String(Version);
        statements << QStringLiteral("GRANT %1 ON TABLE %2 TO %3")
                          .arg(version ? QStringLiteral("SELECT") : QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), t,
                               role);
    }
    for (const QString& v : views)
        statements << QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(v, role);
    for (const QString& s : sequences)
        statements << QStringLiteral("GRANT USAGE, SELECT ON SEQUENCE %1 TO %2").arg(s, role);

    // Every statement runs in one transaction, and the commit comes only after the final check
    // passes.
    Database::Transaction tx(owner);
    for (const QString& s : statements)
        owner.exec(s);
    // Making objects of its own in the schema is none of a station's business.
    const QString mayCreate = QStringLiteral("SELECT has_schema_privilege(?::name, current_schema(), 'CREATE')");
    // Revokes CREATE from the role first; if the role can still create, for instance through
    // PUBLIC, PUBLIC loses it too. The loop stops as soon as the right is gone, so PUBLIC is left
    // untouched when the role's own grant was the only source.
    if (scalar(owner, mayCreate, {stationRole}).toBool()) {
        for (const QString& from : {role, QStringLiteral("PUBLIC")}) {
            const QString revoke = QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM %2").arg(schema, from);
            owner.exec(revoke);
            statements << revoke;
            if (!scalar(owner, mayCreate, {stationRole}).toBool())
                break;
        }
    }
    // What the role can do in the end, however it came by it.
    Query check(owner);
    // The check uses effective privileges, including those reached through memberships: any
    // changing right on the journal, CREATE on the schema, or membership in the journal owner's
    // role.
    check.setSql(
        QStringLiteral(
            "SELECT has_table_privilege(?1::name, ?2::text, 'UPDATE')"
            " OR has_table_privilege(?1::name, ?2::text, 'DELETE')"
            " OR has_table_privilege(?1::name, ?2::text, 'TRUNCATE')"
            " OR has_table_privilege(?1::name, ?2::text, 'TRIGGER'),"
            " has_schema_privilege(?1::name, current_schema(), 'CREATE'),"
            " pg_has_role(?1::name, (SELECT relowner FROM pg_catalog.pg_class WHERE oid = (?2::text)::regclass),"
            " 'MEMBER')"),
        {stationRole, journal});
    check.open();
    // Any one of the three fails the setup, and the commit below is never reached.
    if (check.field(0, 0).asBool() || check.field(0, 1).asBool() || check.field(0, 2).asBool())
        throw DatabaseError(
            QStringLiteral("Die Rolle %1 der Stationen dürfte auch danach das Wiegeprotokoll ändern oder "
                           "im Schema %2 eigene Tabellen anlegen (über eine andere Rolle, deren "
                           "Mitglied sie ist, oder über Rechte für alle). Bitte das als Superuser aufheben, "
                           "z. B. REVOKE CREATE ON SCHEMA %2 FROM PUBLIC, und erneut einrichten.")
                .arg(role, schema));
    tx.commit();
    return statements;
}

// prepare, then create or upgrade, then grant: the tables exist under the owner before grant
// classifies them.
Outcome setUp(const QString& ownerAddress, const QString& stationRole, const QString& connectionFileAddress)
{
    Database owner;
    owner.openServer(ownerAddress, false, true);
    PostgresEngine& server = serverOf(owner);
    // Making or upgrading the tables of a large database may take the server a while.
    server.setDeadlineMs(qMax(server.deadlineMs(), 120000));
    Outcome o;
    o.where = owner.location();
    o.owner = server.standing().role;
    o.role = stationRoleFor(stationRole, connectionFileAddress, o.owner);
    o.statements = prepare(owner, o.role);
    // As a station used to on an empty database: the same tables and the same content.
    o.versionBefore = server.hasTables() ? server.schemaVersion() : 0;
    if (o.versionBefore == 0)
        Schema::createNew(owner, true);
    // After createNew the schema is already current, so upgrade does nothing; an older schema is
    // brought up to date here.
    Schema::upgrade(owner);
    // Granting last also covers tables that the upgrade has just added.
    o.statements << grant(owner, o.role);
    return o;
}

// Looks for "CREATE ROLE" among the statements; prepare adds one only when it created the role.
QStringList notes(const QString& role, const QStringList& statements)
{
    QStringList lines;
    if (!statements.filter(QStringLiteral("CREATE ROLE")).isEmpty())
        lines << QStringLiteral(
                     "Die Rolle %1 wurde ohne Kennwort angelegt: bitte eines setzen (in psql: \\password %1) "
                     "und es den Stationen in ~/.pgpass geben.")
                     .arg(role);
    lines << QStringLiteral("Die Stationen melden sich in Data/datenbank.conf als %1 an, z. B. "
                            "postgresql://%1@server.example/datenbank.")
                 .arg(role);
    return lines;
}

// versionBefore picks one of three lines: new (0), upgraded (below CurrentVersion), or already
// current.
QString report(const Outcome& o)
{
    QStringList lines{QStringLiteral("Die Datenbank %1 ist für die Stationen eingerichtet.").arg(o.where)};
    if (o.versionBefore == 0)
        lines << QStringLiteral("Die Tabellen wurden mit dem Inhalt einer neuen Datenbank angelegt (Version %1).")
                     .arg(Schema::CurrentVersion);
    else if (o.versionBefore < Schema::CurrentVersion)
        lines << QStringLiteral("Die Tabellen wurden von Version %1 auf Version %2 gebracht.")
                     .arg(o.versionBefore)
                     .arg(Schema::CurrentVersion);
    else
        lines << QStringLiteral("Die Tabellen sind auf dem Stand (Version %1).").arg(Schema::CurrentVersion);
    lines << QStringLiteral("Eigentümer der Tabellen: %1; Rolle der Stationen: %2.").arg(o.owner, o.role);
    lines << QStringLiteral("Ausgeführt als %1:").arg(o.owner);
    for (const QString& s : o.statements)
        lines << QStringLiteral("  %1;").arg(s);
    lines << notes(o.role, o.statements);
    return lines.join(QLatin1Char('\n'));
}

// Data/daten.db serves only to find the connection file, whose address is also passed on as the
// default for the station role.
std::pair<bool, QString> command(const QString& stationDir, const QStringList& arguments)
{
    try {
        const Request request = parse(arguments);
        if (request.help)
            return {true, usage()};
        const QString path = QDir(stationDir).filePath(QStringLiteral("Data/daten.db"));
        const QString connectionFile = Database::serverAddressFor(path);
        const QString owner = request.ownerAddress.isEmpty() ? connectionFile : request.ownerAddress;
        if (owner.isEmpty())
            return {false, QStringLiteral("Keine Adresse des Eigentümers angegeben, und die Verbindungsdatei %1 nennt "
                                          "keinen Datenbankserver.\n\n%2")
                               .arg(QDir::toNativeSeparators(Database::connectionFileFor(path)), usage())};
        return {true, report(setUp(owner, request.stationRole, connectionFile))};
    } catch (const DatabaseError& e) {
        // Every DatabaseError from parsing, prepare, the schema or grant ends here, with a prefix
        // saying that nothing was set up.
        return {false, QStringLiteral("Die Datenbank wurde nicht eingerichtet: %1").arg(e.text())};
    }
}

} // namespace ServerSetup
