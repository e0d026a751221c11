// Feeds arbitrary bytes to the GUI layout map reader, then walks what it
// read: every entry of the order list is looked up with its modes and
// attached windows.

#include "widgets/InventoryMap.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    InventoryMap map;
    map.Parse(document.FirstChildElement("map"));
    size_t seen = 0;
    for (const InventoryMap::OrderRecord& record : map.order) {
        const WidgetLayout* entry = map.GetLayout(record.id);
        if (!entry)
            __builtin_trap();
        for (int mode = 0; mode < 7; ++mode)
            seen += entry->IsShownInMode(mode) + entry->IsCollapsedInMode(mode);
        for (const std::string& attached : entry->attached)
            seen += map.GetLayout(attached) != nullptr;
    }
    if (map.order.size() != map.layouts.size())
        __builtin_trap();
    LayoutVariable::Registry().clear();
    return seen > 1000000 ? 1 : 0;
}
