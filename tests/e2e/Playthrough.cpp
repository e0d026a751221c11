#include "tests/e2e/Playthrough.h"

#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/Sight.h"

#include "quest/BaseResources.h"
#include "app/SystemDebug.h"
#include "quest/QUCounter.h"
#include "quest/QULevelManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Words each command takes after its name; -1: one or more, the rest of
// the line as one text.
const std::map<std::string, int>& Commands()
{
    static const std::map<std::string, int> commands = {
        { "level", 1 }, { "shown", 1 }, { "hidden", 1 }, { "puzzle", 1 }, { "log", -1 }, { "frames", 1 },
        { "move", 2 }, { "click", 2 }, { "rclick", 2 }, { "button", 2 }, { "key", 1 }, { "type", 1 },
        { "solve", 0 }, { "capture", 1 }, { "probe", 1 }, { "label", 1 }, { "keep", 1 }, { "close", 0 },
        { "seen", 1 }, { "unseen", 1 }, { "clickon", 1 }, // seen and unseen: 1 or 3

    };
    return commands;
}

// A wait gives up after this many passes.
constexpr int kPatience = 1500;

// The sight steps look at every this many passes (a look costs the frame's
// pixels and a search of the whole of it).
constexpr int kLookEvery = 4;
// How unlike the frame a picture may be where it counts as seen (Sight.h):
// a picture drawn there at rest is near 0, one with its button's text
// drawn over it a little more; another picture or the scene behind far
// more (though a plain panel may find its like in a dark scene: look for
// such a one at its place).
constexpr double kSeenUnlike = 12.0;

// The middles of the places where the picture stands on the frame; with a
// place, the place when it stands there.
std::vector<Point> PlacesOf(const Image& frame, const std::string& file, const std::optional<Point>& at)
{
    const Picture& picture = ShippedPicture(file);
    std::vector<Point> places;
    if (at) {
        // Within a pixel or two of the place: where a picture's middle
        // falls between pixels is the renderer's rounding.
        std::vector<Placement> near;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                Placement placement;
                placement.x = at->x + dx;
                placement.y = at->y + dy;
                near.push_back(placement);
            }
        if (BestPlacement(frame, picture, near).unlike < kSeenUnlike)
            places.push_back(*at);
        return places;
    }
    for (const Found& found :
        FindAll(frame, picture, { 0, 0, 1024, 768 }, kSeenUnlike, std::max(1, std::min(picture.width, picture.height) / 2)))
        places.push_back(Middle(found.at));
    return places;
}

// The running puzzle played by its player (PuzzleKit.h), from what its
// board shows, through real input; a fresh player for each puzzle.
struct SolverState {
    std::string puzzle;
    Solver solver;
};

void SolveStep(Pass& pass, SolverState& state)
{
    const std::string name = RunningPuzzleName();
    if (name != state.puzzle) {
        state.puzzle = name;
        state.solver = SolverFor(name);
    }
    if (state.solver)
        state.solver(pass);
}

std::string ProbeText(const std::string& tag)
{
    std::string line = "probe: " + tag + " level ";
    if (QULevelManager* levels = QULevelManager::Peek())
        line += levels->currentLevelId;
    line += " puzzle " + RunningPuzzleName() + " inventory [";
    if (QUItemManager* quest = QUItemManager::Peek()) {
        for (const InventoryEntry& entry : quest->primaryInventory)
            line += " " + entry.itemID;
        line += " ] hand [" + quest->activeItem + "]";
    } else {
        line += " ]";
    }
    return line;
}

// In a quest level: "playthrough: tasks in <level> [ <ids> ]", what the
// task list names.
void LogTaskList(const std::string& level)
{
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest || quest->gameMode != 0)
        return;
    std::string line = "playthrough: tasks in " + level + " [";
    if (auto* list = dynamic_cast<WidgetTasks*>(WidgetManager::Instance()->FindWidget("TasksList")))
        for (const std::string& id : list->TaskIds())
            line += " " + id;
    LogLine(line + " ]");
}

