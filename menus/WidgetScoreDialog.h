#pragma once

#include "quest/Score.h"
#include "scene/Node.h"
#include "widgets/WidgetDialog.h"

#include <map>
#include <string>


// The rank notice "WindowScore": the ranking's title in the text node
// "ranktext_main", the rank's text in "ranktext" (game texts "rank_" +
// ranking and "rank_" + ranking + "_" + rank), and of the pictures named
// "rank_..." only those two. With "ScoreShowCentered" (1) it is a modal
// dialog where the layout puts it; otherwise it slides in over 500 ms from
// the nearer side of the screen and out again. Closed by "ButtonClose",
// Escape (once still) or its auto-hide delay; taken away at once when the
// level it was shown on is left. Script events "Show" and
// "ShowEffectEnd" (when the slide-in ends).
class WidgetScoreDialog : public WidgetDialog, public RankNotice {
public:
    WidgetScoreDialog() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void OnHide() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape closes the notice once it stands still (Close).
    bool OnEscape() override;
    void OnMoveFinished() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;

    void SetRank(const std::string& rankingId, const std::string& rankId) override;
    void ShowNotice() override { RequestShow(false); }
    // Hidden at once, without the slide or fade, when the level is left.
    void HideNotice() override;
    // Hides through the hide delay when visible and still.
    void Close();

    KTGUI::GUIElement* closeButton = nullptr;
    std::map<std::string, NodeHandle> pictures;
    std::map<std::string, NodeHandle> texts;
    bool centered = true;
    int slideStartX = 0;
    int slideStartY = 0;
    int slideEndX = 0;
    int slideEndY = 0;
    bool showEffect = false;
    bool slidingOut = false;
    // Set while HideNotice hides: OnHide then skips the slide-out.
    bool hidingAtOnce = false;
};
