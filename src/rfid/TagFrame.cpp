#include "TagFrame.h"

namespace TagFrame {

namespace {
constexpr int First = 4;       // the first byte shown and the tag's first byte
constexpr int Shown = 101;     // bytes 4 to 104
constexpr int TagBytes = 4;    // bytes 4 to 7
const char* const NoTag[] = {"82 BB", "80 82", "85 86", "83 80"};
} // namespace

Read parse(const QByteArray& read)
{
    // Only this read's own bytes: what an earlier, longer read left behind never makes a tag.
    Read r;
    r.hexText.reserve(Shown * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = First; i < First + Shown; ++i) {
        const auto b = static_cast<unsigned char>(i < read.size() ? read[i] : 0);
        r.hexText += QLatin1Char(digits[b >> 4]);
        r.hexText += QLatin1Char(digits[b & 15]);
        r.hexText += QLatin1Char(' ');
    }
    if (read.size() < First + TagBytes)
        return r;
    for (const char* status : NoTag) {
        if (r.hexText.startsWith(QLatin1String(status)))
            return r;
    }
    r.tag = r.hexText.left(TagBytes * 3 - 1);
    return r;
}

} // namespace TagFrame
