#include "TagGate.h"

int TagGate::retryAfterRefusalMs = 3000;

void TagGate::weight(double kg)
{
    m_kg = kg;
    m_known = true;
    if (kg <= m_emptyLimit)
        m_emptied = true;
}

void TagGate::setEmptyLimit(double kg)
{
    m_emptyLimit = kg;
}

void TagGate::stored()
{
    m_emptied = false;
    m_refusedAt = -1;
}

void TagGate::refused(qint64 nowMs)
{
    m_refusedAt = nowMs;
}

TagGate::Verdict TagGate::admits(bool weighingUnderWay, qint64 nowMs) const
{
    if (weighingUnderWay)
        return Verdict::WeighingUnderWay;
    if (!m_emptied)
        return Verdict::NotEmptiedSinceStored;
    if (!m_known || m_kg <= m_emptyLimit)
        return Verdict::BridgeEmpty;
    if (m_refusedAt >= 0 && nowMs - m_refusedAt < retryAfterRefusalMs)
        return Verdict::AfterRefusal;
    return Verdict::Start;
}
