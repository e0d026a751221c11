// Feeds arbitrary bytes to the map loader (as a scene map, as a zoom zone's
// sub-map and as a control map), then looks nodes and controls up, copies,
// adds, removes, activates and hit-tests whatever it read, and lets it go.
// Without an engine or a resource configuration the nodes have no pictures.

#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct FuzzZone : NodeZone {
    int ZoneLayer() const override { return layer; }
    void AddNode(Node* node) override { count += node ? 1 : 0; }
    int layer = 3;
    int count = 0;
};

// The texts of an attribute of every element of the document.
void CollectAttribute(const tinyxml2::XMLElement* element, const char* name, std::vector<std::string>& out)
{
    for (; element; element = element->NextSiblingElement()) {
        if (const char* text = element->Attribute(name))
            out.push_back(text);
        CollectAttribute(element->FirstChildElement(), name, out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    const uint8_t pick = size ? data[size - 1] : 0;
    std::vector<std::string> names;
    CollectAttribute(document.FirstChildElement(), "item_id", names);

    LMap map;
    map.LoadDocument(document, "fuzz/map.xml", nullptr, (pick & 1) != 0);
    FuzzZone zone;
    zone.layer = int(pick % 20);
    map.LoadDocument(document, "fuzz/zone.xml", &zone, false);

    std::vector<Node*> found;
    map.GetNodes("", found);
    for (const std::string& name : names) {
        map.GetNode(name);
        map.GetNodes(name, found);
    }
    if (!names.empty())
        map.GetNodes(names.front() + "; ," + names.back(), found);

    std::vector<Node*> all = map.AllNodes();
    for (size_t i = 0; i < all.size() && i < 8; ++i) {
        Node* node = all[i];
        node->HitTest(node->x, node->y);
        node->ContainsPoint(node->x + 1, node->y - 1);
        node->GetWidth();
        Node* copy = node->Clone(node->name + "_copy");
        if (copy != node)
            map.AddNode(copy);
        node->SetVisible((pick & 2) != 0);
    }
    map.SortLayers();
    map.SetActive(true);
    if (!all.empty())
        map.RemoveNode(all.back());
    map.SetActive(false);
    map.Detach();

    ControlNodeMap controls;
    ControlNodeMap fallback;
    controls.fallback = (pick & 4) ? &fallback : &controls;
    fallback.Parse(document.FirstChildElement("map"));
    controls.Parse(document.FirstChildElement("map"));
    for (const std::string& name : names) {
        const ControlNode* control = controls.GetControl(name);
        if (!control)
            continue;
        control->GetInt("x");
        control->GetString("font");
        control->HasAttribute("width");
        control->GetTextAlignment();
        control->GetShadow();
        control->GetPadding();
        control->GetMargin();
        control->GetTooltipPosition();
        control->GetSurface();
        control->GetOverSurface();
    }
    return 0;
}
