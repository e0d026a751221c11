// Documents: page files with and without chapters, the unlocking and
// page-turning rules, and the saved state with bad chapter values.
#include "quest/Document.h"

#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/BoardObjects.h"

#include <functional>

namespace {

// Checks a Document from its page file through unlocking and page turning to its saved state.
// LoadPages writes a page file and loads it, after which the tests change the document and compare
// it as text, through Unlocked for the list of open pages and Saved for the XML. Loading opens the
// pages of the file at once, so tests that need a locked start call ResetProgress first. The
// shared diary and guide take part only in the last test.
class DocumentTest : public questtest::QuestFixture {
protected:
    // The diary and the guide, as the owner's players' step makes them.
    test::Documents documents;
    // The document is cleared while everything the base fixture made is still there; the base
    // teardown follows.
    void TearDown() override
    {
        doc.Clear();
        QuestFixture::TearDown();
    }
    // Each call overwrites the same pages/book.xml, which is why warnings about it name that path.
    bool LoadPages(const std::string& body)
    {
        return doc.Load(Write("pages/book.xml", "<contents>" + body + "</contents>"));
    }
    // Joins two parallel lists, page ids and chapter numbers, by index into text such as "a1:1
    // b1:2". One comparison so covers the pages, their order and their chapters.
    std::string Unlocked() const
    {
        std::string out;
        const std::vector<std::string> pages = doc.GetUnlockedPages();
        for (size_t i = 0; i < pages.size(); ++i)
            out += (out.empty() ? "" : " ") + pages[i] + ":" + std::to_string(doc.GetChapterNumbers()[i]);
        return out;
    }
    // The printer runs in compact mode, without line breaks or indents, so the whole result can be
    // compared as one string.
    std::string Saved()
    {
        tinyxml2::XMLDocument out;
        tinyxml2::XMLElement* element = out.NewElement("Diary");
        out.InsertEndChild(element);
        EXPECT_TRUE(doc.SaveState(element));
        tinyxml2::XMLPrinter printer(nullptr, true);
        out.Print(&printer);
        return printer.CStr();
    }

