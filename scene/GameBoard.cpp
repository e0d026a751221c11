/*
 * Keeps the board's screen geometry and answers whether play is held. SetScreenSize passes the
 * window size to the cameras and derives the board's origin from the zoom of the layer 14 camera;
 * SetBoardViewport and ComputeLogicalMouse later use that same camera. The free functions at the
 * end of the queries reach the current board through Peek and give a harmless answer when there is
 * none.
 */
#include "scene/GameBoard.h"

#include "app/DesignSize.h"
#include "engine/EngineLib.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Render.h"
#include "scene/LMap.h"

#include <cmath>

bool GameBoard::finishLevelLoadsAtOnce = false;

GameBoard::GameBoard() = default;

GameBoard::~GameBoard()
{
    // The animation registry keeps the prototypes by address.
    auto& registry = ENG_AnimationCommand::Registry();
    // Entries are matched by address, not by name, so a command registered under the same name by
    // another owner stays. Erasing returns the next iterator, which keeps the loop valid.
    for (auto it = registry.begin(); it != registry.end();) {
        const ENG_AnimationCommand* prototype = it->second;
        bool own = prototype == &replaceCommand || prototype == &runTasksCommand || prototype == &hideCommand
            || prototype == &pauseCommand || prototype == &stopCommand || prototype == &startCommand
            || prototype == &soundCommand || prototype == &gotoFrameCommand;
        it = own ? registry.erase(it) : std::next(it);
    }
}

// The registry receives addresses of members, so the board must stay in place until its destructor
// takes them out.
void GameBoard::RegisterAnimationCommands()
{
    ENG_AnimationCommand::Register("Replace", &replaceCommand);
    ENG_AnimationCommand::Register("RunTasks", &runTasksCommand);
    ENG_AnimationCommand::Register("Hide", &hideCommand);
    ENG_AnimationCommand::Register("Pause", &pauseCommand);
    ENG_AnimationCommand::Register("Start", &startCommand);
    ENG_AnimationCommand::Register("Stop", &stopCommand);
    ENG_AnimationCommand::Register("Sound", &soundCommand);
    ENG_AnimationCommand::Register("GotoFrame", &gotoFrameCommand);
}

bool GameBoard::WindowShown(const char* name) const { return FPSRate_::WindowShown(name); }

bool GameBoard::IsGameHeld() const
{
    return !gameStarted || enteringLevel || levelLoadWaiting || paused != 0 || IsMainMenuShown()
        || WindowShown("WindowPauseMenu");
}

bool GameHeld()
{
    const GameBoard* board = GameBoard::Peek();
    return board && board->IsGameHeld();
}

// FPSRate_::OnUnPause asks this before it lets the game resume from a low-rate pause.
bool LevelChangeWaiting()
{
    const GameBoard* board = GameBoard::Peek();
    return board && board->levelLoadWaiting;
}

LMap* ShownMap()
{
    const GameBoard* board = GameBoard::Peek();
    return board ? board->gameMap.get() : nullptr;
}

// The origin is computed after the camera reset because it depends on the resulting zoom. It
// centres the board: a 1920 wide window with a zoomed board width of 1600 gives 160, and a board
// wider than the window gives a negative origin.
void GameBoard::SetScreenSize(int width, int height)
{
    view.windowWidth = width;
    view.windowHeight = height;
    windowWidth = width;
    windowHeight = height;
    view.ResetCameras(false);
    if (ENG_Camera2d* main = view.GetLayerCamera(14)) {
        boardOriginX = int((float(width) - float(kDesignWidth) * main->zoomX) * 0.5f);
        boardOriginY = int((float(height) - float(kDesignHeight) * main->zoomY) * 0.5f);
    }
}

// Each axis is checked separately, since dividing by a zero or non-finite zoom gives no usable
// position. An offset of 300 at zoom 1.5 becomes 200.
void GameBoard::ComputeLogicalMouse()
{
    ENG_Camera2d* main = view.GetLayerCamera(14);
    if (!main)
        return;
    // A zoom that maps nothing keeps the last position.
    if (std::isfinite(main->zoomX) && main->zoomX > 0.0f)
        logicalMouseX = int(float(mouseOffsetX) / main->zoomX);
    if (std::isfinite(main->zoomY) && main->zoomY > 0.0f)
        logicalMouseY = int(float(mouseOffsetY) / main->zoomY);
}

void GameBoard::ClearScreen()
{
    if (!engine || !engine->render)
        return;
    // Covers the full window, including the margins outside the board; SetBoardViewport narrows it
    // again.
    if (engine->render->backEnd)
        engine->render->backEnd->SetViewport(0, 0, windowWidth, windowHeight);
    engine->render->ClearScreen();
}

void GameBoard::SetBoardViewport()
{
    ENG_Camera2d* main = view.GetLayerCamera(14);
    CEngineLib* active = CEngineLib::Peek();
    OpenGLRender* gl = active && active->render ? active->render->backEnd.get() : nullptr;
    if (!main || !gl)
        return;
    gl->SetViewport(boardOriginX, boardOriginY, int(float(kDesignWidth) * main->zoomX), int(float(kDesignHeight) * main->zoomY));
    gl->ApplyCamera(*main);
}
