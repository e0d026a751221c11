// Writes the demo's puzzle levels and the puzzle gallery that leads to
// them: for each puzzle its pictures (images/minigames/<puzzle>/), its level
// map (maps/<level>.xml) and its settings (cfg/minigames.xml); the gallery's
// pictures, map (maps/PuzzleGallery.xml) and item file
// (quitem/PuzzleGallery_item.xml); each puzzle's info page of the minigame
// frame (maps/GUI/MGinfo/<puzzle>.xml, the text "<puzzle>_info"); and the
// level list's entries of the
// gallery and of every puzzle (the part of quitem/LevelList.xml between the
// two "puzzle levels" comments). The layouts are checked with the same rule
// classes the game plays them with, so what is written can be solved.
//
// Adding a puzzle: write its writer in tools/minigames/<Puzzle>.h (pictures
// and map; it fills the PuzzleLevel record), include it below and add one
// line to Writers(); its gallery door then opens, its level is listed and
// its door is ticked once it is completed. Its tuning goes into
// WriteSettings.
// Usage: mkminigames <resources folder>

#include "minigames/MiniGameManager.h"
#include "tools/minigames/Balance.h"
#include "tools/minigames/Blocks.h"
#include "tools/minigames/Cage.h"
#include "tools/minigames/Castle.h"
#include "tools/minigames/Catch.h"
#include "tools/minigames/Code.h"
#include "tools/minigames/Colors.h"
#include "tools/minigames/Cogwheel.h"
#include "tools/minigames/Common.h"
#include "tools/minigames/Fontain.h"
#include "tools/minigames/Fullboard.h"
#include "tools/minigames/Lens.h"
#include "tools/minigames/Lights.h"
#include "tools/minigames/Pentamino.h"
#include "tools/minigames/Pipes.h"
#include "tools/minigames/Rays.h"
#include "tools/minigames/Simon.h"
#include "tools/minigames/SumSquare.h"
#include "tools/minigames/Tag.h"
#include "tools/minigames/Valves.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace minigames;

using Writer = bool (*)(const std::string& resources, PuzzleLevel& level);

// The puzzles the demo plays, by level id.
const std::map<std::string, Writer>& Writers()
{
    static const std::map<std::string, Writer> writers = {
        { "MGTag", &WriteTag },
        { "MGLightall", &WriteLights },
        { "MGPentamino", &WritePentamino },
        { "MGLens", &WriteLens },
        { "MGCastle", &WriteCastle },
        { "MGPipesdoor", &WritePipes },
        { "MGRaysropes", &WriteRays },
        { "MGCatch", &WriteCatch },
        { "MGCode", &WriteCode },
        { "MGBlocks", &WriteBlocks },
        { "MGCogwheel", &WriteCogwheel },
        { "MGValves", &WriteValves },
        { "MGFullboard", &WriteFullboard },
        { "MGSimon", &WriteSimon },
        { "MGSumSquare", &WriteSumSquare },
        { "MGColors", &WriteColors },
        { "MGCage", &WriteCage },
        { "MGFontain", &WriteFontain },
        { "MGLogic", &WriteBalance },
    };
    return writers;
}

// --- the gallery: a wall of doors, five to a row, one per puzzle in the
// order the game registers them.

constexpr const char* kGallery = "PuzzleGallery";
constexpr int kDoorW = 104, kDoorH = 112;
constexpr int kColumns = 5;

int DoorX(int index) { return 152 + 180 * (index % kColumns); }
// The rows keep the top row's ticks below the title and the bottom row's
// labels above the raised inventory bar (from y 672).
int DoorY(int index) { return 150 + 148 * (index / kColumns); }

Canvas GalleryWall()
{
    Canvas wall(1024, 768);
    wall.Paint([](float x, float y) {
        if (y > 700)
            return Mix(Rgb(70, 52, 40), Rgb(44, 32, 26), (y - 700) / 68.0f);
        // Rows of stone blocks, every other row shifted by half a block.
        const int row = int(y / 48.0f);
        const float bx = std::fmod(x + (row % 2) * 64.0f, 128.0f), by = std::fmod(y, 48.0f);
        const Colour stone = Mix(Rgb(96, 92, 104), Rgb(70, 66, 80), y / 700.0f);
        if (bx < 3.0f || by < 3.0f)
            return Mix(stone, Rgb(30, 28, 34), 0.6f);
        return stone;
    });
    return wall;
}

