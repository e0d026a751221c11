#include "game/EntryPoint.h"
#include "app/PakInterface.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "quest/BaseResources.h"
#include "tests/support/ProcessServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A full run opens the window and runs until it is closed: the end-to-end
// tests drive those. Here: the second copy, which stops before any of that.
struct EntryPointTest : ::testing::Test {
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
        fs::current_path(workFolder);
        SetResourcesFolder("resources/");
        // The game's own settings ended with it.
        test::RenewSettings();
    }
    int Run()
    {
        std::string program = "tindervale";
        std::vector<char*> argv = { program.data(), game.data(), nullptr };
        return TindervaleMain(2, argv.data());
    }
};

TEST_F(EntryPointTest, SecondCopyStopsBeforeTouchingTheLogOrThePlayers)
{
    // This process plays the running copy on the same save folder: it holds
    // the folder's lock.
    fs::create_directories(saveFolder);
    Platform* platform = Platform::Instance();
    platform->SetInstanceKey(saveFolder);
    platform->SetInstanceLockFile(saveFolder + "instance.lock");
    ASSERT_FALSE(platform->CheckSingleInstance());
    ASSERT_EQ(Run(), 0);
    EXPECT_FALSE(fs::exists(saveFolder + "sysdebug.log"));
    EXPECT_FALSE(fs::exists(saveFolder + "users.xml"));
    // It ends through the same close as a full run: nothing it made stays.
    EXPECT_EQ(UTFTextMap::Peek(), nullptr);
    EXPECT_EQ(SystemDebug::Peek(), nullptr);
    EXPECT_EQ(BaseResources::Instance(), nullptr);
    EXPECT_EQ(CEngineLib::Peek(), nullptr);
}

} // namespace
