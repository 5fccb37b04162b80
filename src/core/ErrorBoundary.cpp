/*
 * Runs a handler and turns whatever it throws into a message box through Prompt, unless the quiet
 * handler set by setQuiet takes a DatabaseError itself.
 */
#include "ErrorBoundary.h"

#include "DatabaseError.h"
#include "Prompt.h"

#include <QString>

namespace ErrorBoundary {

namespace {
std::function<bool(const DatabaseError&)>& quiet()
{
    static std::function<bool(const DatabaseError&)> handler;
    return handler;
}
} // namespace

void setQuiet(std::function<bool(const DatabaseError&)> handler)
{
    quiet() = std::move(handler);
}

bool run(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const DatabaseError& e) {
        if (!quiet() || !quiet()(e))
            Prompt::instance().error(e.text());
    } catch (const std::exception& e) {
        Prompt::instance().error(QString::fromUtf8(e.what()));
    } catch (...) {
        Prompt::instance().error(QStringLiteral("Unbekannter Fehler."));
    }
    return false;
}

} // namespace ErrorBoundary
