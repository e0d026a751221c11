#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ENG_Entity2d;
class ENG_Render;

// Guards the entity manager's layer lists: the loader and preloader threads
// add entities while the main thread draws.
std::mutex& Entity2dMutex();

// Keeps the 2D entities in 128 numbered layers, registers them with the
// render layers of the same numbers and answers collision questions between
// entities. The entities belong to their owners.
class ENG_Entity2dManager {
public:
    static constexpr int kLayers = 128;

    ~ENG_Entity2dManager() { End(); }
    bool Init(ENG_Render* render);
    void End();
    bool IsInitialised() const { return initialised != 0; }

    // Lists the entity in the layer (0 to 127) and puts it into the render
    // layer of that number. An entity already listed is refused: delete it
    // first to move it.
    bool Add(ENG_Entity2d* entity, int layer);
    // Unlists the entity and takes it out of its render layer; false with
    // "Entity not found" when it is not listed.
    bool Delete(ENG_Entity2d* entity);

    // Whether the areas of group A ("*" any) of entity A touch those of
    // group B of entity B, each moved by its entity's world matrix (the one
    // of its last draw; computed now for an entity never drawn).
    bool IsCollision(ENG_Entity2d* entityA, const std::string& groupA, ENG_Entity2d* entityB,
        const std::string& groupB);

    // A copy of one layer's list.
    std::vector<ENG_Entity2d*> GetLayer(int layer);

    uint8_t initialised = 0;
    ENG_Render* render = nullptr;

private:
    std::vector<std::vector<ENG_Entity2d*>> layers_;
};
