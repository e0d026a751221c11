/*
 * Carries out the single steps of the board's frame by handing each one to the manager or object
 * responsible for it. Nothing is stored between calls: managers are fetched anew each time, while
 * the limiter, the listener and the GUI come in from the caller. Steps that need a part of the
 * engine look it up with Peek and quietly do nothing when it is absent, whereas the other managers
 * are used without a check. The order of the steps is left entirely to the caller.
 */
#include "scene/GameBoardParts.h"

#include "engine/AnimationManager.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Particle.h"
#include "engine/Rendering.h"
#include "engine/VideoManager.h"
#include "engine/render/Render.h"
#include "engine/sound/PlaylistManager.h"
#include "quest/Tutorial.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/FPSRate.h"
#include "scene/GameBoardListener.h"
#include "scene/GraphicMasks.h"
#include "script/LuaManager.h"
#include "widgets/BaseGUI.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"

#include <chrono>
#include <thread>

namespace {

// Gives null when the engine, its renderer or the back end is missing, so callers must test the
// result. The pointer is borrowed from the renderer and is fetched for each call rather than kept.
OpenGLRender* BackEnd()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->render ? engine->render->backEnd.get() : nullptr;
}

} // namespace

// Blocks the calling thread for at least the given time, so the whole frame waits with it.
void GameBoardParts::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GameBoardParts::UpdateFlyingItems() { QUItemManager::FlyItemManager::Update(); }

void GameBoardParts::UpdateParticles() { ENG_Particle::UpdateAll(); }

void GameBoardParts::UpdatePlaylists(bool boardPaused) { PlaylistManager::Instance()->Update(boardPaused); }

void GameBoardParts::UpdateTutorial() { Tutorial::Instance()->Update(); }

void GameBoardParts::StepFrameRate(FPSRate_& limiter, bool gameStarted) { limiter.Step(gameStarted); }

// Clears what the previous frame left behind, so a tooltip or cursor kind lasts only if something
// sets it again after this call.
void GameBoardParts::ResetTooltipAndCursor(BaseGUI& gui)
{
    gui.SetTooltip("", 0, 0, TooltipBounds {}, 1);
    gui.ApplyCursorKind(0);
    gui.waitAllowed = true;
}

bool GameBoardParts::UpdateWidgets(int mouseX, int mouseY) { return WidgetManager::Instance()->Update(mouseX, mouseY); }

void GameBoardParts::UpdateZoomZones() { ComplexNodeManager::Instance()->Update(); }

// Without an input object the GUI gets no call at all for this frame. Otherwise it receives the
// whole input state together with the mouse position, and is asked for the board layer only.
void GameBoardParts::HandleGUIInput(int mouseX, int mouseY)
{
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->input)
        GUIManager::Instance()->HandleInput(*engine->input, mouseX, mouseY, GUIManager::kBoardLayer);
}

void GameBoardParts::UpdateMiniGames(int mouseX, int mouseY, bool mouseFree)
{
    MiniGameManager::Instance()->Update(mouseX, mouseY, mouseFree);
}

void GameBoardParts::UpdateScripts(bool mouseFree) { LuaManager::Instance()->Update(mouseFree); }

void GameBoardParts::UpdateListener(GameBoardListener& listener, bool blocked) { listener.Update(blocked); }

void GameBoardParts::UpdateGUI(BaseGUI& gui) { gui.Update(); }

void GameBoardParts::CenterMask(int x, int y) { GraphicMasksManager::Instance()->mask.SetCenter(x, y); }

void GameBoardParts::UpdateMessages() { MessageDialogManager::Instance()->Update(); }

// The video manager belongs to the engine, so both are tested before the step; the animations
// below follow the same pattern.
void GameBoardParts::UpdateVideos()
{
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->videoManager)
        engine->videoManager->Update();
}

void GameBoardParts::UpdateAnimations()
{
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->animationManager)
        engine->animationManager->Update();
}

void GameBoardParts::SaveGame() { QUItemManager::Instance()->SaveGame(""); }

// Takes a text key, while ShowNotice below takes the finished wide text and goes straight to the
// box.
void GameBoardParts::AddMessage(const std::string& textKey) { MessageDialogManager::Instance()->AddMessage(textKey); }

void GameBoardParts::ShowNotice(const std::wstring& text) { MessageDialogManager::Instance()->ShowBox(text, false); }

void GameBoardParts::AskExit(BaseGUI& gui) { gui.AskExit(); }

// Without a back end the viewport stays unchanged and the caller isn't told; ApplyCamera behaves
// the same way.
void GameBoardParts::SetViewport(int x, int y, int width, int height)
{
    if (OpenGLRender* gl = BackEnd())
        gl->SetViewport(x, y, width, height);
}

void GameBoardParts::ApplyCamera(const ENG_Camera2d& camera)
{
    if (OpenGLRender* gl = BackEnd())
        gl->ApplyCamera(camera);
}

bool GameBoardParts::IsZoneLayer(int layer, bool render) { return ComplexNodeManager::Instance()->IsZoneLayer(layer, render); }

void GameBoardParts::RenderLayer(int layer) { Rendering::Instance()->RenderLayer(layer); }

void GameBoardParts::DrawMask()
{
    // While the mask is scaling, its scale advances before the drawing, so the picture shows this
    // frame's size. The step happens per draw, so drawing twice in a frame would advance it twice.
    GraphicMasksManager* masks = GraphicMasksManager::Instance();
    if (masks->scaling)
        masks->mask.UpdateScale();
    masks->mask.Draw(255);
}

void GameBoardParts::RenderGUILayer14() { GUIManager::Instance()->RenderLayer14(); }

void GameBoardParts::RenderWidgets() { WidgetManager::Instance()->Render(); }
