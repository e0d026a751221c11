/*
 * Exercises how a fonts list read from SettingFonts.xml turns into registered fonts and aliases.
 * The fixture starts a real font manager over a temporary resources folder and opens the game log
 * there before anything is loaded. A test then has SharedResources::AddTTFFont read a list, asks
 * the font manager by name what was registered, and reads the log to see which entries failed.
 */
#include "quest/BaseResources.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/ImageManager.h"
#include "engine/TTFFontManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A resources folder with the demo's sans font and a fonts list of the
// test's own; the game log goes to the folder.
class FontListTest : public ::testing::Test {
public:
    void SetUp() override
    {
        std::filesystem::create_directories(root + "fonts");
        std::filesystem::copy_file(test::ResourcesPath("fonts/DejaVuSans.ttf"), root + "fonts/sans.ttf");
        // The variable store is one instance for the whole process, so it is emptied here and
        // again in TearDown to keep values from passing between tests.
        VarDB::Instance()->Clear();
        SystemDebug::Instance()->Open(0, L"game.log", Platform::WideFromUtf8(dir.str() + "/"));
        // The image manager comes up first because the font manager is handed a pointer to it;
        // TearDown ends the two in the opposite order.
        ASSERT_TRUE(images.Init());
        fonts = &fontsMade.Make();
        ASSERT_TRUE(fonts->Start(nullptr, &images, nullptr));
    }
    void TearDown() override
    {
        fonts->End();
        images.End();
        test::RenewLog();
        SetResourcesFolder("resources/");
        VarDB::Instance()->Clear();
    }
    std::string Log() const { return test::ReadFile(dir.str() + "/game.log"); }

    test::TempDir dir;
    // This initializer reads dir, and members are built in the order of their declaration, so dir
    // has to stay above root.
    std::string root = dir.str() + "/game/";
    ENG_ImageManager images;
    Owned<TTF_FontManager> fontsMade;
    TTF_FontManager* fonts = nullptr;
};

TEST_F(FontListTest, FontsAndAliasesRegisterWithWarningsForFailures)
{
    dir.Write("game/SettingFonts.xml",
        "<InitFonts>"
        "<font fontID=\"Main\" fontPath=\"fonts/sans.ttf\" fontSize=\"18\"/>"
        "<font fontID=\"Heavy\" fontPath=\"fonts/sans.ttf\" fontSize=\"24\" fontBold=\"1\" fontItalic=\"1\"/>"
        "<font fontID=\"Lost\" fontPath=\"fonts/lost.ttf\" fontSize=\"18\"/>"
        "<font fontID=\"Tiny\" fontPath=\"fonts/sans.ttf\" fontSize=\"4\"/>"
        "<InitFontsAlias>"
        "<font fontAliasID=\"Default\" fontID=\"Main\"/>"
        "<font fontAliasID=\"Default\" fontID=\"Heavy\"/>"
        "<font fontAliasID=\"Ghost\" fontID=\"Lost\"/>"
        "</InitFontsAlias></InitFonts>");
    SharedResources resources(root, root);
    // Two fonts and two aliases of this list fail, yet the result is true: a bad entry costs a
    // warning, not the whole list.
    EXPECT_TRUE(resources.AddTTFFont());

    ASSERT_NE(fonts->GetFont("Main"), nullptr);
    EXPECT_EQ(fonts->GetFont("Main")->GetPixelSize(), 18);
    EXPECT_EQ(fonts->GetFont("Main")->GetPath(), root + "fonts/sans.ttf");
    ASSERT_NE(fonts->GetFont("Heavy"), nullptr);
    EXPECT_TRUE(fonts->GetFont("Heavy")->IsBold());
    EXPECT_TRUE(fonts->GetFont("Heavy")->IsItalic());
    EXPECT_EQ(fonts->GetFont("Lost"), nullptr);
    EXPECT_EQ(fonts->GetFont("Tiny"), nullptr);
    EXPECT_EQ(fonts->GetFont("Default"), fonts->GetFont("Main")); // the first alias stays

    const std::string log = Log();
    EXPECT_NE(log.find("!Warning: LoadTTFFont: fonts/lost.ttf"), std::string::npos);
    EXPECT_NE(log.find("!Warning: LoadTTFFont: fonts/sans.ttf"), std::string::npos); // the size-4 font
    // Default is refused the second time because the name is taken, Ghost because its font Lost
    // was never registered.
    EXPECT_NE(log.find("!Warning: AddTTFFont: alias fail Default"), std::string::npos);
    EXPECT_NE(log.find("!Warning: AddTTFFont: alias fail Ghost"), std::string::npos);

    // Reloading after Clear registers the same fonts again.
    fonts->Clear();
    EXPECT_TRUE(resources.AddTTFFont());
    EXPECT_NE(fonts->GetFont("Default"), nullptr);
}

TEST_F(FontListTest, MissingOrEmptyList)
{
    SharedResources resources(root, root);
    // With no file at all the result is false, while a file that parses but has another root
    // element gives true.
    EXPECT_FALSE(resources.AddTTFFont());
    dir.Write("game/SettingFonts.xml", "<Fonts/>");
    EXPECT_TRUE(resources.AddTTFFont()); // parsed, nothing registered
    EXPECT_EQ(fonts->GetFontCount(), 0u);
}

TEST_F(FontListTest, DemoFontsList)
{
    const std::string demo = test::ResourcesPath("");
    SharedResources resources(demo, demo);
    ASSERT_TRUE(resources.AddTTFFont());
    for (const char* name : { "Main", "MainBold", "Title", "Small", "Default", "Tooltip", "Header" })
        EXPECT_NE(fonts->GetFont(name), nullptr) << name;
    // A font or alias of the demo's list that failed would leave a warning even if its name is
    // missing from the loop above.
    EXPECT_EQ(Log().find("!Warning"), std::string::npos);
}

} // namespace
