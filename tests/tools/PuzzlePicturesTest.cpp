// The demo's puzzle pieces as shipped in resources/: a player who only looks
// tells every piece of a puzzle from every other one, and, where the puzzle
// turns its pieces, tells a piece's turns apart too. Two pictures count as
// alike to the eye when fewer than one pixel in twenty differs clearly
// (a colour distance above 12 in CIE Lab, well over the smallest
// difference an eye sees, about 2.3); pieces cut from a gradient with
// nothing of their own, or told apart only by a few pixels, fall under it.
#include "tests/support/TestSupport.h"
#include "tests/tools/Pictures.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kClearDifference = 12.0;
constexpr double kLeastShare = 0.05;

// A picture in CIE Lab, composited over mid grey where it is transparent.
struct LabPicture {
    int width = 0, height = 0;
    std::vector<std::array<double, 3>> pixels;
    const std::array<double, 3>& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

std::array<double, 3> Lab(double r, double g, double b)
{
    r = Linear(r);
    g = Linear(g);
    b = Linear(b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return { 116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z)) };
}

LabPicture Load(const std::string& path)
{
    LabPicture picture;
    const test::RgbaPicture rgba = test::LoadRgba(path);
    picture.width = rgba.width;
    picture.height = rgba.height;
    for (const auto& p : rgba.pixels) {
        const double a = p[3] / 255.0;
        const auto over = [a](int c) { return (c / 255.0) * a + 0.5 * (1.0 - a); };
        picture.pixels.push_back(Lab(over(p[0]), over(p[1]), over(p[2])));
    }
    return picture;
}

// The picture turned by a quarter clockwise, `quarters` times (square
// pictures only).
LabPicture Turned(const LabPicture& picture, int quarters)
{
    LabPicture out = picture;
    for (int q = 0; q < quarters; ++q) {
        LabPicture next = out;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                next.pixels[size_t(y) * out.width + x] = out.At(y, out.width - 1 - x);
        out = next;
    }
    return out;
}

// The share of pixels whose colours differ clearly.
double DifferingShare(const LabPicture& a, const LabPicture& b)
{
    if (a.width != b.width || a.height != b.height)
        return 1.0;
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double dl = a.pixels[i][0] - b.pixels[i][0], da = a.pixels[i][1] - b.pixels[i][1],
                     db = a.pixels[i][2] - b.pixels[i][2];
        differing += std::sqrt(dl * dl + da * da + db * db) > kClearDifference;
    }
    return double(differing) / double(a.pixels.size());
}

struct Piece {
    std::string name;
    LabPicture picture;
};

// The shown pieces of a shipped puzzle map: the nodes the test picks, not
// hidden in the map.
std::vector<Piece> Pieces(const std::string& map, const std::function<bool(const std::string&)>& isPiece)
{
    const std::string resources = std::string(TV_SOURCE_DIR) + "/";
    std::vector<Piece> pieces;
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.LoadFile((resources + "resources/maps/" + map).c_str()), tinyxml2::XML_SUCCESS) << map;
    if (!document.RootElement())
        return pieces;
    for (const tinyxml2::XMLElement* node = document.RootElement()->FirstChildElement("nodes")->FirstChildElement("node");
         node; node = node->NextSiblingElement("node")) {
        const std::string name = node->Attribute("item_id");
        if (!isPiece(name) || node->IntAttribute("show", 1) == 0)
            continue;
        pieces.push_back({ name, Load(resources + node->Attribute("file")) });
        EXPECT_GT(pieces.back().picture.width, 0) << node->Attribute("file");
    }
    return pieces;
}

// Every two pieces differ, each also against the other's turns when the
// puzzle turns pieces; and a turned piece differs from itself unturned.
void ExpectToldApart(const std::vector<Piece>& pieces, bool turned)
{
    // Each piece's turns, made once: turns[j][q] is piece j turned q times.
    std::vector<std::vector<LabPicture>> turns(pieces.size());
    for (size_t j = 0; j < pieces.size(); ++j)
        for (int q = 0; q < (turned ? 4 : 1); ++q)
            turns[j].push_back(q == 0 ? pieces[j].picture : Turned(turns[j][size_t(q) - 1], 1));
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (turned)
            for (int q = 1; q < 4; ++q)
                EXPECT_GE(DifferingShare(pieces[i].picture, turns[i][size_t(q)]), kLeastShare)
                    << pieces[i].name << " looks the same turned by " << 90 * q << " degrees";
        for (size_t j = i + 1; j < pieces.size(); ++j)
            for (int q = 0; q < (turned ? 4 : 1); ++q)
                EXPECT_GE(DifferingShare(pieces[i].picture, turns[j][size_t(q)]), kLeastShare)
                    << pieces[i].name << " and " << pieces[j].name << (q ? " turned by " + std::to_string(90 * q) : "")
                    << " look alike";
    }
}

TEST(PuzzlePictures, TheFifteenPuzzlesTilesAreAllToldApart)
{
    const std::vector<Piece> tiles
        = Pieces("MGTag.xml", [](const std::string& name) { return name.find("Move_Block") != std::string::npos; });
    ASSERT_EQ(tiles.size(), 15u);
    ExpectToldApart(tiles, false);
}

TEST(PuzzlePictures, TheLensPicturesPiecesAreToldApartAndTheirTurnsToo)
{
    const std::vector<Piece> pieces
        = Pieces("MGLens.xml", [](const std::string& name) { return name.rfind("Lens_", 0) == 0; });
    ASSERT_EQ(pieces.size(), 16u);
    ExpectToldApart(pieces, true);
}

