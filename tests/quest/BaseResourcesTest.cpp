/*
 * Exercises how settings, fonts, command parameters, the save folder and the players list are read
 * from and written to real files in a temporary folder. ConfigTest swaps the process-wide services
 * (pack reader, texts, variable store, log) for fresh ones and puts them back afterwards;
 * PlayersFileTest adds a published resources object, a save folder and a players manager. A
 * typical test writes XML, calls LoadConfig and checks the outcome through VarDB, the log or the
 * disk. SetupSaveFolder has to follow LoadConfig because the project name is itself a setting, and
 * LoadPlayers needs both the save folder and a live players manager.
 */
#include "quest/BaseResources.h"
#include "app/DebugObjects.h"
#include "app/PakFile.h"
#include "app/PakWriter.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tinyxml2.h>

namespace fs = std::filesystem;

namespace {

// One var element for SettingsXml. A null pointer leaves the attribute out, while an empty string
// writes it with an empty value, so a table can hold both forms.
struct Var {
    const char* id;
    const char* val;  // null: attribute absent
    const char* text; // null: attribute absent
};

// Joins the entries in the order given, so a repeated id stays repeated in the file. Nothing is
// escaped: values must not hold quotes, ampersands or angle brackets, or the XML will not parse as
// intended. For example { "Speed", "5", nullptr } becomes <var varID="Speed" varVal="5"/>, and an
// empty vector gives a valid file with no entries.
std::string SettingsXml(const std::vector<Var>& vars)
{
    std::string xml = "<SettingList><InitVars>";
    for (const Var& v : vars) {
        xml += "<var";
        if (v.id)
            xml += std::string(" varID=\"") + v.id + "\"";
        if (v.val)
            xml += std::string(" varVal=\"") + v.val + "\"";
        if (v.text)
            xml += std::string(" varText=\"") + v.text + "\"";
        xml += "/>";
    }
    return xml + "</InitVars></SettingList>";
}

// A resources folder in a temporary place, a private pack reader, a private
// save folder and a fresh settings store for every test.
struct ConfigTest : ::testing::Test {
    // Declared first because root and data are initialised from it; members are destroyed in
    // reverse order, so the folder also outlives them.
    test::TempDir dir;
    std::string root = dir.str() + "/game/";
    // Points the user data folder into the temporary folder, so the saves and logs that
    // SetupSaveFolder creates land under appdata and not in the real home folder.
    test::ScopedEnv data { "XDG_DATA_HOME", dir.str() + "/appdata" };
    // Installed as the process-wide reader while a test runs. It is a member of the fixture, so
    // TearDown must put previousReader back before this object is destroyed.
    PakInterface reader;
    PakInterface* previousReader = nullptr;
    Owned<UTFTextMap> texts;

