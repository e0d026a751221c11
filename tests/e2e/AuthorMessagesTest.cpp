// An author who breaks the data sees what went wrong: the real program on
// broken copies of the demo names the file, the line and the reason, the id
// or picture and the data file that asked for it, once each; fatal errors
// name the path they looked at.
#include "tests/e2e/GameHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Lines = std::vector<std::string>;

std::string Source(const std::string& relative) { return test::ReadFile(std::string(TV_SOURCE_DIR) + "/resources/" + relative); }

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Whether the line holding `line` is directly followed by one holding `next`.
bool FollowedBy(const Lines& log, const std::string& line, const std::string& next)
{
    int at = e2e::FindLine(log, line);
    return at >= 0 && size_t(at) + 1 < log.size() && log[size_t(at) + 1].find(next) != std::string::npos;
}

} // namespace

TEST(AuthorMessages, BrokenDataIsReportedOnceEachNamingTheFileThatAsked)
{
    e2e::Game game;
    e2e::Sandbox& box = game.Box();
    // A text table that does not parse (line 3), a picture and a text id the
    // first scene's map names but nobody has, a level id the door's item
    // file names but the level list lacks.
    box.WriteResource("text/en/textStory.xml", "<texts>\n  <text id=\"a\" t=\"A\"/>\n  <text id=\"b\" t=\"B\">\n</texts>\n");
    box.WriteResource("maps/scene1.xml",
        Replace(Replace(Source("maps/scene1.xml"), "images/scene1/moon.png", "images/scene1/no_moon.png"),
            "text=\"intro_line1\"", "text=\"intro_missing\""));
    // The key under the stone misspelt in the task that shows it; the
    // letter's map file misspelt in the level list.
    box.WriteResource("quitem/scene1_item.xml",
        Replace(Replace(Source("quitem/scene1_item.xml"), "text=\"scene2\"", "text=\"scene9\""),
            "<task taskID=\"show\" destID=\"Key\"/>", "<task taskID=\"show\" destID=\"Kye\"/>"));
    box.WriteResource("quitem/LevelList.xml",
        Replace(Source("quitem/LevelList.xml"), "resources/maps/letter.xml", "resources/maps/lettre.xml"));
    game.CloseAtGameFrame(5);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const Lines log = run.GameLog();
    const std::string res = box.Resources() + "/";
    EXPECT_TRUE(FollowedBy(log, "!Warning: Loading resources: Unicode Texts Story failed!",
        "!Warning: XML parse error: " + res + "text/en/textStory.xml line 3: XML_ERROR_MISMATCHED_ELEMENT"))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "no_moon.png"), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log,
                  "!Warning: LoadSurface: Error loading Resources:" + res + "images/scene1/no_moon.png (asked by " + res
                      + "maps/scene1.xml)"),
        1)
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "intro_missing"), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log,
                  "!Warning: Text id not found: intro_missing (asked by " + res + "maps/scene1.xml, text node t_Intro)"),
        1)
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "scene9"), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log,
                  "!Warning: Unknown level id: scene9 (asked by " + res
                      + "quitem/scene1_item.xml, item Door, task loadLevel)"),
        1)
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log,
                  "!Warning: Unknown item or node id: Kye (asked by " + res
                      + "quitem/scene1_item.xml, item Stone, task show)"),
        1)
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "!Warning: Game: level letter: its map file " + res + "maps/lettre.xml is not found"),
        1)
        << run.Describe();
    // The demo itself names no unknown item, state, level, task or node.
    EXPECT_EQ(e2e::CountLines(log, "!Warning: Unknown "), 2) << run.Describe();
    // The demo itself names no missing text, picture or level.
    EXPECT_EQ(e2e::CountLines(log, "Text id not found"), 1) << run.Describe();
}

TEST(AuthorMessages, FatalErrorsNameThePathOnStderr)
{
    {
        e2e::Game game;
        game.SetArgs({ game.Box().Root() + "/nowhere" });
        e2e::Result run = game.Run();
        EXPECT_EQ(run.exitCode, 1) << run.Describe();
        EXPECT_NE(run.err.find("!Die: Resources directory wrong!\nResources folder looked for: " + game.Box().Root()
                      + "/nowhere/"),
            std::string::npos)
            << run.Describe();
    }
    // Without the GUI layout map there is no menu and no interface.
    {
        e2e::Game game;
        game.Box().RemoveResource("maps/GUI/Inventory.xml");
        e2e::Result run = game.Run();
        EXPECT_EQ(run.exitCode, 1) << run.Describe();
        EXPECT_NE(run.err.find("!Die: Game: Load inventory map error\n"), std::string::npos) << run.Describe();
        EXPECT_NE(run.err.find(game.Box().Resources() + "/maps/GUI/Inventory.xml"), std::string::npos)
            << run.Describe();
        EXPECT_GE(e2e::FindLine(run.GameLog(), "!Die: Game: Load inventory map error"), 0) << run.Describe();
    }
    {
        e2e::Game game;
        game.Box().WriteResource("quitem/LevelList.xml", "<LevelList>\n  <Level id=\"scene1\">\n</LevelList>\n");
        e2e::Result run = game.Run();
        EXPECT_EQ(run.exitCode, 1) << run.Describe();
        const std::string reason
            = "XML parse error: " + game.Box().Resources() + "/quitem/LevelList.xml line 2: XML_ERROR_MISMATCHED_ELEMENT";
        EXPECT_NE(run.err.find("!Die: Not found LevelList!!!\n" + reason), std::string::npos) << run.Describe();
        EXPECT_TRUE(FollowedBy(run.GameLog(), "!Die: Not found LevelList!!!", reason)) << run.Describe();
    }
}