// What the script's action keeps between passes (in the game's process).
struct Runner {
    std::vector<ScriptLine> lines;
    size_t index = 0;
    int passes = 0;
    bool finished = false;
    bool puzzleSeen = false;
    SolverState solver;
    size_t logRead = 0;
    std::string logTail;
    // A player's hand (input through the X server), or none.
    std::shared_ptr<Hand> hand;
    // Set while the level change seen last waits for its map.
    bool levelWaitSeen = false;
    // A sight step: the first pass of its line and the last look read.
    int sightFrom = 0;
    int sightRead = 0;
    // Where "clickon" found its picture, once it has.
    std::optional<Point> clickAt;
    int clickFrom = 0;

    // The places of the picture on the newest frame looked at since the
    // line began, once one has come in that was not read yet; a look is
    // asked for every few passes.
    std::optional<std::vector<Point>> Sight(Pass& pass, const std::string& file, const std::optional<Point>& at = {})
    {
        if (passes == 0)
            sightFrom = pass.Frame();
        std::optional<std::vector<Point>> places;
        const Look& look = LastLook();
        if (look.pass >= sightFrom && look.pass > sightRead) {
            sightRead = look.pass;
            places = PlacesOf(look.frame, file, at);
        }
        if (passes % kLookEvery == 0)
            pass.Look();
        return places;
    }

