#include "widgets/WidgetFade.h"

#include "app/Clock.h"
#include "app/NextChange.h"
#include "app/DesignSize.h"
#include "app/VarDB.h"
#include "engine/render/Render.h"
#include "quest/LevelChangePort.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/MapPreloader.h"

#include <algorithm>

WidgetFade::WidgetFade()
{
    // The layout map's default until an entry gives the fade time.
    defaultFadeTime = float(VarDB::Instance()->GetDuration("DefaultFadeTime", 255, kLongestSettingMs));
    Init(0, 0, kDesignWidth, kDesignHeight, 0, "Fade");
    HideNow();
}

void WidgetFade::Init(int /*left*/, int /*top*/, int /*w*/, int /*h*/, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(0, 0, kDesignWidth, kDesignHeight, windowLayer, windowName);
}

void WidgetFade::OnShow()
{
    if (GameBoard* board = GameBoard::Peek())
        board->fadeInputBlock = true;
    lastTick_ = CurrentClock().Ticks();
    WidgetBaseMap::OnShow();
}

void WidgetFade::OnHide()
{
    lastTick_ = CurrentClock().Ticks();
    WidgetBaseMap::OnHide();
}

void WidgetFade::Update(int /*mouseX*/, int /*mouseY*/, bool /*mouseFree*/)
{
    const uint32_t now = CurrentClock().Ticks();
    const uint32_t elapsed = now - lastTick_;
    lastTick_ = now;
    Step(float(elapsed) / 1000.0f);
    // The cover fades on the clock, frame by frame.
    PassChanges().Unknown();
}

// A fade without a board (it went with the close) changes no level.
void WidgetFade::OnFadeInFinished()
{
    if (LevelChangePort* levelChange = LevelChangePort::Installed())
        levelChange->PerformLevelLoadWhenReady();
}

void WidgetFade::OnFadeOutFinished()
{
    if (GameBoard* board = GameBoard::Peek()) {
        board->fadeInputBlock = false;
        // The memory of the level that was left stays with the heap: the
        // next level takes it again, and handing it back would hold the
        // heap's lock, and with it every allocation of the frames, for as
        // long as the pages take to go.
        if (MapPreloader* preloader = MapPreloader::Peek())
            preloader->PrefetchForLevel(board->requestLevelId);
    }
    SetVisible(false);
}

void WidgetFade::Render()
{
    if (!onScreen)
        return;
    if (GameBoard* board = GameBoard::Peek())
        board->SetBoardViewport();
    if (ENG_Render* render = ENG_Render::Current())
        render->FillRectangle(0, 0, 0, 0, 0, kDesignWidth, kDesignHeight, std::clamp(TruncateToInt(fadeValue.current), 0, 255));
    // A cover without a map of its own has no layer to draw.
    if (!nodeMap->AllNodes().empty())
        MoveZoom::Render();
}

void WidgetFly::Init(int left, int top, int /*w*/, int /*h*/, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, kDesignWidth, kDesignHeight, windowLayer, windowName);
    fadeEnabled = false;
}
