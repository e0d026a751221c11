#pragma once

namespace tinyxml2 {
class XMLElement;
}

// The base of every object loaded from a map file: scene maps, control
// maps and controls, documents, the tutorial and the help pages.
class ResourceMap {
public:
    virtual ~ResourceMap() = default;
};

// The base of objects that read an XML element of their own.
class XMLNodeImplementation {
public:
    virtual ~XMLNodeImplementation() = default;
    virtual bool Parse(const tinyxml2::XMLElement* element) = 0;
};
