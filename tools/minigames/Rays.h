#pragma once

// The rays and lenses puzzle ("MGRaysropes") of the demo.

#include "minigames/LensRays.h"
#include "tools/minigames/Common.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace minigames {

// --- the rays and lenses puzzle ("MGRaysropes"): two rounds on a dark
// glass plate. The "mg" element holds each round's solution; the puzzle
// scatters the movable lenses at every start.

constexpr int kRayBorder = 60;
// The top border keeps the plate, the scattered lenses and every drag 12
// pixels below the frame's menu button of the top right corner (to y 92).
constexpr int kRayBorderTop = 116;
// The bottom border keeps the plate, the scattered lenses and every drag
// above the hint and guide buttons of the bottom corners (from y 684).
constexpr int kRayBorderBottom = 100;
constexpr int kRayLensRadius = 20;
constexpr int kRayDelay = 600;

struct RayRound {
    const char* rays;
    const char* lenses;
};
// Round 1: one ray through two targets. Round 2: two rays sharing their
// middle lens, three targets.
const RayRound kRayRounds[] = {
    { "250,300;770,300", "400,300;620,300" },
    { "200,200;512,560;512,560;820,200", "356,380;666,380;512,540" },
};

inline Canvas RayLens(int size, Colour rim, Colour glass, float glow)
{
    Canvas lens(size, size);
    const float c = size / 2.0f;
    if (glow > 0)
        lens.Glow(c, c, c, Rgb(255, 230, 140, glow));
    lens.Circle(c, c, c * (glow > 0 ? 0.78f : 0.96f), rim);
    lens.Circle(c, c, c * (glow > 0 ? 0.62f : 0.78f), glass);
    lens.Circle(c - c * 0.25f, c - c * 0.25f, c * 0.16f, Rgb(255, 255, 255, 0.7f));
    return lens;
}

inline bool WriteRays(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/rays";
    bool ok = Write(RayLens(48, Rgb(196, 168, 96), Rgb(150, 200, 230), 0), folder, "lens_move.png");
    ok &= Write(RayLens(56, Rgb(70, 70, 84), Rgb(40, 48, 70), 0), folder, "lens.png");
    ok &= Write(RayLens(56, Rgb(250, 220, 120), Rgb(255, 244, 190), 0.9f), folder, "lens_light.png");
    // The beam: long enough for the screen's diagonal; the puzzle shows as
    // much of it as the ray is long.
    Canvas beam(12, 1300);
    beam.Paint([](float x, float) {
        const float d = std::fabs(x - 6.0f) / 6.0f;
        return Rgb(255, 236, 150, std::max(0.0f, 1.0f - d * d));
    });
    ok &= Write(beam, folder, "ray.png");
    Canvas plate(1024 - 2 * kRayBorder + 24, 768 - kRayBorderTop - kRayBorderBottom + 24);
    plate.RoundRect(0, 0, float(plate.Width()), float(plate.Height()), 16, Rgb(60, 48, 36));
    plate.RoundRect(10, 10, float(plate.Width() - 10), float(plate.Height() - 10), 8, Rgb(18, 22, 34, 0.92f));
    ok &= Write(plate, folder, "plate.png");

    // Every round's solution lights all its targets, inside the play area
    // kept clear of the border by half a lens.
    LensMargins margins;
    // "top right bottom left".
    const std::string border = std::to_string(kRayBorderTop) + " " + std::to_string(kRayBorder) + " "
        + std::to_string(kRayBorderBottom) + " " + std::to_string(kRayBorder);
    ok &= lensrays::ParseBorder(border, margins) == lensrays::BorderResult::Ok;
    std::string rounds;
    for (const RayRound& round : kRayRounds) {
        std::vector<LensPoint> rays, lenses;
        ok &= lensrays::ParseCoordinates(round.rays, rays) && lensrays::ParseCoordinates(round.lenses, lenses);
        if (!LensRound::AllLit(rays, lenses, float(kRayLensRadius))) {
            std::fprintf(stderr, "a rays round is not solved by its own points: %s\n", round.rays);
            ok = false;
        }
        for (const LensPoint& p : rays)
            if (p.x < kRayBorder + 24 || p.x > 1024 - kRayBorder - 24 || p.y < kRayBorderTop + 24
                || p.y > 768 - kRayBorderBottom - 24) {
                std::fprintf(stderr, "a rays point lies outside the play area: %d,%d\n", p.x, p.y);
                ok = false;
            }
        rounds += std::string("    <round>\n      <rays coordinates=\"") + round.rays + "\"/>\n      <lenses coordinates=\""
            + round.lenses + "\"/>\n    </round>\n";
    }
    auto node = [](const std::string& name, const std::string& file, int z, bool shown) {
        return "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/rays/" + file
            + "\" x=\"2000\" y=\"2000\" z=\"" + std::to_string(z) + "\" layer=\"6\"" + (shown ? "" : " show=\"0\"")
            + "/>\n";
    };
    const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- The rays and lenses of the observatory (written by tools/mkminigames). Each round's\n"
                            "     \"rays\" are the solved places of the movable lenses, two by two the ends of a ray;\n"
                            "     \"lenses\" are the targets to light. -->\n"
                            "<map game_mode=\"3\">\n  <nodes>\n"
                            "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
                            "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
                            "    <node item_id=\"t_RayPlate\" file=\"resources/images/minigames/rays/plate.png\" "
                            "x=\"512\" y=\"" + std::to_string((kRayBorderTop + 768 - kRayBorderBottom) / 2)
        + "\" z=\"1\" layer=\"5\"/>\n"
        + node("Lens", "lens.png", 10, false) + node("Lens_light", "lens_light.png", 10, false)
        + node("Ray", "ray.png", 20, false) + node("Lens_move", "lens_move.png", 30, false) + "  </nodes>\n"
        + "  <mg border=\"" + border + "\" delayAfterRound=\"" + std::to_string(kRayDelay)
        + "\" lensRadius=\"" + std::to_string(kRayLensRadius) + "\">\n" + rounds + "  </mg>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGRaysropes.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"Every lens of the observatory is lit.\"/>\n";
    return ok;
}

} // namespace minigames