    // Leaves a test with an empty variable store, an empty text map and an open log, but with no
    // resources object: each test builds its own after writing the files that object is to read.
    void SetUp() override
    {
        fs::create_directories(root);
        fs::create_directories(dir.str() + "/appdata");
        previousReader = PakInterface::SetInstance(&reader);
        texts.Make();
        VarDB::Instance()->Clear();
        // LoadConfig reports its warnings before any save folder exists, so a log is opened here
        // in the temporary folder for EarlyLog to read back.
        SystemDebug::Instance()->Open(0, L"early.log", Platform::WideFromUtf8(dir.str() + "/"));
    }
    // Undoes what the test did to process-wide state. The resources folder is reset too, because
    // constructing a SharedResources publishes its folder globally and the path would otherwise
    // point into a deleted temporary folder.
    void TearDown() override
    {
        texts.Reset();
        test::RenewTimers();
        test::RenewLog();
        PakInterface::SetInstance(previousReader);
        SetResourcesFolder("resources/");
        VarDB::Instance()->Clear();
    }
    void Write(const std::string& relative, const std::string& content) { dir.Write("game/" + relative, content); }
    std::string EarlyLog() const { return test::ReadFile(dir.str() + "/early.log"); }
    // The folder SetupSaveFolder picks when ProjectName is "Demo"; it does not follow other
    // project names.
    std::string SaveFolder() const { return dir.str() + "/appdata/Tindervale/Demo/"; }
    // The unusual default tells a value that was refused or never set (-999) from one stored as 0.
    int Int(const char* name) { return VarDB::Instance()->GetInt(name, -999); }
    std::string Str(const char* name) { return VarDB::Instance()->GetString(name, "<none>"); }
};

// Feeds one settings file with good, odd and out-of-range numbers and checks value, text and
// warning for each name. Blanks around a number are accepted ("  -7" gives -7, " 8 " gives 8), and
// a missing or empty varVal stores 0 without a warning. A refused number does not cost the entry
// its text: Nan keeps "kept".
TEST_F(ConfigTest, VarValuesTable)
{
    Write("Setting.xml", SettingsXml({
                             { "Plain", "42", "text" },
                             { "Trailing", "12abc", nullptr },
                             { "Letters", "abc", nullptr },
                             { "Blanks", "  -7", nullptr },
                             { "Plus", "+5x", nullptr },
                             { "OnlyText", nullptr, "hello" },
                             { "Huge", "99999999999", nullptr },
                             { "HugeNegative", "-99999999999", nullptr },
                             { "Nan", "nan", "kept" },
                             { "Inf", "inf", nullptr },
                             { "Exponent", "1e999", nullptr },
                             { "Hex", "0x7fffffff", nullptr },
                             { "Sign", "-", nullptr },
                             { "Empty", "", nullptr },
                             { "Around", " 8 ", nullptr },
                             { nullptr, "1", "no id: skipped" },
                         }));
    SharedResources resources(root, root);
    EXPECT_TRUE(resources.LoadConfig());
    // A value that is not a whole number is said, naming the file, and
    // leaves the caller's default (-999 here); one past the 32-bit range is
    // held to it, and said.
    struct Expect {
        const char* name;
        // What Int returns, so -999 marks a refused value. The lowest 32-bit value is spelled
        // -2147483647 - 1 in the table because 2147483648 does not fit an int before the minus
        // sign is applied.
        int value;
        const char* text;
        const char* warning; // null: none
    } expected[] = {
        { "Plain", 42, "text", nullptr }, { "Trailing", -999, "", "Setting Trailing = \"12abc\" in " },
        { "Letters", -999, "", "Setting Letters = \"abc\"" }, { "Blanks", -7, "", nullptr },
        { "Plus", -999, "", "Setting Plus = \"+5x\"" }, { "OnlyText", 0, "hello", nullptr },
        { "Huge", 2147483647, "", "Setting Huge = 99999999999 in " },
        { "HugeNegative", -2147483647 - 1, "", "Setting HugeNegative = -99999999999 in " },
        { "Nan", -999, "kept", "Setting Nan = \"nan\"" }, { "Inf", -999, "", "Setting Inf = \"inf\"" },
        { "Exponent", -999, "", "Setting Exponent = \"1e999\"" }, { "Hex", -999, "", "Setting Hex = \"0x7fffffff\"" },
        { "Sign", -999, "", "Setting Sign = \"-\"" }, { "Empty", 0, "", nullptr }, { "Around", 8, "", nullptr },
    };
    const std::string log = EarlyLog();
    for (const Expect& e : expected) {
        EXPECT_EQ(Int(e.name), e.value) << e.name;
        EXPECT_EQ(Str(e.name), e.text) << e.name;
        // The space after the name keeps a short name from matching a longer one that begins with
        // it, as Huge would match HugeNegative.
        const std::string named = std::string("Setting ") + e.name + " ";
        if (e.warning)
            EXPECT_NE(log.find(std::string(e.warning)), std::string::npos) << e.name << "\n" << log;
        else
            EXPECT_EQ(log.find(named), std::string::npos) << e.name << "\n" << log;
    }
    EXPECT_NE(log.find("Setting.xml is not a whole number; the game's default is used"), std::string::npos) << log;
    // The entry without varID is dropped, not stored under an empty name.
    EXPECT_FALSE(VarDB::Instance()->HasString(""));
}

// Settings apply in reading order: Setting.xml, then the cfg tree with its subfolders, then
// whatever LoadSettingsFile is given afterwards. A later entry replaces the earlier one as a
// whole, value and text together, so Speed goes from 5/"fast" to 7/"".
TEST_F(ConfigTest, LaterFilesOverrideEarlierOnes)
{
    Write("Setting.xml", SettingsXml({ { "Speed", "5", "fast" }, { "Kept", "1", "one" } }));
    Write("cfg/a.xml", SettingsXml({ { "Speed", "7", nullptr }, { "FromA", "1", nullptr } }));
    Write("cfg/sub/b.xml", SettingsXml({ { "FromB", "2", nullptr } }));
    Write("player.xml", SettingsXml({ { "Kept", nullptr, "player" } }));
    SharedResources resources(root, root);
    EXPECT_TRUE(resources.LoadConfig());
    EXPECT_EQ(Int("Speed"), 7);
    EXPECT_EQ(Str("Speed"), ""); // the later var without varText empties the text
    EXPECT_EQ(Int("FromA"), 1);
    EXPECT_EQ(Int("FromB"), 2);
    EXPECT_TRUE(resources.LoadSettingsFile(root + "player.xml"));
    // The entry in player.xml has no varVal, and this turns the earlier 1 into 0 instead of
    // leaving it alone.
    EXPECT_EQ(Int("Kept"), 0);
    EXPECT_EQ(Str("Kept"), "player");
}

TEST_F(ConfigTest, BrokenAndMissingSettingsFiles)
{
    // A broken "cfg" file spoils the result but not the other files.
    Write("Setting.xml", SettingsXml({ { "Base", "1", nullptr } }));
    Write("cfg/1.xml", "<SettingList><InitVars>");
    Write("cfg/2.xml", SettingsXml({ { "Second", "2", nullptr } }));
    Write("cfg/3.xml", "<Other/>"); // no SettingList: loads nothing, counts as loaded
    {
        SharedResources resources(root, root);
        EXPECT_FALSE(resources.LoadConfig());
        EXPECT_EQ(Int("Base"), 1);
        // This comes from cfg/2.xml, which sorts after the broken cfg/1.xml, so the failure did
        // not stop the walk through the folder.
        EXPECT_EQ(Int("Second"), 2);
    }
    // Without "Setting.xml" the "cfg" tree is not read at all.
    VarDB::Instance()->Clear();
    fs::remove(root + "Setting.xml");
    SharedResources resources(root, root);
    EXPECT_FALSE(resources.LoadConfig());
    // The cfg files are still on disk and the store was cleared above, so getting the default back
    // shows that they were skipped.
    EXPECT_EQ(Int("Second"), -999);
    // An empty settings file is a parse error, with a warning.
    Write("empty.xml", "");
    EXPECT_FALSE(resources.LoadSettingsFile(root + "empty.xml"));
    EXPECT_NE(EarlyLog().find("!Warning: XML file is empty: " + root + "empty.xml"), std::string::npos);
}

// A folder may be written without its last slash or with backslashes; it comes out with forward
// slashes and exactly one slash at the end. When the second constructor argument is empty, the
// folder is root, as given in the first.
TEST_F(ConfigTest, ResourcesFolderIsNormalisedAndPublished)
{
    Write("Setting.xml", SettingsXml({ { "Found", "1", nullptr } }));
    struct Case {
        std::string written;
        std::string folder;
    } cases[] = {
        { dir.str() + "/game", dir.str() + "/game/" },
        { dir.str() + "\\game\\", dir.str() + "/game/" },
        { "", root },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        VarDB::Instance()->Clear();
        SharedResources resources(root, c.written);
        EXPECT_EQ(resources.GetResourcesFolder(), c.folder);
        // The free function must agree with the object, since path helpers such as
        // ExpandResourcesPrefix work from the published folder and take no object.
        EXPECT_EQ(GetResourcesFolder(), c.folder);
        resources.LoadConfig();
        EXPECT_EQ(Int("Found"), 1);
        // The leading "resources\" is replaced by the current folder and the remaining backslashes
        // are turned, so "resources\maps\m.xml" becomes the folder followed by "maps/m.xml".
        EXPECT_EQ(ExpandResourcesPrefix("resources\\maps\\m.xml"), c.folder + "maps/m.xml");
    }
}

// Command entries are keyed by element name. The second moveNode is ignored, unlike settings,
// where the later entry wins, so three elements leave two commands.
TEST_F(ConfigTest, CommandParametersFirstEntryWins)
{
    Write("Setting.xml", SettingsXml({}));
    Write("CommandsParameters.xml", "<CommandsList>"
                                    "<moveNode destID=\"node\" val=\"x\" val1=\"y\" val2=\"t\" val3=\"e\" text=\"say\"/>"
                                    "<moveNode destID=\"second\"/>"
                                    "<LoadLevel/>"
                                    "</CommandsList>");
    SharedResources resources(root, root);
    resources.LoadConfig();
    const CommandParams* move = resources.FindCommandParams("moveNode");
    // A fatal check, because the pointer is dereferenced right after it.
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->destID, "node");
    EXPECT_EQ(move->text, "say");
    // Joining the four values checks them in one go, including that none has been swapped with
    // another: x, y, t and e must come out in this order.
    EXPECT_EQ(move->val + move->val1 + move->val2 + move->val3, "xyte");
    const CommandParams* load = resources.FindCommandParams("LoadLevel");
    ASSERT_NE(load, nullptr);
    // An attribute absent from the element reads as an empty string; the command itself is still
    // found.
    EXPECT_EQ(load->destID, "");
    // Names are matched with their case, so "loadlevel" does not find LoadLevel.
    EXPECT_EQ(resources.FindCommandParams("loadlevel"), nullptr);
    EXPECT_EQ(resources.GetCommandParams().size(), 2u);
}

