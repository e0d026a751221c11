#include "scene/NodeKinds.h"

#include "scene/AnimationNode.h"
#include "scene/ImageNode.h"
#include "scene/ParticleNode.h"
#include "scene/TextNode.h"
#include "scene/VideoNode.h"

#include <cstring>

namespace {

template <class Kind>
Node* Build(const tinyxml2::XMLElement& element, NodeZone* zone)
{
    return new Kind(element, zone);
}

struct NodeKind {
    const char* element;
    NodeBuilder build;
};

// Every node kind a map file may hold, by element name. A new kind is one
// more line here.
const NodeKind kNodeKinds[] = {
    { "node", &Build<ImageNode> },
    { "textnode", &Build<TextNode> },
    { "animnode", &Build<AnimationNode> },
    { "video", &Build<VideoNode> },
    { "partnode", &Build<ParticleNode> },
};

} // namespace

NodeBuilder FindNodeBuilder(const char* elementName)
{
    if (!elementName)
        return nullptr;
    for (const NodeKind& kind : kNodeKinds)
        if (std::strcmp(kind.element, elementName) == 0)
            return kind.build;
    return nullptr;
}
