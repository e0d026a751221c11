#pragma once

#include "app/SingletonTemplate.h"
#include "engine/Entity2d.h"

#include <cstdint>
#include <string>
#include <vector>

class ENG_Image;
class ENG_ImageManager;
class ENG_Surface;
class ENG_SurfaceManager;

// A mask that darkens the whole 1024 x 768 board except a round hole with
// a soft edge. The hole is one of a set of square pictures (built from the
// radii, or read from files) shown by a sprite; the board around the hole
// square is filled with the mask colour.
class GraphicMask {
public:
    GraphicMask();
    // The surfaces must have been freed (FreeSurfaces).
    ~GraphicMask();
    GraphicMask(const GraphicMask&) = delete;
    GraphicMask& operator=(const GraphicMask&) = delete;

    // Gradient radius raised to the clear radius when smaller; diameter
    // twice the gradient radius; picture side the power of two from 32
    // that holds the diameter, at most 1024.
    void SetSizes(int clear, int gradient);
    // A hole picture of the radii at the scale (1 full size) added to the
    // set, replacing the current picture when asked; the first picture then
    // becomes current. False when no picture or surface could be made.
    bool BuildImage(int gradient, int clear, float scale, bool replace);
    // Sizes the mask for the picture and writes the hole into it: mask
    // colour everywhere, alpha by distance from the centre (clear inside the
    // clear radius, rising to the mask alpha at the gradient radius),
    // always 0..255. The picture must be imageSize square (or larger).
    void FillHoleImage(ENG_Image& image, float scale) const;
    // A hole picture from a file: its red channel, capped at the mask
    // alpha, becomes the alpha of the mask colour. False when it does not
    // load.
    bool LoadImageFromFile(const std::string& path);
    // path, then path with 1, 2, 3, ... before its last four characters
    // (hole.png, hole1.png, ...), up to the first that does not load.
    void LoadImagesFromFiles(const std::string& path);
    // Takes the image (freed and deleted in every case) as a new surface.
    bool AddImage(ENG_Image* image, bool replace);
    void ApplyCurrent();
    bool SelectImage(int index);
    void SetCenter(int x, int y);
    // The four bands around the hole square, then the hole picture, with
    // the mask alpha scaled by factor / 255.
    void Draw(int factor);
    // While scaling: every ScaleUpdateTime ms a random picture of the set.
    void UpdateScale();
    // Frees and deletes every hole surface.
    void FreeSurfaces();

    // The alpha of a hole pixel at distance d from the centre; g is the
    // scaled gradient radius.
    static int HoleAlpha(float d, int clear, int gradient, int g, int maskAlpha);

    uint8_t r = 0, g = 0, b = 0, maskAlpha = 255;
    int holeX = 0;
    int holeY = 0;
    int gradientRadius = 0;
    int clearRadius = 0;
    int diameter = 0;
    int imageSize = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    ENG_Entity2d sprite;
    std::vector<ENG_Surface*> surfaces;
    ENG_Surface* current = nullptr;
    bool scaling = false;
    // The scale step's timer is found by its name each time: any holder of
    // a timer name may remove it, and it is made again when missing.
    bool scaleTimed = false;
    int scaleUpdateTime = 10;

    // The managers the pictures are made with (the engine's by default).
    ENG_ImageManager* images = nullptr;
    ENG_SurfaceManager* surfaceManager = nullptr;
};

// The board's mask and its settings. Quest effects show and hide it and
// make its hole pulse; the board keeps the hole on the mouse and draws it
// after the scene layers.
class GraphicMasksManager : public PublishedInstance<GraphicMasksManager> {
public:
    // Configures the mask from "MaskDefRadiusGradient", "MaskDefRadiusClear",
    // "NumberAutoScaleFrame", "MaskBackgroundColor", "ScalePercent",
    // "MaskImagePath" and "ScaleUpdateTime"; builds or loads the pictures.
    void Init();
    void SetScaling(bool on);

    bool visible = false;
    bool scaling = false;
    float minScale = 1.0f;
    float scaleFraction = 0.0f;
    int imageCount = 1;
    GraphicMask mask;
};