// TraceVar and TraceCounter may be repeated: each occurrence adds its own trace object, in file
// order, although an ordinary setting would be overwritten. Speed is defined after the TraceVar
// entry that names it and is still shown with its value, and a traced name that does not exist
// reads as 0 with empty text.
TEST_F(ConfigTest, TraceVariablesCreateTraceObjects)
{
    Write("Setting.xml", SettingsXml({ { "TraceVar", nullptr, "Speed" }, { "TraceVar", nullptr, "Missing" },
                             { "TraceCounter", nullptr, "apples" }, { "Speed", "3", "fast" } }));
    SharedResources resources(root, root);
    resources.LoadConfig();
    const auto& traces = SystemDebug::Instance()->TraceObjects();
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(traces[0]->GetText(), "Var Speed: val: 3 ; text: fast");
    EXPECT_EQ(traces[1]->GetText(), "Var Missing: val: 0 ; text: ");

    // The order is value, minimum, maximum, then the same three for the second value, which is why
    // the text below shows 4 [0;10] and 1 [-1;2].
    CounterValues apples { 4, 0, 10, 1, -1, 2 };
    // Stands in for the game's counters. It fills the values on any call and reports success for
    // "apples" alone; the local variable is captured by reference.
    CounterDebugObject::SetLookup([&](const std::string& name, CounterValues& values) {
        values = apples;
        return name == "apples";
    });
    // The lookup already succeeds during this call, but the text returned is still the not-found
    // one; the values appear from the next call on.
    EXPECT_EQ(traces[2]->GetText(), "Counterapples not found!"); // the frame that finds it
    EXPECT_EQ(traces[2]->GetText(), "Counter apples: val: 4 [0;10] ; val1:1 [-1;2]");
    // The lookup refers to the local apples, so it has to be removed before the test returns or a
    // later trace would read a dead variable.
    CounterDebugObject::SetLookup(nullptr);
}

// First follows how the name of the fonts file is chosen, then how its content is read. The path
// comes from FontsConfigFile, with SettingFonts.xml when that is unset, and a variant carrying the
// language code is preferred if it exists.
TEST_F(ConfigTest, FontsListAndItsLanguageVariant)
{
    Write("SettingFonts.xml", "<InitFonts>"
                              "<font fontID=\"Main\" fontPath=\"fonts/a.ttf\" fontSize=\"18\" fontBold=\"1\"/>"
                              "<font fontPath=\"no id\"/>"
                              "<font fontID=\"Bare\"/>"
                              "<InitFontsAlias><font fontAliasID=\"Default\" fontID=\"Main\"/><font fontID=\"x\"/>"
                              "</InitFontsAlias></InitFonts>");
    SharedResources resources(root, root);
    VarDB* vars = VarDB::Instance();

    vars->SetString("TextLocaleString", "de");
    // No German file exists yet, so the plain name is returned. The same call gives a different
    // answer once the file is written, which shows that the disk is checked anew.
    EXPECT_EQ(resources.GetFontsConfigPath(), root + "SettingFonts.xml");
    Write("SettingFonts_de.xml", "<InitFonts><font fontID=\"German\"/></InitFonts>");
    EXPECT_EQ(resources.GetFontsConfigPath(), root + "SettingFonts_de.xml");
    vars->SetString("FontsConfigFile", "fonts.cfg");
    Write("fonts_de.xml", "<InitFonts/>");
    // The variant is the name without its extension plus the language and ".xml", so "fonts.cfg"
    // with "de" looks for "fonts_de.xml" and not "fonts_de.cfg".
    EXPECT_EQ(resources.GetFontsConfigPath(), root + "fonts_de.xml");

    vars->SetString("FontsConfigFile", "SettingFonts.xml");
    // There is no English variant, so the base file is read even though a German one lies beside
    // it.
    vars->SetString("TextLocaleString", "en");
    FontsList list;
    ASSERT_TRUE(resources.ReadFontsList(list));
    // Three font elements give two entries, because the one without fontID is dropped. Bare has
    // nothing but its id and is kept, with an empty path and size 0.
    ASSERT_EQ(list.fonts.size(), 2u);
    EXPECT_EQ(list.fonts[0].id, "Main");
    EXPECT_EQ(list.fonts[0].path, "fonts/a.ttf");
    EXPECT_EQ(list.fonts[0].size, 18);
    EXPECT_TRUE(list.fonts[0].bold);
    EXPECT_FALSE(list.fonts[0].italic);
    EXPECT_EQ(list.fonts[1].path, "");
    EXPECT_EQ(list.fonts[1].size, 0);
    // An alias needs fontAliasID; the second element has just a fontID and is left out.
    ASSERT_EQ(list.aliases.size(), 1u);
    EXPECT_EQ(list.aliases[0].alias, "Default");
    EXPECT_EQ(list.aliases[0].fontId, "Main");
}

// Runs the start twice, without and with a project name. Without one, SetupSaveFolder returns -3,
// no log is opened, and the later calls to load and save players have no effect on the disk.
TEST_F(ConfigTest, SaveFolderNeedsAProjectName)
{
    Write("Setting.xml", SettingsXml({}));
    // Drops the log opened by SetUp. Otherwise IsOpen would report that one and not tell whether
    // SetupSaveFolder had opened its own.
    test::RenewLog();
    {
        SharedResources resources(root, root);
        resources.LoadConfig();
        EXPECT_EQ(resources.SetupSaveFolder(), -3);
        EXPECT_FALSE(resources.IsSaveFolderReady());
        EXPECT_FALSE(SystemDebug::Instance()->IsOpen());
        EXPECT_FALSE(resources.LoadPlayers());
        // Must do nothing while no save folder is ready; the check after this block would find any
        // folder it had created.
        resources.SavePlayers(false);
    }
    EXPECT_FALSE(fs::exists(dir.str() + "/appdata/Tindervale"));

    Write("Setting.xml", SettingsXml({ { "ProjectName", nullptr, "Demo" }, { "SysDebugLogFileName", nullptr, "game.log" } }));
    SharedResources resources(root, root);
    resources.LoadConfig();
    EXPECT_EQ(resources.SetupSaveFolder(), 0);
    EXPECT_EQ(Platform::Utf8FromWide(resources.GetSaveFolder()), SaveFolder());
    // Written after SetupSaveFolder, so it must land in the file named by SysDebugLogFileName
    // inside the save folder.
    LogLine("into the game log");
    EXPECT_NE(test::ReadFile(SaveFolder() + "game.log").find("into the game log"), std::string::npos);
}

