/*
 * Pure helpers that keep no state between calls and work only on their arguments. The page list
 * read from XML is turned into display order by a second step, and the set of reached names built
 * from the rankings is what the tint lookup tests picture names against, by exact match.
 */
#include "menus/SideMenuRules.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

int CreditLineAlpha(float y, const CreditBand& band, CreditPlace& place)
{
    // Keeps the divisions below from dividing by zero or flipping sign.
    const float fade = band.fade > 0.0f ? band.fade : 1.0f;
    float f = 0.0f;
    if (y > band.bottom) {
        // With bottom 300 and fade 30, a line at 315 gives f = 127.5 and so alpha 127.
        f = std::min(255.0f, (y - band.bottom) * 255.0f / fade);
        place = CreditPlace::Below;
    } else if (y < band.top) {
        f = (band.top - y) * 255.0f / fade;
        // Strictly greater: a line exactly one fade above the top has alpha 0 but keeps its old
        // place.
        if (f > 255.0f) {
            f = 255.0f;
            place = CreditPlace::Gone;
        }
    } else {
        place = CreditPlace::Inside;
    }
    // The negated test also catches NaN, which f < 0 would miss and which has no defined
    // conversion to int.
    if (!(f >= 0.0f)) // NaN from a line placed at infinity
        f = 255.0f;
    return std::clamp(int(std::trunc(255.0f - f)), 0, 255);
}

std::vector<PageEntry> ReadPageList(const tinyxml2::XMLDocument& document)
{
    std::vector<PageEntry> entries;
    const tinyxml2::XMLElement* pages = document.FirstChildElement("Pages");
    if (!pages)
        return entries;
    for (const tinyxml2::XMLElement* page = pages->FirstChildElement("page"); page;
         page = page->NextSiblingElement("page")) {
        const char* id = page->Attribute("id");
        const char* mapFile = page->Attribute("mapfile");
        if (id && mapFile)
            entries.push_back(PageEntry { id, mapFile });
    }
    return entries;
}

std::vector<std::string> PageOrder(const std::vector<PageEntry>& entries)
{
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const PageEntry& entry : entries)
        ids.push_back(entry.id);
    // Sorting must come first, as unique drops only neighbouring repeats. Byte order puts "page10"
    // before "page2".
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::set<std::string> ReachedRankNames(const std::vector<ReachedRanking>& reached)
{
    static const std::string kScore = "_score";
    std::set<std::string> names;
    for (const ReachedRanking& ranking : reached) {
        names.insert("rank_" + ranking.rankingId);
        for (const std::string& rank : ranking.rankIds) {
            if (rank.empty())
                continue;
            const std::string name = "rank_" + ranking.rankingId + "_" + rank;
            names.insert(name);
            // Searches the whole name, ranking id included: ranking "a" with rank "x_score" also
            // adds "rank_a_x_facebook".
            const size_t score = name.find(kScore);
            if (score != std::string::npos)
                names.insert(name.substr(0, score) + "_facebook");
        }
    }
    return names;
}

uint32_t RankPictureTint(const std::string& nodeName, const std::set<std::string>& reached, uint32_t disabledTint)
{
    return reached.count(nodeName) ? 0xffffffu : disabledTint;
}

std::string AchievementIdOf(const std::string& rankNodeName)
{
    static const std::string kScore = "_score";
    // The size test keeps the unsigned subtraction from wrapping on short names.
    if (rankNodeName.size() >= kScore.size()
        && rankNodeName.compare(rankNodeName.size() - kScore.size(), kScore.size(), kScore) == 0)
        return rankNodeName.substr(0, rankNodeName.size() - kScore.size());
    return rankNodeName;
}

std::wstring ReplaceProjectName(const std::wstring& text, const std::wstring& title)
{
    static const std::wstring kKey = L"{projectname}";
    std::wstring out;
    size_t from = 0;
    for (size_t at = text.find(kKey); at != std::wstring::npos; at = text.find(kKey, from)) {
        out.append(text, from, at - from);
        out += title;
        // Continues after the key in the source text, so a title that itself contains the key is
        // not expanded again.
        from = at + kKey.size();
    }
    out.append(text, from, std::wstring::npos);
    return out;
}
