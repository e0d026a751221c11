/*
 * Darkens the board around a round, soft-edged hole by drawing four filled bands and one hole
 * picture. Init reads the settings and has the mask build pictures from two radii or load them
 * from files; both ways end in AddImage, which turns pixels into surfaces the mask owns. SetCenter
 * works out the hole square that Draw fills around. The pulse is a random change of the current
 * surface, timed by one named timer that SetScaling and UpdateScale share. The front surface is
 * the resting picture, so the order of the set matters.
 */
#include "scene/GraphicMasks.h"

#include "app/DesignSize.h"
#include "app/ParseUtils.h"
#include "app/Random.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kScaleTimer = "MasksManagerScale";
constexpr int kBoardWidth = kDesignWidth;
constexpr int kBoardHeight = kDesignHeight;
// The largest hole radius (a hole picture is at most 1024 wide: a hole of
// radius 512) and the most hole pictures the settings may ask for.
constexpr int kMaxHoleRadius = 512;
constexpr int kMaxHoleImages = 16;

// A manager set on the mask wins over the engine's. The answer is null when there is no engine
// either, so callers must test it.
ENG_ImageManager* ImagesOf(ENG_ImageManager* given)
{
    if (given)
        return given;
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->imageManager.get() : nullptr;
}

ENG_SurfaceManager* SurfacesOf(ENG_SurfaceManager* given)
{
    if (given)
        return given;
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->surfaceManager.get() : nullptr;
}

} // namespace

GraphicMask::GraphicMask() = default;

GraphicMask::~GraphicMask() = default;

// Example: clear 30 and gradient 50 give a diameter of 100, and the side doubles 32, 64, 128. The
// picture is then larger than the hole square, which is why ApplyCurrent shows only a region of
// it.
void GraphicMask::SetSizes(int clear, int gradient)
{
    gradientRadius = std::max(gradient, clear);
    clearRadius = clear;
    diameter = 2 * gradientRadius;
    imageSize = 32;
    while (imageSize < diameter && imageSize < 1024)
        imageSize *= 2;
}

// Example at full size with clear 30, gradient 50, g 50 and alpha 200: at distance 40 the factor
// is 1 - 10 / 20 = 0.5, so the result is 100. Equal radii cannot divide by zero, because a
// distance above the clear radius is then above the gradient radius too and keeps the full alpha.
int GraphicMask::HoleAlpha(float d, int clear, int gradient, int g, int alpha)
{
    int value = alpha;
    if (d <= float(clear))
        value = 0;
    else if (d <= float(gradient))
        value = int((1.0f - (float(g) - d) / float(gradient - clear)) * float(alpha));
    // A scaled picture puts its edge inside the clear radius or beyond the
    // gradient radius: the formula then leaves the byte range.
    return std::clamp(value, 0, 255);
}

void GraphicMask::FillHoleImage(ENG_Image& image, float scale) const
{
    // The whole picture starts at the mask alpha, so pixels the loop below does not reach stay as
    // dark as the bands around the hole.
    image.FillColor(r, g, b, maskAlpha);
    int n = int(float(diameter) * scale);
    int start = diameter - n;
    float centre = float(start) + float(n) / 2.0f;
    int scaledGradient = int(scale * float(gradientRadius));
    // Only the pixels the picture has: a hole wider than the picture is cut
    // off, not walked.
    const int last = std::min(n, imageSize);
    for (int y = std::max(0, start); y < last; ++y)
        for (int x = std::max(0, start); x < last; ++x) {
            float dx = float(x) - centre;
            float dy = float(y) - centre;
            float d = std::sqrt(dx * dx + dy * dy);
            int alpha = HoleAlpha(d, clearRadius, gradientRadius, scaledGradient, maskAlpha);
            image.SetPixel(x, y, r, g, b, uint8_t(alpha));
        }
}

bool GraphicMask::BuildImage(int gradient, int clear, float scale, bool replace)
{
    SetSizes(clear, gradient);
    ENG_ImageManager* manager = ImagesOf(images);
    if (!manager)
        return false;
    auto* image = new ENG_Image();
    if (!manager->Create(image, imageSize, imageSize)) {
        // The image has not been handed to AddImage yet, so it must be deleted here.
        delete image;
        return false;
    }
    FillHoleImage(*image, scale);
    // AddImage deletes the image whatever it answers; the pointer must not be used after this.
    bool added = AddImage(image, replace);
    if (!surfaces.empty()) {
        current = surfaces.front();
        ApplyCurrent();
    }
    return added;
}

