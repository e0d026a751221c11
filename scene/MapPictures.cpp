#include "scene/MapPictures.h"

#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Zoom zones inside zoom zones are followed as deep as the map loads them
// (a zone's map that leads back to one being read is read once).
void CollectPictures(const std::string& mapFile, size_t depth, std::set<std::string>& seenMaps,
    std::set<std::string>& seenFiles, std::vector<std::string>& files)
{
    if (depth > kDeepestZoneMap || !seenMaps.insert(mapFile).second)
        return;
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, mapFile))
        return;
    const tinyxml2::XMLElement* root = document.FirstChildElement("map");
    const tinyxml2::XMLElement* nodes = root ? root->FirstChildElement("nodes") : nullptr;
    if (!nodes)
        return;
    std::vector<std::string> zoneMaps;
    for (const tinyxml2::XMLElement* element = nodes->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), "zoomnode") == 0) {
            if (const char* zoneMap = element->Attribute("file_map"); zoneMap && *zoneMap)
                zoneMaps.push_back(ResolveResourcePath(zoneMap));
            continue;
        }
        if (std::strcmp(element->Name(), "node") != 0)
            continue;
        const char* file = element->Attribute("file_surface");
        if (!file)
            file = element->Attribute("file");
        if (file && *file) {
            std::string path = ResolveResourcePath(file);
            if (seenFiles.insert(path).second)
                files.push_back(std::move(path));
        }
    }
    for (const std::string& zoneMap : zoneMaps)
        CollectPictures(zoneMap, depth + 1, seenMaps, seenFiles, files);
}

} // namespace

std::vector<std::string> MapPictureFiles(const std::string& mapFile)
{
    std::vector<std::string> files;
    std::set<std::string> seenMaps, seenFiles;
    if (!mapFile.empty())
        CollectPictures(mapFile, 0, seenMaps, seenFiles, files);
    return files;
}

namespace {

struct PictureTotals {
    size_t total = 0;
    size_t largest = 0;
};

PictureTotals SumPictures(const std::vector<std::string>& files, ENG_ImageManager& images)
{
    constexpr size_t kBytesAPixel = 4;
    PictureTotals sums;
    for (const std::string& file : files) {
        int width = 0, height = 0;
        if (!images.ReadSize(file, width, height))
            continue;
        const size_t bytes = size_t(width) * size_t(height) * kBytesAPixel;
        sums.total += bytes;
        sums.largest = std::max(sums.largest, bytes);
    }
    return sums;
}

} // namespace

size_t PictureBytes(const std::vector<std::string>& files, ENG_ImageManager& images)
{
    return SumPictures(files, images).total;
}

size_t PictureLoadBytes(const std::vector<std::string>& files, ENG_ImageManager& images)
{
    // The largest picture's own storage is in the total already.
    constexpr size_t kWorkingCopies = PictureBudget::kWorkingCopies;
    const PictureTotals sums = SumPictures(files, images);
    return sums.total + (sums.total > 0 ? kWorkingCopies * sums.largest : 0);
}

namespace {

// The map whose memory the preloader's next load of it prepares, and the
// thread that asked (the main thread, which must never wait for it).
struct LevelMemoryRequest {
    std::mutex mutex;
    std::string mapFile;
    std::thread::id asker;
};

LevelMemoryRequest g_levelMemory;

// Whether this load is the one asked for; the request is used up by it.
bool TakeLevelMemoryRequest(const std::string& mapFile)
{
    std::lock_guard lock(g_levelMemory.mutex);
    if (g_levelMemory.mapFile.empty() || g_levelMemory.mapFile != mapFile
        || g_levelMemory.asker == std::this_thread::get_id())
        return false;
    g_levelMemory.mapFile.clear();
    return true;
}

} // namespace

void RequestLevelMemory(const std::string& mapFile)
{
    std::lock_guard lock(g_levelMemory.mutex);
    g_levelMemory.mapFile = mapFile;
    g_levelMemory.asker = std::this_thread::get_id();
}

bool LoadMapWithItsMemory(LMap& map, const std::string& mapFile)
{
    if (TakeLevelMemoryRequest(mapFile)) {
        CEngineLib* engine = CEngineLib::Peek();
        if (engine && engine->imageManager) {
            // The pictures' own storage (their working copies find the
            // memory the last level freed). The blocks are touched on a
            // thread that inherits this one's place behind the frames; the
            // load waits for them to be freed, so that what it allocates
            // takes the touched pages.
            const size_t bytes = PictureBytes(MapPictureFiles(mapFile), *engine->imageManager);
            Platform::MakeHeapResident(bytes)->Wait();
        }
    }
    return map.Load(mapFile, nullptr, false);
}
