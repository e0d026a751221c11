#pragma once

namespace tinyxml2 {
class XMLElement;
}

class Node;
class NodeZone;

// Builds the node of one child element of a map's "nodes" section.
using NodeBuilder = Node* (*)(const tinyxml2::XMLElement& element, NodeZone* zone);

// The builder of a node element name ("node", "textnode", ...); null for a
// name that is no node kind (the map loaders skip such elements with a
// warning). Zoom zones ("zoomnode") are not nodes and are not listed here.
NodeBuilder FindNodeBuilder(const char* elementName);
