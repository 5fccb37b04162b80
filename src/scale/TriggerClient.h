#pragma once

#include "ReplyParser.h"

// The weighing side of the scale's "PID". The read cycle asks it before every request whether a
// weighing waits for its "PID" to go out, and hands it every triggered reply, saying whether the reply
// answers the "PID" that went out for it.
class TriggerClient
{
public:
    virtual ~TriggerClient() = default;
    // A weighing is armed and its "PID" has not gone out yet.
    virtual bool wantsTrigger() const = 0;
    // The "PID" for it went out; its reply is awaited.
    virtual void triggerSent() = 0;
    // The triggered reply to that "PID".
    virtual void triggerAnswered(const ReplyParser::TriggeredReply& reply) = 0;
    // A triggered reply that answers no "PID" of ours: late, unsolicited, or the reply to a typed request.
    virtual void strayTrigger(const ReplyParser::TriggeredReply& reply) = 0;
    // The "PID" went unanswered: no triggered reply in time, or the link was lost meanwhile.
    virtual void triggerUnanswered() = 0;
};
