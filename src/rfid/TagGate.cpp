/*
 * weight() times how long the bridge stays empty and stable. stored() resets that and remembers
 * the tag. refused() stamps its time. admits checks these in a fixed order, and the first check
 * that fails names the verdict.
 */
#include "TagGate.h"

int TagGate::emptyForMs = 1000;
int TagGate::tagGoneMs = 5000;
int TagGate::retryAfterRefusalMs = 3000;

void TagGate::weight(double kg, bool stable, qint64 nowMs)
{
    m_kg = kg;
    m_known = true;
    // A heavy or unstable reading restarts the spell. With a limit of 200 and 1000 ms, stable 150
    // kg readings at 0, 600 and 1000 ms set m_emptied at 1000.
    if (kg > m_emptyLimit || !stable) {
        m_emptySince = -1;
        return;
    }
    if (m_emptySince < 0)
        m_emptySince = nowMs;
    if (nowMs - m_emptySince >= emptyForMs)
        m_emptied = true;
}

void TagGate::setEmptyLimit(double kg)
{
    m_emptyLimit = kg;
}

void TagGate::stored(const QString& tag, qint64 nowMs)
{
    m_emptied = false;
    m_emptySince = -1;
    m_refusedAt = -1;
    m_storedTag = tag;
    m_storedTagSeen = nowMs;
}

void TagGate::refused(qint64 nowMs)
{
    m_refusedAt = nowMs;
}

TagGate::Verdict TagGate::admits(const QString& tag, bool weighingUnderWay, qint64 nowMs)
{
    // The stored weighing's tag is followed while it is read: each read keeps it "still there".
    const bool storedTag = !m_storedTag.isEmpty() && tag == m_storedTag;
    // This is taken before the timestamp moves: a tag read every second gives an unread time of
    // 1000, below 5000.
    const qint64 unread = storedTag ? nowMs - m_storedTagSeen : 0;
    // This updates even when the verdict refuses, so a continuously read tag never counts as gone.
    if (storedTag)
        m_storedTagSeen = nowMs;
    if (weighingUnderWay)
        return Verdict::WeighingUnderWay;
    if (!m_emptied)
        return Verdict::NotEmptiedSinceStored;
    if (!m_known || m_kg <= m_emptyLimit)
        return Verdict::BridgeEmpty;
    if (storedTag && unread < tagGoneMs)
        return Verdict::StoredTagStillRead;
    if (m_refusedAt >= 0 && nowMs - m_refusedAt < retryAfterRefusalMs)
        return Verdict::AfterRefusal;
    if (storedTag)
        m_storedTag.clear(); // it was gone, and is back with a truck
    return Verdict::Start;
}
