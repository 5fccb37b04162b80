#include "ReadingChecks.h"

#include "Configuration.h"
#include "GermanText.h"

namespace ReadingChecks {

std::optional<Refusal> check(const ReplyParser::TriggeredReply& reply, const Configuration& c, const Context& context)
{
    if (!reply.stable())
        return Refusal{QStringLiteral(" Waage nicht im Stillstand! "),
                       QStringLiteral("die Waage meldet keinen Stillstand (Status \"%1\")").arg(reply.status)};
    const std::optional<double> kg = GermanText::parseNumber(reply.weight);
    if (!kg)
        return Refusal{QStringLiteral(" Gewicht der Waage nicht lesbar! "),
                       QStringLiteral("das Gewicht \"%1\" ist keine Zahl").arg(reply.weight)};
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
    if (context.byTag && !context.emptiedSinceStored)
        return Refusal{QStringLiteral(" Brücke seit der letzten Wägung nicht leer! "),
                       QStringLiteral("die Wägung kam von einem Tag, und die Brücke war seit der letzten Wägung nicht "
                                      "leer")};
    return std::nullopt;
}

} // namespace ReadingChecks
