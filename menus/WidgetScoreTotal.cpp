/*
 * Marks the reached rankings and ranks on the pages of an overview and offers publish buttons for
 * them. PreparePage collects the rank nodes, and OnPageAdded makes a button only for a name
 * collected before, so a page has to be prepared first. On showing, RebuildReached runs before the
 * tints and the buttons are set, because both read its result. The nodes and buttons are kept as
 * plain pointers, which ReleaseControls forgets together with the controls.
 */
#include "menus/WidgetScoreTotal.h"

#include "app/ParseUtils.h"
#include "app/VarDB.h"
#include "engine/gui/GUIButton.h"
#include "quest/Facebook.h"
#include "quest/Score.h"
#include "menus/SideMenuRules.h"
#include "menus/WidgetPublishAchievement.h"
#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/WidgetManager.h"

namespace {

// A name shorter than five characters compares unequal and needs no length test of its own.
bool StartsWithRank(const std::string& name) { return name.compare(0, 5, "rank_") == 0; }

} // namespace

// Defined here and not in the header, where ControlNodeMap is only declared: destroying the
// unique_ptr members needs the complete type.
WidgetScoreTotal::WidgetScoreTotal() = default;

WidgetScoreTotal::~WidgetScoreTotal() = default;

void WidgetScoreTotal::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetHelp::Init(left, top, w, h, windowLayer, windowName);
    // Needs nodeMap, so it has to follow the base Init.
    PreparePage(*nodeMap);
    disabledTint = ParseHexColor(VarDB::Instance()->GetString("ScoreDisabledTint", "282828"));
}

void WidgetScoreTotal::PreparePage(LMap& page)
{
    // Nodes are keyed by name: of two nodes with the same name the later one replaces the earlier.
    for (Node* node : page.AllNodes())
        if (node && StartsWithRank(node->name))
            rankNodes[node->name] = node;
}

void WidgetScoreTotal::OnPageAdded(const std::string& pageId, const std::string& pageMapPath)
{
    auto controls = std::make_unique<ControlNodeMap>();
    controls->LoadFile(pageMapPath);
    for (const auto& entry : rankNodes)
        if (controls->GetControl(entry.first))
            if (KTGUI::GUIButtonEx* button = CreateButtonFromMap(*controls, entry.first)) {
                // Hidden until OnPageChanged finds its page current and its rank reached.
                button->show = 0;
                publishButtons[button] = pageId;
            }
    pageControls[pageId] = std::move(controls);
}

void WidgetScoreTotal::RebuildReached()
{
    std::vector<ReachedRanking> rankings;
    if (Score* score = Score::Peek()) {
        const Score::AchievedRanks& achieved = score->GetAchievedRanks();
        for (const auto& ranking : score->Rankings()) {
            ReachedRanking entry { ranking->id, {} };
            // A ranking without an achieved rank is still passed on, with an empty list of ranks.
            auto found = achieved.find(ranking.get());
            if (found != achieved.end())
                entry.rankIds = found->second;
            rankings.push_back(std::move(entry));
        }
    }
    reached = ReachedRankNames(rankings);
}

void WidgetScoreTotal::ApplyTints()
{
    for (const auto& [name, node] : rankNodes) {
        node->SetTint(RankPictureTint(name, reached, disabledTint));
        // For "rank_a_facebook" the publisher is asked about "rank_a". Pictures without the suffix
        // change only their tint, not their visibility.
        const size_t facebook = name.find("_facebook");
        if (facebook != std::string::npos)
            node->SetVisible(Facebook::Peek() && Facebook::Peek()->CanPublish(name.substr(0, facebook)));
    }
}

void WidgetScoreTotal::OnShow()
{
    RebuildReached();
    ApplyTints();
    // The page is the same, but the reached names may have changed, so the buttons are worked out
    // again.
    OnPageChanged(CurrentPageId());
    WidgetHelp::OnShow();
}

void WidgetScoreTotal::OnPageChanged(const std::string& pageId)
{
    // A button shows on its own page for a reached rank, and only when the
    // publisher could post it, as its picture: this game's never can.
    for (const auto& [button, page] : publishButtons) {
        const std::string& name = button->name;
        // Without "_facebook" in the name, find gives npos and substr keeps the whole name.
        const std::string achievement = name.substr(0, name.find("_facebook"));
        button->show = page == pageId && reached.count(name) != 0 && Facebook::Peek()
            && Facebook::Peek()->CanPublish(achievement);
    }
}

void WidgetScoreTotal::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (element && publishButtons.count(element))
        Publish(element);
    else
        WidgetHelp::OnControlClick(element, x, y, button);
}

void WidgetScoreTotal::Publish(KTGUI::GUIElement* button)
{
    if (!Facebook::IsEnabled())
        return;
    WidgetManager* windows = WidgetManager::Peek();
    auto* publish = windows ? dynamic_cast<WidgetPublishAchievement*>(windows->FindWidget("WindowPublishAchievement"))
                            : nullptr;
    LMap* page = CurrentPage();
    if (!publish || !page || button->name.find("rank_") == std::string::npos)
        return;
    // The node is taken from the current page and not from rankNodes, whose entry for this name
    // may belong to another page.
    if (Node* node = page->GetNode(button->name)) {
        publish->SetAchievement(node);
        publish->RequestShow(false);
    }
}

void WidgetScoreTotal::ReleaseControls()
{
    WidgetHelp::ReleaseControls();
    rankNodes.clear();
    for (auto& entry : pageControls)
        entry.second->Clear();
    pageControls.clear();
    publishButtons.clear();
}

void WidgetScoreTotal::Refresh()
{
    // Only the tints and picture visibility are applied again; the reached names stay as the last
    // RebuildReached left them.
    WidgetHelp::Refresh();
    ApplyTints();
}
