// The puzzles tools/mkminigames writes against the demo's minigame frame
// (its layout entry in maps/GUI/Inventory.xml, its map maps/GUI/Minigame.xml
// and its picture): no shown piece, board, button or text of a puzzle lies
// under the frame's rim, which is drawn over the puzzle and takes the
// presses on it; and each puzzle's info line (maps/GUI/MGinfo/<puzzle>.xml)
// lies clear of the rim and of everything the puzzle shows at its start.
// Nor does any board, piece, button or text of a puzzle, shown at its start
// or later, lie under the interface buttons shown over the puzzles (the
// hint and guide buttons of the bottom-left corner, the frame's back button
// of the bottom-right and its menu button of the top-right), which would
// hide it and take the presses on it.
#include "minigames/MiniGameManager.h"

#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

struct Box {
    std::string id;
    int left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Nodes drawn through a window of their own, which shows only a part of
// the picture: the code wheels' and the microbe counters' digit strips.
bool ClippedStrip(const std::string& id)
{
    return id.rfind("Code_Wheel_", 0) == 0 || id.rfind("MGM_Numbers_", 0) == 0;
}

// The opaque pixels of the frame on the screen.
class FrameMask {
public:
    explicit FrameMask(const std::string& resources) : opaque_(size_t(kScreenW * kScreenH), false)
    {
        tinyxml2::XMLDocument layout;
        if (layout.LoadFile((resources + "/maps/GUI/Inventory.xml").c_str()) != tinyxml2::XML_SUCCESS)
            return;
        const tinyxml2::XMLElement* entry
            = layout.RootElement()->FirstChildElement("inventory")->FirstChildElement("widget");
        while (entry && std::string(entry->Attribute("id")) != "Minigame")
            entry = entry->NextSiblingElement("widget");
        if (!entry)
            return;
        tinyxml2::XMLDocument map;
        const std::string mapFile = entry->Attribute("map_file");
        if (map.LoadFile((resources + "/" + mapFile.substr(10)).c_str()) != tinyxml2::XML_SUCCESS)
            return;
        for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement("node");
             node; node = node->NextSiblingElement("node")) {
            const std::string file = resources + "/" + std::string(node->Attribute("file")).substr(10);
            FIBITMAP* loaded = FreeImage_Load(FIF_PNG, file.c_str());
            if (!loaded)
                continue;
            FIBITMAP* picture = FreeImage_ConvertTo32Bits(loaded);
            FreeImage_Unload(loaded);
            const int w = int(FreeImage_GetWidth(picture)), h = int(FreeImage_GetHeight(picture));
            const int left = entry->IntAttribute("x") + node->IntAttribute("x") - w / 2;
            const int top = entry->IntAttribute("y") + node->IntAttribute("y") - h / 2;
            for (int y = 0; y < h; ++y) {
                const BYTE* row = FreeImage_GetScanLine(picture, h - 1 - y);
                for (int x = 0; x < w; ++x) {
                    const int sx = left + x, sy = top + y;
                    if (row[x * 4 + FI_RGBA_ALPHA] > 0 && sx >= 0 && sy >= 0 && sx < kScreenW && sy < kScreenH) {
                        opaque_[size_t(sy * kScreenW + sx)] = true;
                        ++count_;
                    }
                }
            }
            FreeImage_Unload(picture);
        }
    }

    int Count() const { return count_; }

    // Whether a frame pixel lies inside the box (clipped to the screen).
    bool Covers(const Box& box) const
    {
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, kScreenH); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, kScreenW); ++x)
                if (opaque_[size_t(y * kScreenW + x)])
                    return true;
        return false;
    }

private:
    std::vector<bool> opaque_;
    int count_ = 0;
};

