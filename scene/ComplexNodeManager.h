#pragma once

#include "app/SingletonTemplate.h"

// The zoom zones of the loaded maps. Zones come with the maps; until then
// there are none to close.
class ComplexNodeManager : public SingletonTemplate<ComplexNodeManager> {
public:
    // Closes every zone; with quitting, the zones' levels are quit too.
    void CloseAll(bool /*quitting*/) {}
};