// A framed door: open (warm wood, a lit panel) or shut (grey, boarded).
Canvas Door(bool open)
{
    Canvas door(kDoorW, kDoorH);
    const Colour frame = open ? Rgb(120, 78, 44) : Rgb(88, 84, 82);
    const Colour panel = open ? Rgb(176, 120, 64) : Rgb(120, 116, 112);
    door.RoundRect(0, 0, kDoorW, kDoorH, 14, Rgb(36, 26, 20));
    door.RoundRect(4, 4, kDoorW - 4, kDoorH - 4, 11, frame);
    door.RoundRect(16, 16, kDoorW - 16, kDoorH - 8, 8, panel);
    door.Rect(kDoorW / 2.0f - 1.5f, 18, kDoorW / 2.0f + 1.5f, kDoorH - 10, Mix(panel, Rgb(0, 0, 0), 0.35f));
    if (open) {
        door.Glow(kDoorW / 2.0f, 46, 26, Rgb(255, 236, 170, 0.7f));
        door.Circle(kDoorW - 28, 64, 5, Rgb(236, 200, 90));
    } else {
        door.Polygon({ { 10, 34 }, { 18, 26 }, { kDoorW - 10.0f, 80 }, { kDoorW - 18.0f, 88 } }, Rgb(92, 70, 50));
        door.Polygon({ { kDoorW - 10.0f, 34 }, { kDoorW - 18.0f, 26 }, { 10, 80 }, { 18, 88 } }, Rgb(92, 70, 50));
    }
    return door;
}

Canvas Tick()
{
    Canvas tick(44, 44);
    tick.Circle(22, 22, 21, Rgb(24, 60, 28));
    tick.Circle(22, 22, 18, Rgb(70, 170, 80));
    tick.Polygon({ { 10, 23 }, { 15, 18 }, { 20, 24 }, { 31, 11 }, { 36, 16 }, { 20, 34 } }, Rgb(250, 250, 240));
    return tick;
}

// The way into the gallery from the keeper's room: a small arched door.
Canvas EntryDoor()
{
    Canvas door(110, 200);
    door.RoundRect(0, 0, 110, 200, 40, Rgb(40, 28, 20));
    door.RoundRect(6, 6, 104, 200, 36, Rgb(112, 74, 44));
    door.RoundRect(18, 18, 92, 196, 28, Rgb(150, 100, 58));
    for (int i = 0; i < 3; ++i)
        door.Rect(18, 60.0f + 50 * i, 92, 64.0f + 50 * i, Rgb(96, 64, 38));
    door.Circle(80, 120, 5, Rgb(236, 200, 90));
    return door;
}

std::string DoorItem(const std::string& name, bool open)
{
    // No tooltip: the label under the door names it, and a tooltip, drawn
    // above the pointer, would cover the label of the door above.
    std::string item = "  <Door_" + name + ">\n    <MouseOver IsOver=\"look\">\n      <OverState ID=\"look\"/>\n"
        "    </MouseOver>\n";
    if (open)
        item += "    <MouseClick IsClick=\"play\">\n      <Tasks ID=\"play\">\n"
                "        <task taskID=\"playSound\" text=\"door_open\" destID=\"Sound\"/>\n"
            + EnterPuzzleTasks(name, kGallery, true, "        ") + "      </Tasks>\n    </MouseClick>\n";
    else
        item += "    <MouseClick IsClick=\"shut\">\n      <Tasks ID=\"shut\">\n"
                "        <task taskID=\"showSay\" text=\"gallery_shut\"/>\n      </Tasks>\n    </MouseClick>\n";
    return item + "  </Door_" + name + ">\n";
}

