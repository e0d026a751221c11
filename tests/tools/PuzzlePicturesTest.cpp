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
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (turned)
            for (int q = 1; q < 4; ++q)
                EXPECT_GE(DifferingShare(pieces[i].picture, Turned(pieces[i].picture, q)), kLeastShare)
                    << pieces[i].name << " looks the same turned by " << 90 * q << " degrees";
        for (size_t j = i + 1; j < pieces.size(); ++j)
            for (int q = 0; q < (turned ? 4 : 1); ++q)
                EXPECT_GE(DifferingShare(pieces[i].picture, Turned(pieces[j].picture, q)), kLeastShare)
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

TEST(PuzzlePictures, TheCastleStonesAreToldApartAndTheirTurnsToo)
{
    const std::vector<Piece> stones
        = Pieces("MGCastle.xml", [](const std::string& name) { return name.rfind("Castle_Stone_", 0) == 0; });
    ASSERT_EQ(stones.size(), 9u);
    ExpectToldApart(stones, true);
}

} // namespace
