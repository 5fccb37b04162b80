#pragma once

#include <QByteArray>
#include <QString>

// The scale's reply lines: cut received bytes into lines, tell the two kinds of reply apart and take
// weight and alibi number from their fixed columns.
namespace ReplyParser {

// "PID" anywhere: the reply to a weighing request.
bool isTriggered(const QByteArray& line);
// "ST,GS" or "US,GS" anywhere: a live reading.
bool isLive(const QByteArray& line);

struct TriggeredReply
{
    QString alibi;
    QString weight;
    // The status field's first part: "ST" for a stable reading, "US" for a moving one.
    QString status;
    // The unit after the weight field (positions 19-20): "Kg" in a reply of the expected layout.
    QString unit;
    // Made up at the station (a test tool), not delivered by the scale.
    bool simulated = false;
    // The last live reading before the "PID" went out, and whether the scale called it stable (set
    // by the read cycle for the reply that answers the "PID"; empty when there was none).
    QString liveBefore;
    bool liveBeforeStable = false;

    bool stable() const { return status == QLatin1String("ST"); }
};

// Alibi number from positions 37-48, weight from 9-18, both trimmed of blanks and control characters,
// the weight's points turned into commas; the status from positions 4-8 up to its comma; the unit
// from positions 19-20.
TriggeredReply parseTriggered(const QString& line);
// Weight from positions 7-14, trimmed, points turned into commas.
QString parseLive(const QString& line);

// Removes leading and trailing characters whose code is 32 or less.
QString trimControl(const QString& text);

} // namespace ReplyParser
