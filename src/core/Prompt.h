#pragma once

#include <optional>
#include <QString>

// Message boxes and confirmations go through here, so that tests can answer them. The station
// installs the widget implementation; a program without one gets silent defaults.
class Prompt
{
public:
    virtual ~Prompt() = default;
    // A plain message box with OK.
    virtual void message(const QString& text) = 0;
    // An error that escaped a handler: shown with the error symbol.
    virtual void error(const QString& text) = 0;
    // A question with the error symbol and the buttons OK and Cancel; true only for OK.
    virtual bool confirm(const QString& text) = 0;
    // A destructive step that needs a reason: the question, a field for the reason and the buttons
    // action ("Löschen") and "Abbrechen", the latter the default. The reason, trimmed, or nothing when
    // cancelled.
    virtual std::optional<QString> reason(const QString& question, const QString& action) = 0;
    static constexpr int ReasonLength = 200;
    // A short text asked for: the question, a labelled field holding proposal, OK and "Abbrechen".
    // The text, trimmed, or nothing when cancelled.
    virtual std::optional<QString> text(const QString& question, const QString& label, const QString& proposal) = 0;

    static Prompt& instance();
    // Installs p (not owned); nullptr restores the default that answers Cancel and shows nothing.
    static void install(Prompt* p);
};
