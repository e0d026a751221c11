/*
 * Keeps lists of 2D entities by layer without owning them, passes Add and Delete on to the render
 * layers, and tests whether the collision areas of two entities touch. Init must succeed before
 * Add and Delete will work; End empties the lists but leaves the entities alive. An entity's
 * manager and layer fields record its listing, so they change together with the lists under one
 * mutex. Add and Delete call the render layers only after that mutex is released.
 */
#include "engine/Entity2dManager.h"

#include "engine/CollisionArea.h"
#include "engine/DebugLog.h"
#include "engine/Entity2d.h"
#include "engine/Rendering.h"
#include "engine/render/Render.h"

#include <algorithm>

namespace {

void CannotBeDone() { EngineCannotBeDone("Invalid Id or ENG_Entity2dManager not correctly initialized"); }

} // namespace

// The local static is built on first use, which C++ makes thread-safe. The mutex is not recursive:
// code that holds it must not call Add, Delete, GetLayer or End.
std::mutex& Entity2dMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool ENG_Entity2dManager::Init(ENG_Render* newRender)
{
    // End comes before the lock because it takes the same mutex itself. On a repeated Init it also
    // detaches the entities listed so far, so that they can be added again.
    End();
    {
        std::lock_guard lock(Entity2dMutex());
        // All the lists exist before initialised is set, which lets Add and Delete index by layer
        // without checking the vector's size.
        layers_.assign(kLayers, {});
    }
    EngineLog("Initializing Entity2dManager", DebugLog::BEGIN);
    EngineLog("Preparing Entity2dManager", DebugLog::OK);
    initialised = 1;
    if (newRender && newRender->IsReady()) {
        EngineLog(" Checking ENG_Render", DebugLog::OK);
        render = newRender;
        EngineLog("Entity2dManager OK", DebugLog::END);
        return true;
    }
    EngineLog("ENG_Render is not correctly initialized", DebugLog::ERROR);
    // Without a ready renderer, Add and Delete stay refused until a later Init succeeds.
    initialised = 0;
    return false;
}

void ENG_Entity2dManager::End()
{
    std::lock_guard lock(Entity2dMutex());
    if (!initialised)
        return;
    EngineLog("Finalizing Entity2dManager", DebugLog::BEGIN);
    EngineLog("Freeing 2d entities", DebugLog::BEGIN);
    for (auto& entities : layers_) {
        for (ENG_Entity2d* entity : entities) {
            EngineInfo("Freeing 2d entity:", ENG_Entity2d::Identity(entity));
            entity->DeleteNamedBoundingAreas("*");
            // The entity no longer refers to this manager.
            entity->manager = nullptr;
            entity->layer = -1;
        }
        entities.clear();
        entities.shrink_to_fit();
    }
    layers_.clear();
    EngineLog("Entities freed", DebugLog::END);
    EngineLog("ENG_Entity2dManager finalized", DebugLog::END);
    initialised = 0;
}

bool ENG_Entity2dManager::Add(ENG_Entity2d* entity, int layer)
{
    EngineLog("Adding 2d entity", DebugLog::BEGIN);
    EngineInfo("Name:", ENG_Entity2d::Identity(entity));
    EngineInfo("Layer:", std::to_string(layer));
    if (!initialised || !entity) {
        CannotBeDone();
        return false;
    }
    if (layer < 0 || layer >= kLayers) {
        EngineLog("Invalid layer", DebugLog::ERROR);
        return false;
    }
    {
        std::lock_guard lock(Entity2dMutex());
        if (entity->manager) {
            // Listed twice, a later delete would leave a dangling pointer.
            EngineLog("2d entity already added", DebugLog::ERROR);
            return false;
        }
        entity->manager = this;
        entity->layer = layer;
        layers_[size_t(layer)].push_back(entity);
    }
    Rendering::Instance()->Add(entity, layer);
    EngineLog("2d entity added", DebugLog::END);
    return true;
}

bool ENG_Entity2dManager::Delete(ENG_Entity2d* entity)
{
    int foundLayer = -1;
    {
        std::lock_guard lock(Entity2dMutex());
        EngineLog("Freeing 2d entity", DebugLog::BEGIN);
        EngineInfo("Name:", ENG_Entity2d::Identity(entity));
        if (!initialised || !entity) {
            CannotBeDone();
            return false;
        }
        // Erases the entity from one list and notes the layer in foundLayer. The render layer
        // removal needs that number after entity->layer has been reset to -1.
        auto eraseFrom = [&](int layer) {
            auto& list = layers_[size_t(layer)];
            auto found = std::find(list.begin(), list.end(), entity);
            if (found == list.end())
                return false;
            list.erase(found);
            foundLayer = layer;
            return true;
        };
        // The entity's own layer field is tried first. With layer 5, list 5 is searched, and the
        // scan from 0 to 127 runs only if the entity is not there or the field is out of range.
        bool erased = entity->layer >= 0 && entity->layer < kLayers && eraseFrom(entity->layer);
        for (int layer = 0; !erased && layer < kLayers; ++layer)
            erased = eraseFrom(layer);
        if (!erased) {
            EngineLog("Entity not found", DebugLog::END);
            return false;
        }
        entity->manager = nullptr;
        entity->layer = -1;
    }
    // Outside the entity lock: the render layers hold their own lock while
    // they draw.
    if (Rendering* layers = Rendering::Peek())
        layers->Remove(entity, foundLayer);
    EngineLog("Ok", DebugLog::END);
    return true;
}

std::vector<ENG_Entity2d*> ENG_Entity2dManager::GetLayer(int layer)
{
    std::lock_guard lock(Entity2dMutex());
    // Tests the real size instead of kLayers, because the vector is empty before Init and after
    // End. The copy is made under the lock, so the caller can walk it while other threads add
    // entities.
    if (layer < 0 || size_t(layer) >= layers_.size())
        return {};
    return layers_[size_t(layer)];
}

bool ENG_Entity2dManager::IsCollision(ENG_Entity2d* entityA, const std::string& groupA, ENG_Entity2d* entityB,
    const std::string& groupB)
{
    // An entity showing only a video, a text or a primitive never collides.
    auto collidable = [](const ENG_Entity2d* e) { return e && (e->surface || e->animation || e->particle); };
    if (!collidable(entityA) || !collidable(entityB))
        return false;
    // An all-zero matrix is the initial value and marks an entity whose matrix has not been
    // computed yet. One such entity is enough to have both computed.
    if (entityA->worldMatrix.IsZero() || entityB->worldMatrix.IsZero()) {
        ENG_Render::ComputeEntityMatrix(*entityA);
        ENG_Render::ComputeEntityMatrix(*entityB);
    }
    return CollisionParser::ListsCollide(entityA->GetCollisionAreas(), entityA->worldMatrix, groupA,
        entityB->GetCollisionAreas(), entityB->worldMatrix, groupB);
}