TEST_F(ConfigTest, LogNameStaysABareNameBesideThePlayers)
{
    // The log never opens on the players file or a saved game, nor outside
    // the save folder; a refused name falls back to the default log, which
    // records why.
    const char* names[] = { "users.xml", "USERS.XML", "Slot1.xml", "Slot1_check.xml", "users.xml.broken",
        "users.xml.tmp", "debug.log", "instance.lock", "../../../x.txt", "sub/log.txt", "..", "" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Every round starts from a new save folder with both protected files in place, so damage
        // or log lines from one name cannot be mistaken for those of the next.
        fs::remove_all(dir.str() + "/appdata");
        dir.Write("appdata/Tindervale/Demo/users.xml", "<cPManager>kept</cPManager>");
        dir.Write("appdata/Tindervale/Demo/Slot1.xml", "<game>kept</game>");
        Write("Setting.xml", SettingsXml({ { "ProjectName", nullptr, "Demo" }, { "SysDebugLogFileName", nullptr, name } }));
        test::RenewLog();
        SharedResources resources(root, root);
        resources.LoadConfig();
        // A refused log name does not fail the setup: the save folder is still made and 0
        // returned.
        ASSERT_EQ(resources.SetupSaveFolder(), 0);
        EXPECT_EQ(test::ReadFile(SaveFolder() + "users.xml"), "<cPManager>kept</cPManager>");
        EXPECT_EQ(test::ReadFile(SaveFolder() + "Slot1.xml"), "<game>kept</game>");
        // From the save folder, "../../../x.txt" climbs out of Demo, the maker's folder and
        // appdata, which ends at this path.
        EXPECT_FALSE(fs::exists(dir.str() + "/x.txt"));
        EXPECT_FALSE(fs::exists(SaveFolder() + "sub"));
        // The search text stops right after the name, following the opening quote, so it also
        // works for the empty name.
        EXPECT_NE(test::ReadFile(SaveFolder() + "sysdebug.log")
                      .find(std::string("!Warning: SysDebugLogFileName must be a plain log file name, \"") + name),
            std::string::npos);
    }
    // The default name has to pass the same check, although "debug.log" in the list above is
    // refused.
    EXPECT_TRUE(BaseResources::IsLogFileName("game.log"));
    EXPECT_TRUE(BaseResources::IsLogFileName("sysdebug.log"));
}

// Tries names that contain a separator or stand for a folder already there. The result is -1,
// distinct from the -3 returned when no name is set at all.
TEST_F(ConfigTest, ProjectNameIsOneFolderInsideTheMakersFolder)
{
    // An escaping project name gets no save folder at all: no log, no
    // players file, nothing created outside "Tindervale/"; the refusal
    // reaches stderr since there is no log to hold it.
    for (const char* name : { "../../../x", "../escape", "a/b", "..", "." }) {
        SCOPED_TRACE(name);
        Write("Setting.xml", SettingsXml({ { "ProjectName", nullptr, name } }));
        test::RenewLog();
        VarDB::Instance()->Clear();
        SharedResources resources(root, root);
        resources.LoadConfig();
        testing::internal::CaptureStderr();
        EXPECT_EQ(resources.SetupSaveFolder(), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("!Warning: ProjectName is not a plain folder name, nothing is saved: ") + name),
            std::string::npos)
            << err;
        EXPECT_FALSE(resources.IsSaveFolderReady());
        resources.SavePlayers(false);
        EXPECT_FALSE(fs::exists(dir.str() + "/x"));
        // Here and below are the places the names would lead to from the maker's folder:
        // "../escape" to appdata/escape, "a/b" to a folder a, "." to the maker's folder itself and
        // ".." to appdata.
        EXPECT_FALSE(fs::exists(dir.str() + "/appdata/escape"));
        EXPECT_FALSE(fs::exists(dir.str() + "/appdata/Tindervale/a"));
        EXPECT_FALSE(fs::exists(dir.str() + "/appdata/Tindervale/users.xml"));
        EXPECT_FALSE(fs::exists(dir.str() + "/appdata/users.xml"));
    }
}

TEST_F(ConfigTest, BrokenSettingsAndAFolderNamedAsAFileAreReported)
{
    // A "FontsConfigFile" with no value names the resources folder itself:
    // refused as not a file, with a warning, instead of ending the program.
    Write("Setting.xml", "<SettingList><InitVars><var varID=\"FontsConfigFile\"/></InitVars></SettingList>");
    {
        SharedResources resources(root, root);
        EXPECT_TRUE(resources.LoadConfig());
        VarDB::Instance()->SetString("TextLocaleString", "");
        EXPECT_EQ(resources.GetFontsConfigPath(), root);
        FontsList list;
        EXPECT_FALSE(resources.ReadFontsList(list));
        // Adding the fonts fails along with reading the list, and the failure comes back as a
        // return value.
        EXPECT_FALSE(resources.AddTTFFont());
        EXPECT_NE(EarlyLog().find("!Warning: Not a regular file, not read: " + root), std::string::npos);
    }
    // "Setting.xml" that does not parse leaves the game without a project
    // name and so without a log: the reason reaches stderr, with the line.
    Write("Setting.xml", "<SettingList>\n<InitVars>\n<var varID=\"ProjectName\" varText=\"Demo\">\n</SettingList>");
    test::RenewLog();
    VarDB::Instance()->Clear();
    SharedResources resources(root, root);
    // The capture spans both calls, because the reasons expected below concern the settings file
    // as well as the missing project name.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(resources.LoadConfig());
    EXPECT_EQ(resources.SetupSaveFolder(), -3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("!Warning: Settings file not loaded: " + root + "Setting.xml ("), std::string::npos) << err;
    // This wording is part of the error text that tinyxml2 produces, so it shows that the parser's
    // own message is passed on.
    EXPECT_NE(err.find("Line number="), std::string::npos) << err;
    EXPECT_NE(err.find("!Warning: ProjectName is not set"), std::string::npos) << err;
}

