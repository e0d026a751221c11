/*
 * Checks how UTFTextMap loads XML text tables, answers lookups and reports bad data. The fixture
 * owns a fresh map, a temporary folder and a log opened in that folder; a test writes small XML
 * files there, loads them into a numbered table, then compares the returned entries and the log
 * text. One test reads the demo's own text files with tinyxml2 instead and does not ask the map.
 */
#include "app/Platform.h"
#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <set>

namespace {

// Members are built top to bottom, so table must stand before texts, which points at the object
// Make() creates. The fixed seed gives each run the same random sequence.
struct TextsTest : ::testing::Test {
    test::TempDir dir;
    Owned<UTFTextMap> table;
    UTFTextMap* texts = &table.Make();
    Random random { 1234 };
    void SetUp() override
    {
        InstallRandom(&random);
        SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/"));
    }
    void TearDown() override
    {
        // random is a member and dies with the fixture, after TearDown; a pointer left installed
        // would dangle.
        InstallRandom(nullptr);
        test::RenewLog();
    }
    std::string File(const std::string& name, const std::string& body)
    {
        return dir.Write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>\n" + body + "</texts>\n");
    }
    std::string Log() const { return test::ReadFile(dir.str() + "/log.txt"); }
};

TEST_F(TextsTest, EntriesKeepRawWideAndUtf8Forms)
{
    ASSERT_TRUE(texts->Load(File("a.xml", "<text id=\"greet\" t=\"Hello\\nW\xC3\xB6rld\\t!\"/>\n"
                                          "<text id=\"plain\" t=\"\"/>\n"
                                          "<other id=\"ignored\" t=\"x\"/>\n"),
        UTFTextMap::UI));
    const TextEntry& greet = texts->GetText(UTFTextMap::UI, "greet");
    EXPECT_EQ(greet.id, "greet");
    // "\\n" in the C++ source puts a backslash and an n into the XML. raw keeps those two
    // characters, while wide and utf8 hold a real line break.
    EXPECT_EQ(greet.raw, "Hello\\nW\xC3\xB6rld\\t!");
    EXPECT_EQ(greet.wide, L"Hello\nW\u00F6rld\t!");
    EXPECT_EQ(greet.utf8, "Hello\nW\xC3\xB6rld\t!");
    EXPECT_EQ(greet.number, 0);
    EXPECT_EQ(texts->Count(UTFTextMap::UI), 2u);
    // Comparing addresses shows that misses in two different tables return one shared entry, not
    // two equal ones.
    EXPECT_EQ(&texts->GetText(UTFTextMap::UI, "ignored"), &texts->GetText(UTFTextMap::Game, "nothing"));
    EXPECT_EQ(texts->GetText(UTFTextMap::UI, "Greet").wide, L""); // ids are case-sensitive
    EXPECT_EQ(texts->GetText(7, "greet").wide, L"");
}

TEST_F(TextsTest, LaterFilesOfATableWinAndLookupsFollowTableOrder)
{
    ASSERT_TRUE(texts->Load(File("text.xml",
                                "<text id=\"shared\" t=\"first\"/><text id=\"only\" t=\"1\"/><text id=\"shared\" t=\"game\"/>"),
        1));
    EXPECT_EQ(texts->GetText(1, "shared").utf8, "game") << "the later entry of one file wins";
    EXPECT_EQ(texts->Count(1), 2u);
    ASSERT_TRUE(texts->Load(File("textStory.xml", "<text id=\"shared\" t=\"story\"/>"), 1));
    ASSERT_TRUE(texts->Load(File("textDiary.xml", "<text id=\"diary\" t=\"dear diary\"/>"), 4));
    ASSERT_TRUE(texts->Load(File("textui.xml", "<text id=\"only\" t=\"ui\"/>"), 0));
    EXPECT_EQ(texts->GetText(1, "shared").utf8, "story");
    EXPECT_EQ(texts->FindText("diary").utf8, "dear diary");
    // GetText searches only the table it is given. "diary" sits in table 4, so FindText reaches it
    // and this lookup does not.
    EXPECT_EQ(texts->GetText(0, "diary").utf8, "");
    // Tables 0 and 1 both hold this id, with "ui" and "1"; table 0 answers first.
    EXPECT_EQ(texts->FindText("only").utf8, "ui");
    EXPECT_EQ(texts->FindText("nowhere").utf8, "");
}

// A text given twice in one table is a slip of the author: only the later
// one is ever shown.
TEST_F(TextsTest, TheDemoTextsGiveEachIdOnce)
{
    const std::string folder = std::string(TV_SOURCE_DIR) + "/resources/text/en/";
    for (const char* file : { "text.xml", "textAny.xml", "textDiary.xml", "textStory.xml", "textui.xml" }) {
        SCOPED_TRACE(file);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.LoadFile((folder + file).c_str()), tinyxml2::XML_SUCCESS);
        const tinyxml2::XMLElement* root = document.FirstChildElement("texts");
        ASSERT_NE(root, nullptr);
        // The set starts empty for each file, so an id fails only when repeated within one file,
        // not when two files share it.
        std::set<std::string> ids;
        for (const tinyxml2::XMLElement* text = root->FirstChildElement("text"); text;
             text = text->NextSiblingElement("text"))
            if (const char* id = text->Attribute("id"))
                EXPECT_TRUE(ids.insert(id).second) << id << " at line " << text->GetLineNum();
    }
}

