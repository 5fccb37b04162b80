/*
 * Keeps one process-wide access level, Open until setLevel changes it, and answers whether an
 * action may run. required maps each action to its minimum level. allows compares levels by their
 * integer order, with Open allowing everything and Nobody nothing. check adds a message naming the
 * needed role.
 */
#include "Access.h"

#include "Prompt.h"

namespace Access {

namespace {
// A program without a session (the tools, the tests of single windows) has no user control.
Level g_level = Level::Open;
} // namespace

void setLevel(Level level)
{
    g_level = level;
}

Level level()
{
    return g_level;
}

Level required(Action action)
{
    switch (action) {
    case Action::Weigh:
    case Action::Evaluate:
    case Action::MasterData:
    case Action::OwnPassword:
        return Level::Benutzer;
    case Action::Configure:
    case Action::DeleteWeighing:
    case Action::EraseCompany:
        return Level::Admin;
    case Action::Administer:
    case Action::TestTools:
        return Level::Superuser;
    }
    return Level::Superuser;
}

bool allows(Action action)
{
    // For example, Admin passes for EraseCompany, while Benutzer fails for Configure.
    return g_level == Level::Open || (g_level != Level::Nobody && int(g_level) >= int(required(action)));
}

QString roleName(Level level)
{
    switch (level) {
    case Level::Benutzer:
        return QStringLiteral("Benutzer");
    case Level::Admin:
        return QStringLiteral("Admin");
    case Level::Superuser:
        return QStringLiteral("Superuser");
    case Level::Nobody:
    case Level::Open:
        break;
    }
    return {};
}

bool check(Action action)
{
    if (allows(action))
        return true;
    // A refusal at level Nobody shows no message.
    if (g_level != Level::Nobody)
        Prompt::instance().message(
            QStringLiteral("Dafür ist die Berechtigung \"%1\" nötig.").arg(roleName(required(action))));
    return false;
}

} // namespace Access
