#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CollisionParser;
class ENG_Animation;
class ENG_ImageManager;
class ENG_SurfaceManager;

// The engine's animation loader and registry. Holders (animation nodes, the
// cursor) embed their ENG_Animation and load it here; the manager lists every
// loaded animation, steps the playing ones once per game frame and frees
// them at End when their holders have not.
//
// Add and Delete may run on the loader and preloader threads; both hold
// SurfaceBuildMutex. Update, the steps and their commands run on the main
// thread.
class ENG_AnimationManager {
public:
    ~ENG_AnimationManager() { End(); }
    bool Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images);
    void End();
    bool IsInitialised() const { return initialised != 0; }

    // Loads the file into the animation and lists it: frames become alpha
    // surfaces (type 202, quality 103) that build hit masks when asked. A
    // frame file that does not open under its own (expanded) path is looked
    // for in the animation file's folder. On failure everything the load
    // made is released and the animation stays unlisted and empty. An
    // animation that is listed already is freed first.
    bool Add(ENG_Animation* animation, const std::string& fileName, bool buildHitMask);
    // Frees what Add loaded and unlists the animation; false (logged) when
    // it is not listed.
    bool Delete(ENG_Animation* animation);
    // Steps every listed animation that is playing.
    void Update();

    bool IsListed(const ENG_Animation* animation);
    size_t GetAnimationCount();

    // The path a frame file of an animation file opens under.
    static std::string ResolveFramePath(const std::string& animationFile, const std::string& frameFile);

    uint8_t initialised = 0;
    ENG_SurfaceManager* surfaceManager = nullptr;
    ENG_ImageManager* imageManager = nullptr;
    CollisionParser* collisionParser = nullptr;

private:
    // Unlists under the list lock; false when it was not listed.
    bool Unlist(ENG_Animation* animation);

    std::mutex listMutex_;
    std::vector<ENG_Animation*> animations_; // load order, not owned
};
