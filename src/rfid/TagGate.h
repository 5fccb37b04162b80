#pragma once

#include <QtGlobal>

// Whether a read tag may start a weighing. A tag starts one only on an empty-to-loaded bridge: after
// a stored weighing nothing starts until the scale has shown the bridge empty, whichever tags are
// read meanwhile (a truck standing under the antenna, or two tags in range, weigh once), and a
// bridge that is empty now starts nothing either (a truck driving off while its tag is still read).
// While a weighing is under way tags start nothing; after a refused reading they start nothing for a
// few seconds, so a truck that is still moving is not weighed again at every read.
class TagGate
{
public:
    enum class Verdict
    {
        Start,
        WeighingUnderWay,
        NotEmptiedSinceStored,
        BridgeEmpty,
        AfterRefusal
    };

    // The scale's live weight, and up to which weight the bridge counts as empty.
    void weight(double kg);
    void setEmptyLimit(double kg);
    // A weighing was stored (the bridge has to be emptied again), or a reading refused, at nowMs.
    void stored();
    void refused(qint64 nowMs);

    Verdict admits(bool weighingUnderWay, qint64 nowMs) const;
    // The scale showed the bridge empty since the last stored weighing.
    bool emptiedSinceStored() const { return m_emptied; }

    static int retryAfterRefusalMs;

private:
    double m_emptyLimit = 200;
    // Unknown at start: a truck may stand on the bridge.
    double m_kg = -1;
    bool m_known = false;
    bool m_emptied = false;
    qint64 m_refusedAt = -1;
};
