/*
 * Runs the built mkpak tool as a child process on folders in a temporary directory and judges it
 * by its exit code and by what it leaves on disk. The good pack is then opened through
 * PakInterface, so writer and reader are checked against each other.
 */
#include "app/PakFile.h"
#include "app/PakInterface.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

int RunMkpak(const std::string& arguments)
{
    std::string command = std::string(TV_BINARY_DIR) + "/tools/mkpak " + arguments + " 2>/dev/null";
    // std::system returns a wait status, so the exit code has to be taken out of it; a child that
    // did not exit normally gives -1, which matches none of the expected codes.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Mkpak, PacksAFolderTheReaderServes)
{
    test::TempDir dir;
    std::string game = dir.str() + "/game";
    dir.Write("game/Setting.xml", "<SettingList/>");
    dir.Write("game/text/en/textui.xml", "<texts/>");
    dir.Write("game/resources.pak", "an old pack, left out");
    std::string pack = game + "/resources.pak";
    ASSERT_EQ(RunMkpak(game + " " + pack), 0);

    PakInterface reader;
    reader.SetPassword(PakInterface::kResourcesPassword);
    ASSERT_TRUE(reader.AddPakFile(pack));
    const PakEntry* entry = reader.FindEntry(game + "/text/en/textui.xml");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->storedName, "resources\\text\\en\\textui.xml");
    EXPECT_NE(reader.FindEntry(game + "/Setting.xml"), nullptr);
    // Two files plus the pack's own entry: the old pack was not packed.
    EXPECT_EQ(reader.EntryCount(), 3u);

    // The file was written as "Setting.xml"; opening it in lower case checks that lookup ignores
    // case.
    PakFile* file = reader.Open(game + "/setting.xml", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[32] = {};
    // Reading at most 31 bytes leaves the zeroed last byte as the terminator EXPECT_STREQ needs.
    EXPECT_EQ(reader.Read(buffer, 1, sizeof buffer - 1, file), 14u);
    EXPECT_STREQ(buffer, "<SettingList/>");
    reader.Close(file);
}

TEST(Mkpak, ReportsBadUse)
{
    test::TempDir dir;
    EXPECT_EQ(RunMkpak(""), 2);
    EXPECT_EQ(RunMkpak(dir.str() + "/missing " + dir.str() + "/out.pak"), 1);
    EXPECT_FALSE(fs::exists(dir.str() + "/out.pak"));
}

} // namespace
