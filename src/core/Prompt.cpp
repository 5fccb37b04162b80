/*
 * Holds the prompt in use behind a file-local pointer, starting with a silent one that shows
 * nothing and declines every question.
 */
#include "Prompt.h"

namespace {

class SilentPrompt : public Prompt
{
public:
    void message(const QString&) override {}
    void error(const QString&) override {}
    bool confirm(const QString&) override { return false; }
    std::optional<QString> reason(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> text(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

SilentPrompt g_silent;
Prompt* g_current = &g_silent;

} // namespace

Prompt& Prompt::instance()
{
    return *g_current;
}

void Prompt::install(Prompt* p)
{
    // Null restores the silent default, so instance() never dereferences null.
    g_current = p ? p : &g_silent;
}
