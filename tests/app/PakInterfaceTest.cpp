/*
 * Tests packs of scrambled files and the reader that serves them in place of loose files on disk.
 * A pack is built with PakWriter, or byte by byte through Record and Scramble, and added to the
 * fixture's reader; files are then asked for by path through the wrappers, which go to whichever
 * reader is the active instance. A stored name such as resources\a.txt answers to a.txt in the
 * folder that holds the pack. The password is set before a pack is added, and the active instance
 * is put back after each test.
 */
#include "app/PakFile.h"
#include "app/PakInterface.h"
#include "app/PakWriter.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned because a signed char above 0x7f would shift to a negative
    // index into digits.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The scrambling, written the plain way, to build corrupt packs by hand.
std::string Scramble(const std::string& plain, const std::string& password)
{
    std::string out = plain;
    // The password repeats over the whole file, so a byte's key depends on its offset in the pack.
    // XOR undoes itself. The password must not be empty, as its length is the divisor here.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ password[i % password.size()]);
    return out;
}

// Lowest byte first: 0xBAC04AC0 becomes C0 4A C0 BA. The brace list builds the string from four
// characters, so zero bytes stay in it.
std::string Le32(uint32_t v) { return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) }; }

// One directory record: a zero byte, the name's length in one byte (so at most 255), the name, the
// size and eight zero bytes for the time; 14 bytes plus the name in all.
std::string Record(const std::string& name, uint32_t size)
{
    return std::string(1, '\0') + char(name.size()) + name + Le32(size) + std::string(8, '\0');
}

// A fixed first word and the version, 0. Records follow these eight bytes, and a 0x80 byte ends
// the directory.
const std::string kHeader = Le32(0xBAC04AC0u) + Le32(0);

// A pack written into a temporary folder and a reader (not the program's)
// that holds it, made the active one for the wrappers.
struct PakTest : ::testing::Test {
    // Declaration order counts: folder and packPath are built from dir, and reader is destroyed
    // before dir is.
    test::TempDir dir;
    std::string folder = dir.str() + "/data";
    std::string packPath = folder + "/resources.pak";
    PakInterface reader;
    PakInterface* previous = nullptr;

    void SetUp() override
    {
        fs::create_directories(folder);
        reader.SetPassword(PakInterface::kResourcesPassword);
        previous = PakInterface::SetInstance(&reader);
        SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/"));
    }
    void TearDown() override
    {
        // reader dies with the fixture, so the active instance must stop pointing at it before
        // that.
        PakInterface::SetInstance(previous);
        test::RenewLog();
    }

    // Answers whether the reader took the pack. A failed write is reported with EXPECT, since
    // ASSERT returns without a value and cannot stand in a function that has a result.
    bool Pack(const std::vector<std::pair<std::string, std::string>>& files)
    {
        PakWriter writer(PakInterface::kResourcesPassword);
        for (const auto& [name, data] : files)
            writer.AddData(name, data);
        std::string error;
        EXPECT_TRUE(writer.Write(packPath, error)) << error;
        return reader.AddPakFile(packPath);
    }
    // Puts the given plain bytes in the pack unchanged but for the scrambling, which lets a test
    // choose each byte of the directory.
    bool RawPack(const std::string& plain)
    {
        dir.Write("data/resources.pak", Scramble(plain, PakInterface::kResourcesPassword));
        return reader.AddPakFile(packPath);
    }
    std::string In(const std::string& name) const { return folder + "/" + name; }
    std::string ReadAll(const std::string& name)
    {
        std::string content;
        EXPECT_TRUE(ReadWholeFile(name, content)) << name;
        return content;
    }
    std::vector<std::string> Search(const std::string& pattern)
    {
        std::vector<std::string> names;
        FileIterator* it = PakFindFirst(pattern);
        for (bool current = it && it->valid; current; current = PakFindNext(it))
            names.push_back(it->currentName + (it->isDirectory ? "/" : ""));
        PakFindClose(it);
        return names;
    }
};

