#include "game/EntryPoint.h"

#include "quest/BaseResources.h"
#include "app/Clock.h"
#include "app/FramePacer.h"
#include "game/GameObjects.h"
#include "game/Loader.h"
#include "game/MainLoader.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "app/SingletonTemplate.h"
#include "app/NextChange.h"
#include "app/StillFrames.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/MP_Manager.h"
#include "engine/render/FrameDamage.h"
#include "engine/render/GLState.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "game/GameBoardFrame.h"
#include "scene/BoardView.h"
#include "scene/ComplexNodeManager.h"
#include "script/LuaManager.h"
#include "scene/GameBoard.h"
#include "scene/MapPictures.h"
#include "widgets/GUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

MainLoopObserver* g_observer = nullptr;

// The window number of the first registered window.
constexpr int kFirstWindowNumber = 35;
// While frames stand still, a pass waits for input until the next change
// that comes by itself is due (NextChange): kStillWaitMs when something
// running on time could not say when it acts (what it changes shows this
// late at most), and kLongestStillWaitMs at most, which bounds how late
// anything that runs on time without telling it shows. The waits are no
// slow frames to the frame-rate limiter (FPSRate::idleTime).
constexpr int kStillWaitMs = 30;
constexpr int kLongestStillWaitMs = 250;

// How long a pass whose frame stands still waits for input.
int StillWaitMs()
{
    NextChange& changes = PassChanges();
    if (TimerManager* timers = TimerManager::Peek())
        timers->ReportNextLimit(changes);
    return changes.WaitMs(kStillWaitMs, kLongestStillWaitMs);
}

void JoinLoader(std::thread& loader)
{
    if (loader.joinable())
        loader.join();
}

// The current player (its play time brought up to date), or the default one
// while no player is current.
UserPlayersManager::PlayerPtr ActivePlayer()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (!players)
        return nullptr;
    UserPlayersManager::PlayerPtr player = players->GetCurrentPlayer();
    return player ? player : players->GetDefaultPlayer();
}

void MakeMainContextCurrent(CEngineLib* engine)
{
    if (engine->window->MakeMainContextCurrent() && engine->render->backEnd)
        engine->render->backEnd->SetDefaultState();
}

// boxes: the frame differs from the one shown only there (null: anywhere).
void PresentFrame(CEngineLib* engine, bool loading, const std::vector<PixelBox>* boxes = nullptr)
{
    if (g_observer)
        g_observer->OnFrameDrawn(loading);
    if (!engine->render->IsReady())
        return;
    if (boxes && engine->window->PresentBoxes(*boxes))
        return;
    OpenGLRender& backEnd = *engine->render->backEnd;
    backEnd.BeforeSwap();
    engine->window->SwapBuffers();
    backEnd.AfterSwap();
}

// The driver compiles what it draws with for each way of drawing when first
// asked for it. The game's ways are asked for before a frame a player waits
// for, each before a loading frame's clear hides what it drew: the programs
// of the game's frames and translucent fills before the first loading frame,
// which the window shows with (it is shown by its first frame); pictures
// gathered in batches, drawn with the progress picture once its pictures are
// in. Their thread has them soon after the first frame's own drawing: that
// frame, not yet shown, waits for them a while (whileHidden), so that no
// shown frame compiles. Answers whether all are warmed.
bool WarmGameDrawing(CEngineLib* engine, MainLoader& loader, int& stepsRun, bool whileHidden)
{
    ENG_Render* render = engine->render.get();
    if (!render || !render->IsReady())
        return true;
    if (stepsRun == 0) {
        GLState::Get().CanCopy();
        render->FillRectangle(0, 0, 0, 0, 0, 1, 1, 128);
        stepsRun = 1;
    }
    // Three seconds at most: the logos then show without it.
    constexpr int kWaitSteps = 1500;
    for (int step = 0; whileHidden && step < kWaitSteps && !loader.ProgressPictureBuilt(); ++step) {
        if (Platform::QuitRequested())
            break;
        ENG_Textures::RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!loader.ProgressPictureBuilt())
        return false;
    OpenGLRender& gl = *render->backEnd;
    gl.BeginBatch();
    loader.RenderProgressPicture();
    gl.EndBatch();
    stepsRun = 2;
    return true;
}