    // Whether a line of the log written since the last look holds the
    // text; the script's own lines do not count. Lines are consumed up to
    // the one found.
    bool LogHas(const std::string& path, const std::string& text)
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(logRead));
        std::ostringstream more;
        more << in.rdbuf();
        const std::string fresh = more.str();
        logRead += fresh.size();
        logTail += fresh;
        size_t start = 0;
        for (size_t end; (end = logTail.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = logTail.substr(start, end - start);
            if (line.find(text) != std::string::npos && line.find("] playthrough: ") == std::string::npos) {
                logTail.erase(0, end + 1);
                return true;
            }
        }
        // Keep only the last, unfinished line.
        logTail.erase(0, start);
        return false;
    }

    enum class Step { Busy, Done, DoneEndPass };

    // A line of input played by the hand: queued at the line's first pass,
    // done once the hand has played it all.
    Step ByHand(const ScriptLine& line)
    {
        auto number = [&](size_t i) { return std::atoi(line.words[i].c_str()); };
        const std::string& command = line.words[0];
        if (passes == 0) {
            if (command == "move")
                hand->Move(number(1), number(2));
            else if (command == "click")
                hand->Click(number(1), number(2));
            else if (command == "rclick")
                hand->Click(number(1), number(2), SDL_BUTTON_RIGHT);
            else if (command == "key")
                hand->Key(SDL_GetKeyFromName(line.words[1].c_str()));
            else if (command == "type")
                hand->Type(line.words[1]);
        }
        return hand->Idle() ? Step::Done : Step::Busy;
    }

    Step Run(const ScriptLine& line, Pass& pass)
    {
        const std::string& command = line.words[0];
        auto word = [&](size_t i) { return line.words[i]; };
        auto number = [&](size_t i) { return std::atoi(line.words[i].c_str()); };
        if (hand) {
            if (command == "move" || command == "click" || command == "rclick" || command == "key" || command == "type")
                return ByHand(line);
            if (command == "button" || command == "keep") {
                LogLine("playthrough: refused at " + std::to_string(line.number) + ": " + line.text);
                finished = true;
                pass.Close();
                return Step::DoneEndPass;
            }
        }
        if (command == "level") {
            if (!LevelTakesInput(word(1)))
                return Step::Busy;
            LogTaskList(word(1));
            return Step::Done;
        }
        if (command == "shown")
            return WindowShown(word(1)) ? Step::Done : Step::Busy;
        if (command == "hidden")
            return WindowShown(word(1)) ? Step::Busy : Step::Done;
        if (command == "puzzle")
            return RunningPuzzleName() == word(1) ? Step::Done : Step::Busy;
        if (command == "log")
            return LogHas(pass.Box().SaveFolder() + "sysdebug.log", line.text.substr(4)) ? Step::Done : Step::Busy;
        if (command == "frames")
            return passes + 1 >= number(1) ? Step::Done : Step::Busy;
        if (command == "move") {
            MoveDesign(number(1), number(2))(pass);
            return Step::DoneEndPass;
        }
        if (command == "click") {
            if (passes == 0)
                MoveDesign(number(1), number(2))(pass);
            if (passes < 2)
                return Step::Busy;
            ClickDesign(number(1), number(2))(pass);
            return Step::DoneEndPass;
        }
        if (command == "rclick") {
            // The right button goes down and up on passes of their own.
            if (passes == 0)
                MoveDesign(number(1), number(2))(pass);
            if (passes == 2)
                PressDesign(number(1), number(2), SDL_BUTTON_RIGHT)(pass);
            if (passes < 3)
                return Step::Busy;
            ReleaseDesign(number(1), number(2), SDL_BUTTON_RIGHT)(pass);
            return Step::DoneEndPass;
        }
        if (command == "button") {
            WidgetManager* windows = WidgetManager::Peek();
            auto* box = windows ? dynamic_cast<WidgetBaseMap*>(windows->FindWidget(word(1))) : nullptr;
            WidgetRect rect;
            if (!box || !box->shown || !box->GetItemRect(word(2), rect))
                return Step::Busy;
            const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
            if (passes == 0)
                MoveDesign(x, y)(pass);
            if (passes < 2)
                return Step::Busy;
            ClickDesign(x, y)(pass);
            return Step::DoneEndPass;
        }
        if (command == "key") {
            Press(SDL_GetKeyFromName(word(1).c_str()))(pass);
            return Step::DoneEndPass;
        }
        if (command == "type") {
            const std::string& text = word(1);
            if (size_t(passes) >= text.size())
                return Step::Done;
            const char c = text[size_t(passes)];
            const bool upper = c >= 'A' && c <= 'Z';
            Press(SDL_Keycode(upper ? c - 'A' + 'a' : c), upper ? KMOD_LSHIFT : 0)(pass);
            return Step::Busy;
        }
        if (command == "seen" || command == "unseen") {
            std::optional<Point> at;
            if (line.words.size() == 4)
                at = Point { number(2), number(3) };
            const std::optional<std::vector<Point>> places = Sight(pass, word(1), at);
            return places && places->empty() == (command == "unseen") ? Step::Done : Step::Busy;
        }
        if (command == "clickon") {
            if (passes == 0)
                clickAt.reset();
            if (!clickAt) {
                const std::optional<std::vector<Point>> places = Sight(pass, word(1));
                if (!places || places->size() != 1)
                    return Step::Busy;
                clickAt = places->front();
                clickFrom = passes;
                if (hand)
                    hand->Click(clickAt->x, clickAt->y);
                else
                    MoveDesign(clickAt->x, clickAt->y)(pass);
                return Step::Busy;
            }
            if (hand)
                return hand->Idle() ? Step::Done : Step::Busy;
            if (passes < clickFrom + 2)
                return Step::Busy;
            ClickDesign(clickAt->x, clickAt->y)(pass);
            return Step::DoneEndPass;
        }
        if (command == "solve") {
            if (passes == 0) {
                solver = SolverState {};
                puzzleSeen = false;
            }
            if (RunningPuzzleName() == "none")
                return puzzleSeen ? Step::Done : Step::Busy;
            puzzleSeen = true;
            SolveStep(pass, solver);
            return Step::Busy;
        }
        if (command == "capture") {
            // Nothing else happens in the pass: the frame shows what was.
            pass.Capture(word(1));
            return Step::DoneEndPass;
        }
        if (command == "probe") {
            LogLine(ProbeText(word(1)));
            return Step::Done;
        }
        if (command == "keep") {
            // What a quit writes, copied while the game plays on.
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->SaveGame("");
            if (BaseResources* resources = BaseResources::Instance())
                resources->SavePlayers(false);
            const std::string kept = KeptFolder(pass.Box(), word(1));
            fs::create_directories(kept);
            for (const fs::directory_entry& file : fs::directory_iterator(pass.Box().SaveFolder()))
                if (file.is_regular_file() && file.path().filename() != "sysdebug.log")
                    fs::copy_file(file.path(), kept + file.path().filename().string(),
                        fs::copy_options::overwrite_existing);
            pass.Box().Signal("kept " + word(1));
            return Step::Done;
        }
        if (command == "close") {
            pass.Close();
            return Step::DoneEndPass;
        }
        return Step::Done; // label
    }

    // A level change waits behind the black screen until the background
    // load has the next map, for as many passes as the machine needs; the
    // level being left holds still meanwhile, and leaving it drops its
    // delayed runs. One still due when the wait begins never happens: the
    // script left before what it waited for. Logged once per level change.
    void WatchLevelChange()
    {
        GameBoard* board = GameBoard::Peek();
        const bool waiting = board && board->levelLoadWaiting;
        if (waiting && !levelWaitSeen) {
            QUItemManager* quest = QUItemManager::Peek();
            QULevelManager* levels = QULevelManager::Peek();
            std::string pending;
            if (quest && levels)
                for (const auto& [name, counter] : quest->counters)
                    if (counter && counter->temporary && counter->Active
                        && counter->levelID == levels->currentLevelId)
                        pending += " " + name;
            if (!pending.empty())
                LogLine("playthrough: " + levels->currentLevelId + " is left with delayed runs pending [" + pending
                    + " ]");
        }
        levelWaitSeen = waiting;
    }

    void OnPass(Pass& pass)
    {
        WatchLevelChange();
        // The hand plays its gestures first, one pass after another; the
        // line that queued them waits for their end.
        if (hand)
            hand->Step(pass);
        while (!finished) {
            if (index >= lines.size()) {
                finished = true;
                LogLine("playthrough: end");
                return;
            }
            const ScriptLine& line = lines[index];
            if (passes == 0)
                LogLine("playthrough: " + std::to_string(line.number) + ": " + line.text);
            const Step step = Run(line, pass);
            if (step == Step::Busy) {
                if (++passes > kPatience) {
                    LogLine("playthrough: stuck at " + std::to_string(line.number) + ": " + line.text);
                    finished = true;
                    pass.Close();
                }
                return;
            }
            ++index;
            passes = 0;
            if (index >= lines.size()) {
                finished = true;
                LogLine("playthrough: end");
            }
            if (step == Step::DoneEndPass)
                return;
        }
    }
};

} // namespace