// The picture's size (written by the tool, else one of the demo's own) and
// how far its farthest opaque pixel lies from its centre. The puzzles share
// many pictures and each map is looked at twice: each file is read once.
bool PictureSize(const std::string& written, const std::string& demo, const std::string& file, int& w, int& h,
    double& reach)
{
    struct Measured {
        int w, h;
        double reach;
    };
    static std::map<std::string, Measured> measured;
    for (const std::string& root : { written, demo }) {
        const std::string path = root + "/" + file.substr(10);
        if (!std::filesystem::exists(path))
            continue;
        if (auto known = measured.find(path); known != measured.end()) {
            w = known->second.w;
            h = known->second.h;
            reach = known->second.reach;
            return true;
        }
        FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
        if (!loaded)
            return false;
        FIBITMAP* picture = FreeImage_ConvertTo32Bits(loaded);
        FreeImage_Unload(loaded);
        w = int(FreeImage_GetWidth(picture));
        h = int(FreeImage_GetHeight(picture));
        reach = 0.0;
        for (int y = 0; y < h; ++y) {
            const BYTE* row = FreeImage_GetScanLine(picture, h - 1 - y);
            for (int x = 0; x < w; ++x)
                if (row[x * 4 + FI_RGBA_ALPHA] > 0)
                    reach = std::max(reach, std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0));
        }
        FreeImage_Unload(picture);
        measured[path] = Measured { w, h, reach };
        return true;
    }
    return false;
}

// The interface buttons shown over a puzzle: the drawn controls of every
// layout entry shown in the minigame mode and of the frame itself, as boxes
// on the screen (a control's own size, else its picture's).
std::vector<Box> PuzzleButtons(const std::string& resources)
{
    std::vector<Box> buttons;
    tinyxml2::XMLDocument layout;
    if (layout.LoadFile((resources + "/maps/GUI/Inventory.xml").c_str()) != tinyxml2::XML_SUCCESS)
        return buttons;
    for (const tinyxml2::XMLElement* entry
         = layout.RootElement()->FirstChildElement("inventory")->FirstChildElement("widget");
         entry; entry = entry->NextSiblingElement("widget")) {
        bool inPuzzles = false;
        for (const tinyxml2::XMLElement* show = entry->FirstChildElement("show"); show;
             show = show->NextSiblingElement("show"))
            inPuzzles |= std::string(show->Attribute("mode")) == "minigame";
        if (!inPuzzles && std::string(entry->Attribute("id")) != "Minigame")
            continue;
        tinyxml2::XMLDocument map;
        if (map.LoadFile((resources + "/" + std::string(entry->Attribute("map_file")).substr(10)).c_str())
            != tinyxml2::XML_SUCCESS)
            continue;
        const tinyxml2::XMLElement* controls = map.RootElement()->FirstChildElement("controls");
        for (const tinyxml2::XMLElement* control = controls ? controls->FirstChildElement("control") : nullptr;
             control; control = control->NextSiblingElement("control")) {
            const char* file = control->Attribute("file_surface");
            int w = 0, h = 0;
            double reach = 0.0;
            if (!file || !PictureSize(resources, resources, file, w, h, reach))
                continue;
            w = control->IntAttribute("width", w);
            h = control->IntAttribute("height", h);
            const int left = entry->IntAttribute("x") + control->IntAttribute("x") - w / 2;
            const int top = entry->IntAttribute("y") + control->IntAttribute("y") - h / 2;
            buttons.push_back(Box { control->Attribute("item_id"), left, top, left + w, top + h });
        }
    }
    return buttons;
}

