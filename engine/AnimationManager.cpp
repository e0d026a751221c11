/*
 * Loads animations from XML files, keeps the list of those loaded and steps the playing ones. Add
 * reads the document through a frame loader, turns each frame's image into a surface and only then
 * lists the animation. Delete and End take it off the list and free its contents, while the object
 * itself stays with its holder. Init has to succeed before Add or Delete will work. Where both
 * locks are needed, the surface build mutex is taken before the list mutex.
 */
#include "engine/AnimationManager.h"

#include "app/PakFile.h"
#include "app/SystemDebug.h"
#include "app/ResourceStream.h"
#include "app/ResourcePaths.h"
#include "engine/Animation.h"
#include "engine/AnimationReader.h"
#include "engine/CollisionArea.h"
#include "engine/DebugLog.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {

void CannotBeDone() { EngineCannotBeDone("Invalid Id or not correctly initialized AnimationManager"); }

// Frames of a file on disk or in the pack: pictures through the image
// manager, areas through the collision reader.
class FileFrameLoader : public ENG_AnimationFrameLoader {
public:
    FileFrameLoader(const std::string& animationFile, ENG_ImageManager* images, CollisionParser* collisions)
        : animationFile_(animationFile), images_(images), collisions_(collisions)
    {
    }

    bool LoadFrameImage(ENG_AnimationFrame& frame, const std::string& file) override
    {
        if (!images_)
            return false;
        frame.image = new ENG_Image();
        if (images_->Load(ENG_AnimationManager::ResolveFramePath(animationFile_, file), frame.image))
            return true;
        // A failed load leaves no image in the frame, so a later ReleaseContents finds none to
        // free.
        frame.image->DestroyAndFree();
        frame.image = nullptr;
        return false;
    }

    bool LoadFrameCollision(ENG_AnimationFrame& frame, const std::string& file) override
    {
        // Unlike a picture, this file is not looked for beside the animation file.
        return collisions_ && collisions_->ParseFile(frame.boundingAreas, ExpandResourcesPrefix(file));
    }

private:
    std::string animationFile_;
    ENG_ImageManager* images_;
    CollisionParser* collisions_;
};

} // namespace

bool ENG_AnimationManager::Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images)
{
    // Frees what was listed since an earlier Init; if the check below fails, the manager stays
    // uninitialised and Add and Delete refuse.
    End();
    EngineLog("Initializing AnimationManager", DebugLog::BEGIN);
    if (!surfaces || !surfaces->IsInitialised()) {
        EngineLog("SurfaceManager is not correctly initialized", DebugLog::ERROR);
        return false;
    }
    EngineLog("SurfaceManager Ok", DebugLog::OK);
    EngineLog("ImageManager Ok", DebugLog::OK);
    surfaceManager = surfaces;
    imageManager = images;
    collisionParser = CollisionParser::Instance();
    initialised = 1;
    EngineLog("AnimationManager OK", DebugLog::END);
    return true;
}

void ENG_AnimationManager::End()
{
    if (!initialised)
        return;
    std::lock_guard build(SurfaceBuildMutex());
    EngineLog("Finalizing AnimationManager", DebugLog::BEGIN);
    EngineLog("Freeing animations", DebugLog::BEGIN);
    std::vector<ENG_Animation*> listed;
    {
        std::lock_guard lock(listMutex_);
        // The list is emptied under its lock, and the animations are then freed from the local
        // copy without holding it.
        listed.swap(animations_);
    }
    for (ENG_Animation* animation : listed) {
        // Cleared so that the animation's destructor does not call Delete on this manager later.
        animation->listedBy = nullptr;
        EngineLog("Freeing animation", DebugLog::BEGIN);
        EngineInfo("Name:", animation->name);
        animation->ReleaseContents(imageManager, surfaceManager);
        EngineLog("Ok", DebugLog::END);
    }
    EngineLog("Animations freed", DebugLog::END);
    EngineLog("AnimationManager finalized", DebugLog::END);
    initialised = 0;
}