Playthrough Playthrough::Read(const std::string& path, std::string& error)
{
    Playthrough script;
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return script;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.erase(hash);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        const size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        text.erase(0, start);
        ScriptLine line;
        line.number = number;
        line.text = text;
        std::istringstream words(text);
        for (std::string word; words >> word;)
            line.words.push_back(word);
        auto command = Commands().find(line.words[0]);
        const int count = int(line.words.size()) - 1;
        const bool placed = (line.words[0] == "seen" || line.words[0] == "unseen") && count == 3;
        if (command == Commands().end() || (command->second >= 0 && count != command->second && !placed)
            || (command->second < 0 && count < 1)) {
            error = path + " line " + std::to_string(number) + ": bad line \"" + text + "\"";
            return script;
        }
        // A picture that does not load is seen nowhere: "unseen" would pass
        // at once, the others wait in vain.
        if ((line.words[0] == "seen" || line.words[0] == "unseen" || line.words[0] == "clickon")
            && ShippedPicture(line.words[1]).Empty()) {
            error = path + " line " + std::to_string(number) + ": no picture " + line.words[1];
            return script;
        }
        script.lines.push_back(std::move(line));
    }
    return script;
}

namespace {

size_t FindLabel(const std::vector<ScriptLine>& lines, const std::string& label)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].words[0] == "label" && lines[i].words[1] == label)
            return i;
    return lines.size();
}

} // namespace

Playthrough Playthrough::After(const std::string& label) const
{
    Playthrough part;
    const size_t at = FindLabel(lines, label);
    if (at < lines.size())
        part.lines.assign(lines.begin() + std::ptrdiff_t(at + 1), lines.end());
    return part;
}

Playthrough Playthrough::Before(const std::string& label) const
{
    Playthrough part;
    part.lines.assign(lines.begin(), lines.begin() + std::ptrdiff_t(FindLabel(lines, label)));
    return part;
}

Playthrough Playthrough::Then(const Playthrough& more) const
{
    Playthrough whole = *this;
    whole.lines.insert(whole.lines.end(), more.lines.begin(), more.lines.end());
    return whole;
}

std::string KeptFolder(const Sandbox& sandbox, const std::string& name)
{
    return sandbox.Root() + "/kept/" + name + "/";
}

void Playthrough::Install(Game& game) const
{
    auto runner = std::make_shared<Runner>();
    runner->lines = lines;
    if (game.input == Game::Input::XServer)
        runner->hand = std::make_shared<Hand>(game.frameMs);
    game.At(EveryGameFrame(), [runner](Pass& pass) { runner->OnPass(pass); });
}