// The gallery's item whose click lists are the delayed ways back of the
// puzzles that show their win a while (one list per puzzle, by its name).
constexpr const char* kWayBack = "PuzzleWayBack";

// The tasks that leave a completed puzzle: to the gallery, or home when
// the quest's item led to it (only the one switched on runs).
std::string WayBackTasks(const PuzzleLevel& level, const std::string& indent)
{
    std::string tasks = indent + "<task taskID=\"runLevelTasks\" destID=\"" + level.name + "\" text=\"toGallery\"/>\n";
    if (!level.homeLevel.empty())
        tasks += indent + "<task taskID=\"runLevelTasks\" destID=\"" + level.name + "\" text=\"toHome\"/>\n";
    return tasks;
}

std::string WayBackItem(const std::vector<PuzzleLevel>& built)
{
    std::string lists;
    for (const PuzzleLevel& level : built)
        if (level.winShownMs > 0)
            lists += "      <Tasks ID=\"" + level.name + "\">\n" + WayBackTasks(level, "        ") + "      </Tasks>\n";
    if (lists.empty())
        return "";
    return "  <!-- No scene node: the ways back of the puzzles that show their win a while before\n"
           "       they are left (each puzzle's completion runs its list later). -->\n"
           "  <" + std::string(kWayBack) + ">\n    <MouseOver IsOver=\"none\">\n      <OverState ID=\"none\"/>\n"
           "    </MouseOver>\n    <MouseClick IsClick=\"none\">\n" + lists + "    </MouseClick>\n  </" + kWayBack + ">\n";
}

// The puzzle's level entry.
std::string PuzzleLevelEntry(const PuzzleLevel& level)
{
    const std::string& name = level.name;
    const std::string back = level.homeLevel.empty() ? kGallery : level.homeLevel;
    std::string entry = "  <Level id=\"" + name + "\" nodeMapFile=\"resources/maps/" + name
        + ".xml\"" + (level.itemFile.empty() ? std::string() : " itemFile=\"" + level.itemFile + "\"")
        + " GameModeT=\"mini\" levelBackID=\"" + back + "\" levelMusicID=\"puzzles\">\n    <Tasks ID=\"" + name
        + "_Complete\">\n"
        + level.completeTasks + "      <task taskID=\"tasksSwitch\" destID=\"" + kGallery + "\" text=\"tick_" + name
        + "\" val=\"1\"/>\n";
    // The way back: at once, or later through the gallery's item that
    // holds the delayed ways back (a run local to the puzzle's level: a
    // player who leaves first is not carried off).
    if (level.winShownMs > 0)
        entry += "      <task taskID=\"runItemTasks\" destID=\"" + std::string(kWayBack) + "\" text=\"" + name
            + "\" val=\"" + Num(level.winShownMs) + "\"/>\n";
    else
        entry += WayBackTasks(level, "      ");
    entry += "    </Tasks>\n    <Tasks ID=\"toGallery\" on=\"1\">\n      <task taskID=\"loadLevel\" text=\"" + std::string(kGallery)
        + "\"/>\n    </Tasks>\n";
    if (!level.homeLevel.empty())
        entry += "    <Tasks ID=\"toHome\" on=\"0\">\n      <task taskID=\"loadLevel\" text=\"" + level.homeLevel
            + "\"/>\n    </Tasks>\n";
    return entry + "  </Level>\n";
}

constexpr const char* kListBegin = "  <!-- Puzzle levels (written by tools/mkminigames from here on) -->\n";
constexpr const char* kListEnd = "  <!-- End of the puzzle levels -->\n";

// Puts the block between the two comments of the level list (before the
// list's end the first time; a new list holds only the block).
bool WriteLevelList(const std::string& resources, const std::string& block)
{
    const std::string path = resources + "/quitem/LevelList.xml";
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LevelList>\n</LevelList>\n";
    if (std::ifstream in { path, std::ios::binary }) {
        std::stringstream text;
        text << in.rdbuf();
        list = text.str();
    }
    size_t begin = list.find(kListBegin);
    size_t end = list.find(kListEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        begin = end = list.find("</LevelList>");
        if (begin == std::string::npos) {
            std::fprintf(stderr, "%s has no LevelList\n", path.c_str());
            return false;
        }
    } else {
        end += std::string(kListEnd).size();
    }
    list.replace(begin, end - begin, std::string(kListBegin) + block + kListEnd);
    return WriteText(path, list);
}