std::string ENG_AnimationManager::ResolveFramePath(const std::string& animationFile, const std::string& frameFile)
{
    const std::string expanded = ExpandResourcesPrefix(frameFile);
    // For "anims/door/open.xml" and "f1.png", "f1.png" itself is used if it exists, otherwise
    // "anims/door" joined with "f1.png"; that second path is not tested here.
    if (ResourceExists(expanded))
        return expanded;
    size_t cut = animationFile.find_last_of("/\\");
    if (cut == std::string::npos)
        return expanded;
    return JoinPath(ExpandResourcesPrefix(animationFile.substr(0, cut)), expanded);
}

bool ENG_AnimationManager::Add(ENG_Animation* animation, const std::string& fileName, bool buildHitMask)
{
    std::lock_guard build(SurfaceBuildMutex());
    // Loading again first frees the old contents. Delete locks the build mutex a second time on
    // this thread, so that mutex has to be recursive.
    if (initialised && IsListed(animation))
        Delete(animation);
    EngineLog("Parsing and loading animation", DebugLog::BEGIN);
    EngineInfo("File name:", fileName);
    if (!initialised || !animation) {
        CannotBeDone();
        return false;
    }

    tinyxml2::XMLDocument document;
    FileFrameLoader loader(fileName, imageManager, collisionParser);
    const bool parsed = LoadXmlFile(document, fileName);
    if (!parsed || !ReadAnimationDocument(document, fileName, *animation, loader)) {
        EngineLog("Fatal error, cannot load the animation xml file", DebugLog::ERROR);
        if (parsed)
            LogWarning("Animation file " + fileName + ": " + LastAnimationReadProblem());
        else
            WarnXmlLoadFailure(document, fileName, true);
        // Drops whatever was read before the failure; the animation ends up unlisted, even if it
        // was listed before the call.
        animation->ReleaseContents(imageManager, surfaceManager);
        return false;
    }
    animation->name = fileName;
    EngineLog("Animation parsed and loaded", DebugLog::END);

    for (ENG_AnimationFrame& frame : animation->frames) {
        frame.surface = std::make_unique<ENG_Surface>();
        frame.surface->buildHitMask = buildHitMask ? 1 : 0;
        surfaceManager->CreateFromImage(frame.surface.get(), frame.image, ENG_ALPHA, ENG_32, false);
        // The loader creates an image only when there is an image manager, so imageManager is not
        // null here.
        if (frame.image) {
            imageManager->Free(frame.image);
            frame.image->DestroyAndFree();
            frame.image = nullptr;
        }
    }
    // Listed last, so Update cannot meet an animation whose surfaces are still being made.
    std::lock_guard lock(listMutex_);
    animations_.push_back(animation);
    animation->listedBy = this;
    return true;
}

bool ENG_AnimationManager::Delete(ENG_Animation* animation)
{
    std::lock_guard build(SurfaceBuildMutex());
    EngineLog("Freeing animation", DebugLog::BEGIN);
    // Unlist runs only after the first two tests pass; a second Delete of the same animation fails
    // here because it is no longer listed.
    if (!initialised || !animation || !Unlist(animation)) {
        CannotBeDone();
        return false;
    }
    EngineInfo("Name:", animation->name);
    animation->ReleaseContents(imageManager, surfaceManager);
    EngineLog("Ok", DebugLog::END);
    return true;
}

void ENG_AnimationManager::Update()
{
    // Stepping from a copy, without the list lock, lets a command add or delete animations; one
    // added during the pass first steps in a later Update.
    std::vector<ENG_Animation*> listed;
    {
        std::lock_guard lock(listMutex_);
        listed = animations_;
    }
    // A command of one animation may free another one (through its holder):
    // each is looked up again before it steps.
    for (ENG_Animation* animation : listed)
        if (IsListed(animation) && animation->playing)
            animation->Step();
}

bool ENG_AnimationManager::IsListed(const ENG_Animation* animation)
{
    // Compares addresses only and does not read the animation, so Update may ask about one that is
    // already destroyed.
    std::lock_guard lock(listMutex_);
    return std::find(animations_.begin(), animations_.end(), animation) != animations_.end();
}

size_t ENG_AnimationManager::GetAnimationCount()
{
    std::lock_guard lock(listMutex_);
    return animations_.size();
}

bool ENG_AnimationManager::Unlist(ENG_Animation* animation)
{
    std::lock_guard lock(listMutex_);
    auto found = std::find(animations_.begin(), animations_.end(), animation);
    if (found == animations_.end())
        return false;
    animations_.erase(found);
    animation->listedBy = nullptr;
    return true;
}
