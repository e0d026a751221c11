// Feeds arbitrary bytes to the map loader with the zoom-zone registry in
// place: every "zoomnode" element becomes a zone (its sub-map is the fuzzed
// document itself, so no other file is read), then the zones are opened,
// stepped through their flights, asked about points and layers, closed and
// forgotten with their map. Without an engine the nodes have no pictures.
// Writes one file into the working folder.

#include "scene/ComplexNode.h"
#include "scene/ComplexNodeManager.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The document, written where the zones look for their sub-maps: in the
// working folder (the fuzz runner gives each target a scratch folder).
const std::string& SubMapPath()
{
    static const std::string path = "fuzz_zoom_zone_submap.xml";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    const uint8_t pick = size ? data[size - 1] : 0;

    // Zones of the sub-map would be zones of zones: the sub-map keeps only
    // the nodes.
    tinyxml2::XMLDocument subMap;
    document.DeepCopy(&subMap);
    if (tinyxml2::XMLElement* nodes = subMap.FirstChildElement("map") ? subMap.FirstChildElement("map")->FirstChildElement("nodes") : nullptr)
        for (tinyxml2::XMLElement* element = nodes->FirstChildElement("zoomnode"); element;) {
            tinyxml2::XMLElement* next = element->NextSiblingElement("zoomnode");
            nodes->DeleteChild(element);
            element = next;
        }
    subMap.SaveFile(SubMapPath().c_str());
    if (tinyxml2::XMLElement* nodes = document.FirstChildElement("map") ? document.FirstChildElement("map")->FirstChildElement("nodes") : nullptr)
        for (tinyxml2::XMLElement* element = nodes->FirstChildElement("zoomnode"); element;
             element = element->NextSiblingElement("zoomnode"))
            if (element->Attribute("file_map"))
                element->SetAttribute("file_map", SubMapPath().c_str());

    ComplexNodeManager::EnableMapZones();
    Owned<ComplexNodeManager> zonesMade;
    ComplexNodeManager* zones = &zonesMade.Make();
    zones->port = ComplexNodePort();
    if (pick & 8)
        zones->SetZoom(0.5f + float(pick % 4), 1.0f);
    {
        LMap map;
        map.LoadDocument(document, "fuzz/map.xml", nullptr, (pick & 1) != 0);
        int x = int(pick) * 5 - 300;
        for (const std::string& name : zones->ZoneNames()) {
            zones->SetZoneOpen(name, true, (pick & 2) ? "Chest" : ComplexNode::kEmptyTrigger);
            for (int frame = 0; frame < 4; ++frame) {
                if (ComplexNode* zone = zones->FindZone(name)) {
                    zone->Step(0.2f);
                    zone->UpdateDelays();
                }
                for (int layer = 0; layer < 18; layer += 3) {
                    zones->IsZoneLayer(layer, false);
                    zones->IsOutsideOpenZone(layer, x, x / 2);
                }
                zones->IsAnyZoneMoving();
                zones->GetOpenZoneName();
            }
            zones->SetNodeVisible(name, (pick & 4) != 0);
            if (pick & 16)
                zones->CloseOpenZoneOnLayer(int(pick % 18));
            else
                zones->SetZoneOpen(name, false, ComplexNode::kEmptyTrigger);
            zones->Update();
        }
        zones->CloseAll((pick & 32) != 0);
        map.Clear();
    }
    ComplexNodeManager::DisableMapZones();
    zonesMade.Reset();
    return 0;
}
