#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The rules of the microbe catching minigame apart from its pictures: the
// glasses' counters, what a catch does to them, the rounds read from the
// settings, and the rolling digit wheels that show the counters.

// One rolling digit: a strip of the digits 0 to 9 stacked from the top,
// each a tenth of the strip's height, seen through a window one digit
// high. A roll from 9 to 0 or from 0 to 9 goes through a copy of the strip
// (the patch) so that the digits keep turning the same way.
class CatchDigit {
public:
    // stripY: the strip's y when made; heights in pixels.
    void Make(float stripY, float stripHeight, float patchHeight);
    void RollTo(int digit);
    // Moves toward the target by speed x dt; true while still rolling.
    bool Step(float dt, float speed);
    bool Rolling() const;
    bool PatchShown() const { return Rolling() && wrap != 0.0f; }
    // The window's offsets into the strip and the patch.
    int StripOffset() const;
    int PatchOffset() const;
    int PatchHeight() const;

    float current = 0;
    float target = 0;
    float base = 0;
    float wrap = 0;
    int digit = 0;
    float step = 0;
    float patchHeight = 0;
};

// A glass's counter: microbes still to catch, and the round's start count.
struct CatchGlass {
    unsigned count = 0;
    unsigned maximum = 0;
};

enum class CatchResult {
    Neutral,   // a decorative microbe: only its sound
    Good,      // the glass counts down
    Bad,       // the glass counts up (not past its start count)
    Nothing,   // the glass already stands at 0: no sound
    NoCounter, // the microbe's glass has no counter: ignored
};

// A round's values from the settings.
struct CatchRoundSettings {
    std::vector<unsigned> counts;
    bool anything = false;
    float moveSpeed = 0;
    int flyingTarget = 0;
};

namespace catchrules {

// The default speed of the microbes in pixels per second when no round
// sets one.
constexpr float kDefaultMoveSpeed = 120.0f;
// No microbe flies until a round sets how many.
constexpr int kDefaultFlying = 0;

// A catch of a microbe of that value (+1 good, -1 harmful, 0 decorative)
// for glass number glassNumber (from 1).
CatchResult Catch(std::vector<CatchGlass>& glasses, int glassNumber, int value);
bool AllZero(const std::vector<CatchGlass>& glasses);

// Round s of G glasses: "MGCatchMicrobesCount_<s>_<n>" (absent 0), and the
// speed "MGCatchMicrobeMoveSpeed<s>" and flight count
// "MGCatchFlyingMicrobesCount<s>", each kept from before unless set above 0.
// The lookup answers the stored int, or nothing.
CatchRoundSettings ReadRound(int s, int glasses, const std::function<std::optional<int>(const std::string&)>& lookup,
    float speedBefore, int flyingBefore);

} // namespace catchrules
