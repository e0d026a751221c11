#include "widgets/WidgetFade.h"

#include "app/Clock.h"
#include "app/VarDB.h"
#include "engine/render/Render.h"
#include "scene/GameBoard.h"
#include "scene/MapPreloader.h"

#include <algorithm>

WidgetFade::WidgetFade() { fadeTime = float(VarDB::Instance()->GetInt("DefaultFadeTime", 255)); }

void WidgetFade::ApplyLayout(WidgetLayout* entry, int windowLayer)
{
    WidgetBaseMap::ApplyLayout(entry, windowLayer);
    if (entry)
        fadeTime = defaultFadeTime;
}

void WidgetFade::StartFade(State next)
{
    state = next;
    lastTick_ = CurrentClock().Ticks();
}

void WidgetFade::Show()
{
    if (state == State::FadingIn || state == State::Opaque)
        return;
    shown = true;
    SetVisible(true);
    GameBoard::Instance()->fadeInputBlock = true;
    StartFade(State::FadingIn);
}

void WidgetFade::Hide()
{
    if (state == State::Hidden || state == State::FadingOut)
        return;
    StartFade(State::FadingOut);
}

void WidgetFade::ShowNow()
{
    shown = true;
    SetVisible(true);
    alpha = 255.0f;
    state = State::Opaque;
}

void WidgetFade::HideNow()
{
    shown = false;
    SetVisible(false);
    alpha = 0.0f;
    state = State::Hidden;
}

void WidgetFade::Update(int /*mouseX*/, int /*mouseY*/, bool /*mouseFree*/)
{
    if (state != State::FadingIn && state != State::FadingOut)
        return;
    uint32_t now = CurrentClock().Ticks();
    float elapsed = float(now - lastTick_);
    lastTick_ = now;
    float step = fadeTime > 0.0f ? 255.0f * elapsed / fadeTime : 255.0f;
    if (state == State::FadingIn) {
        alpha = std::min(255.0f, alpha + step);
        if (alpha >= 255.0f) {
            state = State::Opaque;
            GameBoard::Instance()->PerformLevelLoad();
        }
        return;
    }
    alpha = std::max(0.0f, alpha - step);
    if (alpha <= 0.0f)
        Finish();
}

void WidgetFade::Finish()
{
    GameBoard* board = GameBoard::Instance();
    board->fadeInputBlock = false;
    MapPreloader::Instance()->PrefetchForLevel(board->requestLevelId);
    HideNow();
}

void WidgetFade::Render()
{
    int value = int(alpha);
    if (value <= 0)
        return;
    GameBoard::Instance()->SetBoardViewport();
    if (ENG_Render* render = ENG_Render::Current())
        render->FillRectangle(0, 0, 0, 0, 0, 1024, 768, value);
}
