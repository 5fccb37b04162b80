#pragma once

#include <QString>
#include <QtGlobal>

// Whether a read tag may start a weighing. A tag starts one only on an empty-to-loaded bridge: after
// a stored weighing nothing starts until the scale has shown the bridge empty, still and for a moment
// (a single stray reading does not empty it), whichever tags are read meanwhile: a truck standing
// under the antenna, or two tags in range, weigh once. A bridge that is empty now starts nothing (a
// truck driving off while its tag is still read), and the tag of the weighing just stored starts
// nothing while it is still being read: its truck has only just left, and the next one is not it.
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
        StoredTagStillRead,
        AfterRefusal
    };

    // The scale's live weight and whether it was stable, and up to which weight the bridge counts
    // as empty.
    void weight(double kg, bool stable, qint64 nowMs);
    void setEmptyLimit(double kg);
    // A weighing was stored, with the tag it was armed with (empty: none), or a reading refused.
    void stored(const QString& tag, qint64 nowMs);
    void refused(qint64 nowMs);

    // A read of tag at nowMs.
    Verdict admits(const QString& tag, bool weighingUnderWay, qint64 nowMs);
    // The scale showed the bridge empty since the last stored weighing.
    bool emptiedSinceStored() const { return m_emptied; }

    // How long the bridge stays empty and still before it counts as emptied; how long the tag of the
    // stored weighing must go unread before it may start again; how long tags wait after a refusal.
    static int emptyForMs;
    static int tagGoneMs;
    static int retryAfterRefusalMs;

private:
    double m_emptyLimit = 200;
    // Unknown at start: a truck may stand on the bridge.
    double m_kg = -1;
    bool m_known = false;
    bool m_emptied = false;
    qint64 m_emptySince = -1;
    QString m_storedTag;
    qint64 m_storedTagSeen = -1;
    qint64 m_refusedAt = -1;
};
