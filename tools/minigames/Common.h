#pragma once

// What the puzzle writers of tools/mkminigames share: file writing, and the
// record a puzzle's writer fills for the level list and the gallery.

#include "tools/PictureCanvas.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace minigames {

using namespace pictures;

inline bool Write(const Canvas& canvas, const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    if (!canvas.Save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s %dx%d\n", path.c_str(), canvas.Width(), canvas.Height());
    return true;
}

inline bool WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    std::printf("%s\n", path.c_str());
    return bool(out);
}

inline std::string Num(int value) { return std::to_string(value); }

// A seven-segment digit in the box (left, top, width, height).
inline void SevenSegment(Canvas& canvas, int digit, float left, float top, float w, float h, Colour colour)
{
    static const char* kSegments[10] = { "abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc",
        "abcdefg", "abcdfg" };
    const float t = w * 0.18f, half = h / 2.0f;
    for (const char* s = kSegments[digit]; *s; ++s) {
        switch (*s) {
        case 'a': canvas.RoundRect(left, top, left + w, top + t, t / 2, colour); break;
        case 'g': canvas.RoundRect(left, top + half - t / 2, left + w, top + half + t / 2, t / 2, colour); break;
        case 'd': canvas.RoundRect(left, top + h - t, left + w, top + h, t / 2, colour); break;
        case 'f': canvas.RoundRect(left, top, left + t, top + half + t / 2, t / 2, colour); break;
        case 'b': canvas.RoundRect(left + w - t, top, left + w, top + half + t / 2, t / 2, colour); break;
        case 'e': canvas.RoundRect(left, top + half - t / 2, left + t, top + h, t / 2, colour); break;
        case 'c': canvas.RoundRect(left + w - t, top + half - t / 2, left + w, top + h, t / 2, colour); break;
        }
    }
}

// A number from 0 to 99 in seven-segment digits, centred on (cx, cy), its
// digits h high.
inline void SevenSegmentNumber(Canvas& canvas, int number, float cx, float cy, float h, Colour colour)
{
    const float w = h * 0.56f, gap = h * 0.2f;
    const std::string digits = std::to_string(number);
    const float total = float(digits.size()) * w + float(digits.size() - 1) * gap;
    float left = cx - total / 2.0f;
    for (char d : digits) {
        SevenSegment(canvas, d - '0', left, cy - h / 2.0f, w, h, colour);
        left += w + gap;
    }
}

// The sign of a button that starts a puzzle over: a circular arrow, open at
// its top right, its head pointing round clockwise.
inline void StartOverMark(Canvas& c, float cx, float cy, Colour colour)
{
    const float outer = 12.0f, inner = 8.5f;
    c.Fill(
        [=](float x, float y) {
            const float dx = x - cx, dy = y - cy;
            const float d2 = dx * dx + dy * dy;
            // The gap: from straight up to a quarter round to the right.
            const bool gap = dx > 0 && dy < 0 && -dy > dx * 0.3f;
            return d2 <= outer * outer && d2 >= inner * inner && !gap;
        },
        colour, int(cx - outer) - 1, int(cy - outer) - 1, int(cx + outer) + 2, int(cy + outer) + 2);
    // The head at the ring's top end, pointing right.
    const float mid = (outer + inner) / 2.0f;
    c.Polygon({ { cx - 1, cy - mid - 6 }, { cx + 7, cy - mid }, { cx - 1, cy - mid + 6 } }, colour);
}

// One node line of a level map.
inline std::string NodeLine(const std::string& id, const std::string& file, int x, int y, int z, int layer,
    const std::string& extra = "")
{
    return "    <node item_id=\"" + id + "\" file=\"" + file + "\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" z=\""
        + Num(z) + "\" layer=\"" + Num(layer) + "\"" + (extra.empty() ? "" : " " + extra) + "/>\n";
}

// What a puzzle's writer tells the level list about its level. The level
// (id = the puzzle's name, map maps/<name>.xml, mode "mini") is written
// with its "<name>_Complete" tasks: the lines of completeTasks, the tick
// of its gallery door, then the way back: its level tasks "toGallery" and
// "toHome" (to homeLevel), of which only the one switched on runs (the
// quest's item that leads to the puzzle switches "toHome" on and
// "toGallery" off, the gallery's door the other way round; see
// EnterPuzzleTasks), at once or winShownMs later.
struct PuzzleLevel {
    std::string name;
    // The quest level whose item also opens the puzzle ("" none).
    std::string homeLevel;
    // Task lines (each a full element, indented by 6) run first when the
    // puzzle is completed: what solving it opens in the quest.
    std::string completeTasks;
    // The level's item file ("" none), for puzzles that run item tasks.
    std::string itemFile;
    // For a puzzle that is completed the moment it is solved: how long
    // (ms) its solved board stays in view before the way back runs, so
    // that the player sees the win. 0: at once (puzzles that wait their
    // own complete time after the win).
    int winShownMs = 0;
    // Where the minigame frame's info line stands (the frame spans the
    // screen, so these are screen coordinates): a box centred on x, y
    // that the text wraps in. By default a strip along the top, inside the
    // frame's rim, above the puzzle and 12 pixels clear of the frame's
    // menu button in the top right corner (from x 932); a puzzle with
    // pieces up there puts it where it has none.
    struct InfoPlace {
        int x = 512, y = 28, width = 816, height = 24;
    } info;
};

// The tasks an item runs to enter the puzzle from its quest level (or from
// the gallery) so that completing it leads back there.
inline std::string EnterPuzzleTasks(const std::string& puzzle, const std::string& backLevel, bool fromGallery,
    const std::string& indent)
{
    return indent + "<task taskID=\"tasksSwitch\" destID=\"" + puzzle + "\" text=\"toGallery\" val=\""
        + (fromGallery ? "1" : "0") + "\"/>\n" + indent + "<task taskID=\"tasksSwitch\" destID=\"" + puzzle
        + "\" text=\"toHome\" val=\"" + (fromGallery ? "0" : "1") + "\"/>\n" + indent
        + "<task taskID=\"setLevelBackID\" destID=\"" + puzzle + "\" text=\"" + backLevel + "\"/>\n" + indent
        + "<task taskID=\"loadLevel\" text=\"" + puzzle + "\"/>\n";
}

} // namespace minigames
