#pragma once

#include "scene/PictureNode.h"

#include <memory>
#include <string>

// A node showing one picture from the shared surface cache (one texture per
// file however many nodes show it): the "node" element of a map, or a node
// made from a file and a position at run time. Next to its picture a node
// may have a hover picture (the file name with "_over") and a small picture
// for flights to the inventory ("_mini"), both found by the file name alone.
//
// Own attributes: "blend_mode" (leading integer; non-zero becomes the
// entity's blend mode) and "mult_alpha" (leading integer, non-zero loads the
// picture premultiplied, as do blend modes 2 and 3).
class ImageNode : public PictureNode {
public:
    using SurfacePtr = std::shared_ptr<ENG_Surface>;

    ImageNode(const tinyxml2::XMLElement& element, NodeZone* zone);
    // A shown node without name or hit mask at (x, y), hot spot 0.5, 0.5;
    // z -1 means 0.
    ImageNode(const std::string& imageFile, int px, int py, int pz, int nodeLayer);
    ~ImageNode() override;

    // A plain copy (no blend mode, not premultiplied) one z step up.
    Node* Clone(const std::string& newName) override;

    // The "_mini" picture, or null.
    ENG_Surface* GetMiniSurface();
    // Replaces the picture, keeping position, z, Z angle and hot spot; every
    // other entity attribute returns to its default (shown, scale 1,
    // opaque). The hover and mini pictures stay those of the old file.
    void SetImage(const std::string& imageFile);

    // The file with the word inserted before its last four characters
    // ("a.png" -> "a_over.png"); empty for a shorter name.
    static std::string VariantPath(const std::string& path, const std::string& word);
    // Whether the pack-aware layer can open the file (answered once per
    // path while a FileProbeMemo lives on the calling thread).
    static bool FileExists(const std::string& path);

    SurfacePtr picture;
    SurfacePtr miniPicture;
    std::string miniFile;
    bool hasMini = false;
    SurfacePtr hoverPicture;
    bool hasHover = false;
    bool premultiplied = false;
    bool hasBlendMode = false;
    int blendMode = 0;

protected:
    ImageNode(const ImageNode& source);

private:
    // The entity shows the picture, with an "editor" area over all of it.
    void ShowPicture();
    void LoadVariants(bool withMini);
};

// Remembers, on the calling thread and while it lives, which files exist:
// a map load asks for the "_over" and "_mini" pictures of the same file
// once per node, and a file that is absent is costly to look for.
class FileProbeMemo {
public:
    FileProbeMemo();
    ~FileProbeMemo();
    FileProbeMemo(const FileProbeMemo&) = delete;
    FileProbeMemo& operator=(const FileProbeMemo&) = delete;

private:
    FileProbeMemo* outer_;
};

// A surface of the shared cache; null without a resource configuration or
// for an empty path.
std::shared_ptr<ENG_Surface> GetSharedSurface(const std::string& path, bool buildHitMask, bool premultiply);
// Gives a use of a shared surface back (empties the pointer).
void ReleaseSharedSurface(std::shared_ptr<ENG_Surface>& surface);
