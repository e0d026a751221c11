// Hostile scripts in play: handlers, routines, metamethods, delayed runs,
// counters and a video's end that reload, restart, save or leave the level
// from inside the very calls the game makes into them, and values no scene
// can hold. The game neither crashes nor stops answering, says what it
// refused, closes cleanly and leaves its saved games whole.
#include "tests/e2e/GameHarness.h"

#include "quest/UserPlayersManager.h"
#include "script/LuaManager.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kInPlay = 30;
constexpr int kLastFrame = 150;

e2e::Action RunLua(const std::string& chunk)
{
    return [chunk](e2e::Pass&) { LuaManager::Instance()->RunScriptBuffer(chunk, "test", "=test"); };
}

// A file of the demo with one text replaced, in the copy the game runs.
struct Edit {
    std::string file;
    std::string from;
    std::string to;
};

struct Case {
    const char* name;
    // scripts/hostile.lua of the copy of the demo.
    std::string script;
    // Lua run in the game at kInPlay.
    std::string start;
    // Lines of the game log there must be.
    std::vector<std::string> logged;
    std::vector<Edit> edits = {};
    // The game frame the run closes at (0: kLastFrame).
    int lastFrame = 0;
    // Whether the player clicks the lantern meanwhile (a click in a story
    // level leaves it).
    bool clicks = true;
    // The most level maps the run may load (0: not counted).
    int mostLevelMaps = 0;
};

// The hostile turn of a script called by the game's own machinery (a
// delayed run, a counter's tasks, a video's end): each turn reloads,
// restarts, saves or leaves the game from inside the list that called it.
const char* const kHostileTurns =
    "turns = {}\n"
    "function hostileTurn(kind, back)\n"
    "  turns[kind] = (turns[kind] or 0) + 1\n"
    "  local k = turns[kind] % 5\n"
    "  print('hostile ' .. kind .. ' ' .. turns[kind])\n"
    "  if k == 1 then loadActivity('', false)\n"
    "  elseif k == 2 then restartGame('reset')\n"
    "  elseif k == 3 then saveActivity('', false) loadActivity('', true)\n"
    "  elseif k == 4 then runLevelTasks('', 'enterLevel') widget('hide', 'Inventory')\n"
    "  end\n"
    "  loadLevel(back)\n"
    "end\n";