// The number given to StartURL picks a setting: 1 reads Url, 2 reads UrlRate, and 3 gives an empty
// link here. An empty link is dropped before anything is logged.
TEST_F(ConfigTest, StartUrlOpensOnlyConfiguredLinks)
{
    SharedResources resources(root, root);
    EXPECT_EQ(GetConfiguredURL(1), "");
    StartURL(1);
    StartURL(2);
    EXPECT_EQ(EarlyLog().find("Start URL"), std::string::npos);
    VarDB::Instance()->SetString("Url", "file:///etc/passwd");
    // This one is just looked up. Calling StartURL(2) from here on would pass a valid https link
    // to the platform layer and could open a browser on the machine running the tests.
    VarDB::Instance()->SetString("UrlRate", "https://example.org/rate");
    EXPECT_EQ(GetConfiguredURL(1), "file:///etc/passwd");
    EXPECT_EQ(GetConfiguredURL(2), "https://example.org/rate");
    EXPECT_EQ(GetConfiguredURL(3), "");
    StartURL(1); // not http(s): refused by the platform layer
    // The attempt is logged even though the link is then refused, so both lines are expected.
    EXPECT_NE(EarlyLog().find("Start URL: file:///etc/passwd"), std::string::npos);
    EXPECT_NE(EarlyLog().find("!Warning: Only http and https links are opened"), std::string::npos);
}

// The title is the UI text with the id WindowName, looked up at the time of the call: empty before
// the texts are loaded, set afterwards with the same resources object.
TEST_F(ConfigTest, WindowTitleComesFromTheUiTexts)
{
    SharedResources resources(root, root);
    EXPECT_EQ(resources.GetWindowTitle(), L"");
    // The three escaped bytes are the UTF-8 form of U+2605, a star, so the test also covers the
    // conversion to a wide string.
    Write("text/en/textui.xml", "<texts><text id=\"WindowName\" t=\"Vale \xE2\x98\x85\"/></texts>");
    ASSERT_TRUE(UTFTextMap::Instance()->Load(ResolveResourcePath("resources/text/en/textui.xml"), UTFTextMap::UI));
    EXPECT_EQ(resources.GetWindowTitle(), L"Vale \u2605");
}

// The demo's own folder, loose and packed, gives the same configuration.
TEST_F(ConfigTest, DemoLoadsTheSameFromItsFolderAndFromItsPack)
{
    const std::string demo = test::ResourcesPath("");
    // Loads a folder from scratch and flattens what was read into a list of strings, so two runs
    // can be compared with a single check. Store and texts are emptied first; otherwise values
    // left from the loose run would hide something missing from the pack.
    auto snapshot = [&](const std::string& folder) {
        VarDB::Instance()->Clear();
        texts.Make();
        SharedResources resources(folder, folder);
        EXPECT_TRUE(resources.LoadConfig());
        std::vector<std::string> out;
        // The ids always come from the loose demo files, even when the pack is being loaded, while
        // the values come from VarDB. Both runs therefore list the same ids in the same order, and
        // one missing from the pack shows up as "-1/?".
        for (const std::string& file : { "Setting.xml", "cfg/gameplay.xml", "cfg/window/window.xml" }) {
            tinyxml2::XMLDocument doc;
            EXPECT_EQ(doc.LoadFile((demo + file).c_str()), tinyxml2::XML_SUCCESS) << file;
            for (auto* v = doc.RootElement()->FirstChildElement("InitVars")->FirstChildElement("var"); v;
                 v = v->NextSiblingElement("var")) {
                std::string id = v->Attribute("varID");
                out.push_back(id + "=" + std::to_string(VarDB::Instance()->GetInt(id, -1)) + "/"
                    + VarDB::Instance()->GetString(id, "?"));
            }
        }
        out.push_back("commands=" + std::to_string(resources.GetCommandParams().size()));
        FontsList fonts;
        EXPECT_TRUE(resources.ReadFontsList(fonts));
        out.push_back("fonts=" + std::to_string(fonts.fonts.size()) + "/" + std::to_string(fonts.aliases.size()));
        UTFTextMap* texts = UTFTextMap::Instance();
        const char* files[] = { "textui.xml", "text.xml", "textAny.xml", "textDiary.xml", "textStory.xml" };
        // Runs parallel to files: text.xml and textStory.xml both go into table 1, and table 2
        // gets no file. The count of table 2 is recorded all the same.
        const int tables[] = { 0, 1, 3, 4, 1 };
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(texts->Load(ResolveResourcePath(std::string("resources/text/en/") + files[i]), tables[i]))
                << files[i];
        for (int table = 0; table < 5; ++table)
            out.push_back("table" + std::to_string(table) + "=" + std::to_string(texts->Count(table)));
        // Must stay the last entry, because the check after the loose run reads the title with
        // back().
        out.push_back(Platform::Utf8FromWide(resources.GetWindowTitle()));
        return out;
    };

    std::vector<std::string> loose = snapshot(demo);
    EXPECT_EQ(loose.back(), "Tindervale");
    // ProjectName has text but no varVal, hence the 0 before the slash.
    EXPECT_NE(std::find(loose.begin(), loose.end(), "ProjectName=0/Tindervale Demo"), loose.end());

    // The same tree packed, with no loose file beside the pack.
    PakWriter writer(PakInterface::kResourcesPassword);
    std::string error;
    ASSERT_TRUE(writer.AddFolder(demo, demo + "resources.pak", error)) << error;
    fs::create_directories(dir.str() + "/packed");
    ASSERT_TRUE(writer.Write(dir.str() + "/packed/resources.pak", error)) << error;
    std::vector<std::string> packed = snapshot(dir.str() + "/packed/");
    EXPECT_EQ(packed, loose);
}

// ---------------------------------------------------------------------------
// Players file