// How plainly two pieces fail to join with `b` right of `a`: the mean
// colour distance (each row's capped at 40) between the first pixels
// inside each piece's dark rim, row by row along the join. A join the
// painting has gives a few units (the rims hide three pixels of it, so a
// thing lying across it shows a little); a wrong one more.
double Seam(const LabPicture& a, const LabPicture& b)
{
    const int rim = 1;
    double sum = 0;
    int rows = 0;
    for (int y = rim; y < a.height - rim; ++y, ++rows) {
        const auto& p = a.At(a.width - 1 - rim, y);
        const auto& q = b.At(rim, y);
        const double dl = p[0] - q[0], da = p[1] - q[1], db = p[2] - q[2];
        sum += std::min(40.0, std::sqrt(dl * dl + da * da + db * db));
    }
    return rows ? sum / rows : 255.0;
}

TEST(PuzzlePictures, TheLensPicturesPiecesJoinBestAsThePaintingHasThem)
{
    // The pieces "Lens_<n>" lie row by row, four to a row. A player lays
    // them by how they join: no two pieces may trade places or turns and
    // still give as plain a picture, and each join of the painting is the
    // plainest either of its pieces has.
    const std::vector<Piece> pieces
        = Pieces("MGLens.xml", [](const std::string& name) { return name.rfind("Lens_", 0) == 0; });
    ASSERT_EQ(pieces.size(), 16u);
    // By the number in the name; each turned by 0..3 quarters clockwise.
    std::vector<std::array<LabPicture, 4>> turns(16);
    for (const Piece& piece : pieces) {
        const int n = std::stoi(piece.name.substr(5));
        ASSERT_TRUE(n >= 0 && n < 16) << piece.name;
        turns[size_t(n)] = { piece.picture, Turned(piece.picture, 1), Turned(piece.picture, 2), Turned(piece.picture, 3) };
    }
    // A join with `b` right of `a`, each turned so; a piece below another
    // joins it as its right neighbour once both are turned back a quarter.
    const auto right = [&](int a, int qa, int b, int qb) { return Seam(turns[size_t(a)][size_t(qa)], turns[size_t(b)][size_t(qb)]); };
    const auto below = [&](int a, int qa, int b, int qb) { return right(a, (qa + 3) % 4, b, (qb + 3) % 4); };
    using Layout = std::array<std::pair<int, int>, 16>; // piece and turn by place
    const auto seams = [&](const Layout& at) {
        double sum = 0;
        for (int p = 0; p < 16; ++p) {
            if (p % 4 < 3)
                sum += right(at[size_t(p)].first, at[size_t(p)].second, at[size_t(p + 1)].first, at[size_t(p + 1)].second);
            if (p / 4 < 3)
                sum += below(at[size_t(p)].first, at[size_t(p)].second, at[size_t(p + 4)].first, at[size_t(p + 4)].second);
        }
        return sum;
    };
    Layout painting;
    for (int p = 0; p < 16; ++p)
        painting[size_t(p)] = { p, 0 };
    const double plain = seams(painting);
    // A trade: two pieces change places, each at any turn, or one piece
    // turns in its own place. Each adds plainly visible seams.
    constexpr double kTradeSeams = 8.0;
    for (int a = 0; a < 16; ++a)
        for (int b = a; b < 16; ++b)
            for (int qa = 0; qa < 4; ++qa)
                for (int qb = 0; qb < 4; ++qb) {
                    if (a == b && (qa == 0 || qb != qa))
                        continue;
                    Layout traded = painting;
                    traded[size_t(a)] = { b, qb };
                    traded[size_t(b)] = { a, qa };
                    EXPECT_GE(seams(traded) - plain, kTradeSeams)
                        << "Lens_" << a << " turned by " << 90 * qb << " and Lens_" << b << " turned by " << 90 * qa
                        << " trade places (or turns) almost seamlessly";
                }
    // Each join of the painting: no other piece, nor another side of
    // either piece, joins either side as plainly (every side of every
    // piece comes to face the join as it turns).
    constexpr double kBestBy = 1.5;
    for (int a = 0; a < 16; ++a)
        for (int b : { a + 1, a + 4 }) {
            const bool across = b == a + 1;
            if (b >= 16 || (across && a % 4 == 3))
                continue;
            const auto join = [&](int x, int qx, int y, int qy) { return across ? right(x, qx, y, qy) : below(x, qx, y, qy); };
            const double truth = join(a, 0, b, 0);
            for (int c = 0; c < 16; ++c)
                for (int qc = 0; qc < 4; ++qc) {
                    if (c != a && (c != b || qc != 0))
                        EXPECT_GE(join(a, 0, c, qc) - truth, kBestBy)
                            << "Lens_" << c << " turned by " << 90 * qc << " joins Lens_" << a << " as plainly as Lens_"
                            << b << " does " << (across ? "on its right" : "below it");
                    if (c != b && (c != a || qc != 0))
                        EXPECT_GE(join(c, qc, b, 0) - truth, kBestBy)
                            << "Lens_" << c << " turned by " << 90 * qc << " joins Lens_" << b << " as plainly as Lens_"
                            << a << " does " << (across ? "on its left" : "above it");
                }
        }
}

TEST(PuzzlePictures, TheCastleStonesAreToldApartAndTheirTurnsToo)
{
    const std::vector<Piece> stones
        = Pieces("MGCastle.xml", [](const std::string& name) { return name.rfind("Castle_Stone_", 0) == 0; });
    ASSERT_EQ(stones.size(), 9u);
    ExpectToldApart(stones, true);
}

} // namespace