bool WriteGallery(const std::string& resources, const std::vector<PuzzleLevel>& built)
{
    const std::string folder = resources + "/images/minigames/gallery";
    const std::string files = "resources/images/minigames/gallery/";
    bool ok = Write(GalleryWall(), folder, "wall.png");
    ok &= Write(Door(true), folder, "door_open.png");
    ok &= Write(Door(false), folder, "door_shut.png");
    ok &= Write(Tick(), folder, "tick.png");
    ok &= Write(EntryDoor(), folder, "entry.png");

    std::string nodes = NodeLine("t_Wall", files + "wall.png", 512, 384, 0, 0);
    nodes += "    <textnode item_id=\"t_Title\" text=\"gallery_title\" font=\"Title\" x=\"512\" y=\"48\" z=\"10\" "
             "layer=\"2\" width=\"760\" height=\"60\" align=\"center\" valign=\"center\" text_color=\"f4e2b0\" "
             "shadow_dx=\"2\" shadow_dy=\"2\" shadow_alpha=\"160\"/>\n";
    std::string items;
    std::string ticks;
    int index = 0;
    for (const MiniGameEntry& entry : MiniGameTable()) {
        const std::string name = entry.name;
        bool open = false;
        for (const PuzzleLevel& level : built)
            open |= level.name == name;
        const int x = DoorX(index), y = DoorY(index);
        nodes += NodeLine("Door_" + name, files + (open ? "door_open.png" : "door_shut.png"), x, y, 1, 1);
        nodes += NodeLine("t_Tick_" + name, files + "tick.png", x + kDoorW / 2 - 8, y - kDoorH / 2 + 8, 2, 1,
            "show=\"0\"");
        nodes += "    <textnode item_id=\"t_Label_" + name + "\" text=\"gallery_" + name + "\" font=\"Small\" x=\""
            + Num(x) + "\" y=\"" + Num(y + kDoorH / 2 + 10) + "\" z=\"3\" layer=\"2\" width=\"170\" height=\"22\" "
            + "align=\"center\" valign=\"center\" text_color=\"f4e2b0\" shadow_dx=\"1\" shadow_dy=\"1\" "
            + "shadow_alpha=\"160\"/>\n";
        items += DoorItem(name, open);
        ticks += "    <Tasks ID=\"tick_" + name + "\" on=\"0\" execWith=\"enterLevel\">\n"
            + "      <task taskID=\"show\" destID=\"t_Tick_" + name + "\"/>\n    </Tasks>\n";
        ++index;
    }
    ok &= WriteText(resources + "/maps/PuzzleGallery.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The puzzle gallery, reached from the keeper's room (written by tools/mkminigames):\n"
        "     a door per puzzle, ticked once its puzzle is completed. -->\n"
        "<map game_mode=\"0\">\n  <nodes>\n"
            + nodes + "  </nodes>\n</map>\n");
    ok &= WriteText(resources + "/quitem/PuzzleGallery_item.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The doors of the puzzle gallery (written by tools/mkminigames). An open door\n"
        "     leads to its puzzle, which leads back here when completed; a shut one is\n"
        "     not built yet. -->\n"
        "<ItemList>\n"
            + items + WayBackItem(built) + "</ItemList>\n");

    std::string block = "  <!-- The gallery: a door per puzzle; a completed puzzle's tick task is\n"
                        "       switched on and runs at every entry. -->\n"
                        "  <Level id=\""
        + std::string(kGallery) + "\" nodeMapFile=\"resources/maps/" + kGallery
        + ".xml\" itemFile=\"resources/quitem/" + kGallery
        + "_item.xml\" GameModeT=\"quest\" levelBackID=\"scene2\" levelMusicID=\"theme2\">\n"
          "    <Tasks ID=\"enterLevel\">\n      <task taskID=\"debugMessage\" text=\"gallery: entered\"/>\n    </Tasks>\n"
        + ticks + "  </Level>\n";
    for (const PuzzleLevel& level : built) {
        block += PuzzleLevelEntry(level);
        // The minigame frame's info page: the text "<name>_info" in the box
        // the puzzle's writer chose (the frame spans the screen).
        const PuzzleLevel::InfoPlace& info = level.info;
        ok &= WriteText(resources + "/maps/GUI/MGinfo/" + level.name + ".xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- The minigame frame's info page of " + level.name + " (written by tools/mkminigames). -->\n"
            "<map>\n  <nodes>\n"
            "    <textnode item_id=\"InfoText\" text=\"" + level.name + "_info\" font=\"Main\" x=\"" + Num(info.x)
            + "\" y=\"" + Num(info.y) + "\" z=\"5\" layer=\"0\"\n              width=\"" + Num(info.width)
            + "\" height=\"" + Num(info.height) + "\" align=\"center\" valign=\"center\" "
            "text_color=\"f4e2b0\"/>\n  </nodes>\n</map>\n");
    }
    ok &= WriteLevelList(resources, block);
    return ok;
}

