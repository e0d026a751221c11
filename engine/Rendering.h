#pragma once

#include "app/SingletonTemplate.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

// Everything the render layers draw: 2D entities and GUI toolkit controls.
class ENG_RenderingObject {
public:
    virtual void Render() = 0;

    int zOrder = 0;   // sorting key of the render layers
    uint8_t show = 1; // drawn only when set
    // Set: its owner draws it elsewhere (the cursor shown by the window
    // system); its layer leaves it out.
    uint8_t drawnApart = 0;

protected:
    ~ENG_RenderingObject() = default;
};

// The registry of what is drawn: per layer number, a list of objects in
// ascending z order, drawn on request. The objects are not owned.
//
// Drawing order rule (the one rule for the whole program): a layer is drawn
// from the front of its list to the back, so an object later in the list is
// drawn on top. Add inserts an object before the first one of greater or
// equal z, so among objects of equal z the one added LATER is drawn first,
// underneath the earlier ones; a re-sort is stable and keeps that order.
// Every hit test looks at a layer's objects from the back of the list to the
// front (DrawingOrder, reversed), so it finds the object drawn on top first.
//
// Add, Remove and RenderLayer are serialised by one lock: loader threads add
// and remove entities while the main thread draws. The lock is held while a
// layer is drawn, so an owner that removes its object from another thread
// waits until the draw is over before it may delete the object.
//
// The engine object makes the lists and ends them with its end; Instance()
// answers the ones published.
class Rendering : public PublishedInstance<Rendering> {
public:
    void Add(ENG_RenderingObject* object, int layer);
    // Removes the first occurrence, keeping the order of the rest.
    void Remove(ENG_RenderingObject* object, int layer);
    void RenderLayer(int layer);
    // Draws only the layer's objects that `which` accepts, in drawing order.
    void RenderLayer(int layer, const std::function<bool(const ENG_RenderingObject*)>& which);

    // A copy of one layer's list as it is stored (ascending z, unless a z
    // changed since the last draw).
    std::vector<ENG_RenderingObject*> Snapshot(int layer);
    // A copy of one layer's list in the order the next draw uses (bottom
    // first): the stored list, stably sorted by z.
    std::vector<ENG_RenderingObject*> DrawingOrder(int layer);
    bool HasLayer(int layer);

private:
    std::recursive_mutex mutex_;
    std::map<int, std::vector<ENG_RenderingObject*>> layers_;
};