bool GraphicMask::LoadImageFromFile(const std::string& path)
{
    ENG_ImageManager* manager = ImagesOf(images);
    if (!manager)
        return false;
    auto* image = new ENG_Image();
    if (!manager->Load(path, image)) {
        manager->Free(image);
        delete image;
        return false;
    }
    image->ConvertTo32();
    // The height alone sets the hole: a picture 101 high gives half 50 and a diameter of 100, so
    // the last row is left out, and columns beyond the diameter are not used.
    int half = int(float(image->height) * 0.5f);
    SetSizes(half, half);
    // Only the part of the square that the picture has.
    int width = std::min(diameter, int(image->width));
    int height = std::min(diameter, int(image->height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t pr = 0, pg = 0, pb = 0, pa = 0;
            if (!image->GetPixel(x, y, pr, pg, pb, pa))
                continue;
            // Black becomes fully clear and white as dark as the mask: with a mask alpha of 200,
            // red 255 gives 200 and red 90 stays 90.
            image->SetPixel(x, y, r, g, b, std::min(pr, maskAlpha));
        }
    AddImage(image, false);
    if (!surfaces.empty()) {
        current = surfaces.front();
        ApplyCurrent();
    }
    return true;
}

void GraphicMask::LoadImagesFromFiles(const std::string& path)
{
    if (!LoadImageFromFile(path))
        return;
    // A path shorter than four characters would make the unsigned subtraction below wrap around.
    if (path.size() < 4)
        return;
    std::string stem = path.substr(0, path.size() - 4);
    std::string extension = path.substr(path.size() - 4);
    for (int k = 1;; ++k)
        if (!LoadImageFromFile(stem + std::to_string(k) + extension))
            return;
}

bool GraphicMask::AddImage(ENG_Image* image, bool replace)
{
    ENG_SurfaceManager* manager = SurfacesOf(surfaceManager);
    if (replace && current) {
        // The pointer leaves the set before the surface is deleted; otherwise FreeSurfaces would
        // delete it a second time. The sprite's copy of the pointer is cleared for the same
        // reason: it does not own the surface.
        surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), current), surfaces.end());
        if (manager)
            manager->Free(current);
        delete current;
        current = nullptr;
        sprite.surface = nullptr;
    }
    bool built = false;
    if (manager && image) {
        auto* surface = new ENG_Surface();
        built = manager->CreateFromImage(surface, image, ENG_ALPHA, ENG_32, false);
        if (built)
            surfaces.push_back(surface);
        else
            delete surface;
    }
    // The pixels serve only as the source of the surface, so they go whether or not a surface was
    // made.
    if (image) {
        if (ENG_ImageManager* imageManager = ImagesOf(images))
            imageManager->Free(image);
        delete image;
    }
    return built;
}

// Puts the current surface into the sprite. Needed after each change of current, since the sprite
// keeps its own pointer and type.
void GraphicMask::ApplyCurrent()
{
    sprite.surface = current;
    if (current)
        sprite.type = current->Type();
    sprite.transformDirty = 1;
    if (diameter >= 1) {
        sprite.regionX = 0;
        sprite.regionY = 0;
        // Only the hole square is shown, for instance 100 x 100 of a 128 x 128 picture; the rest
        // would overlap the bands that Draw fills.
        sprite.regionWidth = diameter;
        sprite.regionHeight = diameter;
    }
    sprite.SetPosition(float(holeX), float(holeY));
    // With the hot spot at the corner, the sprite's position is the top left of the hole square,
    // as SetCenter computes it.
    sprite.SetHotSpot(0.0f, 0.0f);
    sprite.show = 1;
}

bool GraphicMask::SelectImage(int index)
{
    if (index < 0 || size_t(index) >= surfaces.size())
        return false;
    current = surfaces[size_t(index)];
    ApplyCurrent();
    return true;
}

// Example: centre (512, 384) with diameter 100 gives left 462, right 562, top 334 and bottom 434.
// The edges are not recomputed when the diameter changes, so this must be called again after that.
void GraphicMask::SetCenter(int x, int y)
{
    int half = diameter / 2;
    left = x - half;
    top = y - half;
    right = x + diameter - half;
    bottom = y + diameter - half;
    holeX = left;
    holeY = top;
    sprite.SetPosition(float(left), float(top));
    sprite.SetHotSpot(0.0f, 0.0f);
}

void GraphicMask::Draw(int factor)
{
    factor = std::clamp(factor, 0, 255);
    sprite.transparency = uint8_t(factor);
    // The bands fade together with the sprite: mask alpha 200 at factor 128 gives 200 * 128 / 255
    // = 100.
    int alpha = int(maskAlpha) * factor / 255;
    if (ENG_Render* render = ENG_Render::Current()) {
        // The side bands take the full height and the top and bottom bands only the width between
        // them. No two bands overlap, so the translucent colour is not blended twice at the
        // corners.
        if (left > 0)
            render->FillRectangle(r, g, b, 0, 0, left, kBoardHeight, alpha);
        if (right >= 0 && right <= kBoardWidth - 1)
            render->FillRectangle(r, g, b, right, 0, kBoardWidth, kBoardHeight, alpha);
        if (top > 0)
            render->FillRectangle(r, g, b, left, 0, right, top, alpha);
        if (bottom >= 0 && bottom <= kBoardHeight - 1)
            render->FillRectangle(r, g, b, left, bottom, right, kBoardHeight, alpha);
    }
    if (sprite.surface && sprite.show)
        sprite.Render();
}