TEST_F(TextsTest, BadElementIsSkippedWithAWarning)
{
    std::string path = File("bad.xml", "<text id=\"a\" t=\"A\"/>\n<text id=\"b\"/>\n<text t=\"no id\"/>\n<text id=\"c\" t=\"C\"/>\n");
    // false means that something was skipped, not that nothing was loaded: the good entries before
    // and after the bad ones stay.
    EXPECT_FALSE(texts->Load(path, 1));
    EXPECT_EQ(texts->GetText(1, "a").utf8, "A");
    EXPECT_EQ(texts->GetText(1, "c").utf8, "C");
    EXPECT_EQ(texts->Count(1), 2u);
    EXPECT_NE(Log().find("!Warning: Text without \"t\" skipped: " + path + " line 4"), std::string::npos);
    EXPECT_NE(Log().find("!Warning: Text without \"id\" skipped: " + path + " line 5"), std::string::npos);
}

TEST_F(TextsTest, ATextLongerThanTheFontsLayOutIsKeptAndNamedWithItsLine)
{
    // 70000 characters of one word: the fonts lay out the first 65536.
    std::string path = File("long.xml", "<text id=\"a\" t=\"A\"/>\n<text id=\"long\" t=\"" + std::string(70000, 'w')
            + "\"/>\n<text id=\"edge\" t=\"" + std::string(65536, 'w') + "\"/>\n");
    EXPECT_TRUE(texts->Load(path, 1));
    EXPECT_EQ(texts->GetText(1, "long").wide.size(), 70000u);
    EXPECT_NE(Log().find("!Warning: " + path + " line 4: the text long holds 70000 characters; only the first 65536 "
                         "are ever shown"),
        std::string::npos);
    // "edge" has exactly 65536 characters, the greatest length that draws no warning.
    EXPECT_EQ(Log().find("the text edge"), std::string::npos);
}

TEST_F(TextsTest, FilesThatDoNotLoad)
{
    EXPECT_FALSE(texts->Load(dir.str() + "/missing.xml", 0));
    EXPECT_FALSE(texts->Load(dir.Write("empty.xml", ""), 0));
    EXPECT_FALSE(texts->Load(dir.Write("broken.xml", "<texts><text"), 0));
    EXPECT_TRUE(texts->LoadedFiles().empty());
    // Parsed but without "texts": false, yet remembered for a reload.
    std::string other = dir.Write("other.xml", "<strings/>");
    EXPECT_FALSE(texts->Load(other, 0));
    ASSERT_EQ(texts->LoadedFiles().size(), 1u);
    EXPECT_EQ(texts->LoadedFiles()[0].second, other);
    // The reasons name the file (given back to the caller, or else logged).
    const std::string d = dir.str() + "/";
    struct Case {
        std::string file, reason;
    };
    for (const Case& c : {
             Case { "missing.xml", "File not found or unreadable: " + d + "missing.xml" },
             Case { "empty.xml", "" }, // said as it is read: "XML file is empty"
             Case { "broken.xml", "XML parse error: " + d + "broken.xml line 1: XML_ERROR_PARSING_ELEMENT" },
             Case { "other.xml", "Can't find \"texts\" section: " + d + "other.xml" },
         }) {
        std::string reason = "unset";
        EXPECT_FALSE(texts->Load(d + c.file, 0, &reason));
        // Only the start is compared, so parser details may follow; an empty expected reason
        // therefore matches whatever came back.
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << reason;
    }
    EXPECT_FALSE(texts->Load(d + "broken.xml", 0));
    EXPECT_NE(Log().find("!Warning: XML parse error: " + d + "broken.xml line 1: "), std::string::npos) << Log();
    // Invalid UTF-8: the text is empty (with the platform's warning).
    ASSERT_TRUE(texts->Load(File("bytes.xml", "<text id=\"x\" t=\"\xFF\"/>"), 0));
    // The byte FF cannot occur in valid UTF-8, yet Load returned true: one unreadable text does
    // not fail its file.
    EXPECT_EQ(texts->GetText(0, "x").wide, L"");
}