// One pass over the game frame, signed (dry: nothing drawn; boxes: drawn
// into those only); answers its signature, its draws in records.
uint64_t SignGameFrame(CEngineLib* engine, GameBoardFrame& frame, bool dry, std::vector<DrawRecord>& records,
    const std::vector<PixelBox>* boxes = nullptr)
{
    GLState& gl = GLState::Get();
    gl.BeginSignature(dry, boxes);
    engine->render->backEnd->SetDefaultState();
    frame.Board().ClearScreen();
    frame.Render();
    const uint64_t signature = gl.EndSignature();
    records = gl.TakeRecords();
    return signature;
}

// For an observer that checks them: the frame just drawn in boxes against
// the same frame drawn whole (which stays in the buffer).
// The two frames' pixels are read into buffers kept from one check to the
// next: a frame is megabytes, and fresh blocks that size would be zeroed and
// faulted in twice a frame.
void CheckFrameInBoxes(CEngineLib* engine, GameBoardFrame& frame, const std::vector<DrawRecord>& records)
{
    static std::vector<uint8_t> inBoxes;
    static std::vector<uint8_t> whole;
    engine->render->backEnd->ReadFrame(inBoxes);
    std::vector<DrawRecord> again;
    SignGameFrame(engine, frame, false, again);
    if (again == records) {
        engine->render->backEnd->ReadFrame(whole);
        g_observer->OnFrameInBoxesChecked(whole == inBoxes);
    }
}

// While the logos show, the main thread has little to do: the heap memory
// the first level's pictures will take is made resident then, so that the
// level's load does not meet memory new to the process. The level is the
// one the start will enter (the player's saved level, else the one a new
// game starts in), the level built during the loading screen.
std::unique_ptr<Platform::ResidentHeap> PrepareFirstLevelMemory(CEngineLib& engine, std::string levelId)
{
    QULevelManager* levels = QULevelManager::Peek();
    if (!levels || !engine.imageManager)
        return nullptr;
    if (levelId.empty())
        levelId = levels->currentLevelId.empty() ? levels->firstLevelId : levels->currentLevelId;
    if (levelId.empty() || !levels->IsKnownLevel(levelId))
        return nullptr;
    const std::vector<std::string> pictures = MapPictureFiles(levels->GetLevel(levelId).mapFile);
    return Platform::MakeHeapResident(PictureLoadBytes(pictures, *engine.imageManager));
}

// Whether the zoom zones took Escape: an open close-up closes as a click
// outside it closes it (the topmost, when zones of several layers are
// open); while one flies open or shut the key does nothing.
bool CloseZoneOnEscape()
{
    ComplexNodeManager* zones = ComplexNodeManager::Peek();
    if (!zones)
        return false;
    if (zones->IsAnyZoneMoving())
        return true;
    for (int layer = BoardView::kSceneLayers - 1; layer >= 0; --layer)
        if (zones->IsOpenZoneOnLayer(layer)) {
            zones->CloseOpenZoneOnLayer(layer);
            return true;
        }
    return false;
}

// Escape closes the topmost thing that can be closed, one key, one effect:
// the newest shown window that answers it (a message box, the diary, a
// popup, a menu), where a modal window keeps it from everything under it;
// else an open close-up. When nothing took it, it opens the pause window,
// unless the main menu or the pause window is shown already.
void HandleEscape(ENG_Input* input)
{
    if (!input->IsKeyPressed(EngineKey::Escape))
        return;
    WidgetManager* windows = WidgetManager::Instance();
    if (windows->HandleEscape() || CloseZoneOnEscape()) {
        input->keys[EngineKey::Escape].pressed = 0;
        return;
    }
    WidgetBase* menu = windows->FindWidget("MainMenu");
    if (menu && menu->shown)
        return;
    WidgetBase* pause = windows->FindWidget("WindowPauseMenu");
    if (pause && pause->shown)
        return;
    windows->ShowWidget("WindowPauseMenu", false);
}

