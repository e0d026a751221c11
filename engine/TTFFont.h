#pragma once

#include "app/UTFTextMap.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ENG_Image;
class ENG_ImageManager;
class ENG_Render;
class ENG_Surface;
class ENG_SurfaceManager;

// Text flags, shared by wrapping and both output paths. At least one bit of
// each alignment group must be set, or nothing is output.
constexpr int TTF_ALIGN_LEFT = 0x001;
constexpr int TTF_ALIGN_HCENTER = 0x002;
constexpr int TTF_ALIGN_RIGHT = 0x004;
constexpr int TTF_ALIGN_TOP = 0x008;
constexpr int TTF_ALIGN_VCENTER = 0x010;
constexpr int TTF_ALIGN_BOTTOM = 0x020;
constexpr int TTF_VERTICAL = 0x040;      // lines become columns, glyphs go downwards
constexpr int TTF_RIGHT_TO_LEFT = 0x080; // the pen moves leftwards
constexpr int TTF_WRAP = 0x100;          // wrap at spaces to the box width
constexpr int TTF_BOX_OUTLINE = 0x200;   // screen only: black outline of the box
constexpr int TTF_BACKGROUND = 0x400;    // fill the box (screen) or the image (surface)

// How glyphs are blended into the image of a rendered text.
constexpr int TTF_BLEND_OVER = 0;
constexpr int TTF_BLEND_ADDITIVE = 1;
constexpr int TTF_BLEND_MASKED = 2;

// One rasterised character: coverage bytes (white text, coverage as alpha)
// and, once it has been drawn on the screen, a surface built from them.
struct TTF_Glyph {
    TTF_Glyph();
    ~TTF_Glyph();
    TTF_Glyph(const TTF_Glyph&) = delete;
    TTF_Glyph& operator=(const TTF_Glyph&) = delete;

    uint32_t code = 0;
    uint32_t index = 0; // the face's glyph index
    int advance = 0;    // whole pixels
    int left = 0;       // bitmap left bearing
    int top = 0;        // baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage; // width x rows, top row first
    std::unique_ptr<ENG_Surface> surface;
};

// Rendering a text block into an image and a surface. Colours are 0x00BBGGRR.
// The box is (boxLeft, boxTop) with the given size; a size of 0 or less
// reaches to the image's right or bottom edge.
struct TTF_RenderRequest {
    int imageWidth = 0;
    int imageHeight = 0;
    int flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    int lineSpacing = 0;
    uint32_t textColor = 0xffffff;
    uint32_t backgroundColor = 0;
    float angle = 0.0f;
    // Drawn on a 32-bit copy of this picture (which then limits the box).
    const ENG_Image* baseImage = nullptr;
    int blendType = TTF_BLEND_OVER;
    bool keepImage = false;
    int boxLeft = 0;
    int boxTop = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    // Masked blending: coverage is cut by the mask's value at each target
    // pixel (outside the mask the text is hidden).
    const ENG_Image* mask = nullptr;

    bool operator==(const TTF_RenderRequest&) const = default;
};

// What rendering into a surface gives: both belong to the caller (delete the
// surface; free the image through the image manager, then delete it). Both
// are null when nothing could be rendered; the image only when kept.
struct TTF_RenderResult {
    ENG_Surface* surface = nullptr;
    ENG_Image* image = nullptr;
    // Text lines (columns) not drawn whole, and all text lines of the
    // block. A line is cut when characters fell across or beyond the box's
    // edges and so were left out, or when the glyphs drawn reach past the
    // image's edge across the lines (the descenders of a line at the
    // image's bottom).
    int linesCut = 0;
    int lines = 0;
};

