#pragma once

#include "ReplyParser.h"

#include <optional>
#include <QString>

struct Configuration;

// What a station at a legal-for-trade scale checks before it stores a triggered reading: the scale
// called it stable, the reply has its layout (kg after the weight) and an alibi number, the weight
// lies between the scale's minimum load and its maximum plus 9 intervals and agrees with the weight
// the bridge stood still at when the weighing was asked for, and a weighing started by a tag found
// the bridge emptied since the last stored weighing.
namespace ReadingChecks {

struct Refusal
{
    QString reason; // for the error panel, with its own blanks
    QString detail; // for the message window and the journal
};

struct Context
{
    bool byTag = false;
    bool emptiedSinceStored = true;
};

std::optional<Refusal> check(const ReplyParser::TriggeredReply& reply, const Configuration& config,
                             const Context& context);

} // namespace ReadingChecks