// The scores announce a reached rank through the notice window
// ("WindowScore"), once the in-game windows are made.
void HandOverRankNotice(Score& score)
{
    if (score.notice)
        return;
    if (WidgetManager* windows = WidgetManager::Peek())
        score.notice = dynamic_cast<RankNotice*>(windows->FindWidget("WindowScore"));
}

// The program's life on the main thread, in its named steps: the start-up
// (configuration, the one running copy, the players, the engine, the sound,
// the interface and the board, the loading screen and its thread), the main
// loop's passes (loading, then the game) and the shutdown. What it holds
// ends in the reverse of its declaration: the loader's thread and screen,
// the owner's close, the read folders, the configuration, the owner.
class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The start-up's steps in order; false: the program ends here (another
    // copy of it runs).
    bool StartUp(int argc, char** argv);
    void RunMainLoop();
    void ShutDown();

private:
    // The start-up's steps.
    void ReadConfiguration(int argc, char** argv);
    bool AnotherCopyRuns();
    void OpenGameLogAndPlayers();
    void LoadInterfaceTexts();
    void StartEngine();
    void StartSound();
    void MakeInterfaceAndBoard();
    void StartLoading();

    // The main loop's passes.
    bool Running() const;
    void BeginPass();
    void LoadingPass();
    // The entry's steps, one loading frame at a time; true once the game
    // can start.
    bool AdvanceEntry();
    void EnterGame();
    void ReturnFreedMemoryOwed(bool now);
    void DrawLoadingFrame();
    void GamePass();
    void DrawGameFrame();
    void WaitWhileStill();

    GameObjects objects_;
    std::unique_ptr<SharedResources> resources_;
    // From the configuration's step on, the game reads only its resources
    // folder (and, once it is known, its save folder), whatever paths its
    // data names.
    struct ReadFoldersReset {
        ~ReadFoldersReset() { SetReadFolders({}); }
    } readFoldersReset_;
    // Each way out closes the owner itself; one added later that forgets
    // to still closes it while the configuration stands.
    struct ObjectsClose {
        GameObjects& objects;
        ~ObjectsClose() { objects.Close(); }
    } objectsClose_ { objects_ };

    Platform* platform_ = nullptr;
    bool saveFolderFound_ = false;
    std::string saveFolder_;
    bool vsync_ = false;
    bool fullScreen_ = true;
    bool stretch_ = false;
    CEngineLib* engine_ = nullptr;
    GameBoardFrame* frame_ = nullptr;
    GameBoard* board_ = nullptr;

    std::unique_ptr<MainLoader> loader_;
    std::optional<ScopedInstance<MainLoader>> publishedLoader_;
    std::thread loaderThread_;
    std::unique_ptr<Platform::ResidentHeap> firstLevelMemory_;
    // The level the start will enter, read once from the player's save: its
    // memory is made resident during the logos and it is built during the
    // loading screen.
    std::string startLevel_;

    ENG_Input* input_ = nullptr;
    bool loadingFinished_ = false;
    bool firstLoadingFrame_ = true;
    int warmStepsRun_ = 0;
    bool drawingWarmed_ = false;
    bool widgetsBuilt_ = false;
    // The map of the level the start enters, built during the loading
    // screen (empty: none); unset until the build is asked for.
    std::optional<std::string> firstLevelMap_;
    StartWindowPictures startPictures_;
    bool startPicturesAsked_ = false;
    // The game passes left before the heap's free blocks that the start
    // leaves are handed back, if no pass that draws nothing comes first
    // (0: none owed).
    int freedMemoryPassesLeft_ = 0;
    static constexpr int kFreedMemoryLatestPass = 50;
    // The steps after the windows' pictures are asked for, one loading
    // frame each (see AdvanceEntry); the game starts once all have run.
    int entryStepsRun_ = 0;
    static constexpr int kEntrySteps = 2;
    // The logo and loading screens change little from frame to frame: they
    // are drawn at the display's rate (60 a second without a display), and
    // each frame is finished before the next, so that the driver's queue
    // does not grow while the loader thread keeps the machine busy.
    std::optional<FramePacer> loadingPacer_;
    StillFrames stillFrames_;
    ShownFrame shownFrame_;
};

