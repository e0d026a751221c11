/*
 * Runs the program's entry point inside the test process on a tiny game folder in a temporary
 * directory, then judges it by its exit code and the files left in the save folder. The fixture
 * writes settings and UI texts before each test, and Run passes the game folder as the one
 * argument. Working folder, platform, resources folder and variables are process-wide, so teardown
 * resets them for the next test.
 */
#include "app/EntryPoint.h"
#include "app/PakInterface.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/VarDB.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct EntryPointTest : ::testing::Test {
    // Declared first because the members below build their paths from it; it is also destroyed
    // last.
    test::TempDir dir;
    test::ScopedEnv data { "XDG_DATA_HOME", dir.str() + "/appdata" };
    fs::path workFolder = fs::current_path();
    std::string game = dir.str() + "/game";
    std::string saveFolder = dir.str() + "/appdata/Tindervale/Entry Demo/";

    void SetUp() override
    {
        VarDB::Instance()->Clear();
        dir.Write("game/Setting.xml", "<SettingList><InitVars><var varID=\"ProjectName\" varText=\"Entry Demo\"/>"
                                      "</InitVars></SettingList>");
        dir.Write("game/text/en/textui.xml", "<texts><text id=\"WindowName\" t=\"Entry\"/></texts>");
    }
    void TearDown() override
    {
        // Leaves the temporary directory before the fixture's destruction removes it.
        fs::current_path(workFolder);
        Platform::DeleteInstance();
        SetResourcesFolder("resources/");
        VarDB::Instance()->Clear();
    }
    int Run()
    {
        std::string program = "tindervale";
        // The closing null follows the argv convention and is not counted in the 2 passed below.
        std::vector<char*> argv = { program.data(), game.data(), nullptr };
        return TindervaleMain(2, argv.data());
    }
};

TEST_F(EntryPointTest, StartsAndEndsWithTheLogLinesInOrder)
{
    ASSERT_EQ(Run(), 0);
    std::vector<std::string> lines = test::ReadLines(saveFolder + "sysdebug.log");
    std::vector<std::string> expected = { "Loading: Unicode Text Map init...", "Loading: Unicode Text Map init Ok",
        "Loading resources: Unicode Texts UI...", "Loading resources: Unicode Texts UI Ok",
        "Finalizing: Players manager", "Finalizing: UTFTextMap...", "Finalizing: Close application." };
    size_t at = 0;
    // Matches line endings, so prefixes and extra lines between are allowed; a message out of
    // order leaves the count below 7.
    for (const std::string& line : lines)
        if (at < expected.size() && line.size() >= expected[at].size()
            && line.compare(line.size() - expected[at].size(), std::string::npos, expected[at]) == 0)
            ++at;
    EXPECT_EQ(at, expected.size()) << test::ReadFile(saveFolder + "sysdebug.log");
    EXPECT_NE(lines.back().find("Finalizing: Close application."), std::string::npos);
    EXPECT_TRUE(fs::exists(saveFolder + "users.xml"));
}

TEST_F(EntryPointTest, MissingUiTextsOnlyWarn)
{
    fs::remove(game + "/text/en/textui.xml");
    ASSERT_EQ(Run(), 0);
    EXPECT_NE(test::ReadFile(saveFolder + "sysdebug.log").find("!Warning: Loading resources: Unicode Texts UI failed!"),
        std::string::npos);
}

TEST_F(EntryPointTest, SecondCopyStopsBeforeTouchingTheLogOrThePlayers)
{
    // This process plays the running copy of the same game and folder.
    Platform* platform = Platform::Instance();
    // The key joins project name and game folder, with a trailing slash that Run's argument lacks.
    platform->SetInstanceKey("Entry Demo\n" + game + "/");
    ASSERT_FALSE(platform->CheckSingleInstance());
    ASSERT_EQ(Run(), 0);
    EXPECT_FALSE(fs::exists(saveFolder + "sysdebug.log"));
    EXPECT_FALSE(fs::exists(saveFolder + "users.xml"));
}

} // namespace
