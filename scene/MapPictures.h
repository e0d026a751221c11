#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ENG_ImageManager;
class LMap;

// What a map's pictures will ask of memory, known before the map loads.

// Zoom zones whose maps open zoom zones are followed this many maps deep
// below the scene's own map; a zone's map deeper than that is not loaded (a
// warning names it). Every walk over the zones' maps stops at this depth.
constexpr size_t kDeepestZoneMap = 16;

// The picture files of a map file: those of its picture nodes, then those
// of the maps its zoom zones open (loaded with it), each file once. Empty
// when the map does not read; nothing is logged (its load tells).
std::vector<std::string> MapPictureFiles(const std::string& mapFile);

// The memory the pictures take once loaded, from their headers alone
// (nothing is decoded): four bytes a pixel each, and room for the working
// copies of the largest while it loads (the decoded picture, its converted
// pixels and their way into the driver: three times its size, its storage
// being counted with the rest). Files that are not pictures count nothing.
size_t PictureLoadBytes(const std::vector<std::string>& files, ENG_ImageManager& images);
// The pictures' own storage alone: four bytes a pixel each.
size_t PictureBytes(const std::vector<std::string>& files, ENG_ImageManager& images);

// The map preloader's loader. The map of a level change asked for ahead
// (RequestLevelMemory, which the game calls as it asks for the change)
// first has the heap memory its pictures will take made resident, on the
// loading thread, which runs behind the frames: then neither its pictures'
// decoding nor the driver's storage for their textures, made in the frames
// that follow, meets memory new to the process (a fault for every page, the
// longest frame of a first visit). The game asks that for the first level
// change after the heap's free blocks went back to the system
// (Platform::ReturnFreedMemory); any other load, and any load on the thread
// that asked, loads the map alone.
bool LoadMapWithItsMemory(LMap& map, const std::string& mapFile);
// The map whose memory the loader's next load of it prepares (empty: none).
void RequestLevelMemory(const std::string& mapFile);
