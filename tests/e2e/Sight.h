#pragma once
// What a player's eyes do with a frame of the game: find the demo's own
// pictures in it, tell colours apart and read a line of text. A frame is
// what the renderer drew (Pass::Look, LastLook); the pictures are the
// shipped files themselves and the places come from the shipped maps, so
// nothing here asks the running game for anything. The renderer draws the
// 1024 x 768 design texel for pixel on the test window, so a picture at
// rest matches its place exactly; a turned one is compared with the picture
// turned the same way and sampled as the renderer samples it.
#include "tests/e2e/GameHarness.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A picture as shipped: red, green, blue and alpha (not premultiplied),
// rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool Empty() const { return width <= 0 || height <= 0; }
    const uint8_t* At(int x, int y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

// The picture of a file named as the maps name it ("resources/images/...");
// loaded once, an empty picture when the file does not load, and while
// pictures are refused (RefusedPictures) an empty picture for those.
const Picture& ShippedPicture(const std::string& file);

// The pictures a player may not look at while deciding (a puzzle's
// finished picture is its solution): ShippedPicture gives an empty picture
// for them and counts each ask. Lives as long as the object.
class RefusedPictures {
public:
    explicit RefusedPictures(std::set<std::string> files);
    ~RefusedPictures();
    RefusedPictures(const RefusedPictures&) = delete;
    RefusedPictures& operator=(const RefusedPictures&) = delete;
    // The asks refused so far, in the whole run.
    static int Asked();

private:
    std::set<std::string> previous_;
};

// Whether two pictures look the same to the eye: the same size and on the
// mean less than one step of a channel apart.
bool Alike(const Picture& a, const Picture& b);

// A rectangle of the design.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;  // past the last column
    int bottom = 0; // past the last row
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// How a picture is drawn: its hot spot (by default its middle) at (x, y),
// turned clockwise by `angle` degrees about it, scaled.
struct Placement {
    double x = 0;
    double y = 0;
    double angle = 0;
    double scale = 1;
    double hotX = 0.5;
    double hotY = 0.5;
};

// How unlike the frame the picture drawn so is: the mean difference of red,
// green and blue (0..255) over the picture's solid pixels (opaque with all
// their neighbours), every `step`-th of them in both directions; 255 when
// none of them lies on the frame. A picture drawn there exactly gives 0,
// one under a glow or half covered a little more, another picture much
// more. With a clip, only the picture's pixels inside it count.
double Unlike(const Image& frame, const Picture& picture, const Placement& at, int step = 2, const Box* clip = nullptr);

// A placement and how unlike the frame it is.
struct Found {
    Placement at;
    double unlike = 255;
    // Which of the candidates (pictures or placements) it is.
    int index = -1;
};

// The candidate placement that is least unlike the frame.
Found BestPlacement(const Image& frame, const Picture& picture, const std::vector<Placement>& candidates, int step = 2,
    const Box* clip = nullptr);
// The candidate picture that is least unlike the frame at the placement.
Found BestPicture(const Image& frame, const std::vector<const Picture*>& pictures, const Placement& at, int step = 2,
    const Box* clip = nullptr);

// The places in the box where the picture stands, turned by one of the
// angles (its middle inside the box): every local best less unlike the
// frame than `threshold`, at least `apart` pixels from a better one, best
// first. A coarse pass over the box, then each candidate refined to the
// pixel.
std::vector<Found> FindAll(const Image& frame, const Picture& picture, const Box& box, double threshold, int apart,
    const std::vector<double>& angles = { 0 });

// The middle of a placement as whole pixels.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};
Point Middle(const Placement& at);

// The mean colour of the frame's pixels in the box.
std::array<int, 3> MeanColour(const Image& frame, const Box& box);
// The mean colour of a picture's most opaque pixels.
std::array<int, 3> MeanColour(const Picture& picture);
// The largest difference of red, green and blue.
int ColourDistance(const std::array<int, 3>& a, const std::array<int, 3>& b);
// How many of the box's pixels lie within `tolerance` of the colour.
int CountColour(const Image& frame, const Box& box, const std::array<int, 3>& colour, int tolerance);

// A square of the frame's pixels (red, green, blue) as the design shows
// them, `side` across, its middle (a pixel corner) at `middle`; rows from
// the top. Pictures drawn at quarter turns about such a middle are cut out
// whole, and turn with the cut.
struct Cut {
    int side = 0;
    std::vector<std::array<int, 3>> rgb;
    const std::array<int, 3>& At(int x, int y) const { return rgb[size_t(y) * size_t(side) + size_t(x)]; }
};
Cut CutOut(const Image& frame, Point middle, int side);
// The cut turned clockwise by `quarters` quarters about its middle.
Cut Turned(const Cut& cut, int quarters);
// How plainly `b` fails to join `a` on its right: the mean distance of the
// colours (each row's capped, so that one odd pixel does not decide) of the
// columns `depth` pixels inside each, row by row (the rows as deep inside
// left out). A join a picture has shows little; a wrong one more.
double SeamRight(const Cut& a, const Cut& b, int depth);
// The same with `b` below `a`.
double SeamBelow(const Cut& a, const Cut& b, int depth);
// How much lighter the sky is low in the cut than high (the sky pales
// towards the horizon): the mean brightness of its sky pixels (clearly
// blue) in the lower half less in the upper half, inside the diamond its
// corners leave (a square standing on its corner shows no more); 0 where
// either half shows too little sky.
double SkyPalesDown(const Cut& cut);
// Pieces laid into a square grid of `columns` by how they join: each place
// takes its laid piece as it lies (where `laid` has one) or a loose one at
// some quarter turn; the plainest picture found (a beam of the plainest
// part-pictures, place by place, row by row). By place: the piece (places
// number the laid ones, places + k the k-th loose one) and its quarter
// turns clockwise. Nothing for more than 16 places or loose pieces.
std::optional<std::vector<std::pair<int, int>>> LayByJoins(int columns, const std::vector<std::optional<Cut>>& laid,
    const std::vector<Cut>& loose);

// A text's drop shadow, as a map's text node gives it (black).
struct TextShadow {
    int dx = 0;
    int dy = 0;
    int alpha = 0;
};

// Spots of a colour: the pixels of the box within the tolerance of one of
// the colours (read every other pixel), gathered into spots of at least
// `least` of them; each spot's middle and the colour's index. Pixels
// further than `reach` from the box's middle do not count (0: all).
struct Spot2 {
    double x = 0;
    double y = 0;
    int colour = -1;
    int pixels = 0;
};
std::vector<Spot2> ColourSpots(const Image& frame, const Box& box, const std::vector<std::array<int, 3>>& colours,
    int tolerance, int least, double reach = 0);

// Text as the game draws it with a font of the shipped fonts ("fonts/..."
// under the resources) at that pixel size: how unlike a line of it, in
// that colour over its shadow, drawn centred in the box, is the frame
// there (the box's own colour taken as the ground; the line may stand a
// few pixels off the middle). 255 when the font does not load.
double TextUnlike(const Image& frame, const std::string& text, const std::string& font, int size,
    const std::array<int, 3>& colour, const Box& box, const TextShadow& shadow = {});
// The text of the candidates that the box shows best (its index), with how
// unlike the frame it is.
Found ReadText(const Image& frame, const std::vector<std::string>& candidates, const std::string& font, int size,
    const std::array<int, 3>& colour, const Box& box, const TextShadow& shadow = {});

// How many pixels of the box differ between two frames by more than the
// tolerance in some channel (every pixel of the box for frames of
// different sizes).
int Changed(const Image& a, const Image& b, const Box& box, int tolerance = 24);

} // namespace e2e
