/*
 * Turns map text into points and margins, and keeps a round as lenses joined by rays that light
 * targets. Build merges equal points into one lens and stores rays as indices into movable, so a
 * changed lens position carries every ray that ends there; UpdateLit then tests the targets with
 * Crosses. ShuffleRound judges its draws on temporary rounds through LensCount and AllLit. The
 * order of the ray points must be kept throughout, because consecutive pairs form the rays.
 */
#include "minigames/LensRays.h"

#include "app/DesignSize.h"
#include "app/ParseUtils.h"
#include "app/Random.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace lensrays {

namespace {

// Splits at every separator: two in a row give an empty item.
std::vector<std::string> Split(const std::string& text, const char* separators)
{
    // Starting with one item means that an empty text gives one empty item, not none.
    std::vector<std::string> items(1);
    for (char c : text) {
        if (std::strchr(separators, c))
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

// atoi's reading without its overflow: blanks, a sign, digits.
int ReadInt(const std::string& item)
{
    size_t i = 0;
    while (i < item.size() && std::isspace(static_cast<unsigned char>(item[i])))
        ++i;
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-'))
        negative = item[i++] == '-';
    long long value = 0;
    // The cap is one above the largest int, so that -2147483648 can still be read; a positive
    // value is cut to 2147483647 below.
    for (; i < item.size() && std::isdigit(static_cast<unsigned char>(item[i])); ++i)
        value = std::min<long long>(value * 10 + (item[i] - '0'), 2147483648LL);
    value = negative ? -value : value;
    return int(std::max<long long>(std::min<long long>(value, 2147483647LL), -2147483647LL - 1));
}

float Distance(LensPoint a, LensPoint b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return float(std::sqrt(dx * dx + dy * dy));
}

} // namespace

bool ParseCoordinates(const std::string& text, std::vector<LensPoint>& points)
{
    const std::vector<std::string> items = Split(text, ",;");
    // Checked before anything is appended. A trailing separator counts too: "1,2;3,4;" gives five
    // items and is refused, as is an empty text.
    if (items.size() % 2 != 0)
        return false;
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        points.push_back({ ReadInt(items[i]), ReadInt(items[i + 1]) });
    return true;
}

BorderResult ParseBorder(const std::string& text, LensMargins& margins)
{
    const std::vector<std::string> items = Split(text, " ,");
    margins = LensMargins();
    if (items.empty() || items.size() > 4)
        return BorderResult::BadCount;
    std::vector<float> values;
    bool bad = false;
    for (const std::string& item : items) {
        char* end = nullptr;
        const float value = std::strtof(item.c_str(), &end);
        // The whole item must be a number, so "10px" is bad. "10, 20" splits into "10", "" and
        // "20", which gives top 10, sides 0, bottom 20 and BadItem.
        if (item.empty() || end == item.c_str() || *end != '\0' || !std::isfinite(value)) {
            bad = true;
            values.push_back(0.0f);
        } else {
            values.push_back(value);
        }
    }
    switch (values.size()) {
    case 1:
        margins = { values[0], values[0], values[0], values[0] };
        break;
    case 2:
        margins = { values[0], values[1], values[0], values[1] };
        break;
    case 3:
        margins = { values[0], values[1], values[2], values[1] };
        break;
    default:
        margins = { values[0], values[1], values[2], values[3] };
        break;
    }
    return bad ? BorderResult::BadItem : BorderResult::Ok;
}

bool Crosses(LensPoint a, LensPoint b, LensPoint p, float radius)
{
    const float dPA = Distance(p, a), dPB = Distance(p, b), dAB = Distance(a, b);
    float d = 0.0f;
    if (dAB == 0.0f) {
        // Handled first, as the last branch divides by the length of the segment.
        d = dPA;
    } else if (std::sqrt(dAB * dAB + dPB * dPB) <= dPA) {
        // The angle at B is 90 degrees or more, so B is the nearest point of the segment. For A
        // (0,0), B (10,0), P (13,4): sqrt(100 + 25) = 11.2 is below dPA = 13.6, so d is 5.
        d = dPB;
    } else if (std::sqrt(dPA * dPA + dAB * dAB) <= dPB) {
        d = dPA;
    } else {
        const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
        // The cross product over the length is the distance to the line. For A (0,0), B (10,0), P
        // (5,3) it is 30 / 10 = 3.
        d = float(std::fabs(aby * (double(p.x) - a.x) - abx * (double(p.y) - a.y)) / std::sqrt(aby * aby + abx * abx));
    }
    return d <= radius;
}

bool Shuffle(std::vector<LensPoint>& points, const LensMargins& margins, int k, Random& random)
{
    // Margins from data may be far out of range: every sum is taken in
    // 64 bits and brought back to the 32-bit range.
    const int64_t width = kDesignWidth - int64_t(TruncateToInt(double(margins.right) + 2.0 * k + double(margins.left)));
    const int64_t height = kDesignHeight - int64_t(TruncateToInt(double(margins.bottom) + 2.0 * k + double(margins.top)));
    if (width <= 0 || height <= 0)
        return false;
    const int64_t left = TruncateToInt(double(margins.left) + k);
    const int64_t top = TruncateToInt(double(margins.top) + k);
    const int w = int(std::min<int64_t>(width, INT32_MAX)), h = int(std::min<int64_t>(height, INT32_MAX));
    std::vector<bool> moved(points.size(), false);
    for (size_t j = 0; j < points.size(); ++j) {
        const int x = TruncateToInt(double(random.Below(w) + left));
        const LensPoint to { x, TruncateToInt(double(random.Below(h) + top)) };
        const LensPoint from = points[j];
        // Moves all copies of a shared lens together. The moved flags matter when a lens lands on
        // the old place of a later one: without them its remaining copies would match there and be
        // moved a second time, away from the first copy.
        for (size_t i = j; i < points.size(); ++i)
            if (!moved[i] && points[i] == from) {
                points[i] = to;
                moved[i] = true;
            }
    }
    return true;
}

bool ShuffleRound(std::vector<LensPoint>& points, const std::vector<LensPoint>& targets, float radius,
    const LensMargins& margins, int k, Random& random)
{
    const std::vector<LensPoint> solution = points;
    const int lenses = LensRound::LensCount(solution);
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        // Each draw starts from the original points: lenses merged by a rejected draw have equal
        // points, and Shuffle would keep them together for good.
        points = solution;
        if (!Shuffle(points, margins, k, random))
            return false;
        // Fewer lenses than before means that two have merged. AllLit is true without targets, so
        // that case is let through first; otherwise every draw would be rejected.
        if (LensRound::LensCount(points) == lenses && (targets.empty() || !LensRound::AllLit(points, targets, radius)))
            return true;
    }
    // After kMaxDraws rejected draws the last one stays in points, and the result is still true.
    return true;
}

} // namespace lensrays

