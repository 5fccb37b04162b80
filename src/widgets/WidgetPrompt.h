/*
 * Declares a Prompt whose five overrides ask through modal Qt widget dialogs over the active
 * window.
 */
#pragma once

#include "Prompt.h"

// Message boxes over the active window.
class WidgetPrompt : public Prompt
{
public:
    void message(const QString& text) override;
    void error(const QString& text) override;
    bool confirm(const QString& text) override;
    std::optional<QString> reason(const QString& question, const QString& action) override;
    std::optional<QString> text(const QString& question, const QString& label, const QString& proposal) override;
};