// The caret of screen drawing (horizontal left-to-right text). Mode 1 puts
// the caret after character `index` of the wrapped text (-1: before the
// first); mode 2 finds the character under (x, y) and writes its index and
// caret point back.
struct TTF_Caret {
    int mode = 1;
    int index = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// Drawing a text on the screen into the box (left, top)-(right, bottom).
struct TTF_DrawRequest {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    int flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    uint32_t textColor = 0xffffff;
    uint32_t backgroundColor = 0;
    int backgroundAlpha = 255;
    float angle = 0.0f;
    int alpha = 255;
    bool underline = false;
    TTF_Caret* caret = nullptr;
};

// Screen drawing result codes.
constexpr int TTF_DRAWN = 1;
constexpr int TTF_EMPTY_BOX = 0;
constexpr int TTF_BOX_TOO_SMALL = -1;
constexpr int TTF_NO_ALIGNMENT = -2;
constexpr int TTF_NO_VERTICAL_METRICS = -3;

// What screen drawing would do, worked out without touching the screen:
// glyph quads and underlines in drawing order, and the caret.
struct TTF_ScreenPlan {
    struct Op {
        bool isLine = false;
        const TTF_Glyph* glyph = nullptr;
        float x = 0.0f, y = 0.0f;   // glyph: pen position (top of the line)
        float x2 = 0.0f, y2 = 0.0f; // underline: end point
    };
    int result = TTF_EMPTY_BOX;
    bool fillBackground = false;
    std::vector<Op> ops;
};

// A screen text's layout kept by whoever draws the same text frame after
// frame (a text field): DrawText places the glyphs again only when the
// font's glyphs, the text, or the request's box, flags, angle, underline or
// caret differ from the ones it was made for.
struct TTF_KeptLayout {
    uint64_t stamp = 0; // the font's layout stamp it was made under; 0: none
    std::wstring text;
    float box[4] = {};
    int flags = 0;
    float angle = 0.0f;
    bool underline = false;
    bool loadOnDemand = true;
    bool hasCaret = false;
    TTF_Caret caretIn;  // the caret asked for
    TTF_Caret caretOut; // the caret reported
    TTF_ScreenPlan plan;
};

// The outcome of wrapping.
struct TTF_WrappedText {
    std::wstring text;
    int lines = 0;
    int height = 0; // lines (at least one) x pixel size; spacing not included
};

// One FreeType face at one pixel size, with synthetic bold and italic, and a
// cache of rendered glyphs that lives as long as the font. Every operation
// that reads or fills the cache takes the font's lock, so text is rendered,
// drawn and measured on any thread.
class TTF_Font {
public:
    // library: the manager's FreeType library; libraryMutex guards opening
    // and closing faces on it.
    TTF_Font(void* library, std::mutex* libraryMutex, ENG_Render* render, ENG_ImageManager* images,
        ENG_SurfaceManager* surfaces);
    ~TTF_Font();
    TTF_Font(const TTF_Font&) = delete;
    TTF_Font& operator=(const TTF_Font&) = delete;

    // Opens the file (through the pack-aware file access) at the pixel size.
    bool Load(const std::string& path, int pixelSize, bool bold, bool italic);
    // The most characters of one text that are measured, wrapped, rendered
    // or drawn; the rest of a longer text is left out (warned once per
    // font). More could never show: a full screen of the smallest text
    // holds far fewer, and laying out megabytes would hold a frame for
    // seconds.
    static constexpr size_t kMaxLaidOutChars = UTFTextMap::kLongestShownText;

    // Rasterises a character into the cache; false when the face has no
    // visible glyph for it (no glyph is cached then, and the character is
    // not tried again until the glyphs are cleared).
    bool LoadGlyph(uint32_t code);
    // Every character of the text that is not cached yet.
    void LoadGlyphs(const std::wstring& text);
    // Cache only.
    const TTF_Glyph* FindGlyph(uint32_t code);
    void ClearGlyphs();

    // The advance of 'a', or half the pixel size without one.
    int GetSpaceWidth();
    // Width of the widest line from cached glyphs only (see LoadGlyphs).
    int GetTextWidth(const std::wstring& text, float angle, bool kerning);
    // Wraps at spaces (and inside a word wider than the width) when wrap is
    // set. adjustIndex, when given, grows by one for every break at or
    // before it.
    TTF_WrappedText WrapText(const std::wstring& text, int wrapWidth, bool wrap, float angle, bool kerning,
        int* adjustIndex = nullptr);
    // Line count and total height of the wrapped text.
    void MeasureText(const std::wstring& text, int wrapWidth, bool wrap, float angle, bool kerning, int& lines,
        int& height);

    // Lays the text out and renders it into a surface.
    TTF_RenderResult RenderText(const std::wstring& text, const TTF_RenderRequest& request);
    // The image step of RenderText alone: a new image (the caller frees it
    // through the image manager), or null. Where no text falls the image is
    // white without alpha; forSurface (the image goes straight into a
    // surface, which turns every pixel without alpha into 0) makes those
    // pixels 0 at once and marks the image so (the same surface, one pass
    // over the image less).
    // With result, its line counts are filled in.
    ENG_Image* RenderTextImage(const std::wstring& text, const TTF_RenderRequest& request, bool forSurface = false,
        TTF_RenderResult* result = nullptr);
    // The surface step: builds the surface from a rendered image and frees
    // the image unless it is kept (with the surface); the surface and image
    // go into `result`, which keeps its line counts.
    static TTF_RenderResult BuildRenderResult(ENG_Image* image, bool keepImage, ENG_ImageManager* images,
        ENG_SurfaceManager* surfaces, TTF_RenderResult result = {});
    // One line of white text in a surface of the text's width plus two pixel
    // sizes; null when nothing can be built. The caller owns it.
    ENG_Surface* CreateTextSurface(const std::wstring& text, float angle);
    // Draws the text glyph by glyph with the current render; a result code.
    int DrawText(const std::wstring& text, const TTF_DrawRequest& request);
    // The same, placing the glyphs from `kept` while it still holds for
    // this text and request, else anew into it.
    int DrawText(const std::wstring& text, const TTF_DrawRequest& request, TTF_KeptLayout& kept);
    // What DrawText would draw (and the caret it would report).
    TTF_ScreenPlan PlanDrawText(const std::wstring& text, const TTF_DrawRequest& request);

