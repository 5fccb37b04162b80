#include "ReadingChecks.h"

#include "Configuration.h"
#include "GermanText.h"

#include <algorithm>
#include <cmath>

namespace ReadingChecks {

std::optional<Refusal> check(const ReplyParser::TriggeredReply& reply, const Configuration& c, const Context& context)
{
    if (!reply.stable())
        return Refusal{QStringLiteral(" Waage nicht im Stillstand! "),
                       QStringLiteral("die Waage meldet keinen Stillstand (Status \"%1\")").arg(reply.status)};
    // A reply out of its layout (a field shifted, another unit) is cut at the wrong places.
    if (reply.unit.compare(QLatin1String("kg"), Qt::CaseInsensitive) != 0)
        return Refusal{QStringLiteral(" Antwort der Waage nicht lesbar! "),
                       QStringLiteral("nach dem Gewicht steht \"%1\" statt der Einheit kg").arg(reply.unit)};
    const std::optional<double> kg = GermanText::parseNumber(reply.weight);
    if (!kg)
        return Refusal{QStringLiteral(" Gewicht der Waage nicht lesbar! "),
                       QStringLiteral("das Gewicht \"%1\" ist keine Zahl").arg(reply.weight)};
    // A weighing of the legal-for-trade scale is one it keeps in its alibi memory.
    if (reply.alibi.isEmpty())
        return Refusal{QStringLiteral(" Keine Alibinummer von der Waage! "),
                       QStringLiteral("die Antwort der Waage trägt keine Alibinummer")};
    const double min = c.minLoad();
    const double max = GermanText::significant(c.hoechstlast + 9 * c.eichwert);
    if (*kg < min)
        return Refusal{QStringLiteral(" Gewicht unter der Mindestlast von %1 kg! ").arg(GermanText::weight(min)),
                       QStringLiteral("%1 kg liegt unter der Mindestlast Min %2 kg")
                           .arg(GermanText::weight(*kg), GermanText::weight(min))};
    if (*kg > max)
        return Refusal{QStringLiteral(" Gewicht über der Höchstlast von %1 kg + 9 e! ").arg(GermanText::weight(c.hoechstlast)),
                       QStringLiteral("%1 kg liegt über Max + 9 e = %2 kg")
                           .arg(GermanText::weight(*kg), GermanText::weight(max))};
    // The weighing is of what stood on the bridge when it was asked for: a scale that stood still at
    // one weight and then reports quite another answered something else (a reply that came late).
    if (!reply.simulated && reply.liveBeforeStable) {
        if (const std::optional<double> before = GermanText::parseNumber(reply.liveBefore)) {
            const double tolerance = std::max(10 * c.eichwert, 0.01 * std::abs(*before));
            if (std::abs(*kg - *before) > tolerance)
                return Refusal{QStringLiteral(" Wägung passt nicht zum Gewicht auf der Brücke! "),
                               QStringLiteral("die Waage stand vor der Wägung still bei %1 kg, die Wägung meldet %2 kg")
                                   .arg(GermanText::weight(*before), GermanText::weight(*kg))};
        }
    }
    if (context.byTag && !context.emptiedSinceStored)
        return Refusal{QStringLiteral(" Brücke seit der letzten Wägung nicht leer! "),
                       QStringLiteral("die Wägung kam von einem Tag, und die Brücke war seit der letzten Wägung nicht "
                                      "leer")};
    return std::nullopt;
}

} // namespace ReadingChecks
