// The board's frame on the demo game, headless under llvmpipe, in
// milliseconds per frame:
//   BM_BoardUpdate/<scene>        the board's update alone (no GL): hit test,
//                                 listener, quest logic, timers, windows;
//   BM_BoardFrame/<scene>         Update, then the render of every layer and
//                                 the buffer swap, as the main loop runs it.
// Scenes: 0 the demo's first scene, 1 a stress scene of 1,000 picture nodes
// over the thirteen scene layers (the demo's pictures, all named, so the
// hit test walks them). The mouse moves over the board every frame.
#include "app/Platform.h"
#include "quest/SharedResources.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/TTFFontManager.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "quest/QULevelManager.h"
#include "game/GameBoardFrame.h"
#include "game/GameObjects.h"
#include "scene/GameBoard.h"
#include "widgets/GUI.h"
#include "widgets/Inventory.h"

#include "scene/LMap.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kStressNodes = 1000;

const char* const kPictures[] = { "scene1/moon.png", "scene1/lantern.png", "scene1/key.png", "scene1/chest.png",
    "scene1/door.png", "scene2/book.png", "scene2/candle.tga" };

// The stress level's list and map in a temporary folder.
std::string StressLevelList()
{
    fs::path folder = fs::temp_directory_path() / "tv_bench_board";
    fs::create_directories(folder);
    std::string map = (folder / "stress.xml").string();
    std::ofstream out(map);
    out << "<map game_mode=\"0\"><nodes>\n";
    out << "<node item_id=\"t_Background\" file=\"resources/images/scene1/background.png\" x=\"512\" y=\"384\" z=\"0\""
           " layer=\"0\"/>\n";
    for (int i = 1; i < kStressNodes; ++i)
        out << "<node item_id=\"Item" << i << "\" file=\"resources/images/" << kPictures[i % 7] << "\" x=\""
            << (i * 37) % 1024 << "\" y=\"" << (i * 53) % 768 << "\" z=\"" << i % 40 << "\" layer=\"" << i % 13
            << "\"/>\n";
    out << "</nodes></map>\n";
    std::string list = (folder / "LevelList.xml").string();
    std::ofstream(list) << "<LevelList><Level id=\"stress\" nodeMapFile=\"" << map << "\"/></LevelList>\n";
    return list;
}

// The engine on the offscreen display and the board on the demo, started
// and standing in its first level; the stress level is entered on demand.
struct Game {
    // What the game's owner makes before the engine starts.
    Owned<DebugLog> engineLog;
    Owned<TTF_FontManager> fonts;
    Owned<GUIManager> toolkit;
    // Started once for the run and left standing, with its window, to the
    // end of the process.
    Owned<CEngineLib> engineMade;
    // The game's owner, which makes the board's part (and what it needs
    // beside the engine) as the game does, and ends it with the run.
    GameObjects objects;
    ~Game()
    {
        objects.Close();
        engineMade.LeaveToProcessEnd();
    }
    Game()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Platform::Instance()->SetScreenQuery([](Platform::ScreenInfo& info) {
            info = Platform::ScreenInfo { 1280, 1024, 96.0f, 96.0f };
            return true;
        });
        fs::path logs = fs::temp_directory_path() / "tv_bench_board_logs";
        fs::create_directories(logs);
        engineLog.Make();
        fonts.Make();
        toolkit.Make();
        engine = &engineMade.Make();
        engine->Init(Platform::WideFromUtf8(logs.string() + "/"), L"bench", false, false, false, 0);
        std::string demo = std::string(TV_SOURCE_DIR) + "/resources/";
        resources = std::make_unique<SharedResources>(demo, demo);
        objects.PublishResources(*resources);
        resources->LoadConfig();
        VarDB::Instance()->SetInt("FPSRated_on", 0);
        objects.MakeSound();
        objects.MakeWindowManager();
        inventory = std::make_unique<Inventory>(&gui);
        boardFrame = &objects.MakeBoard(resources.get(), &gui, inventory.get());
        board = &boardFrame->Board();
        TimerManager::Instance()->ResumeAll();
        boardFrame->flow.StartGame();
        engine->window->MakeMainContextCurrent();
    }

    void EnterStressLevel()
    {
        if (stress)
            return;
        stress = true;
        QULevelManager::Instance()->LoadLevelList(StressLevelList());
        board->immediateLoad = true;
        boardFrame->flow.RequestLevelLoad("", "stress", "currentPlayer", false);
    }

    void Update(int frame)
    {
        engine->input->mouseX = (frame * 13) % 1024;
        engine->input->mouseY = (frame * 7) % 768;
        boardFrame->Update();
    }

    void Render()
    {
        engine->render->BeginFrame();
        board->ClearScreen();
        boardFrame->Render();
        engine->window->SwapBuffers();
        // The drawing is done, not only queued.
        glFinish();
    }

    CEngineLib* engine = nullptr;
    std::unique_ptr<SharedResources> resources;
    GUI gui;
    std::unique_ptr<Inventory> inventory;
    GameBoard* board = nullptr;
    GameBoardFrame* boardFrame = nullptr;
    bool stress = false;
};

Game& TheGame(bool stress)
{
    static Game game;
    if (stress)
        game.EnterStressLevel();
    return game;
}

void BM_BoardUpdate(benchmark::State& state)
{
    Game& game = TheGame(state.range(0) != 0);
    int frame = 0;
    for (auto _ : state)
        game.Update(frame++);
    state.counters["nodes"] = double(game.board->gameMap->AllNodes().size());
}
// The demo scene first: entering the stress level replaces it.
BENCHMARK(BM_BoardUpdate)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BoardFrame(benchmark::State& state)
{
    Game& game = TheGame(state.range(0) != 0);
    int frame = 0;
    for (auto _ : state) {
        game.Update(frame++);
        game.Render();
    }
    state.counters["nodes"] = double(game.board->gameMap->AllNodes().size());
}
BENCHMARK(BM_BoardFrame)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardUpdate)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardFrame)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