std::string NormaliseTimes(const std::string& text, const std::string& sandboxRoot)
{
    std::string out = text;
    // The sandbox's folder differs from run to run.
    for (size_t at = 0; !sandboxRoot.empty() && (at = out.find(sandboxRoot, at)) != std::string::npos;)
        out.replace(at, sandboxRoot.size(), "<sandbox>");
    // The time prefix of log lines.
    static const std::regex stamp(R"(^\[[^\]]*\] )", std::regex::multiline);
    out = std::regex_replace(out, stamp, "[time] ");
    // How long the quit took, as the program measured it.
    static const std::regex quitTook(R"(\b[0-9]+ ms after the request)");
    out = std::regex_replace(out, quitTook, "<n> ms after the request");
    return out;
}

namespace {

std::optional<Image> ReadPng(const std::string& path)
{
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!loaded)
        return std::nullopt;
    FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    if (!bitmap)
        return std::nullopt;
    Image image;
    image.width = int(FreeImage_GetWidth(bitmap));
    image.height = int(FreeImage_GetHeight(bitmap));
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(bitmap, image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            uint8_t* to = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            to[0] = row[x * 4 + FI_RGBA_RED];
            to[1] = row[x * 4 + FI_RGBA_GREEN];
            to[2] = row[x * 4 + FI_RGBA_BLUE];
            to[3] = 255;
        }
    }
    FreeImage_Unload(bitmap);
    return image;
}

void WritePng(const Image& image, const std::string& path)
{
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, 24);
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            const std::array<int, 4> p = image.At(x, y);
            row[x * 3 + FI_RGBA_RED] = BYTE(p[0]);
            row[x * 3 + FI_RGBA_GREEN] = BYTE(p[1]);
            row[x * 3 + FI_RGBA_BLUE] = BYTE(p[2]);
        }
    }
    fs::create_directories(fs::path(path).parent_path());
    FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(bitmap);
}

} // namespace

::testing::AssertionResult MatchesReference(const Image& frame, const std::string& reference, int tolerance,
    int strayPixels)
{
    const std::string path = std::string(TV_SOURCE_DIR) + "/tests/data/" + reference + ".png";
    const std::string kept = std::string(TV_BINARY_DIR) + "/test-frames/" + fs::path(reference).filename().string();
    if (frame.Empty())
        return ::testing::AssertionFailure() << "no frame for " << reference;
    const char* update = std::getenv("TV_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        WritePng(frame, path);
        return ::testing::AssertionSuccess() << "written " << path;
    }
    const std::optional<Image> expected = ReadPng(path);
    if (!expected) {
        WritePng(frame, kept + ".png");
        return ::testing::AssertionFailure() << "no reference picture " << path << " (the frame is kept as " << kept
                                             << ".png)";
    }
    if (expected->width != frame.width || expected->height != frame.height) {
        WritePng(frame, kept + ".png");
        return ::testing::AssertionFailure() << reference << ": the frame is " << frame.width << " x " << frame.height
                                             << ", the reference " << expected->width << " x " << expected->height;
    }
    int worst = 0, worstX = 0, worstY = 0, over = 0;
    Image differences = frame;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::array<int, 4> a = frame.At(x, y), b = expected->At(x, y);
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(a[c] - b[c]));
            if (difference > worst) {
                worst = difference;
                worstX = x;
                worstY = y;
            }
            over += difference > tolerance ? 1 : 0;
            uint8_t* d = &differences.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
            d[0] = uint8_t(difference > tolerance ? 255 : std::min(255, difference * 4));
            d[1] = d[2] = uint8_t(difference > tolerance ? 0 : std::min(255, difference * 4));
        }
    std::ostringstream what;
    what << reference << ": worst difference " << worst << " at " << worstX << "," << worstY << ", " << over
         << " pixels beyond " << tolerance << " (at most " << strayPixels << " allowed)";
    if (over > strayPixels) {
        WritePng(frame, kept + ".png");
        WritePng(differences, kept + "-difference.png");
        return ::testing::AssertionFailure() << what.str() << "; the frame and its differences are kept as " << kept
                                             << ".png and " << kept << "-difference.png";
    }
    return ::testing::AssertionSuccess() << what.str();
}

} // namespace e2e
