/*
 * Builds bitmap fonts from an image file and an XML letter table, and tracks them by raw pointer.
 * Add makes a surface from the image, parses the table and hands both to the caller's font only
 * when every step has worked. Delete and End take the surface and letters away again but leave the
 * font object to its holder. A holder must therefore call Delete before destroying a listed font,
 * and the surface manager must outlive the listed fonts.
 */
#include "engine/FontManager.h"

#include "app/PakFile.h"
#include "engine/DebugLog.h"
#include "engine/EngineMath.h"
#include "engine/Font.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <memory>

bool ENG_FontManager::Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images)
{
    // Runs before the manager pointers change, so fonts from an earlier Init are freed through the
    // surface manager they were made with.
    End();
    fonts_.clear();
    EngineLog("Initializing FontManager", DebugLog::BEGIN);
    if (!surfaces || !surfaces->IsInitialised()) {
        EngineLog("SurfaceManager is not correctly initalized", DebugLog::ERROR);
        return false;
    }
    EngineLog("SurfaceManager Ok", DebugLog::OK);
    EngineLog("ImageManager Ok", DebugLog::OK);
    surfaceManager = surfaces;
    imageManager = images;
    initialised = 1;
    EngineLog("FontManager OK", DebugLog::END);
    return true;
}

void ENG_FontManager::FreeFont(ENG_Font* font)
{
    // The surface manager gets the surface while the object still exists; reset destroys it
    // afterwards. The font itself stays usable for another Add.
    if (font->surface) {
        if (surfaceManager)
            surfaceManager->Free(font->surface.get());
        font->surface.reset();
    }
    font->letters.clear();
    font->letters.shrink_to_fit();
    font->letterCount = 0;
}

void ENG_FontManager::End()
{
    // A second call, such as the destructor's after an explicit End, stops here.
    if (!initialised)
        return;
    EngineLog("Finalizing FontManager", DebugLog::BEGIN);
    EngineLog("Freeing fonts", DebugLog::BEGIN);
    for (ENG_Font* font : fonts_) {
        EngineInfo("Freeing font:", font->name);
        FreeFont(font);
    }
    fonts_.clear();
    EngineLog("Fonts freed", DebugLog::END);
    EngineLog("FontManager finalized", DebugLog::END);
    initialised = 0;
}

bool ENG_FontManager::Add(ENG_Font* font, const std::string& imageFile, const std::string& xmlFile)
{
    if (!font || !imageManager)
        return false;
    auto image = std::make_unique<ENG_Image>();
    if (!imageManager->Load(imageFile, image.get()))
        return false;
    // The image goes once the font is built or refused.
    struct ImageRelease {
        ENG_ImageManager* images;
        ENG_Image* image;
        // Runs on each return below. Since release is declared after image, it is destroyed first,
        // while the image object still exists.
        ~ImageRelease() { images->Free(image); }
    } release { imageManager, image.get() };

    EngineLog("Parsing and loading font", DebugLog::BEGIN);
    EngineInfo("File name:", xmlFile);
    if (!initialised) {
        EngineCannotBeDone("Invalid Id or FontManager not correctly initialized");
        return false;
    }
    // An image of 256 x 128 passes; one of 200 x 256 is refused because of its width.
    if (!ENG_Math::IsPowerOfTwo(image->width) || !ENG_Math::IsPowerOfTwo(image->height)) {
        EngineCannotBeDone("The height and width of the font must be power of 2");
        return false;
    }
    auto surface = std::make_unique<ENG_Surface>();
    if (!surfaceManager || !surfaceManager->CreateFromImage(surface.get(), image.get(), ENG_ALPHA, ENG_32, false))
        return false;
    if (surface->blocks.blockCount > 1) {
        surfaceManager->Free(surface.get());
        return false;
    }
    // The table is read into locals, and the font is not touched until nothing more can be
    // refused. A failed reload thus leaves a listed font as it was.
    tinyxml2::XMLDocument document;
    std::vector<ENG_FontChar> letters;
    std::string error;
    bool parsed = false;
    if (LoadXmlFile(document, xmlFile)) {
        parsed = ParseBitmapFont(document, letters, error);
        if (!parsed)
            EngineLog(error, DebugLog::ERROR);
    }
    if (!parsed) {
        EngineLog("Fatal error, cannot load the font xml file", DebugLog::ERROR);
        WarnXmlLoadFailure(document, xmlFile, true);
        surfaceManager->Free(surface.get());
        return false;
    }
    // A font is listed once only: Delete erases a single entry, so a second one would go on
    // pointing at a font its holder may destroy.
    if (std::find(fonts_.begin(), fonts_.end(), font) != fonts_.end()) {
        // Loaded again: the old surface goes, the listing stays.
        FreeFont(font);
    } else {
        fonts_.push_back(font);
    }
    // The size is read before the move on the next line empties letters.
    font->letterCount = int(letters.size());
    font->letters = std::move(letters);
    font->name = xmlFile;
    font->surface = std::move(surface);
    EngineLog("Font parsed and loaded", DebugLog::END);
    return true;
}

bool ENG_FontManager::Delete(ENG_Font* font)
{
    EngineLog("Freeing font", DebugLog::BEGIN);
    auto found = std::find(fonts_.begin(), fonts_.end(), font);
    // The end() test catches fonts never added or already deleted, and must come before erase,
    // which needs a valid iterator.
    if (!initialised || !font || found == fonts_.end()) {
        EngineCannotBeDone("Invalid Id or FontManager not correctly initialized");
        return false;
    }
    EngineInfo("File name:", font->name);
    fonts_.erase(found);
    FreeFont(font);
    EngineLog("Ok", DebugLog::END);
    return true;
}
