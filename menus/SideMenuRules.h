#pragma once

// The rules of the side menus (options, credits, help and score pages,
// rate-it and achievement publishing) that need no window: credit line
// fading, the page list of a pages file, the rank picture tints and the
// names they are keyed by.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

// Where a credit line stands against the band it scrolls through.
enum class CreditPlace { Below = 1, Inside = 2, Gone = 3 };

// The band of the credits: lines fade in over `fade` design pixels below
// `bottom`, are opaque up to `top` and fade out over `fade` above it.
struct CreditBand {
    float top = 100.0f;
    float bottom = 300.0f;
    // 0 or less is taken as 1 (no visible fade).
    float fade = 30.0f;
};

// The alpha (0..255) of a line at y, and its place: below the bottom edge
// the line is entering; inside the band it is opaque; above the top edge it
// fades and counts as gone only once fully faded (f > 255). Above the top
// edge and not yet gone, the place is left as it was.
int CreditLineAlpha(float y, const CreditBand& band, CreditPlace& place);

// One entry of a pages file ("helpPages.xml", "scorePages.xml").
struct PageEntry {
    std::string id;
    std::string mapFile;
};

// <Pages><page id=".." mapfile=".."/>...</Pages>: the pages in file order.
// A page without "mapfile" or without "id" is left out; no "Pages" element
// gives none.
std::vector<PageEntry> ReadPageList(const tinyxml2::XMLDocument& document);

// The page ids in the order the pages are shown: byte-wise order of the ids,
// a repeated id once.
std::vector<std::string> PageOrder(const std::vector<PageEntry>& entries);

// The reached ranks of one ranking: its id and the rank ids reached.
struct ReachedRanking {
    std::string rankingId;
    std::set<std::string> rankIds;
};

// The picture names counted as reached: "rank_" + ranking (always), "rank_"
// + ranking + "_" + rank for each reached rank, and for a name containing
// "_score" also its part before the first "_score" + "_facebook".
std::set<std::string> ReachedRankNames(const std::vector<ReachedRanking>& reached);

// White for a reached picture name, else the disabled tint (both
// 0x00BBGGRR).
uint32_t RankPictureTint(const std::string& nodeName, const std::set<std::string>& reached, uint32_t disabledTint);

// The achievement a rank picture publishes: the name without "_score" when
// it ends in it; any other name stands for itself.
std::string AchievementIdOf(const std::string& rankNodeName);

// Every "{projectname}" of the text replaced by the title.
std::wstring ReplaceProjectName(const std::wstring& text, const std::wstring& title);