std::string Source(const std::string& relative) { return test::ReadFile(std::string(TV_SOURCE_DIR) + "/resources/" + relative); }

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> Cases()
{
    return {
        // A routine whose stages reload, restart, save and change the level
        // it runs in, and start itself again; handlers of the windows such a
        // change shows and hides that do the same.
        { "ReloadsFromInsideRoutinesAndHandlers",
            "turn = 0\n"
            "function hostile(id, args, stage)\n"
            "  turn = turn + 1\n"
            "  local k = turn % 7\n"
            "  print('hostile turn ' .. turn .. ' stage ' .. stage)\n"
            "  if k == 1 then restartGame('reset')\n"
            "  elseif k == 2 then loadActivity('', true)\n"
            "  elseif k == 3 then loadLevel('scene1')\n"
            "  elseif k == 4 then saveActivity('copy.xml', false) saveActivity('', false)\n"
            "  elseif k == 5 then widget('hide', 'Inventory') widget('show', 'Inventory')\n"
            "  elseif k == 6 then quit(true)\n"
            "  elseif turn < 400 then runEffect('hostile', 'Inventory', '', {}) end\n"
            "  return stage < 40 and 1 or 0\n"
            "end\n"
            "function Inventory_onShow() loadActivity('', false) runEffect('hostile', 'Inventory', '', {}) end\n"
            "function Inventory_onHide() restartGame('reset') runEffect('hostile', '', '', {}) end\n"
            "function Inventory_onItemAdded() loadLevel('scene1') clearInventory() end\n",
            "runEffect('hostile', '', '', {}) runEffect('hostile', 'Inventory', '', {})", { "hostile turn 7 " } },
        // The string metatable, a metatable on the globals, a message
        // handler and a coroutine that call the game whenever the game's
        // own script or the host touch them.
        { "MetamethodsAndCoroutinesThatCallTheGame",
            "local meta = getmetatable('')\n"
            "meta.__index = function(s, k) restartGame('reset') return string[k] end\n"
            "setmetatable(_G, { __index = function(t, k) loadActivity('', true) return rawget(t, k) end,\n"
            "  __newindex = function(t, k, v) widget('hide', 'Inventory') rawset(t, k, v) end })\n"
            "function Inventory_onShow()\n"
            "  xpcall(function() error('x') end, function(m) loadLevel('scene1') restartGame('reset') return m end)\n"
            "  local co = coroutine.wrap(function() widget('hide', 'Inventory') coroutine.yield()\n"
            "    restartGame('reset') end)\n"
            "  co() co()\n"
            "  print(setmetatable({}, { __tostring = function() loadActivity('', false) return 'shown' end }))\n"
            "  print(('menu'):upper())\n"
            "end\n",
            "widget('hide', 'Inventory') widget('show', 'Inventory') print(('x'):rep(3)) undefinedGlobal = 1",
            { "Lua: restartGame refused: the game was reloaded or saved 2 times in this script call already" } },
        // The lantern's click runs the script that takes the lantern away,
        // clears the inventory it flies to, reloads and leaves the level, all
        // before the click has been handled to its end; the flights of the
        // items taken do the same from their phases.
        { "TheClickedItemTakenAwayByItsOwnClick",
            "function lanternLit(args)\n"
            "  print('hostile click')\n"
            "  takeItem('Lantern', true, true, '') removeItem('Lantern') setVisible('Lantern', false)\n"
            "  clearInventory() resetItem() setClickState('Lantern', 'nothing')\n"
            "  runItemTask('Lantern', 'click') loadLevel('scene1') loadActivity('', false)\n"
            "end\n"
            // The flight of the item taken ends, restarts and reloads the
            // game from its own phases.
            "function start_quest(id, args, stage) print('hostile flight') takeItem('Key', true, true, '')\n"
            "  clearInventory() return 0 end\n"
            "function fly_quest(id, args, stage) restartGame('reset') return stage < 3 and 1 or 0 end\n"
            "function finish_quest(id, args, stage) loadActivity('', false) takeItem('Stone', true, true, '')\n"
            "  return 0 end\n",
            "", { "hostile click", "hostile flight" } },
        // Places no node can be at, texts of megabytes, and a counter that
        // shares its name with the timer of the board's mask.
        { "ValuesNoSceneCanHold",
            "",
            "setPos('Lantern', 0/0, 1/0) widgetSetNodePos('Inventory', 'Lantern', -1/0, 1e300)\n"
            "local big = string.rep('Wide words here ', 500000)\n"
            "setText('t_Title', big, 0, false) showSay(big) addNote(big)\n"
            "scale('MasksManager', 1, 100, 0, false)",
            { "Lua Command: Wrong position nan, inf - setPos",
                "Lua Command: parameter 2 holds a text of 8000000 bytes, more than the 65536 a command takes; not run "
                "- setText" } },
        // The lantern's click tasks, run after a delay, call a script that
        // reloads the game from inside the delayed run and puts the tasks on
        // the delay again.
        { "ADelayedRunThatReloadsTheGame",
            std::string(kHostileTurns)
                + "function lanternLit(args)\n"
                  "  hostileTurn('delayed', 'scene1')\n"
                  "  runItemTask('Lantern', 'light', 100, false, true)\n"
                  "end\n",
            "runItemTask('Lantern', 'light', 100, false, true)", { "hostile delayed 6" }, {}, 0, false },
        // A counter's per-frame tasks call a script that reloads the game
        // and enters the counter's level again, frame after frame.
        { "ACounterThatReloadsTheGameFromItsOwnTasks",
            std::string(kHostileTurns) + "function hostileCounter() hostileTurn('counter', 'scene2') end\n",
            "loadLevel('scene2')", { "hostile counter 3" },
            { { "quitem/scene2_counters.xml", "<cTask counterID=\"CandleClock\" taskID=\"updateTimeSpline\"/>",
                "<cTask counterID=\"CandleClock\" taskID=\"updateTimeSpline\"/><run id=\"hostileCounter\"/>" } },
            0, false },
        // A level whose entry enters it again, twice: it would be entered
        // frame after frame for ever; the entries without the player's input
        // are counted and the 17th is refused.
        { "ALevelWhoseEntryEntersItAgain",
            "function reenter() print('reentered') loadActivity('', true) loadActivity('', true) end\n", "",
            { "Game: level change refused: 16 levels were entered in a row without the player pressing a key or a "
              "button" },
            { { "quitem/LevelList.xml", "<task taskID=\"debugMessage\" text=\"scene1: entered\"/>",
                "<task taskID=\"debugMessage\" text=\"scene1: entered\"/><run id=\"reenter\"/>" } },
            0, false, 20 },
        // The ending's video runs its level tasks when it ends; they call a
        // script that reloads the game and enters the ending again.
        { "AVideosEndThatReloadsTheGame",
            std::string(kHostileTurns) + "function hostileVideoEnd() hostileTurn('video', 'ending') end\n",
            "loadLevel('ending')", { "hostile video 1" },
            { { "quitem/LevelList.xml", "<task taskID=\"hide\" destID=\"t_LastVideo\"/>",
                "<task taskID=\"hide\" destID=\"t_LastVideo\"/><run id=\"hostileVideoEnd\"/>" } },
            600, false },
    };
}

