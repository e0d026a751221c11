#pragma once

#include "app/SingletonTemplate.h"
#include "engine/MP_Manager.h"
#include "quest/Document.h"

namespace test {

// The particles' manager as the board's step makes it, for one fixture (or
// one test): maps loaded meanwhile get their emitters from it. Its end
// first gives the atlases' textures back, as the board's end does.
struct ParticleManager {
    Owned<MP_Manager> made;

    ParticleManager() { made.Make(); }
    ~ParticleManager() { made->Destroy(); }
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;
};

// The diary and the guide as the players' (or the board's) step makes them,
// for one fixture.
struct Documents {
    Owned<DiaryDocument> diary;
    Owned<GuideDocument> guide;

    Documents()
    {
        diary.Make();
        guide.Make();
    }
};

} // namespace test
