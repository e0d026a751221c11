#pragma once

// The whole life of the program on the main thread; returns the process exit
// status. main() only forwards to it, so the end-to-end tests can run it.
int TindervaleMain(int argc, char** argv);

// Watches the main loop from outside the game (tests, recording tools).
// Called on the main thread; the game behaves the same with or without one.
class MainLoopObserver {
public:
    virtual ~MainLoopObserver() = default;
    // At the start of every main-loop pass, before the window's messages
    // are handled (events queued here are handled in this pass). loading:
    // the pass belongs to the loading phase (the pass that ends loading
    // included).
    virtual void OnPassStart(bool /*loading*/) {}
    // After a frame has been drawn, before it is presented; the main
    // context is current.
    virtual void OnFrameDrawn(bool /*loading*/) {}
    // Whether this pass's game frame must be drawn even when it would look
    // like the one on screen, which the main loop otherwise leaves there
    // (an observer that reads the frame). With an observer the passes are
    // its to pace: a pass whose frame stands still does not wait for input.
    virtual bool WantsFrame() { return false; }
    // Whether each game frame drawn only where it differs from the last
    // one (in boxes) is checked: the loop reads it, draws the same frame
    // whole and reads it again (the whole one is shown), then reports.
    virtual bool ChecksFramesInBoxes() { return false; }
    // same: the two readings matched. A frame whose second drawing did not
    // draw the same (drawing changed what it draws) is not reported.
    virtual void OnFrameInBoxesChecked(bool /*same*/) {}
};

// Installs the observer of the main loop (null: none). The caller keeps it
// alive while the game runs.
void SetMainLoopObserver(MainLoopObserver* observer);
