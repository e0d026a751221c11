/*
 * Gives map nodes their pictures through an installed surface port, so that nodes naming the same
 * file can share a surface. A node takes a use of its main, hover and mini pictures when built and
 * gives them back in its destructor, while its entity holds just a raw pointer to the main one.
 * ShowPicture resets the entity, so position, blend mode and other attributes are applied after
 * it. Variants are found by probing for files, and FileProbeMemo keeps those answers for the
 * current thread.
 */
#include "scene/ImageNode.h"

#include "app/PakFile.h"
#include "app/ResourceStream.h"
#include "app/ResourcePaths.h"
#include "engine/EngineLib.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "scene/MapAttributes.h"
#include "scene/SharedSurfacePort.h"

#include <tinyxml2.h>

#include <map>

namespace {

SharedSurfacePort* g_surfacePort = nullptr;

} // namespace

SharedSurfacePort* SharedSurfacePort::Installed() { return g_surfacePort; }

// The port is not owned here: whoever installs it must keep it alive until another, or null, is
// installed.
void SharedSurfacePort::Install(SharedSurfacePort* port) { g_surfacePort = port; }

std::shared_ptr<ENG_Surface> GetSharedSurface(const std::string& path, bool buildHitMask, bool premultiply)
{
    // A node that names no file has no picture, without a message.
    SharedSurfacePort* port = SharedSurfacePort::Installed();
    return port && !path.empty() ? port->GetSurface(path, buildHitMask, premultiply) : nullptr;
}

void ReleaseSharedSurface(std::shared_ptr<ENG_Surface>& surface)
{
    if (!surface)
        return;
    // The port is told while this holder still has its reference; the pointer is emptied after
    // that, with or without a port.
    if (SharedSurfacePort* port = SharedSurfacePort::Installed())
        port->UnLoadSurface(surface);
    surface.reset();
}

namespace {

// The innermost memo of this thread, and the answers that nested memos share.
thread_local FileProbeMemo* t_memo = nullptr;
thread_local std::map<std::string, bool>* t_known = nullptr;

} // namespace

std::string ImageNode::VariantPath(const std::string& path, const std::string& word)
{
    // The empty answer makes FileExists say false, so no variant is looked for.
    if (path.size() < 4)
        return {};
    return path.substr(0, path.size() - 4) + word + path.substr(path.size() - 4);
}

// Only the outermost memo creates the answers and only it deletes them; an inner one just links to
// its outer. Memos must therefore end in the reverse order of their making, as scoped objects do.
FileProbeMemo::FileProbeMemo() : outer_(t_memo)
{
    t_memo = this;
    if (!outer_)
        t_known = new std::map<std::string, bool>();
}

FileProbeMemo::~FileProbeMemo()
{
    t_memo = outer_;
    if (!outer_) {
        delete t_known;
        t_known = nullptr;
    }
}

bool ImageNode::FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    if (t_known) {
        auto found = t_known->find(path);
        if (found != t_known->end())
            return found->second;
    }
    const bool exists = ResourceExists(path);
    // Absence is remembered too, so a file that appears while the memo lives is still reported
    // missing.
    if (t_known)
        (*t_known)[path] = exists;
    return exists;
}

ImageNode::ImageNode(const tinyxml2::XMLElement& element, NodeZone* zone) : PictureNode(element, zone)
{
    NodeAttributeReader reader(element);
    reader.SetNodeName(name);
    reader.ReadLeadingInt("blend_mode", blendMode);
    bool multAlpha = false;
    reader.ReadFlag("mult_alpha", multAlpha);
    premultiplied
        = multAlpha || blendMode == EntityBlend::DestinationColour || blendMode == EntityBlend::DestinationColourToo;

    // Comes after the flags above, because the surface is requested with the premultiply choice.
    picture = GetSharedSurface(file, hitMask, premultiplied);
    LoadVariants(false);
    if (picture)
        ShowPicture();
    LoadVariants(true);
    // Set after ShowPicture, whose Init would put the blend mode back to its default.
    if (blendMode != EntityBlend::Alpha) {
        entity.blendMode = blendMode;
        hasBlendMode = true;
    }
    ApplyAttributes();
}

ImageNode::ImageNode(const std::string& imageFile, int px, int py, int pz, int nodeLayer)
{
    file = imageFile;
    picture = GetSharedSurface(file, false, false);
    // Only the hover variant is asked for, so GetMiniSurface answers null for a node made this
    // way.
    LoadVariants(false);
    if (picture)
        ShowPicture();
    entity.SetHotSpot(0.5f, 0.5f);
    x = float(px);
    y = float(py);
    z = pz == -1 ? 0 : pz;
    entity.SetPosition(x, y, z);
    layer = nodeLayer;
    visible = true;
    name.clear();
    blendMode = 0;
    hasBlendMode = false;
}

// Requests the pictures again instead of copying the pointers, so that the copy has its own uses
// to give back when it is destroyed.
ImageNode::ImageNode(const ImageNode& source) : PictureNode(source)
{
    file = source.file;
    picture = GetSharedSurface(file, hitMask, false);
    LoadVariants(false);
    if (picture)
        ShowPicture();
    LoadVariants(true);
    ApplyAttributes();
}

ImageNode::~ImageNode()
{
    ReleaseSharedSurface(picture);
    ReleaseSharedSurface(hoverPicture);
    ReleaseSharedSurface(miniPicture);
}

void ImageNode::LoadVariants(bool withMini)
{
    if (!withMini) {
        std::string over = VariantPath(file, "_over");
        if (FileExists(over)) {
            hoverPicture = GetSharedSurface(over, hitMask, false);
            hasHover = hoverPicture != nullptr;
        }
        return;
    }
    std::string mini = VariantPath(file, "_mini");
    if (FileExists(mini)) {
        miniPicture = GetSharedSurface(mini, hitMask, false);
        hasMini = miniPicture != nullptr;
        if (hasMini)
            miniFile = mini;
    }
}

// Needs a loaded picture. The entity gets a bare pointer, valid only while the picture member
// holds the surface.
void ImageNode::ShowPicture()
{
    entity.Init();
    entity.surface = picture.get();
    entity.type = picture->Type();
    entity.transformDirty = 1;
    entity.SetBoundingRectangle("editor", 0, 0, picture->Width(), picture->Height());
}

Node* ImageNode::Clone(const std::string& newName)
{
    ImageNode* copy = new ImageNode(*this);
    copy->name = newName;
    return copy;
}

ENG_Surface* ImageNode::GetMiniSurface() { return hasMini ? miniPicture.get() : nullptr; }

void ImageNode::SetImage(const std::string& imageFile)
{
    ReleaseSharedSurface(picture);
    picture = GetSharedSurface(imageFile, hitMask, false);
    // Read before Init, which resets them. If the new file gives no picture, the node still keeps
    // its place, angle and hot spot.
    const float keptAngle = entity.angleZ;
    const float keptHotX = entity.hotSpotX, keptHotY = entity.hotSpotY;
    const int keptZ = entity.zOrder;
    const float keptX = GetPosX(), keptY = GetPosY();
    file = imageFile;
    entity.Init();
    entity.show = 1;
    if (picture) {
        entity.surface = picture.get();
        entity.type = picture->Type();
    }
    entity.transformDirty = 1;
    entity.SetPosition(keptX, keptY, keptZ);
    entity.SetAngleXYZ(0.0f, 0.0f, keptAngle);
    entity.SetHotSpot(keptHotX, keptHotY);
    if (picture)
        entity.SetBoundingRectangle("editor", 0, 0, picture->Width(), picture->Height());
}
