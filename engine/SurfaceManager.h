#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class ENG_Image;
class ENG_ImageManager;
class ENG_Render;
class ENG_Surface;
class OpenGLTextureBuilder;

// Held by the callers that turn animation frames and rendered text into
// surfaces (the loader and preloader threads do so while the main thread
// does).
std::recursive_mutex& SurfaceBuildMutex();

// Builds textured surfaces from images, keeps the list of live surfaces and
// releases their textures. Any thread may build: see OpenGLTextureBuilder
// for what happens on a thread with and without a GL context. The list has
// its own lock; the shared surface cache takes its lock before this one.
class ENG_SurfaceManager {
public:
    ENG_SurfaceManager();
    ~ENG_SurfaceManager();
    bool Init(ENG_ImageManager* images, ENG_Render* render);
    void End();
    bool IsInitialised() const { return initialised != 0; }

    // Loads the image file and builds the surface from it.
    bool CreateFromFile(ENG_Surface* surface, const std::string& path, int type, int quality, bool premultiply);
    // A deferred picture of the file: the surface takes the picture's size
    // from the file's header now and is built from the file when it is
    // first drawn (or its hit mask is first read). False, with the surface
    // unchanged, when the header does not tell the size; the caller loads
    // the file then.
    bool CreateDeferredFromFile(ENG_Surface* surface, const std::string& path, int type, int quality,
        bool premultiply);
    // The surface's hit mask from the file's alpha (none when the picture
    // is opaque everywhere); the textures stay as they are.
    bool BuildHitMaskFromFile(ENG_Surface* surface, const std::string& path);
    // Converts the image to 32 bits (a 24-bit picture without alpha is
    // widened by the builder instead), premultiplies it (or clears the colour
    // of its fully transparent pixels) and builds the surface. The image
    // stays with the caller, possibly converted.
    bool CreateFromImage(ENG_Surface* surface, ENG_Image* image, int type, int quality, bool premultiply);
    // Type 202, quality 103, no premultiplication.
    bool CreateAlphaFromImage(ENG_Surface* surface, ENG_Image* image);
    // Deletes the surface's textures and hit mask and unlists it; the object
    // stays with its owner.
    bool Free(ENG_Surface* surface);
    bool IsListed(const ENG_Surface* surface);
    // Drops a surface that is being destroyed from the list, silently.
    void Unlist(ENG_Surface* surface);
    size_t GetSurfaceCount();

    OpenGLTextureBuilder* GetTextureBuilder() const { return builder_.get(); }

    // Text naming a surface in the log.
    static std::string Identity(const ENG_Surface* surface);

    uint8_t initialised = 0;
    ENG_ImageManager* imageManager = nullptr;
    ENG_Render* render = nullptr;

private:
    std::mutex listMutex_;
    std::list<ENG_Surface*> surfaces_;
    std::unordered_map<const ENG_Surface*, std::list<ENG_Surface*>::iterator> index_;
    std::unique_ptr<OpenGLTextureBuilder> builder_;
};
