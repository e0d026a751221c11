/*
 * Turns the puzzle's XML element into a checked grid with its rounds, and draws the random order
 * of stones for a round. ReadLayout stops with false at the first thing that makes the layout
 * unplayable, while milder problems only add a warning. DrawSequence yields indices among the
 * enabled stones, not grid cells, so its results have to be mapped through a round's enabled
 * flags.
 */
#include "minigames/StoneSequence.h"

#include "app/Random.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

namespace stones {

namespace {

// Walks from the end and swaps each place with one at or before it. Drawing from i + 1 values lets
// an element stay where it is, which an even shuffle needs.
void Shuffle(std::vector<int>& list, Random& random)
{
    for (int i = int(list.size()) - 1; i > 0; --i)
        std::swap(list[size_t(i)], list[size_t(random.Below(i + 1))]);
}

} // namespace

bool ReadLayout(const tinyxml2::XMLElement* mg, Layout& layout, std::vector<std::string>& warnings)
{
    // A blank start keeps earlier rounds out. After a failure further down, the layout can still
    // hold the rounds read so far, so the return value decides.
    layout = Layout();
    if (!mg)
        return false;
    if (!mg->Attribute("rows")) {
        warnings.push_back("MGame: MGSimon Can't find \"rows\" section!");
        return false;
    }
    if (!mg->Attribute("columns")) {
        warnings.push_back("MGame: MGSimon Can't find \"columns\" section!");
        return false;
    }
    layout.rows = mg->IntAttribute("rows");
    layout.columns = mg->IntAttribute("columns");
    const std::string size = std::to_string(layout.rows) + " x " + std::to_string(layout.columns);
    if (layout.rows < 1 || layout.columns < 1 || layout.rows > kMaxSize || layout.columns > kMaxSize) {
        warnings.push_back("Game: MGSimon: a grid of " + size + " stones is not 1 to 20 rows and columns");
        layout.rows = layout.columns = 0;
        return false;
    }
    if (layout.rows > kUniqueNames || layout.columns > kUniqueNames)
        warnings.push_back("Game: MGSimon: in a grid of " + size
            + " stones places past the tenth row or column can share a name");
    layout.pressTime = std::max(0, mg->IntAttribute("PressButtonTime", 0));
    layout.roundDelay = std::max(0, mg->IntAttribute("RoundDelayTime", 0));
    layout.releasePercent = std::clamp(mg->IntAttribute("ButtonReleasedTimePercent", 0), 0, 100);
    for (const tinyxml2::XMLElement* element = mg->FirstChildElement("round"); element;
         element = element->NextSiblingElement("round")) {
        Round round;
        round.enabled.assign(size_t(layout.rows * layout.columns), false);
        int rows = 0;
        for (const tinyxml2::XMLElement* row = element->FirstChildElement("row"); row;
             row = row->NextSiblingElement("row"), ++rows) {
            const char* buttons = row->Attribute("buttons");
            // A row without buttons still counts towards the number of rows, and its stones stay
            // disabled.
            if (!buttons)
                continue;
            // The width is tested before the surplus-row check, so even a row beyond the grid must
            // have the right length.
            if (int(std::strlen(buttons)) != layout.columns) {
                warnings.push_back("Game: MGSimon error: Parse row elements!");
                return false;
            }
            if (rows >= layout.rows)
                continue;
            for (int c = 0; c < layout.columns; ++c) {
                const char ch = buttons[c];
                const bool on = ch >= '1' && ch <= '9';
                round.enabled[size_t(rows * layout.columns + c)] = on;
                round.enabledCount += on ? 1 : 0;
            }
        }
        if (rows != layout.rows) {
            warnings.push_back("Game: MGSimon error: Parse rows!");
            return false;
        }
        // Without CodeLength the length is the number of enabled stones, so five of them give 5. A
        // negative length becomes 0, for which DrawSequence returns an empty list.
        round.length = std::max(0, element->IntAttribute("CodeLength", round.enabledCount));
        if (round.length > kMaxLength) {
            warnings.push_back("Game: MGSimon: a round's CodeLength of " + std::to_string(round.length)
                + " is more than " + std::to_string(kMaxLength) + "; " + std::to_string(kMaxLength) + " is used");
            round.length = kMaxLength;
        }
        round.pressTime = std::max(0, element->IntAttribute("PressButtonTime", 0));
        layout.rounds.push_back(std::move(round));
    }
    return true;
}

// With time 500 and percent 30, 150 ms are taken off and 350 is left. The product is formed in 64
// bits because a large time multiplied by 100 would overflow an int.
int ReleasePoint(int time, int percent)
{
    if (percent == 0)
        return time;
    return time - int(int64_t(time) * percent / 100);
}

std::vector<int> DrawSequence(int count, int length, Random& random)
{
    std::vector<int> sequence;
    if (count <= 0 || length <= 0)
        return sequence;
    std::vector<int> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        list[size_t(i)] = i;
    sequence.reserve(size_t(length));
    // Whole shuffled passes keep the counts even: 3 stones and length 7 give two full passes and
    // one extra entry, so one index comes three times and the others twice.
    while (int(sequence.size()) < length) {
        Shuffle(list, random);
        for (int i = 0; i < count && int(sequence.size()) < length; ++i)
            sequence.push_back(list[size_t(i)]);
    }
    // Mixes across the passes. Without it each full block of count entries would hold every index
    // exactly once.
    Shuffle(sequence, random);
    return sequence;
}

} // namespace stones
