#pragma once

#include <QString>

// A reader reports a tag again and again while the truck stands under its antenna. Once a tag has
// armed a weighing, the same tag starts nothing more until that weighing is stored and the bridge
// is empty again (live weight at most 100 kg), or until a different tag is read. A weighing that
// ends without being stored (given up, refused, reset) lets the next read of the tag arm it again.
class RepeatGuard
{
public:
    static constexpr double EmptyBridgeKg = 100;

    // May a read of tag select and trigger? A different tag releases the one held.
    bool admits(const QString& tag);
    // The tag armed a weighing.
    void armed(const QString& tag);
    // The weighing it armed was stored, or ended without being stored.
    void stored();
    void abandoned();
    // The scale's live weight.
    void weight(double kg);

    QString held() const { return m_tag; }

private:
    enum class Phase
    {
        Free,
        Pending, // the weighing the tag armed has not ended yet
        OnBridge // stored; the truck has not left yet
    };
    QString m_tag;
    Phase m_phase = Phase::Free;
    double m_kg = EmptyBridgeKg + 1; // unknown: a truck may stand there
};
