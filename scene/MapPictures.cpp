#include "scene/MapPictures.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "engine/ImageManager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <set>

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
