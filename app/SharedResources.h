#pragma once

#include "app/BaseResources.h"

// The configuration object the entry point builds: the resource
// configuration plus the shared surface cache of the images.
class SharedResources : public BaseResources {
public:
    SharedResources(const std::string& absoluteFolder, const std::string& folder)
        : BaseResources(absoluteFolder, folder)
    {
    }
};
