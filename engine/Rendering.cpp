#include "engine/Rendering.h"

#include "engine/render/Render.h"

#include <algorithm>

void Rendering::Add(ENG_RenderingObject* object, int layer)
{
    if (!object)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto& list = layers_[layer];
    // Before the first object of greater or equal z: among equal z the
    // object added last is drawn first, underneath the earlier ones.
    auto at = std::find_if(list.begin(), list.end(),
        [z = object->zOrder](const ENG_RenderingObject* o) { return o->zOrder >= z; });
    list.insert(at, object);
}

void Rendering::Remove(ENG_RenderingObject* object, int layer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto& list = layers_[layer];
    auto at = std::find(list.begin(), list.end(), object);
    if (at != list.end())
        list.erase(at);
}

void Rendering::RenderLayer(int layer) { RenderLayer(layer, {}); }

void Rendering::RenderLayer(int layer, const std::function<bool(const ENG_RenderingObject*)>& which)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto& list = layers_[layer];
    for (size_t i = 1; i < list.size(); ++i) {
        if (list[i]->zOrder < list[i - 1]->zOrder) {
            std::stable_sort(list.begin(), list.end(),
                [](const ENG_RenderingObject* a, const ENG_RenderingObject* b) { return a->zOrder < b->zOrder; });
            break;
        }
    }
    // Runs of pictures with the same texture and state go to the driver as
    // one draw, in the order of the list; what is left goes out at the end
    // of the layer.
    ENG_Render* render = ENG_Render::Current();
    OpenGLRender* gl = render && render->IsReady() ? render->backEnd.get() : nullptr;
    if (gl)
        gl->BeginBatch();
    // By index: an object drawn here may add or remove objects of this layer
    // on this thread (the lock is recursive); the walk then stays in bounds.
    for (size_t i = 0; i < list.size(); ++i) {
        ENG_RenderingObject* object = list[i];
        if (object->show && !object->drawnApart && (!which || which(object)))
            object->Render();
    }
    if (gl)
        gl->EndBatch();
}

std::vector<ENG_RenderingObject*> Rendering::Snapshot(int layer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = layers_.find(layer);
    return found == layers_.end() ? std::vector<ENG_RenderingObject*>() : found->second;
}

bool Rendering::HasLayer(int layer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return layers_.count(layer) != 0;
}

std::vector<ENG_RenderingObject*> Rendering::DrawingOrder(int layer)
{
    std::vector<ENG_RenderingObject*> list = Snapshot(layer);
    std::stable_sort(list.begin(), list.end(),
        [](const ENG_RenderingObject* a, const ENG_RenderingObject* b) { return a->zOrder < b->zOrder; });
    return list;
}
