// Feeds arbitrary bytes to the collision-area reader, then tests the areas
// it kept against a fixed rectangle and against themselves.

#include "engine/CollisionArea.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ENG_BoundingAreaList list;
    Owned<CollisionParser> parser;
    parser.Make().ParseMemory(list, reinterpret_cast<const char*>(data), size);
    ENG_BoundingAreaList probe;
    CollisionParser::AddRectangle(probe, "probe", -5, -5, 10, 10);
    Matrix4 identity;
    Matrix4 turned = Matrix4::Rotation(33.0f, 0, 0, 1).Scale(2.0f, 0.5f, 1.0f);
    CollisionParser::ListsCollide(list, identity, "*", probe, turned, "probe");
    CollisionParser::ListsCollide(list, turned, "*", list, identity, "*");
    CollisionParser::DeleteAreas(list, list.empty() ? "*" : list.front().id);
    return 0;
}