bool Program::StartUp(int argc, char** argv)
{
    ReadConfiguration(argc, argv);
    if (AnotherCopyRuns())
        return false;
    OpenGameLogAndPlayers();
    LoadInterfaceTexts();
    StartEngine();
    StartSound();
    MakeInterfaceAndBoard();
    StartLoading();
    return true;
}

// The platform (the program's first step), the resources folder, then the
// configuration: settings, the "cfg" tree and the command parameters.
void Program::ReadConfiguration(int argc, char** argv)
{
    platform_ = &objects_.MakePlatform();
    platform_->SetCommandLine(argc, argv);
    std::string resourcesFolder, folderArgument;
    if (!platform_->GetResourcesDir(resourcesFolder, folderArgument))
        SystemDebug::Instance()->Die("Resources directory wrong!", "Resources folder looked for: " + resourcesFolder);

    objects_.MakeTexts();
    resources_ = std::make_unique<SharedResources>(resourcesFolder, folderArgument);
    objects_.PublishResources(*resources_);
    SetReadFolders({ resources_->GetAbsoluteResourcesFolder(), resources_->GetResourcesFolder() });
    resources_->LoadConfig();
}

// One running copy per user and save folder, checked before this copy
// touches the log or the players file of the running one.
bool Program::AnotherCopyRuns()
{
    SharedResources& resources = *resources_;
    saveFolderFound_ = resources.LocateSaveFolder() == 0;
    saveFolder_ = Platform::Utf8FromWide(resources.GetSaveFolder());
    if (saveFolderFound_) {
        platform_->SetInstanceKey(saveFolder_);
        platform_->SetInstanceLockFile(saveFolder_ + BaseResources::kInstanceLockName);
    } else {
        platform_->SetInstanceKey(VarDB::Instance()->GetString("ProjectName", "") + "\n" + resources.GetAbsoluteResourcesFolder());
    }
    if (!platform_->CheckSingleInstance())
        return false;
    std::fprintf(stderr, "Another copy of this game is running on the save folder %s; it is asked to show its window.\n",
        saveFolderFound_ ? saveFolder_.c_str() : resources.GetAbsoluteResourcesFolder().c_str());
    objects_.Close();
    return true;
}

// The game log, then the players; the screen options of the current (or
// default) player.
void Program::OpenGameLogAndPlayers()
{
    if (saveFolderFound_) {
        resources_->OpenGameLog();
        AddReadFolder(saveFolder_);
        resources_->RemoveStaleTemporaryFiles();
    }
    objects_.LoadPlayers();

    vsync_ = VarDB::Instance()->GetInt("WindowVSync", 0) != 0;
    if (UserPlayersManager::PlayerPtr player = ActivePlayer()) {
        fullScreen_ = player->mFullScreen;
        stretch_ = player->mStretchScreen;
    }
}

// The interface texts (the window title is one of them), announced as the
// engine's start begins.
void Program::LoadInterfaceTexts()
{
    LogLine("Loading: Engine init...");
    LogLine("Loading: Unicode Text Map init...");
    UTFTextMap* texts = UTFTextMap::Instance();
    LogLine("Loading: Unicode Text Map init Ok");
    std::string language = platform_->GetLanguage();
    LogLine("Loading resources: Unicode Texts UI...");
    if (!texts->Load(ResolveResourcePath("resources/text/" + language + "/textui.xml"), UTFTextMap::UI))
        LogWarning("Loading resources: Unicode Texts UI failed!");
    else
        LogLine("Loading resources: Unicode Texts UI Ok");
}

