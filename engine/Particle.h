#pragma once

#include "engine/MP_Manager.h"

#include <cstdint>
#include <string>
#include <vector>

class ENG_Surface;

// The game's global pause flag: set while the game interface's pause or the
// frame-rate limiter's low-rate pause holds the game. Particle updates stand
// still while it is set. Any thread may read or write it.
void SetGlobalPauseFlag(bool paused);
bool GetGlobalPauseFlag();

// One particle system as the scene sees it: the emitters loaded from one
// file, moved, turned, started, stopped and drawn together, optionally
// jumping to random places inside a rectangle restricted to the opaque
// pixels of a mask.
//
// Loading: make the system the manager's load listener, load the file, clear
// the listener:
//     MP_Manager& m = *MP_Manager::Instance();
//     m.SetLoadListener(&system);
//     bool ok = m.LoadFile(path);
//     m.SetLoadListener(nullptr);
// The emitters belong to the manager; the system names them by handle, so
// after MP_Manager::Destroy, or once the manager has ended, its operations
// simply find nothing.
//
// A named system (SetStreamName) gives each of its emitters a random stream
// made from the manager's seed, the name and the emitter's place in the
// system, so the same system shows the same particles whatever order the
// game's threads load systems in. An unnamed one leaves its emitters the
// streams they were made with (drawn in the order emitters are made).
class ENG_Particle : public EmitterLoadListener {
public:
    ENG_Particle() = default;
    // Deletes the emitters (Clear).
    ~ENG_Particle() override;
    ENG_Particle(const ENG_Particle&) = delete;
    ENG_Particle& operator=(const ENG_Particle&) = delete;

    // Once, from the board's initialisation, on the main thread, before any
    // file loads: the game's manager settings; the calling thread becomes
    // the one that makes atlas textures.
    static void Init();
    // Once per game frame: advances every running emitter by the time since
    // the previous call (0.01 ms after a stall of more than 500 ms, on the
    // first call and when the clock did not move); nothing while the global
    // pause flag is set.
    static void UpdateAll();

    void OnEmitterLoaded(MP_Emitter* emitter) override;

    // Names the system's random streams: the emitters it holds take their
    // streams from it now (they start over), and those it receives later
    // as they come. The owner names the system where nothing else runs the
    // emitters yet (such as right after a load, once they are stopped).
    void SetStreamName(const std::string& name);
    const std::string& StreamName() const { return streamName_; }

    // Scene coordinates of every emitter.
    void SetPosition(float x, float y);
    // The first emitter's position; outputs untouched when there is none.
    void GetPosition(float& x, float& y) const;
    // Degrees, clockwise on screen, for every emitter.
    void SetDirection(float angle);

    // Emitters not running run again; held-back ones are released where
    // they were (not rewound).
    void Start();
    // Emitters stop at once and draw nothing; a dying-out emitter simply
    // stops being updated.
    void Stop();
    // Running emitters emit no more and stop once their last particles are
    // gone.
    void StopSmoothly();
    // Every emitter rewinds to its start.
    void Restart();
    // Sets the loop mode of every emitter whose mode set through this layer
    // differs (emitters start with the mode of their file).
    void SetLoop(bool on);

    // A null mask switches random placement off. Otherwise, whenever more
    // than interval ms have passed since the last placement, a draw moves
    // the system to a random point of (x1, y1)-(x2, y2) on an opaque pixel
    // of the mask (its point (0, 0) at x1, y1); the first draw places it,
    // even in the same millisecond.
    void SetRandomPlacement(const ENG_Surface* mask, int x1, int y1, int x2, int y2, int interval);

    // Draws every emitter inside the current model-view matrix (main thread,
    // within the frame).
    void Render();

    // Duplicates every emitter into the target system. A named system
    // names the copy after itself and the number of copies it made before.
    void CopyTo(ENG_Particle& target) const;
    // Deletes the emitters (the manager destroys them).
    void Clear();

    const std::vector<particles::EmitterHandle>& GetEmitters() const { return emitters; }
    size_t EmitterCount() const { return emitters.size(); }

    std::vector<particles::EmitterHandle> emitters;
    bool randomPlacement = false;
    int placeX1 = 0, placeY1 = 0, placeX2 = 0, placeY2 = 0;
    int placeInterval = 0;
    uint32_t lastPlacement = 0; // clock milliseconds
    const ENG_Surface* placeMask = nullptr;

    // Tries at picking an opaque point before the last one is taken as is.
    static constexpr int kPlacementTries = 10002;

private:
    void PlaceRandomly();
    void SeedStream(particles::EmitterHandle handle, size_t place);

    std::string streamName_;
    uint64_t streamKey_ = 0;
    mutable int copiesMade_ = 0;
};
