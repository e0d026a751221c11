#pragma once

#include <memory>
#include <string>

class ENG_Surface;

// Where the nodes' pictures come from: the resource configuration, which
// the game installs when it publishes it; the scene itself knows no
// configuration.
class SharedSurfacePort {
public:
    virtual ~SharedSurfacePort() = default;

    // Null when none is installed.
    static SharedSurfacePort* Installed();
    static void Install(SharedSurfacePort* port);

    virtual std::shared_ptr<ENG_Surface> GetSurface(const std::string& path, bool buildHitMask, bool premultiply) = 0;
    virtual void UnLoadSurface(std::shared_ptr<ENG_Surface>& surface) = 0;
};