    // A document of the test's own, separate from the diary and the guide.
    Document doc;
};

// The loose page in front of the chapters has to be dropped, because a file with chapters takes
// its pages from them alone.
const char* const kChapters = "<page id='ignored' mapfile='x.xml'/>"
                              "<chapter><page id='a1' mapfile='a1.xml'/><page id='a2' mapfile='a2.xml'/></chapter>"
                              "<chapter><page id='b1' mapfile='b1.xml'/></chapter>";

TEST_F(DocumentTest, PageFilesWithAndWithoutChapters)
{
    ASSERT_TRUE(LoadPages(kChapters));
    EXPECT_TRUE(doc.HasChapters());
    EXPECT_EQ(doc.GetChapterCount(), 2);
    EXPECT_EQ(doc.GetCurrentChapterNumber(), 1);
    // The load itself unlocks the three pages and selects chapter 1.
    EXPECT_EQ(Unlocked(), "a1:1 a2:1 b1:2");
    EXPECT_EQ(doc.GetAllPages(), (std::vector<std::string> { "a1", "a2", "b1" }));
    EXPECT_EQ(doc.GetCurrentChapter().size(), 2u);
    ASSERT_NE(doc.GetPageMap("b1"), nullptr);
    EXPECT_EQ(doc.GetPageMap("ignored"), nullptr);

    // No chapters: one chapter of the pages; a page lacking an attribute is
    // warned about with the file and skipped.
    ASSERT_TRUE(LoadPages("<page id='p1' mapfile='p1.xml'/><page mapfile='p2.xml'/><page id='p3'/>"
                          "<page id='p4' mapfile='p4.xml'/>"));
    EXPECT_FALSE(doc.HasChapters());
    // The page without an id and the page without a mapfile are left out, and the pages around
    // them keep their order.
    EXPECT_EQ(Unlocked(), "p1:1 p4:1");
    EXPECT_TRUE(Warned("Missing required page attribute: id. File: " + folder + "pages/book.xml"));
    EXPECT_TRUE(Warned("Missing required page attribute: mapfile. File: " + folder + "pages/book.xml"));

    // Without "contents": loaded, but nothing is selected or readable.
    ASSERT_TRUE(doc.Load(Write("pages/empty.xml", "<other/>")));
    EXPECT_EQ(doc.GetCurrentChapterNumber(), 0);
    EXPECT_TRUE(doc.GetUnlockedPages().empty());
    // p1 came from the load before. A file without contents still replaces the document, so the
    // old page is gone.
    EXPECT_EQ(doc.GetPageMap("p1"), nullptr);
    EXPECT_TRUE(doc.GetCurrentChapter().empty());

    // A file that does not parse leaves the document as it was.
    ASSERT_TRUE(LoadPages(kChapters));
    // The first file is cut off in the middle of a tag and the second does not exist. Both loads
    // report failure, and the three pages read before remain.
    EXPECT_FALSE(doc.Load(Write("pages/bad.xml", "<contents><page")));
    EXPECT_FALSE(doc.Load(folder + "pages/missing.xml"));
    EXPECT_EQ(doc.GetAllPages().size(), 3u);
}

TEST_F(DocumentTest, PageMapsAreFoundBesideThePageFile)
{
    // Only a1 gets a map file next to the page file. It is written before the load, so that it can
    // be found there.
    Write("pages/a1.xml", "<map/>");
    ASSERT_TRUE(LoadPages(kChapters));
    EXPECT_EQ(doc.GetPageMap("a1")->GetFileName(), folder + "pages/a1.xml");
    // A page map that is not beside it keeps the path as written.
    EXPECT_EQ(doc.GetPageMap("a2")->GetFileName(), "a2.xml");
}

TEST_F(DocumentTest, UnlockingAndTurningPages)
{
    ASSERT_TRUE(LoadPages(kChapters));
    // name only labels a failure; act makes the change, and the two strings are the whole state
    // expected after it.
    struct Case {
        const char* name;
        std::function<void(Document&)> act;
        const char* unlocked;
        const char* active;
    };
    // The cases run in order on one document, each from the state the last one left. AddPage files
    // a page under the chapter selected at that moment, not under the one in the page file: b1
    // stands in the second chapter there but becomes "b1:1". The id "x" is in no page file and is
    // accepted all the same. It goes behind a1, the last page of chapter 1, and so before a2 of
    // chapter 2.
    const std::vector<Case> cases = {
        { "reset forgets progress", [](Document& d) { d.ResetProgress(); }, "", "" },
        { "first page on an empty list goes first", [](Document& d) { d.AddPage("b1"); }, "b1:1", "b1" },
        { "an unlocked page only becomes active",
            [](Document& d) {
                d.AddPage("a1");
                d.AddPage("b1");
            },
            "b1:1 a1:1", "b1" },
        { "chapter 2 has no page yet: appended", [](Document& d) { d.SelectChapter(2); d.AddPage("a2"); },
            "b1:1 a1:1 a2:2", "a2" },
        { "after the last page of the current chapter",
            [](Document& d) {
                d.SelectChapter(1);
                d.AddPage("x");
            },
            "b1:1 a1:1 x:1 a2:2", "x" },
        { "an unlocked page selects its chapter", [](Document& d) { d.SetActivePage("a2"); }, "b1:1 a1:1 x:1 a2:2",
            "a2" },
        { "a locked page selects the last page", [](Document& d) { d.SetActivePage("zz"); }, "b1:1 a1:1 x:1 a2:2",
            "a2" },
        { "an empty id changes nothing", [](Document& d) { d.SetActivePage(""); }, "b1:1 a1:1 x:1 a2:2", "a2" },
        { "a chapter without pages has no active page", [](Document& d) { d.SelectChapter(3); }, "b1:1 a1:1 x:1 a2:2",
            "" },
        { "a locked page with nothing unlocked leaves none active",
            [](Document& d) {
                d.ResetProgress();
                d.SetActivePage("a1");
            },
            "", "" },
    };
    for (const Case& c : cases) {
        c.act(doc);
        EXPECT_EQ(Unlocked(), c.unlocked) << c.name;
        EXPECT_EQ(doc.GetActivePage(), c.active) << c.name;
    }
    // With nothing unlocked the index is -1. An unknown id in a list that has pages gives the
    // length of the list instead.
    EXPECT_EQ(doc.GetPageIndex("a1"), -1);
    // ResetProgress empties the pages but leaves the selected chapter, here the 3 chosen in the
    // case before, although the file has only two.
    EXPECT_EQ(doc.GetCurrentChapterNumber(), 3);
}

TEST_F(DocumentTest, NextAndPreviousPagesSingleAndSpread)
{
    ASSERT_TRUE(LoadPages("<page id='p0' mapfile='m'/><page id='p1' mapfile='m'/><page id='p2' mapfile='m'/>"
                          "<page id='p3' mapfile='m'/><page id='p4' mapfile='m'/>"));
    struct Case {
        const char* active;
        bool spread;
        const char* next;
        const char* prev;
    };
    // A spread turns by two pages and a single page by one. When the step would leave the list,
    // the active page stays: from p3 a spread would need index 3 + 2 = 5, but the last index is 4,
    // and from p1 it would need 1 - 2 = -1.
    const Case cases[] = {
        { "p0", false, "p1", "p0" },
        { "p0", true, "p2", "p0" },
        { "p1", true, "p3", "p1" },
        { "p2", true, "p4", "p0" },
        { "p3", true, "p3", "p1" }, // the second-last page of a spread
        { "p4", true, "p4", "p2" },
        { "p4", false, "p4", "p3" },
    };
    for (const Case& c : cases) {
        doc.SetActivePage(c.active);
        // Asking for a neighbour does not turn the page, so both questions are answered from the
        // same active page.
        EXPECT_EQ(doc.GetNextPage(c.spread), c.next) << c.active << " " << c.spread;
        EXPECT_EQ(doc.GetPrevPage(c.spread), c.prev) << c.active << " " << c.spread;
    }
    EXPECT_EQ(doc.GetPageAfter("p3"), "p4");
    // After the last page this gives an empty id, unlike GetNextPage, which stays on the page.
    EXPECT_EQ(doc.GetPageAfter("p4"), "");
    EXPECT_EQ(doc.GetPageIndex("p2"), 2);
    // An id not in the list gives the number of unlocked pages, 5, one past the last valid index.
    EXPECT_EQ(doc.GetPageIndex("nope"), 5);
    // A single unlocked page turns nowhere.
    doc.ResetProgress();
    doc.AddPage("p2");
    EXPECT_EQ(doc.GetNextPage(false), "p2");
    EXPECT_EQ(doc.GetPrevPage(true), "p2");
}

TEST_F(DocumentTest, SavedStateRoundTripWithBadChapterValues)
{
    ASSERT_TRUE(LoadPages(kChapters));
    // The entries cover a good chapter, a missing id, a number too high, one too low, a word and
    // no chapter at all.
    const tinyxml2::XMLElement* saved = Parse("<Diary active='b1'>"
                                              "<page id='a1' chapter='1'/>"
                                              "<page chapter='2'/>"
                                              "<page id='b1' chapter='7'/>"
                                              "<page id='a2' chapter='-3'/>"
                                              "<page id='x' chapter='two'/>"
                                              "<page id='y'/>"
                                              "</Diary>");
    EXPECT_TRUE(doc.LoadState(saved));
    // Chapter 7 is brought down to 2, the last one, and -3 up to 1; the word and the missing value
    // also become 1. The entry without an id is skipped. The saved order is kept, so a2 stays
    // behind b1, and ids unknown to the page file are kept too.
    EXPECT_EQ(Unlocked(), "a1:1 b1:2 a2:1 x:1 y:1");
    EXPECT_EQ(doc.GetActivePage(), "b1");
    EXPECT_EQ(Saved(), "<Diary active=\"b1\"><page id=\"a1\" chapter=\"1\"/><page id=\"b1\" chapter=\"2\"/>"
                       "<page id=\"a2\" chapter=\"1\"/><page id=\"x\" chapter=\"1\"/><page id=\"y\" chapter=\"1\"/>"
                       "</Diary>");

    // Without "active" the active page is emptied and the read says so.
    EXPECT_FALSE(doc.LoadState(Parse("<Diary><page id='a1'/></Diary>")));
    EXPECT_EQ(doc.GetActivePage(), "");
    EXPECT_FALSE(doc.LoadState(nullptr));
    EXPECT_FALSE(doc.SaveState(nullptr));

    // No chapters: no chapter attributes, and saved ones are not taken.
    ASSERT_TRUE(LoadPages("<page id='p1' mapfile='m'/>"));
    // The saved chapter 5 must leave no trace: the document writes the page back without a
    // chapter.
    EXPECT_TRUE(doc.LoadState(Parse("<Diary active='p1'><page id='p1' chapter='5'/></Diary>")));
    EXPECT_EQ(Saved(), "<Diary active=\"p1\"><page id=\"p1\"/></Diary>");

    // A document without pages ignores the saved ones.
    ASSERT_TRUE(doc.Load(Write("pages/empty.xml", "<other/>")));
    doc.LoadState(Parse("<Diary active='p1'><page id='p1'/></Diary>"));
    // The active id is kept as it was written, even though no page stands behind it.
    EXPECT_EQ(Saved(), "<Diary active=\"p1\"/>");
}

TEST_F(DocumentTest, TheDiaryAndTheGuideComeBackTogether)
{
    Document* diary = Document::DiaryInstance();
    Document* guide = Document::GuideInstance();
    // One missing element is enough for the pair to count as not read.
    EXPECT_FALSE(LoadDocumentStates(Parse("<Diary/>"), nullptr));
    const tinyxml2::XMLElement* game = Parse("<game><Diary active='d'/><Guide active='g'/></game>");
    EXPECT_TRUE(LoadDocumentStates(game->FirstChildElement("Diary"), game->FirstChildElement("Guide")));
    // Neither document has loaded any pages here, yet the active id is taken over from the saved
    // state.
    EXPECT_EQ(diary->GetActivePage(), "d");
    EXPECT_EQ(guide->GetActivePage(), "g");
    // TearDown clears only the test's own document, so these two are emptied by hand.
    diary->Clear();
    guide->Clear();
}

} // namespace