    // Kerning between two glyph indices in whole pixels (0 without kerning).
    int GetKerning(uint32_t previousIndex, uint32_t index);

    int GetPixelSize() const { return pixelSize_; }
    float GetAscent() const { return ascent_; }
    // The height a line's glyphs take, from the line's top to the lowest
    // descender (ascent less the face's descender, rounded up); at least
    // the pixel size. A box this high holds a whole line.
    int GetLineHeight() const { return lineHeight_; }
    bool HasKerning() const { return kerning_; }
    bool HasVerticalMetrics() const { return vertical_; }
    bool IsBold() const { return bold_; }
    bool IsItalic() const { return italic_; }
    const std::string& GetPath() const { return path_; }
    // Characters rasterised so far (each once per font).
    size_t GetRasterisedCount();
    std::recursive_mutex& Mutex() { return mutex_; }

    // Drawing parameters of screen glyphs.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float hotSpotX = 0.5f;
    float hotSpotY = 0.5f;
    bool loadOnDemand = true;

private:
    struct Face;

    const TTF_Glyph* Glyph(uint32_t code); // loads on demand
    // The cached glyph, else rasterised now; null (and remembered as
    // missing) when the face has no visible glyph. The lock is held.
    const TTF_Glyph* LoadGlyphLocked(uint32_t code);
    const TTF_Glyph* RasteriseGlyph(uint32_t code);
    int SpaceWidthLocked();
    int TextWidthLocked(const std::wstring& text, float angle, bool kerning);
    void CloseFace();
    // False when a glyph was left out (its cell not wholly inside the clip
    // box) or was drawn cut by the image's edge across the line.
    bool DrawLineIntoImage(ENG_Image& image, const std::wstring& line, float x, float y, const int clip[4],
        uint32_t color, bool vertical, bool rightToLeft, int blendType, const ENG_Image* mask);
    bool DrawGlyph(const TTF_Glyph& glyph, uint32_t color, float x, float y, float angle, int alpha);
    bool BuildGlyphSurface(TTF_Glyph& glyph);
    int DrawPlanLocked(const TTF_ScreenPlan& plan, const TTF_DrawRequest& request);
    // A layout made under another stamp is stale: a new one for every font
    // (so a font made where a deleted one was is not mistaken for it) and
    // whenever the glyphs a layout points at may have changed.
    void NewStamp();

    std::recursive_mutex mutex_;
    uint64_t stamp_ = 0;
    void* library_ = nullptr;
    std::mutex* libraryMutex_ = nullptr;
    std::unique_ptr<Face> face_;
    ENG_Render* render_ = nullptr;
    ENG_ImageManager* images_ = nullptr;
    ENG_SurfaceManager* surfaces_ = nullptr;
    std::string path_;
    int pixelSize_ = 20;
    float ascent_ = 0.0f;
    int lineHeight_ = 20;
    bool kerning_ = false;
    bool vertical_ = false;
    bool bold_ = false;
    bool italic_ = false;
    std::map<uint32_t, std::unique_ptr<TTF_Glyph>> glyphs_;
    std::set<uint32_t> missing_; // characters without a visible glyph
    static constexpr size_t kMaxMissing = 4096;
    // The part of a text that is laid out (see kMaxLaidOutChars).
    std::wstring_view LaidOut(const std::wstring& text);
    bool warnedLongText_ = false;
    size_t rasterised_ = 0;
};

// Glyph coverage blended into a 32-bit image at (x, y): the building block
// of rendering into surfaces. Pixels outside the image are left alone; a
// masked blend reads the mask only inside its own bounds.
void TTF_BlitCoverage(ENG_Image& target, const uint8_t* coverage, int width, int rows, int x, int y,
    uint32_t color, int blendType, const ENG_Image* mask);

// Centred positions: truncated toward zero, plus one when the dropped
// fraction is at least one half.
int TTF_RoundHalfUp(float value);
