#pragma once

#include <string>
#include <utility>
#include <vector>

class Random;

// The stages of the rays puzzle, by the numbers it keeps: set up, played,
// the solution shown by a skip.
enum class RaysStage { SetUp = 0, Skipped = 1, Playing = 2 };

// The rules of the rays and lenses puzzle apart from its pictures. Movable
// lenses are joined in pairs by rays; a target lens lights while some ray
// passes within its radius; a round is solved when every target is lit.

struct LensPoint {
    int x = 0;
    int y = 0;
    bool operator==(const LensPoint& other) const { return x == other.x && y == other.y; }
};

// The play area's margins in board pixels.
struct LensMargins {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
};

// One round as the map gives it: the ray points (entries 2k and 2k + 1 end
// ray k; equal points are one shared lens) and the target lens centres.
struct LensRoundLayout {
    std::vector<LensPoint> rays;
    std::vector<LensPoint> lenses;
};

namespace lensrays {

// "x,y;x,y...": every "," or ";" ends an item, each item read as atoi reads
// it. False (points untouched) for an odd number of items.
bool ParseCoordinates(const std::string& text, std::vector<LensPoint>& points);

enum class BorderResult { Ok, BadCount, BadItem };
// "t r b l", "t lr b", "tb lr" or "trbl", split at blanks and ",". A count
// other than 1 to 4 sets every margin to 0; an item that is empty or no
// number counts as 0 (BadItem, the others kept).
BorderResult ParseBorder(const std::string& text, LensMargins& margins);

// Whether the segment A-B passes within the radius of P (the distance equal
// to the radius counts). A segment of length 0 is its single point.
bool Crosses(LensPoint a, LensPoint b, LensPoint p, float radius);

// Moves the ray points to random places inside the margins kept clear by
// the lens margin k (half a movable lens' height). Equal points stay equal.
// False, points untouched, when the area is 0 or less wide or high.
bool Shuffle(std::vector<LensPoint>& points, const LensMargins& margins, int k, Random& random);

// Shuffles a round's ray points; a draw that merges two lenses or lights
// every target (the round would be solved before play) is drawn again, at
// most kMaxDraws times. False when the area allows no shuffle.
constexpr int kMaxDraws = 100;
bool ShuffleRound(std::vector<LensPoint>& points, const std::vector<LensPoint>& targets, float radius,
    const LensMargins& margins, int k, Random& random);

} // namespace lensrays

// One round on the board: the movable lenses (ray points within half a
// pixel of each other on both axes are one lens), the rays between them,
// and the targets with their lit flags.
class LensRound {
public:
    // The lens numbers of each ray end follow the ray points in order; an
    // odd last point is a lens without a ray.
    void Build(const std::vector<LensPoint>& rayPoints, const std::vector<LensPoint>& targets);
    // Lights the targets; true when all are lit (also with none).
    bool UpdateLit(float radius);
    // Whether the points light every target (the rays as laid between
    // consecutive pairs).
    static bool AllLit(const std::vector<LensPoint>& rayPoints, const std::vector<LensPoint>& targets, float radius);
    // The number of distinct movable lenses the points make.
    static int LensCount(const std::vector<LensPoint>& rayPoints);

    std::vector<LensPoint> movable;
    // The ray's ends as indices into movable.
    std::vector<std::pair<int, int>> rays;
    std::vector<LensPoint> targets;
    std::vector<bool> lit;
    // For each ray point, its lens.
    std::vector<int> lensOfPoint;
};