int LensRound::LensCount(const std::vector<LensPoint>& rayPoints)
{
    LensRound round;
    round.Build(rayPoints, {});
    return int(round.movable.size());
}

void LensRound::Build(const std::vector<LensPoint>& rayPoints, const std::vector<LensPoint>& targetCentres)
{
    movable.clear();
    rays.clear();
    lensOfPoint.clear();
    for (const LensPoint& point : rayPoints) {
        int found = -1;
        for (size_t i = 0; i < movable.size() && found < 0; ++i)
            if (movable[i] == point)
                found = int(i);
        if (found < 0) {
            found = int(movable.size());
            movable.push_back(point);
        }
        lensOfPoint.push_back(found);
    }
    // Points P, Q, Q, R give three lenses, lensOfPoint 0, 1, 1, 2 and the rays (0,1) and (1,2),
    // which share lens 1.
    for (size_t n = 0; n + 1 < rayPoints.size(); n += 2)
        rays.emplace_back(lensOfPoint[n], lensOfPoint[n + 1]);
    targets = targetCentres;
    // Flags start unlit and match targets in number; UpdateLit relies on the equal sizes.
    lit.assign(targets.size(), false);
}

bool LensRound::UpdateLit(float radius)
{
    bool all = true;
    for (size_t t = 0; t < targets.size(); ++t) {
        lit[t] = false;
        for (const auto& [a, b] : rays)
            if (lensrays::Crosses(movable[size_t(a)], movable[size_t(b)], targets[t], radius)) {
                lit[t] = true;
                break;
            }
        // No early exit at an unlit target, since the flags of the later ones must be brought up
        // to date as well.
        all = all && lit[t];
    }
    return all;
}

bool LensRound::AllLit(const std::vector<LensPoint>& rayPoints, const std::vector<LensPoint>& targets, float radius)
{
    LensRound round;
    round.Build(rayPoints, targets);
    return round.UpdateLit(radius);
}