bool WriteSettings(const std::string& resources)
{
    return WriteText(resources + "/cfg/minigames.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The puzzles' tuning (written by tools/mkminigames). -->\n"
        "<SettingList>\n  <InitVars>\n"
        "    <var varID=\"MGCompleteTime\" varVal=\"3000\"/>\n"
        "    <var varID=\"MGItemAccuracy\" varVal=\"5\"/>\n"
        "    <var varID=\"MGTag_Move_Speed\" varVal=\"7\"/>\n"
        "    <var varID=\"MGTag_Mix_Move\" varVal=\"0\"/>\n"
        "    <var varID=\"MGTag_Mix_Turns\" varVal=\"40\"/>\n"
        "    <var varID=\"MGLightall_columnCount\" varVal=\"4\"/>\n"
        "    <var varID=\"MGCatchRoundDelay\" varVal=\"500\"/>\n"
        "    <var varID=\"MGCatchCounterSpeed\" varVal=\"200\"/>\n"
        "    <var varID=\"MGCatchMicrobeFrameSpeed\" varVal=\"5\"/>\n"
        "    <var varID=\"MGCatchMicrobeMoveSpeed1\" varVal=\"180\"/>\n"
        "    <var varID=\"MGCatchFlyingMicrobesCount1\" varVal=\"4\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_1_1\" varVal=\"2\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_1_2\" varVal=\"1\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_2_1\" varVal=\"1\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_2_2\" varVal=\"2\"/>\n"
        "    <var varID=\"MGCode_Rotation_Speed\" varVal=\"300\"/>\n"
        "    <var varID=\"MGCogwheel_rotateSpeed\" varVal=\"40\"/>\n"
        // The lens picture's scatter places start right of the hint and
        // guide buttons of the bottom-left corner (x 20 to 168, from y 684),
        // and their rows keep the pieces 8 pixels clear of the minigame
        // frame's rim (12 wide) at the top and the bottom.
        "    <var varID=\"dXzone\" varVal=\"220\"/>\n"
        "    <var varID=\"dYzone\" varVal=\"68\"/>\n"
        + ValvesSettings() +
        "  </InitVars>\n</SettingList>\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkminigames <resources folder>\n");
        return 2;
    }
    const std::string resources = argv[1];
    FreeImage_Initialise();
    bool ok = true;
    std::vector<PuzzleLevel> built;
    for (const MiniGameEntry& entry : MiniGameTable()) {
        auto writer = Writers().find(entry.name);
        if (writer == Writers().end())
            continue;
        PuzzleLevel level;
        level.name = entry.name;
        if (writer->second(resources, level))
            built.push_back(level);
        else
            ok = false;
    }
    ok &= WriteGallery(resources, built);
    ok &= WriteSettings(resources);
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
