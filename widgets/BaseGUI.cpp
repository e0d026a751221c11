#include "widgets/BaseGUI.h"

#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Particle.h"
#include "engine/VideoManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"

namespace {

// System cursor shapes of the cursor kinds.
int SystemShape(int kind)
{
    static const int kShapes[] = { 1, 3, 4, 5, 6, 7, 8, 9, 10, 6, 6, 6, 6, 6, 6, 2 };
    if (kind < 0 || kind > 15)
        return 1;
    return kShapes[kind];
}

ENG_VideoManager* Videos()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->videoManager : nullptr;
}

} // namespace

void BaseGUI::ApplyCursorKind(int kind)
{
    if (useSystemCursor) {
        CEngineLib* engine = CEngineLib::Peek();
        if (engine && engine->window)
            engine->window->SetSystemCursor(SystemShape(kind));
        animatedCursor = false;
        cursorKind = kind;
        return;
    }
    if (waitFlag && waitAllowed) {
        cursorKind = 15;
        return;
    }
    cursorKind = kind;
}

void BaseGUI::SetCursorPosition(float x, float y, float scaleX, float scaleY)
{
    for (ENG_Entity2d* cursor : { &mainCursor, &secondCursor, &editCursor, &heldItemCursor }) {
        cursor->SetPosition(x, y);
        cursor->SetScale(scaleX, scaleY);
    }
    if (collisionCursor) {
        collisionCursor->SetPosition(x, y);
        collisionCursor->SetScale(scaleX, scaleY);
    }
}

void BaseGUI::SetTooltip(const std::string& textId, int x, int y, const TooltipBounds& /*bounds*/, int table)
{
    tooltipId = textId;
    tooltipX = x;
    tooltipY = y;
    tooltipText.clear();
    if (!textId.empty())
        if (UTFTextMap* texts = UTFTextMap::Peek())
            tooltipText = texts->GetText(table, textId).wide;
    tooltipShown = !tooltipText.empty();
}

void BaseGUI::StartAdditiveOverlay(Node* node)
{
    overlayNode = node;
    overlayAlpha = 255;
}

void BaseGUI::FadeOutAdditiveOverlay(int alpha, bool reset)
{
    overlayAlpha = alpha;
    if (reset || alpha == 0)
        overlayNode = nullptr;
}

void BaseGUI::OnPauseGame()
{
    ++pauseCount;
    if (SoundManager* sound = SoundManager::Peek()) {
        sound->PauseChannel("Music");
        sound->PauseChannel("Sound");
    }
    if (ENG_VideoManager* videos = Videos())
        videos->PauseAll();
    TimerManager::Instance()->PauseAll();
    SetGlobalPauseFlag(true);
}

void BaseGUI::OnUnPauseGame()
{
    if (pauseCount > 0)
        --pauseCount;
    if (SoundManager* sound = SoundManager::Peek()) {
        sound->ResumeChannel("Music");
        sound->ResumeChannel("Sound");
    }
    if (ENG_VideoManager* videos = Videos())
        videos->ResumeAll();
    TimerManager::Instance()->ResumeAll();
    SetGlobalPauseFlag(false);
}
