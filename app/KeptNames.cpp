/*
 * Decides whether a table may keep one more entry, and logs the first refusal of each run of
 * refusals; an accepted entry rearms the warning.
 */
#include "app/KeptNames.h"

#include "app/SystemDebug.h"

namespace {

// The start of a name in a warning: a refused name may be 64 KB long.
constexpr std::size_t kShownNameBytes = 80;

std::string Shown(const std::string& name)
{
    if (name.size() <= kShownNameBytes)
        return name;
    std::size_t cut = kShownNameBytes;
    // Steps back over UTF-8 continuation bytes so no character is split: if one fills bytes 79 and
    // 80, the cut moves to 79.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + "... (" + std::to_string(name.size()) + " bytes)";
}

} // namespace

bool KeptNamesLimit::Admits(std::size_t count, std::size_t bytes, std::size_t adding, const std::string& name,
    std::size_t extraCount, std::size_t extraBytes)
{
    const std::size_t maxCount = maxCount_ + extraCount;
    const std::size_t maxBytes = maxBytes_ + extraBytes;
    // Testing adding first keeps the unsigned subtraction from wrapping. With maxBytes 100 and
    // bytes 90, adding 10 passes and 11 fails.
    if (count < maxCount && adding <= maxBytes && bytes <= maxBytes - adding) {
        warned_ = false;
        return true;
    }
    if (!warned_) {
        warned_ = true;
        LogWarning(what_ + ": " + std::to_string(count) + " kept already, of " + std::to_string(bytes)
            + " bytes; the most there may be are " + std::to_string(maxCount) + " of " + std::to_string(maxBytes)
            + " bytes together; refused: " + Shown(name));
    }
    return false;
}
