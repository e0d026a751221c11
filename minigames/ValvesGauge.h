#pragma once

#include <array>
#include <optional>

// The rules of the valves and pressure gauge ("MGValves"), apart from its
// nodes: three valves, each turned forward one step at a time from
// position 0 to 3, each position adding its own pressure; the gauge's
// needle shows the sum on a dial of 0 to 50 units spread over 270
// degrees. The puzzle wants the needle at rest on 40; above 40 the lever
// blows off and every valve goes back to 0.
namespace valves {

constexpr int kValves = 3;
constexpr int kPositions = 4;
constexpr int kTarget = 40;
constexpr int kDialMax = 50;
// The needle's bottom rest (reading 0) and its stop (reading 50).
constexpr float kRestAngle = -135.5f;
constexpr float kStopAngle = 134.5f;
// Degrees per gauge unit.
constexpr float kDegreesPerUnit = 270.0f / kDialMax;

// The needle's angle for a pressure: whole pressures 0 to 49 read back as
// themselves, 50 and more stop at the dial's end.
float AngleOf(float pressure);
// The gauge's reading at a needle angle.
int ReadingOf(float angle);

// Each valve's pressure in each position.
using Values = std::array<std::array<int, kPositions>, kValves>;
using Positions = std::array<int, kValves>;

int PressureOf(const Values& values, const Positions& positions);

// The positions a skip turns the valves to: the configured ones (0-based)
// when each lies in 0..3 and they give exactly 40; otherwise the first of
// the 64 combinations that gives 40 and can be reached by single forward
// turns from all at 0 without the pressure ever passing 40; nothing when
// none can.
std::optional<Positions> SkipPositions(const Values& values, const Positions& configured);

} // namespace valves
