/*
 * Checks how names written in data files become paths that can be opened, and which of those paths
 * may then be read, using real files, links and packs in a temporary directory. The resources
 * folder, search folder, read folders and pak reader outlive a single call, so the fixture
 * installs its own reader and log before each test and resets the rest afterwards. A typical test
 * builds a small tree, sets the folders, then compares returned paths or file contents. Where a
 * warning or progress line matters, it also searches the log text.
 */
#include "app/PakFile.h"
#include "app/PakWriter.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

struct ResourcePathsTest : ::testing::Test {
    test::TempDir dir;
    PakInterface reader;
    PakInterface* previous = nullptr;
    void SetUp() override
    {
        // The replaced reader is kept because the installed pointer refers to a member of this
        // fixture. It must be put back before the fixture is destroyed, or later code would use a
        // dangling pointer.
        previous = PakInterface::SetInstance(&reader);
        // The packing tests build their PakWriter with this same constant, so the reader can open
        // the packs they write.
        reader.SetPassword(PakInterface::kResourcesPassword);
        SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/"));
    }
    void TearDown() override
    {
        // Settings left over from one test would change how the next one resolves names. An empty
        // read folder list turns confinement off, and the search folder belongs to the calling
        // thread, so it is cleared here on the thread that ran the test.
        SetResourcesFolder("resources/");
        SetResourceSearchFolder("");
        SetReadFolders({});
        PakInterface::SetInstance(previous);
        test::RenewLog();
    }
    std::string Log() const { return test::ReadFile(dir.str() + "/log.txt"); }
};

