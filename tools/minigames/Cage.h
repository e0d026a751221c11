#pragma once

// The coloured rings ("MGCage") of the demo: four rings of coloured gems
// set in the lid of an iron cage.

#include "minigames/CageRings.h"
#include "minigames/MGCage.h"
#include "tools/minigames/Common.h"

#include <cmath>

namespace minigames {

// Every gem sits kCageRadius from its ring's middle; its picture is a
// square with the ring's middle at its centre (the hot spot) and the gem
// at the top, so turning the node about the hot spot moves the gem around
// the ring. The centre ring's gem at a place and the outer ring's gem that
// lies on it are drawn at the same spot: each outer ring's middle lies
// 2 x kCageRadius from the centre's toward that place, and its gems are
// turned half a circle further than the centre's.
inline constexpr int kCageRadius = 100;
inline constexpr int kCageGem = 30;
inline constexpr int kCagePicture = 2 * (kCageRadius + kCageGem + 6);
inline constexpr int kCageCentreX = 512;
inline constexpr int kCageCentreY = 410;

// The screen direction of a node turned by the angle: up at 0, clockwise.
inline void CageDirection(double degrees, double& dx, double& dy)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    dx = std::sin(a);
    dy = -std::cos(a);
}

// The middle of a ring (0 red, 1 green, 2 blue, 3 centre) and the angle
// the node of its piece at place index p starts at.
inline void CageRingMiddle(int ring, double& x, double& y)
{
    x = kCageCentreX;
    y = kCageCentreY;
    if (ring == CageRings::kCentre)
        return;
    // The centre's place that lies on the ring: blue 0, red 120, green 240.
    const int overlap = ring == CageRings::kBlue ? 0 : ring == CageRings::kRed ? 120 : 240;
    double dx = 0, dy = 0;
    CageDirection(overlap, dx, dy);
    x += 2.0 * kCageRadius * dx;
    y += 2.0 * kCageRadius * dy;
}

inline int CageStartAngle(int ring, int place) { return 120 * place + (ring == CageRings::kCentre ? 0 : 180); }

inline Canvas CageGem(Colour colour)
{
    Canvas gem(kCagePicture, kCagePicture);
    const float cx = kCagePicture / 2.0f, cy = kCagePicture / 2.0f - kCageRadius;
    gem.Circle(cx, cy, kCageGem, Mix(colour, Rgb(0, 0, 0), 0.55f));
    gem.Circle(cx, cy, kCageGem - 4, colour);
    gem.Circle(cx - 8, cy - 8, 9, Mix(colour, Rgb(255, 255, 255), 0.55f));
    return gem;
}

inline bool WriteCage(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/cage";
    const std::string files = "resources/images/minigames/cage/";
    const char* gemFiles[3] = { "gem_red.png", "gem_green.png", "gem_blue.png" };
    bool ok = Write(CageGem(Rgb(214, 52, 48)), folder, gemFiles[0]);
    ok &= Write(CageGem(Rgb(58, 176, 74)), folder, gemFiles[1]);
    ok &= Write(CageGem(Rgb(64, 104, 222)), folder, gemFiles[2]);

    // The lid: an iron plate with the four rings' grooves.
    Canvas lid(1024, 768);
    lid.Paint([](float, float y) { return Mix(Rgb(46, 50, 58), Rgb(24, 26, 32), y / 768.0f); });
    const Colour ringTint[4] = { Rgb(120, 50, 46), Rgb(50, 110, 60), Rgb(52, 70, 130), Rgb(96, 92, 86) };
    for (int ring = 0; ring < CageRings::kRings; ++ring) {
        double x = 0, y = 0;
        CageRingMiddle(ring, x, y);
        const float fx = float(x), fy = float(y);
        lid.Fill(
            [fx, fy](float px, float py) {
                const float d = std::sqrt((px - fx) * (px - fx) + (py - fy) * (py - fy));
                return d > kCageRadius - 8 && d < kCageRadius + 8;
            },
            ringTint[ring]);
        lid.Circle(fx, fy, 14, Mix(ringTint[ring], Rgb(0, 0, 0), 0.4f));
    }
    ok &= Write(lid, folder, "lid.png");

    // The outer rings first, the centre's gems above them: the centre's
    // gems all lie on overlaps and are clicked there.
    std::string gems;
    int z = 10;
    for (int ring = 0; ring < CageRings::kRings; ++ring)
        for (int place = 0; place < CageRings::kPlaces; ++place) {
            double x = 0, y = 0;
            CageRingMiddle(ring, x, y);
            const int colour = CageRings().Colour(ring, place);
            gems += NodeLine(MGCage::PieceName(ring, place), files + gemFiles[colour], int(std::lround(x)),
                int(std::lround(y)), z++, 5, "angle=\"" + Num(CageStartAngle(ring, place)) + "\"");
        }
    const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- The cage's lid of coloured rings (written by tools/mkminigames). Each gem's node\n"
                            "     stands at its ring's middle and is turned to its place. -->\n"
                            "<map game_mode=\"3\">\n  <nodes>\n"
        + NodeLine("t_Lid", files + "lid.png", 512, 384, 0, 3) + gems + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGCage.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"Each ring of the cage shows its own colour.\"/>\n";
    // Completed the moment it is solved: the solved board stays in view a
    // while.
    level.winShownMs = 2500;
    return ok;
}

} // namespace minigames
