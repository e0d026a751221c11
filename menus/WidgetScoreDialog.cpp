/*
 * Shows the picture and the texts of one rank, either as a modal dialog in its place or as a
 * notice that slides in from a side. Init chooses the mode and collects the nodes by name prefix,
 * so SetRank, which fills them, has to come after it. In sliding mode OnShow and OnHide start
 * moves, and showEffect and slidingOut let OnMoveFinished tell the end of a slide-in from that of
 * a slide-out.
 */
#include "menus/WidgetScoreDialog.h"

#include "app/DesignSize.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/gui/GUIButton.h"
#include "engine/Input.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"
#include "widgets/ScriptEvents.h"

namespace {

constexpr uint32_t kSlideMs = 500;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

void WidgetScoreDialog::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    closeButton = CreateButton("ButtonClose");
    centered = VarDB::Instance()->GetInt("ScoreShowCentered", 1) != 0;
    modal = centered;
    UpdateModalFlag();
    if (!centered) {
        slideEndX = left;
        slideEndY = top;
        slideStartY = top;
        // The start lies one pixel beyond the nearer edge: a window 300 wide in the left half
        // starts at -301. As the start height equals the end height, the slide is purely
        // horizontal.
        slideStartX = left >= kDesignWidth / 2 ? kDesignWidth + 1 : -(w + 1);
    }
    pictures.clear();
    texts.clear();
    if (nodeMap)
        for (Node* node : nodeMap->AllNodes()) {
            // The prefixes exclude each other, since "ranktext" has a "t" where "rank_" has the
            // underscore. The order of the two tests does not matter.
            if (StartsWith(node->name, "rank_"))
                pictures[node->name] = NodeHandle(node);
            else if (StartsWith(node->name, "ranktext"))
                texts[node->name] = NodeHandle(node);
        }
}

void WidgetScoreDialog::SetRank(const std::string& rankingId, const std::string& rankId)
{
    const std::string rankingKey = "rank_" + rankingId;
    if (auto found = texts.find("ranktext_main"); found != texts.end())
        if (auto* text = dynamic_cast<TextNode*>(found->second.Get()))
            text->SetTextById(UTFTextMap::Game, rankingKey);
    // Ranking "speed" with rank "gold" gives "rank_speed_gold"; with an empty rank both texts use
    // "rank_speed".
    const std::string key = rankId.empty() ? rankingKey : rankingKey + "_" + rankId;
    if (auto found = texts.find("ranktext"); found != texts.end())
        if (auto* text = dynamic_cast<TextNode*>(found->second.Get()))
            text->SetTextById(UTFTextMap::Game, key);
    // Every collected picture is set, not just the wanted ones, so nothing of an earlier rank
    // stays visible.
    for (auto& [name, handle] : pictures)
        if (Node* node = handle.Get())
            node->SetVisible(name == key || name == rankingKey);
}

void WidgetScoreDialog::OnShow()
{
    slidingOut = false;
    // The first move takes no time and puts the window at its start; the second slides it back to
    // offset 0. With an end at 100 and a start at -301 the first offset is -401.
    if (!centered) {
        // Moves are given from the layout position.
        MoveTo(slideStartX - slideEndX, slideStartY - slideEndY, 0, false);
        MoveTo(0, 0, kSlideMs, false);
    }
    // The window's "Show" event is raised as it becomes visible.
    WidgetDialog::OnShow();
    // Stays set until the slide-in ends or the window hides; OnMoveFinished clears it, which
    // limits "ShowEffectEnd" to one per showing.
    showEffect = true;
}

void WidgetScoreDialog::OnMoveFinished()
{
    if (showEffect && !slidingOut) {
        showEffect = false;
        RaiseWidgetEvent(name, "ShowEffectEnd");
    }
}

void WidgetScoreDialog::HideNotice()
{
    // A show still waiting for its delay is cancelled first, or the notice could appear after the
    // level is left.
    if (showTimer.started) {
        showTimer.Stop();
        showDelayEnabled = showDelayDefault;
    }
    if (!isVisible && !shownRequest)
        return;
    hidingAtOnce = true;
    HideNow();
    hidingAtOnce = false;
}

void WidgetScoreDialog::OnHide()
{
    if (centered || hidingAtOnce) {
        showEffect = false;
        slidingOut = false;
        WidgetDialog::OnHide();
        return;
    }
    // This path does not call the base OnHide, so shown is cleared by hand. The window itself
    // stays visible while it slides out.
    showEffect = false;
    slidingOut = true;
    shown = false;
    MoveTo(slideStartX - slideEndX, slideStartY - slideEndY, kSlideMs, true);
}

void WidgetScoreDialog::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
}

bool WidgetScoreDialog::OnEscape()
{
    // While the notice is shown, Escape counts as handled even when Close does nothing because the
    // window is still moving.
    if (!shown)
        return false;
    Close();
    return true;
}

void WidgetScoreDialog::Close()
{
    if (!isVisible || IsAnimating())
        return;
    OnCloseButton(nullptr, 0, 0, 0);
}

void WidgetScoreDialog::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // The test for null keeps a null element from matching a closeButton that has been released.
    if (element && element == closeButton) {
        Close();
        return;
    }
    WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetScoreDialog::ReleaseControls()
{
    closeButton = nullptr;
    WidgetDialog::ReleaseControls();
}
