#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class ENG_Surface;

// The loader thread: while the loading screen runs it loads the sound list,
// the game's text tables and the minigame prototypes, reporting its stage
// (1 to 7) to the loading screen. It works on the window's second OpenGL
// context and stops at its next check once the board's exit flag is set.

// Starts the thread running LoaderThreadMain; returns at once.
void StartLoaderThread(std::thread& handle);
// 1 when every step ran, 0 when the exit flag stopped it (or there is no
// loading screen to report to).
int LoaderThreadMain();
// Makes the window's second context current on the calling thread with the
// default drawing state; nothing without a window.
void TakeSecondContext();
// Stores the stage in the loading screen, then takes the second context.
void SetLoaderStage(int stage);

// Main thread, once per loading frame after the loading screen completed:
// the first call sets up the in-game container window, later calls build
// the in-game windows one layout entry at a time; true once all are built
// and the tutorial is loaded.
bool FinishInGameWidgets();

// Main thread, once the loading screen completed (the loader thread has
// loaded the texts the level's nodes show) and the in-game windows are
// built: starts the map preloader's worker (the board's step made it idle)
// and has it build the level the game's start will enter
// (QUItemManager::StartLevelId, read as the logos begin) off the main
// thread, its pictures
// reaching the driver over the loading frames that follow. Returns that
// level's map file; empty when there is none to build (the start then
// loads whatever it enters as before).
std::string StartFirstLevelBuild(const std::string& levelId);
// Whether the map StartFirstLevelBuild returned is built and every
// picture of it is in the driver (at once for an empty one), so that
// entering the level loads nothing more.
bool FirstLevelBuilt(const std::string& mapFile);

// Main thread, during the loading screen: on a first start (no profile
// yet) the game opens the name dialog at once; it is made now, its pictures
// left to its first draw as before.
void MakeFirstStartDialog();

// Deferred pictures made on a thread of their own: their files are decoded
// there and their textures reach the driver over the main loop's frames
// (the thread has no context), or, when the thread is started after the
// loader thread's work, made there on the second context once the loader
// thread has let go of it. A picture drawn before the thread came to it is
// made by its draw, as any deferred picture is.
class PicturesAhead {
public:
    PicturesAhead() = default;
    ~PicturesAhead() { Stop(); }
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;

    // Starts making those of the pictures that are still deferred (nothing
    // when none is). afterLoaderThread: the loader thread has done its work
    // (or stopped), and the thread waits for its context.
    void Start(std::vector<ENG_Surface*> pictures, bool afterLoaderThread = false);
    // Whether every picture is made and in the driver (at once when none
    // was started).
    bool Built();
    // Ends the thread after the picture it is making; the pictures may go
    // after this.
    void Stop();

private:
    std::thread worker_;
    std::atomic<bool> done_ { true };
    std::atomic<bool> stop_ { false };
};

// The pictures of the windows the game's start opens (the main menu, and on
// a first start, with no profile yet, the players window) are made during
// the loading screen on a thread of their own, which makes their textures
// on the second context once the loader thread is done with it, so that
// neither the loading frames nor the game's first frame makes them.
// Started and asked on the main thread once the in-game windows are built
// (the game starts them once the first level is in).
class StartWindowPictures {
public:
    StartWindowPictures() = default;
    ~StartWindowPictures() { Stop(); }
    StartWindowPictures(const StartWindowPictures&) = delete;
    StartWindowPictures& operator=(const StartWindowPictures&) = delete;

    void Start();
    // Whether every picture is made and in the driver (at once when none
    // was started).
    bool Built() { return pictures_.Built(); }
    // Ends the thread after the picture it is making; the windows may go
    // after this.
    void Stop() { pictures_.Stop(); }

private:
    PicturesAhead pictures_;
};
