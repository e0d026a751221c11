#include "scene/GameBoard.h"

#include "app/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "menus/Score.h"
#include "menus/Tutorial.h"
#include "minigames/MiniGameManager.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

void GameBoard::SetResources(SharedResources* configuration)
{
    resources = configuration;
    engine = CEngineLib::Instance();
}

void GameBoard::Init()
{
    if (!engine)
        engine = CEngineLib::Instance();
    MiniGameManager::Instance()->SetContext(engine, nullptr, gui, this);
    LogLine("GameBoard::Init MiniGameManager::Instance()->init OK");
    if (engine->window)
        SetScreenSize(engine->window->width, engine->window->height);
    // Game time stands still until the loading screen resumes it.
    TimerManager::Instance()->PauseAll();
    initialised = true;
}

void GameBoard::StartGame()
{
    enteringLevel = true;
    gameStarted = true;
    fadeWindow = WidgetManager::Instance()->FindWidget("Fade");
    if (fadeWindow)
        fadeWindow->Hide();
    SoundManager::Instance()->ResumeChannel("GUI");
    LogLine("Game: StartGame");
}

void GameBoard::Update()
{
    // Alt+F4 closes, Alt+Enter toggles full screen.
    if (engine && engine->window)
        engine->window->HandleHotkeys(false);
}

void GameBoard::ClearScreen()
{
    if (!engine || !engine->render)
        return;
    if (engine->render->backEnd)
        engine->render->backEnd->SetViewport(0, 0, windowWidth, windowHeight);
    engine->render->ClearScreen();
}

void GameBoard::Render() {}

void GameBoard::Finalize()
{
    if (!initialised)
        return;
    initialised = false;

    LogLine("Finalizing: GameBoard...");
    if (engine && engine->window)
        engine->window->SetListener(nullptr);
    LogLine("Finalizing: GameBoard.Listener");
    LogLine("Finalizing: MiniGameManager");
    MiniGameManager::DeleteInstance();
    LogLine("Finalizing: LuaManager");
    LogLine("Finalizing: GameBoard.QUItemManager");
    LogLine("Finalizing: GameBoard.Map");
    LogLine("Finalizing: Cash");
    if (inventory) {
        LogLine("Finalizing: GameBoard.Inventory");
        inventory->DestroyWidgets();
    }
    if (gui) {
        LogLine("Finalizing: GameBoard.GUI");
        gui->BaseGUI::Release();
        gui->Release();
    }
    Score::DeleteInstance();
    Tutorial::DeleteInstance();
    LogLine("Finalizing: GameBoard.WidgetManager");
    WidgetManager::DeleteInstance();
    fadeWindow = nullptr;
    if (resources)
        LogLine("Finalizing: GameBoard.Resources");
    LogLine("Finalizing: GameBoard.Particles");
    LogLine("Finalizing: DCManager");
    LogLine("Finalizing: Cash");
    LogLine("Finalizing: Promo");
    LogLine("Finalizing: GameBoard OK");
}

void GameBoard::PauseGame(bool /*menu*/)
{
    if (!gameStarted || IsExit())
        return;
    if (paused)
        return;
    paused = 1;
}

void GameBoard::UnPauseGame(bool /*menu*/)
{
    CEngineLib* engine = CEngineLib::Peek();
    if (!engine || !engine->appActive || !gameStarted || IsExit())
        return;
    if (!paused)
        return;
    paused = 0;
}

void GameBoard::SetScreenSize(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
}
