#pragma once

#include "scene/Node.h"

class ENG_Image;

// A node whose entity shows a surface of its own (image and text nodes):
// hit on that surface, given another one on request, and able to keep its
// file's pixels in an image record.
class PictureNode : public Node {
public:
    ~PictureNode() override;

    ENG_Surface* GetSurface() override;
    bool HitTest(float px, float py) override;
    // Loads the file into a kept image (pixel access to the picture's file).
    bool ReloadSurface() override;
    // With reset, the entity is first returned to its defaults; then it
    // shows the surface. What the node itself shows stays what it was.
    void SetSurface(ENG_Surface* surface, bool reset) override;

    ENG_Image* keptImage = nullptr;

protected:
    using Node::Node;
    PictureNode() = default;
    // The shared attributes of the source; no kept image.
    PictureNode(const PictureNode& source) : Node(source) {}
};

// Gives an image record back to the engine's image manager and deletes it;
// nothing for null.
void FreeImageRecord(CEngineLib* engine, ENG_Image*& image);