// The engine and the window; the window's events reach the game through
// its port. Then the fonts.
void Program::StartEngine()
{
    const std::wstring engineLogFolder = resources_->GetSaveFolder();
    const int logLevel = VarDB::Instance()->GetInt("DebugModeLogLevel", 0);
    engine_ = &objects_.MakeEngine();
    engine_->iconId = 104;
    if (!engine_->Init(engineLogFolder, resources_->GetWindowTitle(), vsync_, fullScreen_, stretch_, logLevel))
        SystemDebug::Instance()->Die(
            "Engine init failed!", "The engine log is in " + Platform::Utf8FromWide(engineLogFolder));
    LogLine("Loading: Engine init Ok");
    // Textures made during the rest of start-up go to the shared lists.
    TakeSecondContext();
    engine_->window->SetCursorVisible(true, true);

    LogLine("Loading: TTF Fonts...");
    resources_->AddTTFFont();
    LogLine("Loading: TTF Fonts Ok");
}

void Program::StartSound()
{
    LogLine("Loading: Sound Manager init...");
    SoundManager* sound = &objects_.MakeSound();
    if (engine_->window->InitSound([sound](void* nativeWindow) { return sound->Init(nativeWindow); }))
        LogLine("Loading: Sound Manager init Ok");
    else
        LogWarning("Sound Manager init failed!");
}

// The game interface and the board.
void Program::MakeInterfaceAndBoard()
{
    objects_.MakeWindowManager().SetWindowNumbers(kFirstWindowNumber);
    objects_.MakeInterface();
    LogLine("Loading: Graphics Board init...");
    frame_ = &objects_.MakeBoard(resources_.get(), objects_.Gui(), objects_.GameWindows());
    board_ = &frame_->Board();
    LogLine("Loading: Graphics Board init Ok");
}

// The loading screen and the loader thread. A quit asked for while the
// board was set up (a script file that ran long) goes straight to the
// shutdown: the loading screens would take their time for nothing.
void Program::StartLoading()
{
    if (!Platform::QuitRequested()) {
        LogLine("Loading: Loader init...");
        loader_ = std::make_unique<MainLoader>(engine_);
    }
    publishedLoader_.emplace(loader_.get());
    if (loader_) {
        loader_->frameTimer.Start();
        if (loader_->Init() != 0)
            SystemDebug::Instance()->Die("Loader init failed!");
        LogLine("Loading: Loader init Ok");
    }
    // The second context belongs to the loader thread from now on.
    MakeMainContextCurrent(engine_);
    if (loader_) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            startLevel_ = questLogic->StartLevelId();
        firstLevelMemory_ = PrepareFirstLevelMemory(*engine_, startLevel_);
        StartLoaderThread(loaderThread_);
    }
}

void Program::RunMainLoop()
{
    input_ = engine_->input.get();
    loadingPacer_.emplace(engine_->window->RefreshRate());
    while (Running()) {
        BeginPass();
        if (!loadingFinished_)
            LoadingPass();
        else
            GamePass();
    }
}

bool Program::Running() const { return !input_->quit && !board_->IsExit() && !Platform::QuitRequested(); }

void Program::BeginPass()
{
    Platform::MainLoopPass();
    PassChanges().Begin();
    if (g_observer)
        g_observer->OnPassStart(!loadingFinished_);
    input_->ResetFrameFlags();
    engine_->window->PumpMessages();
    MakeMainContextCurrent(engine_);
}

// The game starts once the windows are built, the first level with them,
// the pictures of the windows it opens and the entry's steps, so that its
// entry builds nothing; until then the loading screen shows.
void Program::LoadingPass()
{
    if (AdvanceEntry()) {
        EnterGame();
        return;
    }
    DrawLoadingFrame();
}

