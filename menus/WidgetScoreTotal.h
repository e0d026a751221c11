#pragma once

#include "menus/WidgetHelp.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class ControlNodeMap;

// The achievements overview "WindowScoreTotal": a paged window whose pages
// come from "scorePages.xml". Every node named "rank_..." (of the window's
// map and of all pages) shows a ranking or one of its ranks: the reached
// ones are drawn as they are, the others tinted with "ScoreDisabledTint".
// A page control named like a rank picture is a publish button, shown on
// its own page for a reached rank; it opens "WindowPublishAchievement"
// when publishing is enabled. The publisher of this game publishes
// nothing, so the "_facebook" pictures stay hidden.
class WidgetScoreTotal : public WidgetHelp {
public:
    WidgetScoreTotal();
    ~WidgetScoreTotal() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void ReleaseControls() override;
    void Refresh() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void OnPageChanged(const std::string& pageId) override;
    void OnPageAdded(const std::string& pageId, const std::string& pageMapPath) override;
    void PreparePage(LMap& page) override;
    std::string GetPagesFileName() const override { return "scorePages.xml"; }

    // The names counted as reached, from the score's rankings now.
    void RebuildReached();
    // Tints of the rank pictures and the publish pictures' visibility.
    void ApplyTints();
    void Publish(KTGUI::GUIElement* button);

    std::map<std::string, Node*> rankNodes;
    std::set<std::string> reached;
    uint32_t disabledTint = 0x282828;
    std::map<std::string, std::unique_ptr<ControlNodeMap>> pageControls;
    // Owned by the toolkit.
    std::map<KTGUI::GUIElement*, std::string> publishButtons;
};
