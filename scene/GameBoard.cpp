#include "scene/GameBoard.h"

#include "engine/EngineLib.h"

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