bool Program::AdvanceEntry()
{
    if (loader_->GetState() == BaseLoader::kComplete) {
        if (!widgetsBuilt_)
            widgetsBuilt_ = FinishInGameWidgets();
        // Built once the windows are, the level logs what it loads in one
        // piece, after them, as when it was built at the entry.
        if (widgetsBuilt_ && !firstLevelMap_)
            firstLevelMap_ = StartFirstLevelBuild(startLevel_);
    }
    // The pictures of the windows the game opens are made once the level
    // is in, so that what the two builds hold on the way does not add up.
    const bool levelBuilt = widgetsBuilt_ && FirstLevelBuilt(*firstLevelMap_);
    // What the game's first frame would make otherwise, each in a loading
    // frame of its own while the pictures are made: the name dialog of a
    // first start, then the cursor's first picture.
    const bool entryReady = entryStepsRun_ == kEntrySteps;
    if (startPicturesAsked_ && entryStepsRun_ < kEntrySteps) {
        if (entryStepsRun_ == 0)
            MakeFirstStartDialog();
        else if (frame_->gui)
            frame_->gui->MakeCursorPictureAhead();
        ++entryStepsRun_;
    }
    if (levelBuilt && !startPicturesAsked_) {
        startPicturesAsked_ = true;
        // The pictures are made while the loading screen's are still held:
        // the heap's free blocks go back first, so that what they take does
        // not add to what the process holds.
        Platform::ReturnFreedMemory();
        startPictures_.Start();
    }
    return levelBuilt && entryReady && drawingWarmed_ && startPictures_.Built();
}

void Program::EnterGame()
{
    loader_->frameTimer.Stop();
    loadingFinished_ = true;
    loader_->Finish();
    // The player's settings may recreate the window: the loader thread is
    // done with its context first.
    JoinLoader(loaderThread_);
    if (UserPlayersManager::PlayerPtr player = ActivePlayer())
        player->ApplySettings();
    loader_.reset();
    publishedLoader_->Reset();
    LogLine("Loading resources: Score ...");
    HandOverRankNotice(*Score::Instance());
    Score::Instance()->LoadConfig();
    frame_->flow.StartGame();
    // The loading screen's pictures wait among the freed textures, and its
    // memory among the heap's free blocks: both go back now that the first
    // level is in, and so does the atlas made ahead if the level had no
    // particles. The heap's blocks go back at the first pass with nothing
    // to draw, or a moment into the game when none comes: handing them back
    // takes a while, which the game's first frame, due now, would stand
    // still for.
    if (MP_Manager* particles = MP_Manager::Peek())
        particles->ReleaseAtlasAhead();
    ENG_Textures::ReleasePool();
    freedMemoryPassesLeft_ = kFreedMemoryLatestPass;
}

// now: the pass draws nothing; else the hand-back waits for such a pass
// until the latest pass has come.
void Program::ReturnFreedMemoryOwed(bool now)
{
    if (freedMemoryPassesLeft_ == 0)
        return;
    if (now || --freedMemoryPassesLeft_ == 0) {
        freedMemoryPassesLeft_ = 0;
        Platform::ReturnFreedMemory();
    }
}

void Program::DrawLoadingFrame()
{
    if (!drawingWarmed_)
        drawingWarmed_ = WarmGameDrawing(engine_, *loader_, warmStepsRun_, firstLoadingFrame_);
    loader_->FitToWindow();
    engine_->window->HandleHotkeys(true);
    engine_->render->BeginFrame();
    engine_->render->ClearScreen();
    RunLoaderFrame(*loader_);
    loader_->Render();
    PresentFrame(engine_, true);
    ENG_Textures::Finish();
    loadingPacer_->Wait();
    if (firstLoadingFrame_) {
        firstLoadingFrame_ = false;
        engine_->window->OnLoadingStep();
    }
}

void Program::GamePass()
{
    ReturnFreedMemoryOwed(false);
    HandleEscape(input_);
    frame_->Update();
    engine_->render->ResetFrameCounters();
    engine_->render->BeginFrame();
    if (!engine_->render->IsReady()) {
        board_->ClearScreen();
        frame_->Render();
        PresentFrame(engine_, false);
        stillFrames_.Forget();
        shownFrame_.Forget();
        return;
    }
    DrawGameFrame();
}

