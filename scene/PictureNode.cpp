/*
 * Shows a surface through the entity and tests hits on it, while a separate image record, freed on
 * reload and destruction, is kept for the file's pixels.
 */
#include "scene/PictureNode.h"

#include "app/ResourcePaths.h"
#include "engine/EngineLib.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"

// The pointer is cleared through the reference, so a second call does nothing.
void FreeImageRecord(CEngineLib* engine, ENG_Image*& image)
{
    if (!image)
        return;
    if (engine && engine->imageManager)
        engine->imageManager->Free(image);
    delete image;
    image = nullptr;
}

PictureNode::~PictureNode() { FreeImageRecord(engine, keptImage); }

ENG_Surface* PictureNode::GetSurface() { return entity.surface; }

bool PictureNode::HitTest(float px, float py)
{
    const ENG_Surface* surface = entity.surface;
    if (!surface)
        return false;
    return HitTestPicture(surface->Width(), surface->Height(), surface, true, px, py);
}

// After a failed load keptImage is still set, so success is told by the return value, not the
// pointer.
bool PictureNode::ReloadSurface()
{
    FreeImageRecord(engine, keptImage);
    if (!engine || !engine->imageManager)
        return false;
    keptImage = new ENG_Image();
    return engine->imageManager->Load(ResolveResourcePath(file), keptImage);
}

void PictureNode::SetSurface(ENG_Surface* surface, bool reset)
{
    // Init has to come first, or it would undo the surface and type set below.
    if (reset)
        entity.Init();
    entity.surface = surface;
    if (surface)
        entity.type = surface->Type();
    entity.transformDirty = 1;
}