void GraphicMask::UpdateScale()
{
    if (!scaling || !scaleTimed)
        return;
    TimerManager* timers = TimerManager::Instance();
    const int64_t elapsed = timers->GetTime(kScaleTimer);
    if (elapsed < 0) {
        // Removed by name under the mask: the steps go on from now.
        timers->AddTimer(kScaleTimer, true);
        return;
    }
    if (elapsed <= scaleUpdateTime)
        return;
    timers->StartTimer(kScaleTimer);
    // One picture leaves nothing to choose from. With more, the same one may come up twice
    // running.
    if (surfaces.size() >= 2)
        SelectImage(int(CurrentRandom().Next() % uint32_t(surfaces.size())));
}

void GraphicMask::FreeSurfaces()
{
    ENG_SurfaceManager* manager = SurfacesOf(surfaceManager);
    for (ENG_Surface* surface : surfaces) {
        if (manager)
            manager->Free(surface);
        delete surface;
    }
    surfaces.clear();
    current = nullptr;
    sprite.surface = nullptr;
}

void GraphicMasksManager::Init()
{
    mask.sprite.SetPosition(512.0f, 384.0f, 1);
    mask.sprite.SetHotSpot(0.5f, 0.5f);

    VarDB* settings = VarDB::Instance();
    // Radii beyond the largest hole picture and more pictures than the
    // scaling can show are held back (each picture costs a full build).
    int gradient = settings->GetIntInRange("MaskDefRadiusGradient", 50, 0, kMaxHoleRadius);
    int clear = settings->GetIntInRange("MaskDefRadiusClear", 30, 0, kMaxHoleRadius);
    imageCount = settings->GetIntInRange("NumberAutoScaleFrame", 1, 0, kMaxHoleImages);
    // Set here as well as in SetSizes, because a picture count of 0 builds nothing and SetCenter
    // below still needs the diameter.
    mask.gradientRadius = std::max(gradient, clear);
    mask.clearRadius = clear;
    mask.diameter = 2 * mask.gradientRadius;

    if (!ParseHexColorBytes(settings->GetString("MaskBackgroundColor", "549beacc"), mask.r, mask.g, mask.b,
            mask.maskAlpha)) {
        // A colour that does not parse gives an opaque black mask.
        mask.r = mask.g = mask.b = 0;
        mask.maskAlpha = 255;
    }

    scaleFraction = float(settings->GetIntInRange("ScalePercent", 5, 0, 100)) / 100.0f;
    minScale = 1.0f - scaleFraction;

    std::string imagePath = settings->GetString("MaskImagePath", "");
    if (!imagePath.empty()) {
        mask.LoadImagesFromFiles(imagePath);
    } else {
        for (int i = 1; i <= imageCount; ++i) {
            // The first picture is full size, since SetScaling returns to it when the pulse stops.
            // Later ones are slightly smaller: at 5 percent, minScale is 0.95 and a random 0.60
            // gives 0.60 * 0.05 + 0.95 = 0.98.
            float scale = 1.0f;
            if (i > 1) {
                float random = float(CurrentRandom().Next() % 100u) / 100.0f;
                scale = std::min(1.0f, random * scaleFraction + minScale);
            }
            mask.BuildImage(mask.gradientRadius, clear, scale, false);
        }
    }
    // Must follow the pictures: a loaded file changes the diameter that the edges are computed
    // from.
    mask.SetCenter(512, 384);

    mask.scaleUpdateTime = settings->GetDuration("ScaleUpdateTime", 100, kLongestSettingMs);
    TimerManager* timers = TimerManager::Instance();
    if (!timers->HasTimer(kScaleTimer))
        timers->AddTimer(kScaleTimer, false);
    mask.scaleTimed = true;
}

void GraphicMasksManager::SetScaling(bool on)
{
    scaling = on;
    mask.scaling = on;
    if (mask.scaleTimed) {
        TimerManager* timers = TimerManager::Instance();
        if (!timers->HasTimer(kScaleTimer))
            timers->AddTimer(kScaleTimer, false);
        timers->StopTimer(kScaleTimer);
        // The elapsed time is cleared so that time counted before the switch does not bring the
        // first step early.
        if (Timer* timer = timers->GetTimer(kScaleTimer))
            timer->elapsed = 0;
        if (on)
            timers->StartTimer(kScaleTimer);
    }
    // Stopping may catch the pulse on a smaller picture, so the front one is put back.
    if (!on && !mask.surfaces.empty()) {
        mask.current = mask.surfaces.front();
        mask.ApplyCurrent();
    }
}