// A frame that would look like the one on screen is not drawn, and one that
// differs from it in a small part is drawn only there.
void Program::DrawGameFrame()
{
    GameBoardFrame& frame = *frame_;
    OpenGLRender& backEnd = *engine_->render->backEnd;
    const bool windowAsked = engine_->window->TakeRedrawRequest();
    const bool redrawAsked = windowAsked || (g_observer && g_observer->WantsFrame());
    if (windowAsked)
        shownFrame_.Forget();
    // Frames whose pixels the driver leaves out leave the buffer behind.
    const bool discarded = GLState::Get().drawsDiscarded;
    const bool partial = backEnd.keepsBackBuffer && shownFrame_.Known() && !discarded;
    const int width = backEnd.windowWidth, height = backEnd.windowHeight;
    FrameDamage damage = FrameDamage::Whole();
    bool damageKnown = false;
    std::vector<DrawRecord> records, dryRecords;
    uint64_t signature = 0;
    bool drawn = false;
    if (stillFrames_.SignDryFirst()) {
        const uint64_t dry = SignGameFrame(engine_, frame, true, records);
        bool still = !stillFrames_.MustDraw(dry, redrawAsked);
        if (!still && partial) {
            damage = shownFrame_.DamageTo(records, width, height);
            damageKnown = true;
            if (damage.None() && !redrawAsked) {
                stillFrames_.Unchanged(dry);
                still = true;
            }
        }
        if (still) {
            WaitWhileStill();
            return;
        }
        dryRecords = records;
        engine_->render->ResetFrameCounters();
        if (partial && damage.None()) {
            // Asked for, but the buffer holds this frame already.
            signature = dry;
            drawn = true;
        }
    }
    if (!drawn) {
        const bool inBoxes = partial && damageKnown && !damage.whole;
        signature = SignGameFrame(engine_, frame, false, records, inBoxes ? &damage.boxes : nullptr);
        // Drawing may change what it draws (a video that has ended hides
        // its node as it is drawn): when the frame drawn into the boxes is
        // not the one signed dry, the boxes do not hold all it changed, and
        // it is drawn whole.
        if (inBoxes && records != dryRecords) {
            damage = FrameDamage::Whole();
            signature = SignGameFrame(engine_, frame, false, records);
        } else if (inBoxes && g_observer && g_observer->ChecksFramesInBoxes()) {
            CheckFrameInBoxes(engine_, frame, records);
        }
        if (!damageKnown && partial)
            damage = shownFrame_.DamageTo(records, width, height);
    }
    const bool smallChange = partial && !damage.whole;
    if (backEnd.keepsBackBuffer && !discarded)
        shownFrame_.Shown(std::move(records), width, height);
    else
        shownFrame_.Forget();
    stillFrames_.Shown(signature, smallChange);
    PresentFrame(engine_, false, smallChange ? &damage.boxes : nullptr);
    // Without a display that holds each swap, the driver would queue frame
    // after frame (the video's uploads wait behind them, and so would a
    // quit): each frame is finished before the next begins.
    if (!engine_->window->PacedByDisplay())
        ENG_Textures::Finish();
}

// Nothing moves: the pass waits for input until the next change is due (an
// observer paces the passes itself).
void Program::WaitWhileStill()
{
    ReturnFreedMemoryOwed(true);
    if (g_observer)
        return;
    const int waitMs = StillWaitMs();
    const uint32_t before = CurrentClock().Ticks();
    Platform::MainLoopWaits(waitMs);
    engine_->window->WaitForEvents(waitMs);
    board_->limiter.idleTime += CurrentClock().Ticks() - before;
}

// Whatever ended the loop, the loader thread stops at its next check; the
// quit watcher gives the shutdown its own limit.
void Program::ShutDown()
{
    Platform::QuitTakenUp();
    board_->SetExit(true);
    if (LuaManager* scripts = LuaManager::Peek())
        scripts->EndFrames();
    startPictures_.Stop();
    if (loader_) {
        JoinLoader(loaderThread_);
        loader_.reset();
        publishedLoader_->Reset();
    }
    objects_.Close();
}

} // namespace

void SetMainLoopObserver(MainLoopObserver* observer) { g_observer = observer; }

int TindervaleMain(int argc, char** argv)
{
    // Before any thread starts: the first level's pictures are decoded on
    // the map preloader's thread into the memory made resident for them.
    Platform::ShareOneHeap();
    Program program;
    if (!program.StartUp(argc, argv))
        return 0;
    program.RunMainLoop();
    program.ShutDown();
    return 0;
}
