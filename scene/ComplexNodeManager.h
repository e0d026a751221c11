#pragma once

#include "app/SingletonTemplate.h"

// The zoom zones of the loaded maps, as the board consults them. Zones come
// with the maps that hold "zoomnode" elements; until then there are none:
// no layer holds a zone, nothing moves and nothing is open.
class ComplexNodeManager : public SingletonTemplate<ComplexNodeManager> {
public:
    // Closes every zone; with quitting, the zones' levels are quit too.
    void CloseAll(bool /*quitting*/) {}
    // The per-frame step of the zones' moves, zooms and delays.
    void Update() {}
    // Whether a zone lives on the layer; with render, the open zone of the
    // layer draws itself (and the answer is true).
    bool IsZoneLayer(int /*layer*/, bool /*render*/) { return false; }
    bool IsAnyZoneMoving() const { return false; }
    bool IsOpenZoneOnLayer(int /*layer*/) const { return false; }
    // True when an open zone lives on the layer and the point is not on it.
    bool IsOutsideOpenZone(int /*layer*/, int /*x*/, int /*y*/) { return false; }
    void CloseOpenZoneOnLayer(int /*layer*/) {}
    // The board's zoom, given to every zone.
    void SetZoom(float x, float y)
    {
        zoomX = x;
        zoomY = y;
    }

    float zoomX = 1.0f;
    float zoomY = 1.0f;
};