// What the puzzle's map shows at its start: every shown node with a picture
// or a text box, apart from screen-sized backdrops and clipped strips. With
// `hidden`, also the pictures of the nodes that show later on.
std::vector<Box> ShownBoxes(
    const std::string& written, const std::string& demo, const std::string& mapPath, bool hidden = false)
{
    std::vector<Box> boxes;
    tinyxml2::XMLDocument map;
    if (map.LoadFile(mapPath.c_str()) != tinyxml2::XML_SUCCESS) {
        ADD_FAILURE() << mapPath;
        return boxes;
    }
    for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement(); node;
         node = node->NextSiblingElement()) {
        const std::string id = node->Attribute("item_id") ? node->Attribute("item_id") : "";
        const bool shown = node->IntAttribute("show", 1) != 0;
        const std::string kind = node->Name();
        if ((!shown && !(hidden && (kind == "node" || kind == "textnode"))) || ClippedStrip(id))
            continue;
        int w = node->IntAttribute("width"), h = node->IntAttribute("height");
        double reach = std::hypot(w / 2.0, h / 2.0);
        if (const char* file = node->Attribute("file")) {
            if (!PictureSize(written, demo, file, w, h, reach)) {
                ADD_FAILURE() << id << ": " << file;
                continue;
            }
        }
        if (w <= 0 || h <= 0 || (w >= kScreenW && h >= kScreenH))
            continue;
        const double hx = node->DoubleAttribute("HotSpotX", 0.5), hy = node->DoubleAttribute("HotSpotY", 0.5);
        const int left = node->IntAttribute("x") - int(hx * w), top = node->IntAttribute("y") - int(hy * h);
        Box box { id, left, top, left + w, top + h };
        // A turned picture (turned about its centre): the box of the turned
        // rectangle, but no farther than its farthest opaque pixel reaches.
        const double turn = node->DoubleAttribute("angle") * M_PI / 180.0;
        if (std::abs(std::sin(2.0 * turn)) > 1e-6) {
            const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
            const double rw = std::min(std::abs(w * std::cos(turn)) + std::abs(h * std::sin(turn)), 2.0 * reach);
            const double rh = std::min(std::abs(w * std::sin(turn)) + std::abs(h * std::cos(turn)), 2.0 * reach);
            box = Box { id, int(std::floor(cx - rw / 2.0)), int(std::floor(cy - rh / 2.0)), int(std::ceil(cx + rw / 2.0)),
                int(std::ceil(cy + rh / 2.0)) };
        }
        boxes.push_back(box);
    }
    return boxes;
}

TEST(MkminigamesFrame, NoPuzzleLiesUnderTheFramesRimOrTheInterfaceButtonsAndTheInfoLinesStandClear)
{
    const std::string demo = std::string(TV_SOURCE_DIR) + "/resources";
    FrameMask frame(demo);
    ASSERT_GT(frame.Count(), 0) << "no minigame frame found in the demo";
    const std::vector<Box> buttons = PuzzleButtons(demo);
    ASSERT_EQ(buttons.size(), 4u) << "the hint, guide, back and menu buttons";

    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    const test::PuzzleFolder& dir = *generated;
    for (const MiniGameEntry& entry : MiniGameTable()) {
        const std::string name = entry.name;
        const std::vector<Box> shown = ShownBoxes(dir.str(), demo, dir.str() + "/maps/" + name + ".xml");
        EXPECT_FALSE(shown.empty()) << name;
        for (const Box& box : shown)
            EXPECT_FALSE(frame.Covers(box)) << name << ": " << box.id << " [" << box.left << "," << box.top << " - "
                                            << box.right << "," << box.bottom << "]";

        for (const Box& box : ShownBoxes(dir.str(), demo, dir.str() + "/maps/" + name + ".xml", true))
            for (const Box& button : buttons)
                EXPECT_FALSE(Overlap(box, button)) << name << ": " << box.id << " [" << box.left << "," << box.top
                                                   << " - " << box.right << "," << box.bottom << "] under "
                                                   << button.id;

        tinyxml2::XMLDocument info;
        ASSERT_EQ(info.LoadFile((dir.str() + "/maps/GUI/MGinfo/" + name + ".xml").c_str()), tinyxml2::XML_SUCCESS)
            << name;
        const tinyxml2::XMLElement* text = info.RootElement()->FirstChildElement("nodes")->FirstChildElement("textnode");
        ASSERT_NE(text, nullptr) << name;
        const int x = text->IntAttribute("x"), y = text->IntAttribute("y");
        const int w = text->IntAttribute("width"), h = text->IntAttribute("height");
        const Box line { "InfoText", x - w / 2, y - h / 2, x + w / 2, y + h / 2 };
        EXPECT_FALSE(frame.Covers(line)) << name;
        for (const Box& button : buttons)
            EXPECT_FALSE(Overlap(line, button)) << name << ": the info line under " << button.id;
        for (const Box& box : shown)
            EXPECT_FALSE(Overlap(line, box)) << name << ": the info line over " << box.id;
    }
}

} // namespace