TEST_F(PakTest, WriterMatchesGoldenVectors)
{
    PakWriter empty(PakInterface::kResourcesPassword);
    std::string bytes, error;
    ASSERT_TRUE(empty.Build(bytes, error));
    EXPECT_EQ(Hex(bytes), "ad 25 b3 c9 62 72 69 67 e8");

    PakWriter one(PakInterface::kResourcesPassword);
    one.AddData("resources\\a.txt", "hi\n");
    ASSERT_TRUE(one.Build(bytes, error));
    // Header 8, record 14 + 15 and end marker 1 put the data at byte 38; its three bytes make 41.
    EXPECT_EQ(Hex(bytes), "ad 25 b3 c9 62 72 69 67 68 7b 1f 0a 00 1c 17 00 0a 02 1b 28 0c 41 07 0b 16 71 69 67 68 74 "
                          "6d 6f 73 73 62 72 69 e7 00 1d 67");
}

// Takes the same bytes the writer test expects, so reader and writer are each held to fixed bytes
// and cannot drift together.
TEST_F(PakTest, ReaderReadsGoldenVector)
{
    const uint8_t golden[] = { 0xad, 0x25, 0xb3, 0xc9, 0x62, 0x72, 0x69, 0x67, 0x68, 0x7b, 0x1f, 0x0a, 0x00, 0x1c,
        0x17, 0x00, 0x0a, 0x02, 0x1b, 0x28, 0x0c, 0x41, 0x07, 0x0b, 0x16, 0x71, 0x69, 0x67, 0x68, 0x74, 0x6d, 0x6f,
        0x73, 0x73, 0x62, 0x72, 0x69, 0xe7, 0x00, 0x1d, 0x67 };
    dir.Write("data/resources.pak", std::string(reinterpret_cast<const char*>(golden), sizeof golden));
    ASSERT_TRUE(reader.AddPakFile(packPath));
    const PakEntry* entry = reader.FindEntry(In("A.TXT"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->storedName, "resources\\a.txt");
    EXPECT_EQ(entry->start, 38);
    EXPECT_EQ(entry->size, 3);
    EXPECT_EQ(ReadAll(In("a.txt")), "hi\n");
}

TEST_F(PakTest, EmptyPackHoldsNoFileAndStartsDataAtNine)
{
    ASSERT_TRUE(RawPack(kHeader + "\x80" + "trailing data"));
    EXPECT_EQ(reader.EntryCount(), 1u); // the pack itself
    // The pack's own path gives its raw bytes: 8 of header, 1 marker and the 13 of the trailing
    // text, which no record claims.
    EXPECT_EQ(ReadAll(packPath).size(), 9u + 13u);
}

TEST_F(PakTest, DataFollowsDirectoryInOrder)
{
    // The empty second file takes no room, so the third starts right where the first ends, five
    // bytes into the data.
    ASSERT_TRUE(Pack({ { "resources\\one.txt", "first" }, { "resources\\dir\\two.txt", "" }, { "resources\\three", "3rd" } }));
    EXPECT_EQ(ReadAll(In("one.txt")), "first");
    EXPECT_EQ(ReadAll(In("dir/two.txt")), "");
    EXPECT_EQ(ReadAll(In("dir\\..\\three")), "3rd");
}

TEST_F(PakTest, EntriesOutsideTheResourcesFolderAreNeverServed)
{
    // A pack could otherwise stand in for any file of the machine: the
    // players file, a saved game. Such entries are left out with a warning
    // and the real file is read.
    const std::string players = dir.Write("save/users.xml", "real players");
    dir.Write("data/inside.txt", "loose");
    // Four ways out: an absolute path, a climb with "..", another top folder and the bare folder
    // name. Only the last record, resources\inside.txt, is kept, and it wins over the loose file.
    ASSERT_TRUE(Pack({ { players, "forged players" }, { "resources\\..\\save\\users.xml", "climbs out" },
        { "other\\b.txt", "beside the resources" }, { "resources\\", "the folder itself" },
        { "resources\\inside.txt", "packed" } }));
    EXPECT_EQ(ReadAll(players), "real players");
    EXPECT_EQ(ReadAll(In("inside.txt")), "packed");
    EXPECT_EQ(PakOpen("other/b.txt", "rb"), nullptr);
    EXPECT_EQ(reader.EntryCount(), 2u); // inside.txt and the pack itself
    std::string log = test::ReadFile(dir.str() + "/log.txt");
    for (std::string name : { players, std::string("resources\\..\\save\\users.xml"), std::string("other\\b.txt") })
        EXPECT_NE(log.find("!Warning: Pack entry outside the resources folder ignored: " + name + " in " + packPath),
            std::string::npos)
            << name;
}

TEST_F(PakTest, OnlyRegularFilesOfASaneSizeAreReadWhole)
{
    // A folder "opens" on Linux and seeks to an absurd length; a pipe would
    // block the reader; a file beyond the cap would exhaust memory. Each is
    // refused with a warning naming it, and nothing throws.
    fs::create_directories(In("folder.xml"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // reader that opened it plainly would hang the test.
    const std::string pipe = In("pipe.xml");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = In("huge.bin");
    dir.Write("data/huge.bin", "");
    fs::resize_file(huge, kMaxWholeFileBytes + 1); // sparse: costs no disk
    // The second path differs in letter case from the folder on disk; the warning names the path
    // as found there.
    struct Case {
        std::string path;
        std::string warning;
    } cases[] = {
        { In("folder.xml"), "!Warning: Not a regular file, not read: " + In("folder.xml") },
        { In("FOLDER.xml"), "!Warning: Not a regular file, not read: " + In("folder.xml") },
        { pipe, "!Warning: Not a regular file, not read: " + pipe },
        { huge, "!Warning: File too large to read (" + std::to_string(kMaxWholeFileBytes + 1) + " bytes, at most "
                + std::to_string(kMaxWholeFileBytes) + " for a file of its kind): " + huge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Old content shows that a refusal empties the output and does not merely leave it alone.
        std::string content = "stale";
        EXPECT_FALSE(ReadWholeFile(c.path, content));
        EXPECT_EQ(content, "");
        tinyxml2::XMLDocument doc;
        EXPECT_EQ(LoadXmlDocument(doc, c.path), tinyxml2::XML_ERROR_FILE_NOT_FOUND);
        EXPECT_NE(test::ReadFile(dir.str() + "/log.txt").find(c.warning), std::string::npos);
    }
    EXPECT_EQ(PakOpen(In("folder.xml"), "rb"), nullptr);
    // A link to an endless device is no regular file either.
    fs::create_symlink("/dev/zero", In("zero.xml"));
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile(In("zero.xml"), bytes));
    EXPECT_NE(test::ReadFile(dir.str() + "/log.txt").find("!Warning: Not a regular file, not read: " + In("zero.xml")),
        std::string::npos);
    // Each kind of file has its limit: a document past the one of XML files
    // is refused, while the same bytes read as a plain file pass.
    const std::string bigXml = In("big.xml");
    dir.Write("data/big.xml", "<a/>");
    fs::resize_file(bigXml, kMaxXmlFileBytes + 1);
    tinyxml2::XMLDocument document;
    EXPECT_EQ(LoadXmlDocument(document, bigXml), tinyxml2::XML_ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(ReadWholeFile(bigXml, bytes));
    EXPECT_EQ(bytes.size(), kMaxXmlFileBytes + 1);
    // Writing is not the readers' business: the folder check leaves it alone.
    PakFile* out = PakOpen(In("written.txt"), "wb");
    ASSERT_NE(out, nullptr);
    PakClose(out);
}

TEST_F(PakTest, LaterRecordOfTheSameNameWins)
{
    // Both names come to text/a.xml once case and slashes are evened out, so the second replaces
    // the first.
    ASSERT_TRUE(Pack({ { "resources\\Text\\A.xml", "old" }, { "resources/text/a.XML", "new" } }));
    EXPECT_EQ(ReadAll(In("text/a.xml")), "new");
}

TEST_F(PakTest, ModesDecideBetweenPackAndDisk)
{
    ASSERT_TRUE(Pack({ { "resources\\f.txt", "packed" } }));
    for (const char* mode : { "r", "rb", "rt", "RB" }) {
        PakFile* file = PakOpen(In("f.txt"), mode);
        ASSERT_NE(file, nullptr) << mode;
        // Entry() tells the source: set for a file served from the pack, null for one on disk.
        EXPECT_NE(file->Entry(), nullptr) << mode;
        PakClose(file);
    }
    // Writing goes to the disk file of that name, even though the pack has it.
    PakFile* out = PakOpen(In("f.txt"), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Entry(), nullptr);
    PakClose(out);
    EXPECT_TRUE(fs::exists(In("f.txt")));
    // The disk file now exists and is empty, yet reading still prefers the pack.
    EXPECT_EQ(ReadAll(In("f.txt")), "packed");
    EXPECT_EQ(PakOpen(In("missing.txt"), "rb"), nullptr);
}

TEST_F(PakTest, SeekTellReadAndLineOperations)
{
    ASSERT_TRUE(Pack({ { "resources\\f.bin", std::string("0123456789") }, { "resources\\lines.txt", "ab\r\ncd\nlast" } }));
    PakFile* file = PakOpen(In("f.bin"), "rb");
    ASSERT_NE(file, nullptr);

    // The rows run in order on one handle, so SEEK_CUR counts from the row before: 3 + 2 gives 5,
    // and 10 - 50 stops at 0. Targets are held between 0 and the size, 10, and the call still
    // returns 0. INT64_MAX from the end would overflow in a plain sum.
    struct SeekCase {
        int64_t offset;
        int origin;
        int64_t expected;
    } seeks[] = {
        { 0, SEEK_END, 10 }, { 3, SEEK_SET, 3 }, { 2, SEEK_CUR, 5 }, { -1, SEEK_END, 9 },
        { 50, SEEK_SET, 10 }, { -50, SEEK_CUR, 0 }, { 5, SEEK_END, 10 }, { INT64_MAX, SEEK_END, 10 },
        { INT64_MIN, SEEK_SET, 0 },
    };
    for (const SeekCase& c : seeks) {
        EXPECT_EQ(PakSeek(file, c.offset, c.origin), 0);
        EXPECT_EQ(PakTell(file), c.expected) << c.offset << " from " << c.origin;
    }

    // 10 items of 4 bytes with 6 bytes left: 6 bytes copied, 1 item counted.
    PakSeek(file, 4, SEEK_SET);
    char buffer[40] = {};
    EXPECT_EQ(PakRead(buffer, 4, 10, file), 1u);
    EXPECT_EQ(std::string(buffer), "456789");
    EXPECT_EQ(PakTell(file), 10);
    EXPECT_TRUE(reader.AtEnd(file));
    EXPECT_EQ(PakRead(buffer, 1, 1, file), 0u);
    // Items of zero bytes give 0; a count found by dividing by the item size must not get that
    // far.
    EXPECT_EQ(PakRead(buffer, 0, 5, file), 0u);

    PakSeek(file, 0, SEEK_SET);
    EXPECT_EQ(reader.GetChar(file), '0');
    reader.UngetChar('0', file);
    EXPECT_EQ(PakTell(file), 0);
    PakClose(file);

    PakFile* lines = PakOpen(In("lines.txt"), "rt");
    std::vector<std::string> got;
    // Room for 3 means two characters and the closing null. "ab" fills the buffer, so its line end
    // arrives as a piece of its own, with the carriage return dropped; "last" splits into "la" and
    // "st".
    while (char* line = reader.GetLine(buffer, 3, lines))
        got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string> { "ab", "\n", "cd", "\n", "la", "st" }));
    PakSeek(lines, 2, SEEK_SET);
    EXPECT_EQ(reader.GetChar(lines), '\n'); // the carriage return is skipped
    PakClose(lines);
}

TEST_F(PakTest, EveryHandleKeepsItsOwnPosition)
{
    ASSERT_TRUE(Pack({ { "resources\\f.txt", "abcdef" } }));
    PakFile* a = PakOpen(In("f.txt"), "rb");
    PakFile* b = PakOpen(In("f.txt"), "rb");
    char x[4] = {}, y[4] = {};
    PakRead(x, 1, 3, a);
    PakRead(y, 1, 2, b);
    EXPECT_STREQ(x, "abc");
    EXPECT_STREQ(y, "ab");
    EXPECT_EQ(PakTell(a), 3);
    EXPECT_EQ(PakTell(b), 2);
    PakClose(a);
    PakClose(b);
}

TEST_F(PakTest, UnscramblesAnyRangeAtAnyOffset)
{
    std::mt19937 random(7);
    std::string data(20000, '\0');
    for (char& c : data)
        c = char(random());
    // The three-byte file in front shifts big.bin to offset 68 of the pack (8 + 25 + 31 + 1 + 3).
    // The reader must add those 68 bytes to the file position to find its place in the password.
    ASSERT_TRUE(Pack({ { "resources\\x", "odd" }, { "resources\\big.bin", data } }));
    PakFile* file = PakOpen(In("big.bin"), "rb");
    ASSERT_NE(file, nullptr);
    for (int64_t start : { 0, 1, 9, 10, 31, 4095, 4097, 12345 }) {
        for (size_t length : { size_t(1), size_t(33), size_t(4096), size_t(8191) }) {
            std::string out(length, '\0');
            PakSeek(file, start, SEEK_SET);
            // Only 12345 + 8191 runs past the 20000 bytes; there 7655 are left to read.
            size_t expected = std::min<size_t>(length, data.size() - size_t(start));
            EXPECT_EQ(PakRead(out.data(), 1, length, file), expected);
            EXPECT_EQ(out.substr(0, expected), data.substr(size_t(start), expected)) << start << "+" << length;
        }
    }
    PakClose(file);
}

TEST_F(PakTest, ThreadsReadTheSamePackAtOnce)
{
    std::string data(100000, 'q');
    // A step of 31 gives 256 different values before they repeat, so bytes from a wrong offset
    // show up unless they are off by a multiple of 256.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 31);
    ASSERT_TRUE(Pack({ { "resources\\shared.bin", data } }));
    std::vector<std::thread> threads;
    // The threads only count; the check is made on the main thread after the joins, which also
    // keep the captured locals alive until the last read.
    std::atomic<int> mismatches { 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                std::string content;
                if (!ReadWholeFile(In("shared.bin"), content) || content != data)
                    ++mismatches;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(PakTest, SearchListsPackedFilesBelowTheFolderRelativeToIt)
{
    // cfgx.xml shares the letters of cfg but is not below it, and loose.xml stays unlisted because
    // a packed match keeps the search off the disk.
    ASSERT_TRUE(Pack({ { "resources\\cfg\\a.xml", "a" }, { "resources\\cfg\\Sub\\b.xml", "b" },
        { "resources\\cfg\\c.txt", "c" }, { "resources\\cfgx.xml", "x" } }));
    dir.Write("data/cfg/loose.xml", "only on disk");
    EXPECT_EQ(Search(In("cfg/*")), (std::vector<std::string> { "a.xml", "c.txt", "Sub/b.xml" }));
    EXPECT_EQ(Search(In("cfg\\*.xml")), (std::vector<std::string> { "a.xml", "Sub/b.xml" }));
    EXPECT_EQ(Search(In("cfg/*.*")), (std::vector<std::string> { "a.xml", "c.txt", "Sub/b.xml" }));
    // Nothing packed matches: the real folder is searched.
    EXPECT_EQ(Search(In("cfg/*.png")), std::vector<std::string> {});
    // On disk the pattern picks files only: folders are listed after them whatever their name and
    // are not entered, so deeper/ appears but y.png does not.
    dir.Write("data/loose/z.png", "z");
    dir.Write("data/loose/deeper/y.png", "y");
    EXPECT_EQ(Search(In("loose/*.png")), (std::vector<std::string> { "z.png", "deeper/" }));
    // A pattern without a wildcard matches no packed entry.
    EXPECT_EQ(Search(In("cfg/a.xml")), std::vector<std::string> {});
}

TEST_F(PakTest, WrongPasswordAddsNothing)
{
    PakWriter writer("another password");
    writer.AddData("resources\\f.txt", "x");
    std::string error;
    ASSERT_TRUE(writer.Write(packPath, error));
    // Unscrambled with a different password the header makes no sense, and the pack is refused
    // without even its own entry being added.
    EXPECT_FALSE(reader.AddPakFile(packPath));
    EXPECT_EQ(reader.GetError(), "Invalid File or Invalid Password!");
    EXPECT_EQ(reader.EntryCount(), 0u);
    EXPECT_EQ(PakOpen(In("f.txt"), "rb"), nullptr);
}

TEST_F(PakTest, CorruptPacksAreRefusedWithoutReadingOutside)
{
    // Two sizes of 0x7FFFFFFF add up to 0xFFFFFFFE, which is -2 in signed 32 bits; the cut name
    // promises 32 bytes and has 9; the cut time has 3 of its 8. A file shorter than the header is
    // refused without an error text. "\x80" stands apart from "abcd" because a hex escape would
    // take in the letters after it.
    struct Case {
        const char* what;
        std::string plain;
        bool errorText;
    } cases[] = {
        { "empty file", "", false },
        { "short header", kHeader.substr(0, 6), false },
        { "wrong version", Le32(0xBAC04AC0u) + Le32(1) + "\x80", true },
        { "negative size", kHeader + Record("resources\\a", 0xFFFFFFF0u) + "\x80", true },
        { "data past the end", kHeader + Record("resources\\a", 5) + "\x80" + "abcd", true },
        { "sizes overflow together", kHeader + Record("resources\\a", 0x7FFFFFFF) + Record("resources\\b", 0x7FFFFFFF) + "\x80", true },
        { "record cut in its name", kHeader + std::string("\0\x20resources", 11), true },
        { "record cut in its time", kHeader + Record("resources\\a", 0).substr(0, 20), true },
        { "no end marker, sized records", kHeader + Record("resources\\a", 1), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PakInterface fresh;
        fresh.SetPassword(PakInterface::kResourcesPassword);
        dir.Write("data/resources.pak", Scramble(c.plain, PakInterface::kResourcesPassword));
        EXPECT_FALSE(fresh.AddPakFile(packPath));
        EXPECT_EQ(fresh.GetError(), c.errorText ? "Invalid File or Invalid Password!" : "");
        EXPECT_EQ(fresh.EntryCount(), 0u);
    }
    // A directory ending without its marker but with empty records is usable.
    PakInterface fresh;
    fresh.SetPassword(PakInterface::kResourcesPassword);
    dir.Write("data/resources.pak", Scramble(kHeader + Record("resources\\e", 0), PakInterface::kResourcesPassword));
    EXPECT_TRUE(fresh.AddPakFile(packPath));
    EXPECT_NE(fresh.FindEntry(In("e")), nullptr);
    EXPECT_FALSE(fresh.AddPakFile(In("no-such.pak")));
}

TEST_F(PakTest, LooseFilesAcceptBackslashesAndAnyLetterCase)
{
    dir.Write("data/Maps/Level1/Scene.XML", "<a/>");
    EXPECT_EQ(ReadAll(In("maps\\level1\\scene.xml")), "<a/>");
    EXPECT_EQ(ReadAll(In("MAPS/Level1/Scene.XML")), "<a/>");
    EXPECT_EQ(PakOpen(In("maps/level2/scene.xml"), "rb"), nullptr);
    EXPECT_EQ(FindPathIgnoreCase(In("maps/LEVEL1")), In("Maps/Level1"));
    EXPECT_EQ(Search(In("maps\\level1\\*")), std::vector<std::string> { "Scene.XML" });
}

TEST_F(PakTest, ANameFoundIgnoringCaseFollowsTheFolderAsItChanges)
{
    // An old folder's listing is kept between lookups; every change to the
    // folder shows in the next one all the same.
    dir.Write("data/pics/Old.png", "x");
    const std::filesystem::path pics = In("pics");
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The folder must look old, since the listing of an old folder is the one that is kept.
    std::filesystem::last_write_time(pics, longAgo);
    EXPECT_EQ(FindPathIgnoreCase(In("PICS/old.PNG")), In("pics/Old.png"));
    // This miss must not be remembered: the file appears in the next step.
    EXPECT_EQ(FindPathIgnoreCase(In("pics/new.png")), "");
    dir.Write("data/pics/New.png", "y");
    EXPECT_EQ(FindPathIgnoreCase(In("pics/new.png")), In("pics/New.png"));
    std::filesystem::rename(In("pics/Old.png"), In("pics/OLDER.png"));
    // The time is set back past the first one, so a check that only looked for a later time would
    // keep the old listing.
    std::filesystem::last_write_time(pics, longAgo - std::chrono::hours(1));
    EXPECT_EQ(FindPathIgnoreCase(In("pics/old.png")), "");
    EXPECT_EQ(FindPathIgnoreCase(In("pics/older.png")), In("pics/OLDER.png"));
}

TEST_F(PakTest, WrappersWorkWithoutAReader)
{
    PakInterface::SetInstance(nullptr);
    dir.Write("data/plain.txt", "0123");
    PakFile* file = PakOpen(In("PLAIN.txt"), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PakSeek(file, 0, SEEK_END), 0);
    EXPECT_EQ(PakTell(file), 4);
    PakSeek(file, 1, SEEK_SET);
    char buffer[8] = {};
    EXPECT_EQ(PakRead(buffer, 2, 2, file), 1u); // 3 bytes left: one whole item
    PakClose(file);
    // The search comes back even when it has no entry.
    FileIterator* none = PakFindFirst(In("nothing/*"));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->valid);
    PakFindClose(none);
    EXPECT_EQ(Search(In("*.txt")), std::vector<std::string> { "plain.txt" });
}

TEST_F(PakTest, WholeFileAndXmlLoading)
{
    ASSERT_TRUE(Pack({ { "resources\\doc.xml", "<root a=\"1\"/>" }, { "resources\\empty.xml", "" },
        { "resources\\bad.xml", "<root>" } }));
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(LoadXmlDocument(doc, In("doc.xml")), tinyxml2::XML_SUCCESS);
    ASSERT_NE(doc.FirstChildElement("root"), nullptr);
    EXPECT_EQ(doc.FirstChildElement("root")->IntAttribute("a"), 1);

    EXPECT_EQ(LoadXmlDocument(doc, In("empty.xml")), tinyxml2::XML_ERROR_EMPTY_DOCUMENT);
    // The root of the load before is gone: an empty file leaves no old content in doc.
    EXPECT_EQ(doc.FirstChildElement(), nullptr);
    EXPECT_NE(test::ReadFile(dir.str() + "/log.txt").find("!Warning: XML file is empty: " + In("empty.xml")),
        std::string::npos);
    EXPECT_FALSE(LoadXmlFile(doc, In("bad.xml")));
    EXPECT_EQ(LoadXmlDocument(doc, In("absent.xml")), tinyxml2::XML_ERROR_FILE_NOT_FOUND);

    std::string content = "stale";
    // An empty file is a success with no bytes, an absent one a failure; the result alone tells
    // them apart.
    EXPECT_TRUE(ReadWholeFile(In("empty.xml"), content));
    EXPECT_EQ(content, "");
    EXPECT_FALSE(ReadWholeFile(In("absent.xml"), content));
    dir.Write("data/loose.xml", "<loose/>");
    EXPECT_TRUE(LoadXmlFile(doc, In("loose.xml")));
}

} // namespace