struct PlayersFileTest : ConfigTest {
    // Held by pointer so that a test can replace it in mid-run, which is how a new start of the
    // game is imitated.
    std::unique_ptr<SharedResources> resources;
    // Reload makes a fresh players manager and Reset takes it away; loading fills that manager and
    // saving writes out what it holds.
    test::Players players;
    test::ScopedClock clock;
    // The base part runs first, since it makes the folder that Write needs. OptionsFullScreen is
    // set to 0 so tests can recognise a player who took the default from the settings. A failed
    // check here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ConfigTest::SetUp();
        Write("Setting.xml", SettingsXml({ { "ProjectName", nullptr, "Demo" }, { "OptionsFullScreen", "0", nullptr } }));
        resources = std::make_unique<SharedResources>(root, root);
        BaseResources::SetInstance(resources.get());
        resources->LoadConfig();
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        // Where the game's players step makes it: after the settings.
        players.Reload();
    }
    // Takes things down in the reverse order: the players go while the resources still exist, and
    // the published pointer is cleared before the object it points to is destroyed.
    void TearDown() override
    {
        players.Reset();
        BaseResources::SetInstance(nullptr);
        resources.reset();
        ConfigTest::TearDown();
    }
    std::string UsersPath() const { return SaveFolder() + "users.xml"; }
};

// Reads a complete players file, saves it unchanged, then lets time pass and saves again.
TEST_F(PlayersFileTest, ReadsAndWritesThePlayersFile)
{
    // Attribute order, four-space indentation and number formats are exactly those SavePlayers
    // prints, because the file is compared byte for byte later; a change to the writer has to be
    // made here too. In the id B47ob, 47 is the character code of the slash in the name, so the id
    // can serve as a file name.
    const std::string file = "<?xml version=\"1.0\"?>\n"
                             "<cPManager>\n"
                             "    <mPlayers>\n"
                             "        <Player mName=\"Anna\" mActivePlayer=\"0\" mId=\"Anna\" mFullScreen=\"1\" "
                             "mStretchScreen=\"0\" mMusicVol=\"0.5\" mSoundVol=\"0.25\" mUseSystemCursor=\"1\" "
                             "mHOItemGroupID=\"2\" mPlayTime=\"-1\" mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\" "
                             "mActiveGameID=\"extra\" mHOItemGroupIDExtra=\"2\" mHOItemGroupIDNormal=\"3\" "
                             "mSaveFileHash=\"-78555375\" mDifficultyLevel=\"hard.xml\" mIsRated=\"1\" mIsSawPromo=\"0\"/>\n"
                             "        <Player mName=\"B/ob\" mActivePlayer=\"1\" mId=\"B47ob\" mFullScreen=\"0\" "
                             "mStretchScreen=\"1\" mMusicVol=\"0.75\" mSoundVol=\"0.75\" mUseSystemCursor=\"0\" "
                             "mHOItemGroupID=\"1\" mPlayTime=\"1000\" mTutorialEnable=\"1\" mTutorialEnableAsked=\"0\" "
                             "mActiveGameID=\"normal\" mHOItemGroupIDExtra=\"1\" mHOItemGroupIDNormal=\"1\" "
                             "mSaveFileHash=\"0\" mDifficultyLevel=\"\" mIsRated=\"0\" mIsSawPromo=\"1\"/>\n"
                             "    </mPlayers>\n"
                             "</cPManager>\n";
    std::string path = UsersPath();
    {
        std::ofstream out(path, std::ios::binary);
        out << file;
    }
    ASSERT_TRUE(resources->LoadPlayers());
    auto anna = players->FindPlayer(L"Anna");
    ASSERT_TRUE(anna);
    // The field is unsigned, so the "-1" in the file is read as the highest 32-bit value.
    EXPECT_EQ(anna->mPlayTime, 0xFFFFFFFFu);
    // The checksum is stored as a signed number: -78555375 plus 2^32 is 4216411921, which is
    // 0xFB515711. Writing must turn it back into the signed form.
    EXPECT_EQ(anna->mSaveFileHash, 0xFB515711u);
    EXPECT_FLOAT_EQ(anna->mSoundVol, 0.25f);
    EXPECT_EQ(anna->mActiveGameID, "extra");
    // The saved game is named after the player's id, with ".xml" added.
    EXPECT_EQ(Platform::Utf8FromWide(anna->GetSaveFilePath()), SaveFolder() + "Anna.xml");
    auto current = players->GetCurrentPlayer();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->mName, L"B/ob");

    // Written back byte for byte (no time passed on the clock).
    resources->SavePlayers(false);
    EXPECT_EQ(test::ReadFile(path), file);
    // The file used while writing must be gone once the save has succeeded.
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // Play time goes to the current player only.
    TimerManager::Instance()->ResumeAll();
    TimerManager::Instance()->Update(5000);
    resources->SavePlayers(false);
    // The 1000 read from the file plus the 5000 passed to Update. Had Anna been given the time as
    // well, her counter would have wrapped round to 4999.
    EXPECT_EQ(players->FindPlayer(L"B/ob")->mPlayTime, 6000u);
    EXPECT_EQ(players->FindPlayer(L"Anna")->mPlayTime, 0xFFFFFFFFu);
}

TEST_F(PlayersFileTest, HandEditedValuesAndMissingAttributes)
{
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    // The entries mix unreadable values, names that differ just in case, a name used twice and an
    // element that is not a player; none of these makes the load fail.
    std::ofstream(UsersPath()) << "<cPManager><mPlayers>"
                                  "<Player mName=\"Ann\" mActivePlayer=\"yes\" mFullScreen=\"on\" mPlayTime=\"12x\"/>"
                                  "<Player mName=\"ann\" mActivePlayer=\"+1\"/>"
                                  "<Player mName=\"Cy\" mActivePlayer=\"1\"/>"
                                  "<Player mName=\"Cy\" mActivePlayer=\"-0\" mMusicVol=\"0.1\"/>"
                                  "<Other/></mPlayers></cPManager>";
    ASSERT_TRUE(resources->LoadPlayers());
    EXPECT_EQ(players->GetPlayers().size(), 3u); // Ann, Cy, ann
    auto ann = players->FindPlayer(L"Ann");
    // Values that do not convert keep the defaults ("OptionsFullScreen" 0).
    EXPECT_FALSE(ann->mFullScreen);
    EXPECT_EQ(ann->mPlayTime, 0u);
    EXPECT_FLOAT_EQ(players->FindPlayer(L"Cy")->mMusicVol, 0.1f);
    // The later active entry wins; a later entry of the same name replaces
    // the current profile and stays current.
    EXPECT_EQ(players->GetCurrentPlayer(), players->FindPlayer(L"Cy"));
}

