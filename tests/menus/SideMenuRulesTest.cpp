// The rules of the side menus without their windows: credit line fading,
// pages files, rank picture tints and the names they are keyed by.
#include "menus/SideMenuRules.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

namespace {

TEST(CreditLines, FadeInBelowTheBandAndOutAboveIt)
{
    // Alpha is 255 times the covered share of the fade, cut to a whole number: at y 315 the line
    // is 15 of 30 units in, 127.5, so 127.
    struct Case {
        float y;
        int alpha;
        CreditPlace place;
    };
    // Defaults: top 100, bottom 300, fade 30; every line starts below.
    const Case cases[] = {
        { 400.0f, 0, CreditPlace::Below },
        { 330.0f, 0, CreditPlace::Below },
        { 315.0f, 127, CreditPlace::Below },
        { 300.0f, 255, CreditPlace::Inside },
        { 200.0f, 255, CreditPlace::Inside },
        { 100.0f, 255, CreditPlace::Inside },
        { 85.0f, 127, CreditPlace::Inside }, // fading out, not gone yet
        { 70.0f, 0, CreditPlace::Inside },   // fully faded but not past it
        { 69.0f, 0, CreditPlace::Gone },
    };
    CreditBand band;
    // The place is carried from row to row, so the rows must run in this order: y 315 and y 85
    // both give alpha 127, and only the place tells fading in from fading out.
    CreditPlace place = CreditPlace::Below;
    for (const Case& c : cases) {
        EXPECT_EQ(CreditLineAlpha(c.y, band, place), c.alpha) << "y " << c.y;
        EXPECT_EQ(place, c.place) << "y " << c.y;
    }
    // Moving down again brings a gone line back below the band.
    EXPECT_EQ(CreditLineAlpha(320.0f, band, place), 85);
    // The alpha of 85 above is 255 * (330 - 320) / 30. Nothing resets the place between calls, so
    // the function itself has to take it back from Gone.
    EXPECT_EQ(place, CreditPlace::Below);
}

TEST(CreditLines, AFadeOfZeroShowsAndHidesAtTheEdges)
{
    CreditBand band;
    // The expected values are those of a fade of one unit: y 99.5 is half way out and gives 127, y
    // 99 is fully out. Dividing by the zero itself could not give them.
    band.fade = 0.0f;
    CreditPlace place = CreditPlace::Below;
    EXPECT_EQ(CreditLineAlpha(301.0f, band, place), 0);
    EXPECT_EQ(CreditLineAlpha(300.0f, band, place), 255);
    EXPECT_EQ(CreditLineAlpha(99.5f, band, place), 127);
    EXPECT_EQ(CreditLineAlpha(99.0f, band, place), 0);
    EXPECT_EQ(place, CreditPlace::Inside);
    EXPECT_EQ(CreditLineAlpha(98.9f, band, place), 0);
    EXPECT_EQ(place, CreditPlace::Gone);
}

std::vector<PageEntry> Read(const char* xml)
{
    // The document dies on return, so the entries must hold their own text. A failed parse is not
    // stopped here: ReadPageList gets the document as it is and has to return an empty list.
    tinyxml2::XMLDocument document;
    document.Parse(xml);
    return ReadPageList(document);
}

TEST(PagesFile, PagesWithoutMapOrIdAreLeftOutAndIdsOrderAsText)
{
    const std::vector<PageEntry> entries = Read("<Pages><page id='2' mapfile='b.xml'/><page id='10' mapfile='c.xml'/>"
                                                "<page id='x'/><page mapfile='d.xml'/><page id='1' mapfile='a.xml'/>"
                                                "<page id='2' mapfile='e.xml'/></Pages>");
    // Six pages less the two that lack an attribute. The second page with id 2 stays in the list,
    // as entries[3], but PageOrder names that id once.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].mapFile, "b.xml");
    EXPECT_EQ(entries[3].mapFile, "e.xml");
    EXPECT_EQ(PageOrder(entries), (std::vector<std::string> { "1", "10", "2" }));
    EXPECT_TRUE(Read("<pages><page id='1' mapfile='a.xml'/></pages>").empty()) << "names are case-sensitive";
    EXPECT_TRUE(Read("not xml").empty());
}

TEST(RankPictures, ReachedNamesAndTints)
{
    const uint32_t dark = 0x282828;
    struct Case {
        const char* what;
        std::vector<ReachedRanking> reached;
        std::vector<std::pair<std::string, bool>> pictures; // name, drawn untinted
    };
    const Case cases[] = {
        { "scores off: only the empty rank",
            { { "ho", { "" } } },
            { { "rank_ho", true }, { "rank_ho_bronze", false }, { "rank_ho_gold", false } } },
        { "the third of four reached",
            { { "ho", { "", "bronze", "silver", "gold" } } },
            { { "rank_ho", true }, { "rank_ho_bronze", true }, { "rank_ho_silver", true }, { "rank_ho_gold", true },
                { "rank_ho_master", false } } },
        { "a ranking without an entry still shows itself",
            { { "puzzles", {} } },
            { { "rank_puzzles", true }, { "rank_puzzles_gold", false } } },
        { "a publishable rank also reaches its publish picture",
            { { "ho", { "", "gold_score" } } },
            { { "rank_ho_gold_score", true }, { "rank_ho_gold_facebook", true }, { "rank_ho_silver_facebook", false } } },
    };
    for (const Case& c : cases) {
        // An empty rank gives the name without a suffix, rank_ho; another rank appends its own, so
        // gold gives rank_ho_gold.
        const std::set<std::string> names = ReachedRankNames(c.reached);
        for (const auto& [picture, untinted] : c.pictures)
            EXPECT_EQ(RankPictureTint(picture, names, dark), untinted ? 0xffffffu : dark) << c.what << ": " << picture;
    }
}

TEST(RankPictures, TheAchievementCutsScoreOnlyAtTheEnd)
{
    // One suffix is removed, and only together with its underscore: rank_score_score keeps its
    // first _score, while score alone stays whole.
    const std::pair<const char*, const char*> cases[] = {
        { "rank_ho_gold_score", "rank_ho_gold" },
        { "rank_ho_score_gold", "rank_ho_score_gold" },
        { "rank_score_score", "rank_score" },
        { "_score", "" },
        { "score", "score" },
        { "gold", "gold" },
        { "", "" },
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(AchievementIdOf(name), id) << name;
}

TEST(RateIt, EveryProjectNameIsReplaced)
{
    EXPECT_EQ(ReplaceProjectName(L"Rate {projectname}! {projectname} thanks.", L"Vale"), L"Rate Vale! Vale thanks.");
    // The search has to go on behind the inserted text; starting again at the same place would
    // find the marker in the title without end.
    EXPECT_EQ(ReplaceProjectName(L"{projectname}", L"{projectname}"), L"{projectname}") << "the title is not searched";
    EXPECT_EQ(ReplaceProjectName(L"{projectname", L"Vale"), L"{projectname");
}

} // namespace
