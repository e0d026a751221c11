#pragma once

#include "app/SingletonTemplate.h"

class BaseGUI;
class CEngineLib;
class GameBoard;
class LMap;

// The registry of minigame prototypes. Created on the main thread by the
// board's initialisation (before the loader thread registers the
// prototypes) and deleted by the board's finalisation.
class MiniGameManager : public SingletonTemplate<MiniGameManager> {
public:
    // What the minigames draw on and talk to.
    void SetContext(CEngineLib* engine, LMap* map, BaseGUI* gui, GameBoard* board)
    {
        this->engine = engine;
        this->map = map;
        this->gui = gui;
        this->board = board;
    }
    // The per-frame step of the running minigame (none runs yet).
    void Update(int /*mouseX*/, int /*mouseY*/, bool /*mouseFree*/) {}

    CEngineLib* engine = nullptr;
    LMap* map = nullptr;
    BaseGUI* gui = nullptr;
    GameBoard* board = nullptr;
};

// Creates one prototype of each minigame and registers it under its name;
// runs on the loader thread. There are no minigames yet.
void RegisterMiniGames();