TEST_F(PlayersFileTest, BrokenPlayersFileIsKeptAndNotOverwritten)
{
    // Each broken file is kept beside the copies kept before it.
    const char* const kept[] = { ".broken", ".broken.2", ".broken.3" };
    int round = 0;
    // Three kinds of damage: XML cut off inside an element, an empty file, and well-formed XML
    // with the wrong root.
    for (const char* content : { "<cPManager><mPlayers><Player mName=\"A\"", "", "<somethingElse/>" }) {
        SCOPED_TRACE(content);
        std::ofstream(UsersPath(), std::ios::binary | std::ios::trunc) << content;
        // Imitates a restart. The published pointer is cleared first, because assigning the new
        // object destroys the old one.
        BaseResources::SetInstance(nullptr);
        resources = std::make_unique<SharedResources>(root, root);
        BaseResources::SetInstance(resources.get());
        resources->LoadConfig();
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        players.Reload();

        EXPECT_FALSE(resources->LoadPlayers());
        EXPECT_TRUE(resources->brokenPlayersList);
        // The contents differ from round to round, so each round needs a copy of its own and the
        // next free suffix is used.
        EXPECT_EQ(test::ReadFile(UsersPath() + kept[round++]), content);
        resources->SavePlayers(false);
        // Once the list counts as broken, saving must leave the file as it is; otherwise the empty
        // list in memory would replace the player's data.
        EXPECT_EQ(test::ReadFile(UsersPath()), content);
        // No log name is set in this fixture, so the messages go to the default log file.
        EXPECT_NE(test::ReadFile(SaveFolder() + "sysdebug.log").find("!Warning: Players file is broken"),
            std::string::npos);
    }
}

// A players file the game cannot take whole: what can be read of it is
// read (the current player and those with a saved game first when there
// are too many), and what was read is kept beside it once, however often
// the game starts on it, never larger than what the game reads.
TEST_F(PlayersFileTest, WhatCanBeReadOfAPlayersFileIsReadAndKeptOnce)
{
    // Makes one Player element whose name and id are both "P" plus the number. The extra text goes
    // straight into the tag, so it has to begin with a space.
    auto player = [](int i, bool active, const std::string& extra = "") {
        return "<Player mName=\"P" + std::to_string(i) + "\" mId=\"P" + std::to_string(i) + "\" mActivePlayer=\""
            + (active ? "1" : "0") + "\"" + extra + "/>";
    };
    auto file = [](const std::string& players) { return "<cPManager><mPlayers>" + players + "</mPlayers></cPManager>"; };
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> write;
        // The exact number of players expected, or 0 when it depends on where the size limit
        // falls; then the count just has to stay below the 900 written.
        size_t players;
        // The name of the current player, or "none" when there is none.
        const char* current;
        std::vector<const wchar_t*> kept; // players that must be read
        bool brokenList;
        uint64_t keptBytes; // 0: the whole file
    };
    const Case cases[] = {
        { "1,001 players, the current one and one with a saved game last",
            [&](const std::string& path) {
                std::string players;
                // P0 to P998 are ordinary, P999 has a saved game and P1000 is current, 1,001 in
                // all. One has to give way to the limit of 1,000, and it must be an ordinary one
                // although the two that matter stand last. The list does not count as broken,
                // since the XML itself was complete.
                for (int i = 0; i < 999; ++i)
                    players += player(i, false);
                players += player(999, false, " mSaveFileHash=\"-5\"") + player(1000, true);
                std::ofstream(path) << file(players);
            },
            1000, "P1000", { L"P999", L"P1000", L"P0" }, false, 0 },
        { "cut short in its fourth player",
            [&](const std::string& path) {
                const std::string whole = file(player(0, false) + player(1, true) + player(2, false) + player(3, false));
                // Cuts right after the "P" of P3, inside the name attribute. The three players
                // before it are complete and must survive, while the list as a whole counts as
                // broken.
                std::ofstream(path) << whole.substr(0, whole.find("P3") + 1);
            },
            3, "P1", { L"P0", L"P2" }, true, 0 },
        { "900 players with long names, past the size limit",
            [&](const std::string& path) {
                std::ofstream out(path);
                out << "<cPManager><mPlayers>";
                // Each note is 10,000 characters, so the file passes nine million bytes. The
                // current player is the second one, well before the cut.
                for (int i = 0; i < 900; ++i)
                    out << player(i, i == 1, " mNote=\"" + std::string(10000, 'n') + "\"");
                out << "</mPlayers></cPManager>";
            },
            0, "P1", { L"P0", L"P700" }, true, kMaxPlayerFileBytes },
        { "a sparse file of a gigabyte",
            [](const std::string& path) {
                std::ofstream(path) << "<cPManager>";
                // Extends the file to 2^30 bytes without writing them, and the added part reads as
                // zeros. The copy kept must stop at the limit and not grow to a gigabyte.
                fs::resize_file(path, 1ull << 30);
            },
            0, "none", {}, true, kMaxPlayerFileBytes },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the players file with its copies from the case before; a leftover ".broken"
        // would push this case's copy to another suffix. Searching backwards from position 0
        // matches just names that begin with "users.xml".
        for (const fs::directory_entry& entry : fs::directory_iterator(SaveFolder()))
            if (entry.path().filename().string().rfind("users.xml", 0) == 0)
                fs::remove(entry.path());
        c.write(UsersPath());
        // Taken before the game touches the file: either all of it or the first keptBytes bytes,
        // which is what the copy must contain.
        std::string original(c.keptBytes ? c.keptBytes : fs::file_size(UsersPath()), '\0');
        std::ifstream(UsersPath(), std::ios::binary).read(original.data(), std::streamsize(original.size()));
        // Two starts on the same file: one copy.
        for (int start = 0; start < 2; ++start) {
            BaseResources::SetInstance(nullptr);
            resources = std::make_unique<SharedResources>(root, root);
            BaseResources::SetInstance(resources.get());
            resources->LoadConfig();
            ASSERT_EQ(resources->SetupSaveFolder(), 0);
            players.Reload();
            resources->LoadPlayers();
            if (c.players)
                EXPECT_EQ(players->GetPlayers().size(), c.players);
            else
                EXPECT_LT(players->GetPlayers().size(), 900u);
            for (const wchar_t* name : c.kept)
                EXPECT_TRUE(players->FindPlayer(name)) << Platform::Utf8FromWide(name);
            auto current = players->PeekCurrentPlayer();
            EXPECT_EQ(current ? Platform::Utf8FromWide(current->mName) : "none", c.current);
            // The first case has a copy kept and yet is not broken, so the two outcomes are
            // checked separately.
            EXPECT_EQ(resources->brokenPlayersList, c.brokenList);
            ASSERT_TRUE(fs::exists(UsersPath() + ".broken"));
            // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of file content.
            EXPECT_TRUE(test::ReadFile(UsersPath() + ".broken") == original) << "the copy holds what was read";
            // The second start finds a copy with the same content and makes no other; the log then
            // says "kept before as" instead of "kept as".
            EXPECT_FALSE(fs::exists(UsersPath() + ".broken.2"));
            // Each start's log is a new file.
            EXPECT_NE(test::ReadFile(SaveFolder() + "sysdebug.log")
                          .find((start == 0 ? " kept as " : " kept before as ") + UsersPath() + ".broken"),
                std::string::npos);
        }
    }
}