TEST_F(ResourcePathsTest, ExpandAndCollapseTable)
{
    // One row holds the folder setting, the input, its expansion, and the result of collapsing
    // that expansion again. With folder "data/", "data/x.xml" expands to itself but collapses to
    // "resources/x.xml", so the round trip need not return the input. "database/x.xml" stays
    // untouched because a match must end at a folder boundary, and "Resources/a.png" because the
    // prefix is matched with its letter case.
    struct Case {
        const char* folder;
        const char* path;
        const char* expanded;
        const char* collapsed;
    } cases[] = {
        { "resources/", "resources/a/b.png", "resources/a/b.png", "resources/a/b.png" },
        { "resources/", "resources\\a\\b.png", "resources/a/b.png", "resources/a/b.png" },
        { "resources/", "Resources/a.png", "Resources/a.png", "Resources/a.png" },
        { "data", "resources/Setting.xml", "data/Setting.xml", "resources/Setting.xml" },
        { "data/", "data/x.xml", "data/x.xml", "resources/x.xml" },
        { "data/", "database/x.xml", "database/x.xml", "database/x.xml" },
        { "/games/tv", "resources\\maps\\m.xml", "/games/tv/maps/m.xml", "resources/maps/m.xml" },
        { "C:\\game\\res\\", "resources/a", "C:/game/res/a", "resources/a" },
        { "resources/", "images/x.png", "images/x.png", "images/x.png" },
        { "resources/", "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " | " + c.path);
        SetResourcesFolder(c.folder);
        EXPECT_EQ(ExpandResourcesPrefix(c.path), c.expanded);
        EXPECT_EQ(CollapseResourcesPrefix(ExpandResourcesPrefix(c.path)), c.collapsed);
    }
}

TEST_F(ResourcePathsTest, JoinAndDots)
{
    // A slash is added only when the left part does not already end in a slash, backslash or
    // colon, and an empty side adds no separator. Existing separators are kept as written.
    EXPECT_EQ(JoinPath("a", "b"), "a/b");
    EXPECT_EQ(JoinPath("a/", "b"), "a/b");
    EXPECT_EQ(JoinPath("a\\", "b"), "a\\b");
    EXPECT_EQ(JoinPath("c:", "b"), "c:b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_EQ(JoinPath("a", ""), "a");
    EXPECT_EQ(AppendWildcard("cfg"), "cfg/*");
    // The two ".." steps drop l1 and then maps, leaving res; the "." is skipped, which gives
    // res/images/x.png.
    EXPECT_EQ(ResolveDots("res/maps/l1/../../images/./x.png"), "res/images/x.png");
    // A relative path keeps a leading ".." that has nothing to cancel, while in the rooted path
    // below the surplus ".." stops at the root.
    EXPECT_EQ(ResolveDots("../up\\x"), "../up/x");
    EXPECT_EQ(ResolveDots("/a/../../b"), "/b");
}

TEST_F(ResourcePathsTest, ResolveLooksInTheSearchFolderFirst)
{
    std::string root = dir.str() + "/game/";
    SetResourcesFolder(root);
    dir.Write("game/maps/level1/tree.png", "near");
    dir.Write("game/images/tree.png", "far");

    EXPECT_EQ(ResolveResourcePath("resources/images/tree.png"), root + "images/tree.png");
    SetResourceSearchFolder("resources/maps/level1");
    // The folder was set with the resources prefix but reads back expanded, without a trailing
    // slash.
    EXPECT_EQ(GetResourceSearchFolder(), root + "maps/level1");
    EXPECT_EQ(ResolveResourcePath("tree.png"), root + "maps/level1/tree.png");
    EXPECT_EQ(ResolveResourcePath("../level1/tree.png"), root + "maps/level1/tree.png");
    // A name with the resources prefix ignores the search folder, so the "far" file is chosen
    // although a tree.png lies nearer.
    EXPECT_EQ(ResolveResourcePath("resources/images/tree.png"), root + "images/tree.png");
    // A name found nowhere comes back unchanged instead of as an error or an empty string.
    EXPECT_EQ(ResolveResourcePath("bush.png"), "bush.png");
    // A name in a subfolder of the search folder, its folder written in
    // another letter case (found there, and opened ignoring the case); a
    // name whose first folder is not there.
    dir.Write("game/maps/level1/Leaves/oak.png", "leaf");
    // The result keeps the letter case of the request, not that of the folder on disk.
    EXPECT_EQ(ResolveResourcePath("leaves/oak.png"), root + "maps/level1/leaves/oak.png");
    EXPECT_EQ(ResolveResourcePath("./LEAVES/./oak.png"), root + "maps/level1/LEAVES/oak.png");
    EXPECT_EQ(ResolveResourcePath("roots/oak.png"), "roots/oak.png");

    // Each thread has its own search folder.
    std::string other;
    // The new thread has set no search folder, so the name comes back as given. The join completes
    // the write to the string before it is compared.
    std::thread([&] { other = ResolveResourcePath("tree.png"); }).join();
    EXPECT_EQ(other, "tree.png");
}

TEST_F(ResourcePathsTest, ReadsStayInsideTheGamesFolders)
{
    const std::string root = dir.str() + "/game/";
    const std::string save = dir.str() + "/save";
    dir.Write("game/maps/m.xml", "<map/>");
    dir.Write("game/images/a.png", "inside");
    dir.Write("outside.png", "outside");
    dir.Write("save/users.xml", "<cPManager/>");
    dir.Write("gameplay/x.png", "a sibling whose name starts like the folder");

    // Without read folders (tools, tests) nothing is confined.
    EXPECT_TRUE(ReadAllowed(dir.str() + "/outside.png"));

    // Links inside the folder: to a file inside, to a file outside, to a
    // folder outside; and a link to the whole folder.
    std::filesystem::create_symlink(root + "images/a.png", root + "images/in_link.png");
    std::filesystem::create_symlink(dir.str() + "/outside.png", root + "images/out_link.png");
    // This link points at the parent of the game folder, so a path through it may end outside
    // (up/outside.png) or come back inside (up/game/images/a.png). The table below expects the
    // final target to decide, not the spelling.
    std::filesystem::create_symlink(dir.str(), root + "up");
    std::filesystem::create_symlink(root, dir.str() + "/game_link");

    SetResourcesFolder(root);
    // One folder ends in a slash and the other does not; both forms have to work.
    SetReadFolders({ root, save });
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        { root + "images/a.png", true },
        { ExpandResourcesPrefix("resources/images/a.png"), true },
        { ExpandResourcesPrefix("resources/maps/../images/a.png"), true },
        { save + "/users.xml", true },
        { ExpandResourcesPrefix("resources/../outside.png"), false },
        { ExpandResourcesPrefix("resources\\..\\outside.png"), false },
        { dir.str() + "/outside.png", false },
        { dir.str() + "/gameplay/x.png", false },
        { "/etc/passwd", false },
        { "../../outside.png", false },
        { root + "images/in_link.png", true },
        { root + "images/out_link.png", false },
        { root + "up/outside.png", false },
        { root + "up/game/images/a.png", true },
        { dir.str() + "/game_link/images/a.png", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadAllowed(c.path, false), c.allowed);
        std::string content;
        // The allowed files all exist, so a read succeeds exactly when the path is permitted.
        // Several refused ones, such as outside.png, exist too, so their failure comes from the
        // confinement and not from a missing file.
        EXPECT_EQ(ReadWholeFile(c.path, content), c.allowed);
    }

    // A folder looked in once and then made a link that leads out is
    // followed again: what was inside before does not stay allowed.
    dir.Write("elsewhere/b.png", "outside");
    dir.Write("game/moved/b.png", "inside");
    EXPECT_TRUE(ReadAllowed(root + "moved/b.png", false));
    // The real folder has to go first, because a link cannot be created under a name that is still
    // taken.
    std::filesystem::remove_all(root + "moved");
    std::filesystem::create_symlink(dir.str() + "/elsewhere", root + "moved");
    EXPECT_FALSE(ReadAllowed(root + "moved/b.png", false));

    // The refusal names the path and the data file that asked for it; a map's
    // bare name that climbs out of its folder is not looked up beside it.
    {
        DataFileScope asker(root + "maps/m.xml");
        SetResourceSearchFolder("resources/maps");
        // From the search folder game/maps this name would reach outside.png, which does exist, so
        // the unchanged result shows that the lookup was declined.
        EXPECT_EQ(ResolveResourcePath("../../outside.png"), "../../outside.png");
        std::string content;
        EXPECT_FALSE(ReadWholeFile(root + "maps/../../outside.png", content));
        SetResourceSearchFolder("");
    }
    EXPECT_EQ(CurrentDataFile(), "");
    EXPECT_NE(Log().find("!Warning: Refused to read outside the game's folders: " + root
                  + "maps/../../outside.png (asked by " + root + "maps/m.xml)"),
        std::string::npos)
        << Log();
    // The line break directly after the path shows that no asking file is named: this read
    // happened in the table loop, outside any DataFileScope.
    EXPECT_NE(Log().find("!Warning: Refused to read outside the game's folders: /etc/passwd\n"), std::string::npos);
}

TEST_F(ResourcePathsTest, BareFileNames)
{
    for (const char* name : { "sysdebug.log", "Tindervale Demo", ".hidden", "a..b" })
        EXPECT_TRUE(IsBareFileName(name)) << name;
    // Separators, a drive colon and control characters are all rejected. The last name contains a
    // real tab character followed by "here".
    for (const char* name : { "", ".", "..", "../x", "a/b", "a\\b", "/abs", "c:x", "tab\there" })
        EXPECT_FALSE(IsBareFileName(name)) << name;
}

TEST_F(ResourcePathsTest, ResolveFindsPackedFilesInTheSearchFolder)
{
    PakWriter writer(PakInterface::kResourcesPassword);
    writer.AddData("resources\\maps\\m1\\leaf.png", "packed");
    std::string error;
    std::string root = dir.str() + "/game/";
    // The placeholder makes the game folder exist before the pack is written into it.
    dir.Write("game/.keep", "");
    ASSERT_TRUE(writer.Write(root + "resources.pak", error)) << error;
    ASSERT_TRUE(reader.AddPakFile(root + "resources.pak"));
    SetResourcesFolder(root);
    SetResourceSearchFolder("resources\\maps\\m1\\");
    // No loose leaf.png exists, so only the pack can supply the match, yet the result has the form
    // of an ordinary path under the resources folder.
    EXPECT_EQ(ResolveResourcePath("leaf.png"), root + "maps/m1/leaf.png");
}

TEST_F(ResourcePathsTest, ForEachFileWalksLooseTrees)
{
    std::string root = dir.str() + "/cfg";
    dir.Write("cfg/a.xml", "a");
    dir.Write("cfg/b.xml", "b");
    dir.Write("cfg/.hidden.xml", "h");
    dir.Write("cfg/sub/c.xml", "c");
    dir.Write("cfg/sub/deep/d.xml", "d");

    std::vector<std::string> seen;
    auto record = [&](const std::string& path) {
        // Cuts off the root and the slash after it, so the expected lists hold relative names.
        seen.push_back(path.substr(root.size() + 1));
        return true;
    };
    EXPECT_TRUE(ForEachFile(root, true, "Loaded", record));
    // The comparison also fixes the order: a folder's own files come before its subfolders, and
    // the dot file is skipped.
    EXPECT_EQ(seen, (std::vector<std::string> { "a.xml", "b.xml", "sub/c.xml", "sub/deep/d.xml" }));
    EXPECT_NE(Log().find("Loaded " + root + "/sub/c.xml"), std::string::npos);

    seen.clear();
    EXPECT_TRUE(ForEachFile(root, false, "", record));
    EXPECT_EQ(seen, (std::vector<std::string> { "a.xml", "b.xml" }));

    // A failing file makes the result false; the folder's other files are
    // still visited, later folders are not.
    seen.clear();
    std::string before = Log();
    // The callback fails on a.xml, b.xml is still visited, and sub is never entered.
    EXPECT_FALSE(ForEachFile(root, true, "", [&](const std::string& path) {
        seen.push_back(path.substr(root.size() + 1));
        return path.find("a.xml") == std::string::npos;
    }));
    EXPECT_EQ(seen, (std::vector<std::string> { "a.xml", "b.xml" }));
    // With an empty verb the walk logs nothing, even when a file fails.
    EXPECT_EQ(Log(), before);

    int calls = 0;
    auto count = [&](const std::string&) { return ++calls, true; };
    // A missing folder, or one holding only a dot file, counts as success with no calls.
    EXPECT_TRUE(ForEachFile(dir.str() + "/missing", true, "", count));
    dir.Write("empty/.keep", "");
    EXPECT_TRUE(ForEachFile(dir.str() + "/empty", true, "", count));
    EXPECT_EQ(calls, 0);
}

TEST_F(ResourcePathsTest, ForEachFileReachesPackedSubfolders)
{
    std::string root = dir.str() + "/game/";
    PakWriter writer(PakInterface::kResourcesPassword);
    writer.AddData("resources\\cfg\\a.xml", "a");
    writer.AddData("resources\\cfg\\sub\\b.xml", "b");
    std::string error;
    dir.Write("game/cfg/loose.xml", "not listed: the pack answers the search");
    ASSERT_TRUE(writer.Write(root + "resources.pak", error)) << error;
    ASSERT_TRUE(reader.AddPakFile(root + "resources.pak"));

    std::vector<std::string> contents;
    // Entries stored under resources\cfg are reached here as the cfg folder beside the pack.
    // Reading each path inside the callback proves that the reported names can be opened, not
    // merely listed.
    EXPECT_TRUE(ForEachFile(root + "cfg", true, "", [&](const std::string& path) {
        std::string content;
        bool ok = ReadWholeFile(path, content);
        contents.push_back(content);
        return ok;
    }));
    EXPECT_EQ(contents, (std::vector<std::string> { "a", "b" }));
}

} // namespace