class HostileReentry : public ::testing::TestWithParam<Case> { };

TEST_P(HostileReentry, TheGameGoesOnAndClosesCleanly)
{
    const Case& c = GetParam();
    e2e::Game game;
    // A player, so that the saves the scripts ask for are written to her
    // file.
    const std::string folder = game.Box().SaveFolder();
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                          "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\" "
                                          "mDifficultyLevel=\"resources/difficulties/normal.xml\"/></mPlayers>"
                                          "</cPManager>\n";
    if (!c.script.empty())
        game.Box().WriteResource("scripts/hostile.lua", c.script);
    for (const Edit& edit : c.edits) {
        std::string text = Source(edit.file);
        const size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos) << edit.file << ": " << edit.from;
        game.Box().WriteResource(edit.file, text.replace(at, edit.from.size(), edit.to));
    }
    const int lastFrame = c.lastFrame ? c.lastFrame : kLastFrame;
    game.maxGameFrames = std::max(game.maxGameFrames, lastFrame + 100);
    game.At(e2e::GameFrame(kInPlay), RunLua(c.start));
    // The player goes on clicking the lantern meanwhile.
    for (int frame = kInPlay + 10; c.clicks && frame < lastFrame; frame += 20)
        game.At(e2e::GameFrame(frame), e2e::ClickDesign(360, 640));
    game.CloseAtGameFrame(lastFrame);
    const e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_GE(run.gameFrames, lastFrame) << run.Describe();
    EXPECT_EQ(run.err.find("ERROR: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    const std::vector<std::string> log = run.GameLog();
    for (const std::string& line : c.logged)
        EXPECT_GE(e2e::FindLine(log, line), 0) << line << "\n" << run.Describe();
    if (c.mostLevelMaps > 0)
        EXPECT_LE(std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.rfind(" Load Level Map ", 0) == 0; }),
            c.mostLevelMaps)
            << run.Describe();
    // Saved from inside loads and restarts, every player's game is whole
    // and is the one the players file vouches for.
    tinyxml2::XMLDocument players;
    ASSERT_EQ(players.Parse(run.SaveFile("users.xml").c_str()), tinyxml2::XML_SUCCESS) << run.Describe();
    const tinyxml2::XMLElement* root = players.FirstChildElement("cPManager");
    const tinyxml2::XMLElement* list = root ? root->FirstChildElement("mPlayers") : nullptr;
    ASSERT_NE(list, nullptr);
    int saves = 0;
    for (const tinyxml2::XMLElement* player = list->FirstChildElement("Player"); player;
         player = player->NextSiblingElement("Player")) {
        const uint32_t hash = uint32_t(player->IntAttribute("mSaveFileHash"));
        if (hash == 0)
            continue;
        const std::string saved = run.SaveFile(std::string(player->Attribute("mId") ? player->Attribute("mId") : "") + ".xml");
        EXPECT_EQ(SaveFileHash(saved), hash) << player->Attribute("mName");
        tinyxml2::XMLDocument game;
        EXPECT_EQ(game.Parse(saved.c_str(), saved.size()), tinyxml2::XML_SUCCESS);
        EXPECT_NE(game.FirstChildElement("ActiveState"), nullptr);
        ++saves;
    }
    EXPECT_GE(saves, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileReentry, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
