#pragma once

#include <QString>
#include <type_traits>
#include <utility>

// Who may do what at this moment, asked by every handler that acts, whatever made it run: a click, a
// key, or assistive technology pressing a button that is hidden or disabled. The session sets the
// level at login and logoff; without user control every action is open.
namespace Access {

enum class Level
{
    Nobody,    // the login panel is up: nothing acts
    Benutzer,
    Admin,
    Superuser,
    Open       // user control is off
};

enum class Action
{
    Weigh,          // weighings, tare, the selection, quick entry, today's lists, tickets, tag reads
    Evaluate,       // the evaluation, its prints and exports
    MasterData,     // creating and changing companies, products, vehicles
    OwnPassword,    // changing the own password
    Configure,      // the page "Konfiguration"
    DeleteWeighing, // deleting a weighing anywhere
    EraseCompany,   // erasing a company with its weighings
    Administer,     // the page "Administration"
    TestTools       // the station's simulation tools
};

void setLevel(Level level);
Level level();
// The least role an action needs with user control on.
Level required(Action action);
bool allows(Action action);
// "Benutzer", "Admin", "Superuser".
QString roleName(Level level);

// For a handler: whether it may act. A logged-in user whose role is short of it is told so; with
// nobody logged in nothing is said (the login panel is what there is to see).
bool check(Action action);

// A handler that asks check() first.
// Like ErrorBoundary::guard, it may take the signal's arguments or none.
template <class F>
auto gated(Action action, F f)
{
    return [action, f = std::move(f)](auto&&... args) {
        if (!check(action))
            return;
        if constexpr (std::is_invocable_v<F, decltype(args)...>)
            f(std::forward<decltype(args)>(args)...);
        else
            f();
    };
}

} // namespace Access