TEST_F(TextsTest, AMissingTextIdIsReportedOncePerId)
{
    texts->WarnMissingText("nope", "maps/a.xml, text node t");
    texts->WarnMissingText("nope", "maps/b.xml, text node u");
    texts->WarnMissingText("other", "");
    texts->WarnMissingText(" ", "maps/a.xml"); // a blank text, filled in later
    const std::string log = Log();
    EXPECT_NE(log.find("!Warning: Text id not found: nope (asked by maps/a.xml, text node t)\n"), std::string::npos);
    EXPECT_EQ(log.find("maps/b.xml"), std::string::npos);
    EXPECT_NE(log.find("!Warning: Text id not found: other\n"), std::string::npos);
    // Four calls leave two lines: the second "nope" and the blank id add none.
    EXPECT_EQ(test::CountContaining(test::ReadLines(dir.str() + "/log.txt"), "Text id not found"), 2);
}

TEST_F(TextsTest, ReloadReadsEveryFileAgainInOrder)
{
    std::string first = File("one.xml", "<text id=\"k\" t=\"one\"/>");
    std::string second = File("two.xml", "<text id=\"k\" t=\"two\"/><text id=\"gone\" t=\"x\"/>");
    texts->Load(first, 1);
    texts->Load(second, 1);
    // Rewrites the file under the same path without "gone", so the reload must forget old entries
    // as well as read new ones.
    File("two.xml", "<text id=\"k\" t=\"edited\"/>");
    texts->Reload();
    EXPECT_EQ(texts->GetText(1, "k").utf8, "edited");
    EXPECT_EQ(texts->GetText(1, "gone").utf8, "");
    EXPECT_EQ(texts->LoadedFiles().size(), 2u);
}

TEST_F(TextsTest, RandomIdsNeverRepeatInARow)
{
    EXPECT_EQ(texts->GetRandomId(3), "");
    texts->Load(File("one.xml", "<text id=\"solo\" t=\"x\"/>"), 3);
    EXPECT_EQ(texts->GetRandomId(3), "solo");
    // With a single entry a repeat cannot be avoided, so the same id comes back.
    EXPECT_EQ(texts->GetRandomId(3), "solo");
    texts->Load(File("more.xml", "<text id=\"a\" t=\"x\"/><text id=\"b\" t=\"x\"/>"), 3);
    std::string previous = texts->GetRandomId(3);
    std::set<std::string> seen { previous };
    for (int i = 0; i < 200; ++i) {
        std::string id = texts->GetRandomId(3);
        EXPECT_NE(id, previous);
        seen.insert(id);
        previous = id;
    }
    // One id from one.xml and two from more.xml; a picker that merely alternated between two would
    // end with 2.
    EXPECT_EQ(seen.size(), 3u);
}

// The text under the id is the pattern; if the id is missing, the third argument serves instead.
// Hours are not padded, minutes and seconds take two digits. Milliseconds are cut, not rounded:
// 59999 gives 59 s. 3725000 ms is 3725 s = 1 * 3600 + 2 * 60 + 5, and the largest uint32_t gives
// 4294967 s = 1193 * 3600 + 2 * 60 + 47.
TEST_F(TextsTest, FormatTimeTable)
{
    texts->Load(File("ui.xml", "<text id=\"Played\" t=\"{hours}h {minutes}m {seconds}s {seconds}\"/>"), 0);
    struct Case {
        const char* id;
        uint32_t ms;
        const wchar_t* expected;
    } cases[] = {
        { "Played", 3725000, L"1h 02m 05s 05" },
        { "Played", 59999, L"0h 00m 59s 59" },
        { "Played", 0, L"0h 00m 00s 00" },
        { "Played", 4294967295u, L"1193h 02m 47s 47" },
        { "Missing", 3725000, L"1:02:05" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts->FormatTime(c.id, c.ms, "{hours}:{minutes}:{seconds}"), c.expected) << c.ms;
}

} // namespace
