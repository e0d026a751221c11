/*
 * Checks that a resource reads the same whether it comes from a pack, from a loose file on disk or
 * from memory. The fixture builds one folder holding both a pack and loose files, and makes its
 * own reader the active one, which OpenResource and ResourceExists then consult. The tests open
 * streams through those calls or FromMemory, compare reading and seeking, and check that existence
 * agrees with opening. The active reader is shared state, so it is put back after each test.
 */
#include "app/PakFile.h"
#include "app/PakInterface.h"
#include "app/PakWriter.h"
#include "app/ResourceStream.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// A pack holding "packed/ten.bin" beside a loose "Loose/Ten.bin" of the same
// ten bytes, with a reader of its own made the active one.
struct ResourceStreamTest : ::testing::Test {
    test::TempDir dir;
    std::string folder = dir.str() + "/data";
    PakInterface reader;
    PakInterface* previous = nullptr;
    // A fixture member, so the buffer handed to FromMemory outlives the streams made from it in a
    // test body.
    const std::string bytes = "0123456789";

    void SetUp() override
    {
        fs::create_directories(folder);
        reader.SetPassword(PakInterface::kResourcesPassword);
        // Kept before the first assertion can end SetUp early, because TearDown runs even then and
        // hands this pointer back.
        previous = PakInterface::SetInstance(&reader);
        PakWriter writer(PakInterface::kResourcesPassword);
        // The entry is stored with a resources prefix and backslashes, while the tests ask for it
        // as folder + "/packed/ten.bin".
        writer.AddData("resources\\packed\\ten.bin", bytes);
        std::string error;
        ASSERT_TRUE(writer.Write(folder + "/resources.pak", error)) << error;
        ASSERT_TRUE(reader.AddPakFile(folder + "/resources.pak"));
        dir.Write("data/Loose/Ten.bin", bytes);
        // A directory with a file-like name, for the case where a path is on disk but is no
        // resource.
        fs::create_directories(folder + "/folder.bin");
    }
    void TearDown() override { PakInterface::SetInstance(previous); }
};

// Every kind of stream reads, seeks, tells and sizes the same bytes alike.
TEST_F(ResourceStreamTest, PackDiskAndMemoryStreamsReadAlike)
{
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<ResourceStream>()>>> kinds = {
        { "pack", [&] { return OpenResource(folder + "/packed/ten.bin"); } },
        { "disk, other letter case and separators", [&] { return OpenResource(folder + "\\loose\\ten.BIN"); } },
        { "memory", [&] { return ResourceStream::FromMemory(bytes.data(), bytes.size()); } },
    };
    for (const auto& [kind, open] : kinds) {
        SCOPED_TRACE(kind);
        std::unique_ptr<ResourceStream> stream = open();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->Size(), 10);
        char buffer[16] = {};
        EXPECT_EQ(stream->Read(buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "0123");
        EXPECT_EQ(stream->Tell(), 4);
        ASSERT_TRUE(stream->Seek(-3, SEEK_END));
        EXPECT_EQ(stream->Tell(), 7);
        // From offset 7 only 3 of the 16 bytes asked for remain.
        EXPECT_EQ(stream->Read(buffer, sizeof buffer), 3u) << "a read stops at the end";
        EXPECT_EQ(std::string(buffer, 3), "789");
        EXPECT_EQ(stream->Read(buffer, 1), 0u);
        EXPECT_TRUE(stream->AtEnd());
        ASSERT_TRUE(stream->Seek(2, SEEK_SET));
        // 2 + 3 puts the position at 5, leaving 5 bytes for a request of 4 items of 2 bytes, which
        // is 8.
        ASSERT_TRUE(stream->Seek(3, SEEK_CUR));
        // Items: 2 whole items of 2 bytes, the odd byte consumed but not counted.
        EXPECT_EQ(ReadItems(*stream, buffer, 2, 4), 2u);
        EXPECT_EQ(std::string(buffer, 5), "56789");
        EXPECT_EQ(stream->Tell(), 10);
    }
}

TEST_F(ResourceStreamTest, SeeksBeforeTheStartClampInThePackAndFailInMemory)
{
    std::unique_ptr<ResourceStream> packed = OpenResource(folder + "/packed/ten.bin");
    ASSERT_NE(packed, nullptr);
    EXPECT_NE(packed->Entry(), nullptr);
    // A seek outside a packed entry still succeeds: -5 lands on 0 and 50 on the size, 10.
    EXPECT_TRUE(packed->Seek(-5, SEEK_SET));
    EXPECT_EQ(packed->Tell(), 0);
    EXPECT_TRUE(packed->Seek(50, SEEK_SET));
    EXPECT_EQ(packed->Tell(), 10);

    std::unique_ptr<ResourceStream> memory = ResourceStream::FromMemory(bytes.data(), bytes.size());
    EXPECT_FALSE(memory->Seek(-5, SEEK_SET));
    EXPECT_EQ(memory->Tell(), 0);
}

TEST_F(ResourceStreamTest, ExistenceAsksThePackAndTheDiskAndAgreesWithOpening)
{
    struct Case {
        std::string name;
        bool exists;
    };
    const std::vector<Case> cases = {
        { folder + "/packed/ten.bin", true },
        { folder + "/PACKED/TEN.BIN", true },
        { folder + "/loose/ten.bin", true },
        { folder + "\\Loose\\Ten.bin", true },
        { folder + "/missing.bin", false },
        { folder + "/folder.bin", false },
        { "", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourceExists(c.name), c.exists) << c.name;
        // For the directory only the existence answer is checked, not what opening it gives.
        if (c.name != folder + "/folder.bin")
            EXPECT_EQ(OpenResource(c.name) != nullptr, c.exists) << c.name;
    }
    // Without a reader the disk answers alone.
    PakInterface::SetInstance(nullptr);
    // This name lives only in the pack, so it is gone along with the reader.
    EXPECT_FALSE(ResourceExists(folder + "/packed/ten.bin"));
    EXPECT_TRUE(ResourceExists(folder + "/loose/ten.bin"));
    std::unique_ptr<ResourceStream> disk = OpenResource(folder + "/loose/ten.bin");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->Entry(), nullptr);
    EXPECT_NE(disk->DiskFile(), nullptr);
}

} // namespace