// What a killed run left half-written goes at the next start; the files
// themselves, and whatever a link there points at, stay.
TEST_F(PlayersFileTest, TemporaryFilesOfAStoppedRunAreRemovedAtStart)
{
    const std::string saves = SaveFolder();
    dir.Write("outside.txt", "not the game's");
    // Files that must survive hold their own name as content, so the final loop can check that
    // they are still there and unchanged. ".tmp" counts at the end of a name and after an ".xml"
    // name, not in "notes.tmp" or "Slot1.xml.tmp.keep".
    for (const char* name : { "users.xml", "Ann.xml", "Ann.xml.new", "Slot1.xml.tmp.keep", "notes.tmp" })
        std::ofstream(saves + name) << name;
    for (const char* name : { "users.xml.tmp", "Ann.xml.new.tmp", "Bea.xml.tmp", "users.xml.broken.tmp",
             "users.xml.broken.12.tmp" })
        std::ofstream(saves + name) << "half";
    // Near misses: a number before ".tmp" is recognised after "users.xml.broken" but not after
    // "Ann.xml", and "users.broken" lacks the ".xml".
    for (const char* name : { "Ann.xml.12.tmp", "users.broken.tmp" })
        std::ofstream(saves + name) << name;
    // Has a name that qualifies for removal. The link itself must go, while the file it points at
    // stays.
    fs::create_symlink(dir.str() + "/outside.txt", saves + "Cid.xml.tmp");
    fs::create_directories(saves + "Dee.xml.tmp"); // no write leaves a folder
    resources->RemoveStaleTemporaryFiles();
    EXPECT_TRUE(fs::is_directory(saves + "Dee.xml.tmp"));
    for (const char* name : { "users.xml.tmp", "Ann.xml.new.tmp", "Bea.xml.tmp", "Cid.xml.tmp",
             "users.xml.broken.tmp", "users.xml.broken.12.tmp" })
        EXPECT_FALSE(fs::exists(fs::symlink_status(saves + name))) << name;
    for (const char* name : { "users.xml", "Ann.xml", "Ann.xml.new", "Slot1.xml.tmp.keep", "notes.tmp",
             "Ann.xml.12.tmp", "users.broken.tmp" })
        EXPECT_EQ(test::ReadFile(saves + name), name);
    EXPECT_EQ(test::ReadFile(dir.str() + "/outside.txt"), "not the game's");
}

// A save a stopped run left beside a player's file is finished (the players
// file holds its checksum) or dropped as the game starts, for every player,
// not only once that player plays again.
TEST_F(PlayersFileTest, UnfinishedSavesOfEveryPlayerAreFinishedOrDroppedAtStart)
{
    const std::string saves = SaveFolder();
    const std::string newer = "<ActiveState>newer</ActiveState>";
    // The checksum is written in the signed form the players file uses. Ann's belongs to the newer
    // content, so her ".new" file is a finished save; Bea's 0 does not match hers.
    std::ofstream(UsersPath()) << "<cPManager><mPlayers>"
                                  "<Player mName=\"Ann\" mId=\"Ann\" mSaveFileHash=\""
                               << int32_t(SaveFileHash(newer))
                               << "\"/><Player mName=\"Bea\" mId=\"Bea\" mSaveFileHash=\"0\"/></mPlayers></cPManager>";
    for (const char* name : { "Ann.xml", "Bea.xml" })
        std::ofstream(saves + name) << "older";
    std::ofstream(saves + "Ann.xml.new") << newer;
    std::ofstream(saves + "Bea.xml.new") << "unfinished";
    std::ofstream(saves + "Cid.xml.new") << "no player's";
    ASSERT_TRUE(resources->LoadPlayers());
    // A matching checksum moves the new file over the old one; otherwise the new file is deleted
    // and the old save stays.
    EXPECT_EQ(test::ReadFile(saves + "Ann.xml"), newer);
    EXPECT_EQ(test::ReadFile(saves + "Bea.xml"), "older");
    EXPECT_FALSE(fs::exists(saves + "Ann.xml.new"));
    EXPECT_FALSE(fs::exists(saves + "Bea.xml.new"));
    // No player in the list has the id Cid, so this file is neither finished nor dropped.
    EXPECT_EQ(test::ReadFile(saves + "Cid.xml.new"), "no player's");
}

// Without the players' manager (before the players step, after its end)
// the players file is neither read nor replaced by an empty list.
TEST_F(PlayersFileTest, WithoutThePlayersManagerThePlayersFileIsLeftAlone)
{
    const std::string file = "<cPManager><mPlayers><Player mName=\"Ann\" mActivePlayer=\"1\"/></mPlayers></cPManager>";
    std::ofstream(UsersPath(), std::ios::binary) << file;
    // Takes the manager away, so there is nowhere to put players that are read and no list to
    // write.
    players.Reset();
    EXPECT_FALSE(resources->LoadPlayers());
    // Returns true although nothing was written, so the result alone does not prove that a file
    // was saved.
    EXPECT_TRUE(resources->SavePlayers(false));
    EXPECT_EQ(test::ReadFile(UsersPath()), file);
}

// A first start: loading fails, but the list is not marked broken, so the next save may create the
// file. It then holds an empty list in the writer's exact layout.
TEST_F(PlayersFileTest, MissingPlayersFileIsNotBroken)
{
    EXPECT_FALSE(resources->LoadPlayers());
    EXPECT_FALSE(resources->brokenPlayersList);
    EXPECT_FALSE(fs::exists(UsersPath() + ".broken"));
    resources->SavePlayers(false);
    EXPECT_EQ(test::ReadFile(UsersPath()), "<?xml version=\"1.0\"?>\n<cPManager>\n    <mPlayers/>\n</cPManager>\n");
    // The default player comes from the settings.
    auto fallback = players->GetDefaultPlayer();
    EXPECT_FALSE(fallback->mFullScreen);
    // The fixture's settings name no music volume, so this is the value used when the setting is
    // absent.
    EXPECT_FLOAT_EQ(fallback->mMusicVol, 0.75f);
    // Asking for the default player does not make it the current one.
    EXPECT_FALSE(players->GetCurrentPlayer());
}

} // namespace
