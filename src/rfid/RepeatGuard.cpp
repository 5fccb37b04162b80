/*
 * Holds one tag through Free, Pending and OnBridge. admits refuses only that tag, and only while
 * it is not Free. weight() frees an OnBridge tag once the bridge reads at most EmptyBridgeKg.
 */
#include "RepeatGuard.h"

bool RepeatGuard::admits(const QString& tag)
{
    if (m_phase != Phase::Free && tag == m_tag)
        return false;
    m_phase = Phase::Free;
    m_tag.clear();
    return true;
}

void RepeatGuard::armed(const QString& tag)
{
    m_tag = tag;
    m_phase = Phase::Pending;
}

void RepeatGuard::stored()
{
    if (m_phase != Phase::Pending)
        return;
    m_phase = Phase::OnBridge;
    // Before any weight is reported, m_kg is 101, so the tag stays held.
    weight(m_kg); // the bridge may be empty already
}

void RepeatGuard::abandoned()
{
    if (m_phase == Phase::Pending) {
        m_phase = Phase::Free;
        m_tag.clear();
    }
}

void RepeatGuard::weight(double kg)
{
    m_kg = kg;
    if (m_phase == Phase::OnBridge && kg <= EmptyBridgeKg) {
        m_phase = Phase::Free;
        m_tag.clear();
    }
}
