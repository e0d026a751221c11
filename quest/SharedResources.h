/*
 * Serves the surface calls of the resource configuration from one SurfaceCache held by value: each
 * surface override passes its arguments on to that cache unchanged. Both constructor arguments go
 * to BaseResources.
 */
#pragma once

#include "quest/BaseResources.h"
#include "scene/SurfaceCache.h"

// The configuration object the entry point builds: the resource
// configuration plus the shared surface cache of the images.
class SharedResources : public BaseResources {
public:
    SharedResources(const std::string& absoluteFolder, const std::string& folder)
        : BaseResources(absoluteFolder, folder)
    {
    }
    // The cache is emptied before the base goes.
    ~SharedResources() override { cache_.ClearSurfaceCache(); }

    SurfacePtr LoadSurface(const std::string& path, int type, int quality, bool buildHitMask,
        bool premultiply) override
    {
        return cache_.LoadSurface(path, type, quality, buildHitMask, premultiply);
    }
    bool LoadSurfaceInto(ENG_Surface* surface, const std::string& path, int type, int quality) override
    {
        return cache_.LoadSurfaceInto(surface, path, type, quality);
    }
    void UnLoadSurface(SurfacePtr& surface) override { cache_.UnLoadSurface(surface); }
    void FreeSurface(ENG_Surface* surface) override { cache_.FreeSurface(surface); }
    SurfacePtr FindSharedSurface(const ENG_Surface* surface) override { return cache_.FindSharedSurface(surface); }
    void ClearSurfaceCache() override { cache_.ClearSurfaceCache(); }
    void AddOwnedSurface(ENG_Surface* surface) override { cache_.AddOwnedSurface(surface); }
    void ReleaseAllSurfaces() override { cache_.ReleaseAllSurfaces(); }

    // Refers to the member itself, so the reference must not outlive this object.
    SurfaceCache& GetSurfaceCache() { return cache_; }

private:
    // Members are destroyed after the destructor's body and before the base class, so the
    // ClearSurfaceCache call there still meets a living cache and a living BaseResources.
    SurfaceCache cache_;
};
