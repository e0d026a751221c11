/*
 * Loads a scalable font through FreeType, caches its glyphs as coverage bitmaps, and sets text
 * into images, surfaces or the screen. Text is first wrapped by WrapText, then split into lines,
 * each placed by BlockLayout and walked with a pen. The image path blends coverage into pixels on
 * the CPU; the screen path first makes a plan of glyph and line operations and then draws it with
 * one cached surface per glyph. mutex_ guards the face, the glyph maps and the stamp, and the
 * stamp changes whenever glyphs or face change, which tells a kept layout that its glyph pointers
 * are out of date.
 */
#include "engine/TTFFont.h"

#include "app/ResourceStream.h"
#include "app/SystemDebug.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"

#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <cstdio>

namespace {

// Byte offsets of the channels of a 32-bit image; false for other depths.
bool Offsets32(const ENG_Image& image, int& r, int& g, int& b, int& a)
{
    // The offsets are left unset when this returns false, so a caller has to test the result
    // before using them.
    if (!image.pixels || image.bitsPerPixel != 32)
        return false;
    if (image.redFirst && image.format == ENG_RGBA) {
        r = 0;
        g = 1;
        b = 2;
    } else {
        r = FI_RGBA_RED;
        g = FI_RGBA_GREEN;
        b = FI_RGBA_BLUE;
    }
    // Alpha is the fourth byte in both channel orders; just red and blue trade places.
    a = FI_RGBA_ALPHA;
    return true;
}

// The mask's value at (x, y): its grey level, or its red channel; 0 outside
// the mask or where it has no readable pixel.
int MaskValue(const ENG_Image* mask, int x, int y)
{
    if (!mask || x < 0 || y < 0 || x >= mask->width || y >= mask->height)
        return 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    if (!mask->GetPixel(x, y, r, g, b, a))
        return 0;
    // An 8-bit luminance mask delivers its level through GetPixel's alpha output, so red is not
    // the channel to read here.
    if (mask->format == ENG_LUMINANCE && mask->bitsPerPixel == 8)
        return a;
    return r;
}

// Colours are packed with red in the lowest byte: 0x0000ff is pure red and 0xff0000 pure blue. The
// top byte is ignored, since alpha is passed separately.
void FillImage(ENG_Image& image, uint32_t color, uint8_t alpha)
{
    image.FillColor(uint8_t(color & 0xff), uint8_t((color >> 8) & 0xff), uint8_t((color >> 16) & 0xff), alpha);
}

// True when there is at least one flag for each axis. BlockLayout relies on this check, because
// its last else branches stand for whichever flag is left. If several flags of one axis are set,
// the order of the tests there decides.
bool HasAlignment(int flags)
{
    return (flags & (TTF_ALIGN_LEFT | TTF_ALIGN_HCENTER | TTF_ALIGN_RIGHT)) != 0
        && (flags & (TTF_ALIGN_TOP | TTF_ALIGN_VCENTER | TTF_ALIGN_BOTTOM)) != 0;
}

// The result has at least one element: empty text gives one empty line, and "a\n" gives "a" and an
// empty line. An element's index is therefore its line number, blank lines included.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines(1);
    for (wchar_t ch : text) {
        if (ch == L'\n')
            lines.emplace_back();
        else
            lines.back().push_back(ch);
    }
    return lines;
}

// The line step: pixel size plus spacing, never negative.
int LineStep(int pixelSize, int lineSpacing)
{
    // A negative spacing may pull lines together: 20 pixels with a spacing of -5 step by 15, and
    // with -30 by 0, which puts all lines in one place.
    long step = long(pixelSize) + long(lineSpacing);
    return step < 0 ? 0 : int(std::min<long>(step, 1 << 20));
}

// Where line (column) k of a block starts, for both output paths.
struct BlockLayout {
    // The box edges are in the same coordinates as the pen, with y growing downwards.
    float left, top, right, bottom;
    int flags;
    int height; // wrapped height of the block
    int step;   // distance between lines (columns)

    // Horizontal text: the pen's start for line k of width L.
    void Line(int k, int L, float& x, float& y) const
    {
        const float boxW = right - left, boxH = bottom - top;
        float y0;
        if (flags & TTF_ALIGN_VCENTER)
            y0 = float(TTF_RoundHalfUp(top + (boxH - float(height)) / 2.0f));
        else if (flags & TTF_ALIGN_BOTTOM)
            y0 = bottom - float(height);
        else
            y0 = top;
        y = y0 + float(k) * float(step);
        const bool rtl = (flags & TTF_RIGHT_TO_LEFT) != 0;
        if (flags & TTF_ALIGN_LEFT)
            x = rtl ? left + float(L) : left;
        else if (flags & TTF_ALIGN_HCENTER)
            x = float(rtl ? TTF_RoundHalfUp(right - (boxW - float(L)) / 2.0f)
                          : TTF_RoundHalfUp(left + (boxW - float(L)) / 2.0f));
        else
            x = rtl ? right : right - float(L);
    }

    // Vertical text: the pen's start for column k of length L.
    void Column(int k, int L, float& x, float& y) const
    {
        // The axes trade roles: the block's height is now the extent of all columns side by side,
        // and L runs down the box. Right to left, x is the right edge of a column, so a block 60
        // wide aligned left begins at left + 60.
        const float boxW = right - left, boxH = bottom - top;
        const bool rtl = (flags & TTF_RIGHT_TO_LEFT) != 0;
        float x0;
        if (flags & TTF_ALIGN_LEFT)
            x0 = rtl ? left + float(height) : left;
        else if (flags & TTF_ALIGN_HCENTER)
            x0 = float(rtl ? TTF_RoundHalfUp(right - (boxW - float(height)) / 2.0f)
                           : TTF_RoundHalfUp(left + (boxW - float(height)) / 2.0f));
        else
            x0 = rtl ? right : right - float(height);
        // Column 0 is the one read first, so later columns go to the left of it in right-to-left
        // text and to the right otherwise.
        x = rtl ? x0 - float(k) * float(step) : x0 + float(k) * float(step);
        if (flags & TTF_ALIGN_TOP)
            y = top;
        else if (flags & TTF_ALIGN_VCENTER)
            y = float(TTF_RoundHalfUp(top + (boxH - float(L)) / 2.0f));
        else
            y = bottom - float(L);
    }
};

// Whether a glyph cell starting (or, right to left, ending) at the pen lies
// wholly inside the clip box.
bool CellInside(float penX, float penY, int advance, int pixelSize, bool vertical, bool rightToLeft,
    const float clip[4])
{
    // The test is on the cell (advance by pixel size), not on the glyph's ink, which may reach
    // past it. A glyph whose cell is partly outside is left out altogether by the callers instead
    // of being cut at the edge.
    float cellLeft, cellWidth, cellHeight;
    if (vertical) {
        cellWidth = float(pixelSize);
        cellHeight = float(advance);
        cellLeft = rightToLeft ? penX - float(pixelSize) : penX;
    } else {
        cellWidth = float(advance);
        cellHeight = float(pixelSize);
        cellLeft = rightToLeft ? penX - float(advance) : penX;
    }
    return clip[0] <= cellLeft && cellLeft + cellWidth <= clip[2] && clip[1] <= penY && penY + cellHeight <= clip[3];
}

} // namespace

int TTF_RoundHalfUp(float value)
{
    // NaN is the one value not equal to itself. It is caught first because converting it to int is
    // undefined.
    if (!(value == value))
        return 0;
    // The bound fits a 32-bit int with room for the increment below; converting a float beyond the
    // int range would be undefined.
    value = std::clamp(value, -2.0e9f, 2.0e9f);
    // The cast cuts towards zero, so 2.5 gives 3 and 2.4 gives 2, while for a negative value the
    // remainder is not positive and -1.7 gives -1.
    int whole = int(value);
    if (value - float(whole) >= 0.5f)
        ++whole;
    return whole;
}

// Draws one glyph's coverage, stored as tightly packed rows with the top row first, with its
// corner at (x, y). The position may be negative or past the edge, as each pixel is clipped on its
// own. A target that is not 32-bit is left untouched.
void TTF_BlitCoverage(ENG_Image& target, const uint8_t* coverage, int width, int rows, int x, int y,
    uint32_t color, int blendType, const ENG_Image* mask)
{
    int ro, go, bo, ao;
    if (!coverage || !Offsets32(target, ro, go, bo, ao))
        return;
    // Without a mask, masked blending becomes plain blending; MaskValue would give 0 everywhere
    // and nothing would be drawn.
    if (blendType == TTF_BLEND_MASKED && !mask)
        blendType = TTF_BLEND_OVER;
    const int text[3] = { int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff) };
    const int offsets[3] = { ro, go, bo };
    for (int j = 0; j < rows; ++j) {
        const int ty = y + j;
        if (ty < 0 || ty >= target.height)
            continue;
        uint8_t* row = target.RowFromTop(ty);
        for (int i = 0; i < width; ++i) {
            const int tx = x + i;
            int a = coverage[size_t(j) * size_t(width) + size_t(i)];
            // Zero coverage must leave the pixel alone, above all for additive blending, which
            // adds the whole colour wherever coverage is not zero.
            if (a == 0 || tx < 0 || tx >= target.width)
                continue;
            uint8_t* p = row + size_t(tx) * 4;
            // Adding uses the full text colour whatever the coverage; coverage goes into alpha
            // alone. The sums stop at 255 so that bytes do not wrap round.
            if (blendType == TTF_BLEND_ADDITIVE) {
                for (int c = 0; c < 3; ++c)
                    p[offsets[c]] = uint8_t(std::min(255, p[offsets[c]] + text[c]));
                p[ao] = uint8_t(std::min(255, p[ao] + a));
                continue;
            }
            if (blendType == TTF_BLEND_MASKED) {
                // The mask takes away what it lacks from full: coverage 200 under a mask value of
                // 100 leaves 45, and under 255 it stays 200. The mask is read at target
                // coordinates, not at the glyph's own.
                a = std::max(0, a + MaskValue(mask, tx, ty) - 255);
                if (a == 0)
                    continue;
            }
            // A pixel without alpha has no visible colour to mix with. It takes the text colour as
            // it is, with coverage as its alpha; mixing would pull the blank's white into the
            // glyph's edges.
            if (p[ao] == 0) {
                for (int c = 0; c < 3; ++c)
                    p[offsets[c]] = uint8_t(text[c]);
                p[ao] = uint8_t(a);
                continue;
            }
            const float f = float(a) / 255.0f;
            for (int c = 0; c < 3; ++c) {
                int v = int(f * float(text[c]) + (1.0f - f) * float(p[offsets[c]]));
                p[offsets[c]] = uint8_t(std::clamp(v, 0, 255));
            }
            // Alpha keeps the larger of the two values, so text drawn over an opaque pixel does
            // not make it more transparent.
            p[ao] = uint8_t(std::max<int>(a, p[ao]));
        }
    }
}

// ---------------------------------------------------------------------------
// The face and its stream over the pack-aware file access.

struct TTF_Font::Face {
    FT_Face face = nullptr;
    // FreeType keeps the address of this record for as long as the face is open. Face is therefore
    // held on the heap, and moving its unique_ptr does not move the stream.
    FT_StreamRec stream {};

    // The library's stream over a resource stream, owned through the
    // descriptor until the library closes it.
    static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
    {
        auto* file = static_cast<ResourceStream*>(stream->descriptor.pointer);
        // FreeType's read callback has two meanings. With a count of 0 it is a seek, and a nonzero
        // result is an error; otherwise the result is the number of bytes read, and 0 is a
        // failure.
        if (!file)
            return count == 0 ? 1 : 0;
        // The library records where its last read or seek left the file;
        // reading on from there needs no seek (a seek drops the file's
        // read buffer and costs a system call per glyph).
        const bool sought = (offset == stream->pos && file->Tell() == int64_t(offset))
            || file->Seek(int64_t(offset), SEEK_SET);
        if (count == 0)
            return sought ? 0 : 1;
        if (!sought)
            return 0;
        return (unsigned long)file->Read(buffer, count);
    }

    // Clearing the pointer makes a second call harmless, as deleting null does nothing. Load
    // depends on this after a failed open, when the library may already have closed the stream.
    static void Close(FT_Stream stream)
    {
        delete static_cast<ResourceStream*>(stream->descriptor.pointer);
        stream->descriptor.pointer = nullptr;
    }
};

TTF_Glyph::TTF_Glyph() = default;
TTF_Glyph::~TTF_Glyph() = default;

// The library, its mutex and the managers are borrowed, not owned, and must outlive the font. With
// a null library Load fails; with a null mutex the library calls go unlocked.
TTF_Font::TTF_Font(void* library, std::mutex* libraryMutex, ENG_Render* render, ENG_ImageManager* images,
    ENG_SurfaceManager* surfaces)
    : library_(library)
    , libraryMutex_(libraryMutex)
    , render_(render)
    , images_(images)
    , surfaces_(surfaces)
{
    NewStamp();
}

// The counter is shared by all fonts, so two fonts do not carry the same stamp and a layout kept
// from one cannot pass as current for another. Call this after any change that could alter a
// layout or free a glyph.
void TTF_Font::NewStamp()
{
    static std::atomic<uint64_t> next { 1 };
    stamp_ = next.fetch_add(1);
}

TTF_Font::~TTF_Font()
{
    std::lock_guard lock(mutex_);
    ClearGlyphs();
    CloseFace();
}

// Expects mutex_ to be held, except that nobody else can hold it once the font is being destroyed.
// Cached glyphs are not touched, since their coverage is a copy; callers clear those separately.
void TTF_Font::CloseFace()
{
    if (!face_)
        return;
    if (face_->face) {
        // Opening and closing faces changes lists inside the shared FT_Library, so fonts on other
        // threads must be kept out. The order is mutex_ first, then the library's mutex, here as
        // in Load.
        std::unique_lock<std::mutex> libraryLock;
        if (libraryMutex_)
            libraryLock = std::unique_lock(*libraryMutex_);
        FT_Done_Face(face_->face); // closes the stream
    } else {
        Face::Close(&face_->stream);
    }
    face_.reset();
    NewStamp();
}

// Replaces whatever was loaded before. The old glyphs and face go first, so after a failure the
// font has no face, even if it had one. Every later failure must also end without a face.
bool TTF_Font::Load(const std::string& path, int pixelSize, bool bold, bool italic)
{
    std::lock_guard lock(mutex_);
    ClearGlyphs();
    CloseFace();
    if (!library_ || pixelSize <= 0)
        return false;
    std::unique_ptr<ResourceStream> file = OpenResource(path);
    if (!file)
        return false;
    const int64_t size = file->Size();
    // The size is handed to FreeType as an unsigned number, so a negative or empty size must be
    // turned away here.
    if (size <= 0 || !file->Seek(0, SEEK_SET))
        return false;
    auto face = std::make_unique<Face>();
    face->stream.size = (unsigned long)size;
    face->stream.pos = 0;
    // From here the stream owns the file, and Close is what deletes it, on success as well as on
    // failure.
    face->stream.descriptor.pointer = file.release();
    face->stream.read = &Face::Read;
    face->stream.close = &Face::Close;
    FT_Open_Args args {};
    args.flags = FT_OPEN_STREAM;
    args.stream = &face->stream;
    FT_Error error;
    {
        std::unique_lock<std::mutex> libraryLock;
        if (libraryMutex_)
            libraryLock = std::unique_lock(*libraryMutex_);
        error = FT_Open_Face(static_cast<FT_Library>(library_), &args, 0, &face->face);
    }
    if (error) {
        face->face = nullptr;
        Face::Close(&face->stream); // a failed open may leave it open
        return false;
    }
    face_ = std::move(face);
    FT_Face f = face_->face;
    // Characters are looked up through the charmap, and the ascender and descender below are
    // scaled from font units, which needs a scalable face. CloseFace undoes the open in full, as
    // face_ already owns it.
    if (!f->charmap || !FT_IS_SCALABLE(f)) {
        CloseFace();
        return false;
    }
    path_ = path;
    kerning_ = FT_HAS_KERNING(f);
    vertical_ = FT_HAS_VERTICAL(f);
    pixelSize_ = pixelSize;
    if (FT_Set_Pixel_Sizes(f, FT_UInt(pixelSize), FT_UInt(pixelSize))) {
        CloseFace();
        return false;
    }
    bold_ = bold;
    italic_ = italic;
    // The product is in 1/64 pixel. At 16 pixels, an ascender of 1638 in a face of 2048 units per
    // em gives 819, or about 12.8 pixels.
    ascent_ = float(FT_MulFix(f->ascender, f->size->metrics.y_scale)) / 64.0f;
    const float descent = float(FT_MulFix(f->descender, f->size->metrics.y_scale)) / 64.0f;
    // The descender normally is negative, so subtracting it adds the depth below the baseline:
    // 12.8 and -4 give 17 at 16 pixels. A positive descender is taken as 0 so that it cannot
    // shrink the line.
    lineHeight_ = std::max(pixelSize_, int(std::ceil(ascent_ - std::min(descent, 0.0f))));
    return true;
}

// True when the glyph is cached afterwards, whether it was there before or is made now. This
// ignores loadOnDemand, which concerns just Glyph and its users.
bool TTF_Font::LoadGlyph(uint32_t code)
{
    std::lock_guard lock(mutex_);
    return LoadGlyphLocked(code) != nullptr;
}

// Needs mutex_ held. The result belongs to the cache and stays at its address while other glyphs
// are added, because the map holds pointers; ClearGlyphs and Load end its life.
const TTF_Glyph* TTF_Font::LoadGlyphLocked(uint32_t code)
{
    if (auto found = glyphs_.find(code); found != glyphs_.end())
        return found->second.get();
    if (!face_ || !face_->face || missing_.count(code))
        return nullptr;
    // Rasterising fails the same way every time: the character is
    // remembered so that text drawn every frame does not ask again.
    const TTF_Glyph* glyph = RasteriseGlyph(code);
    if (!glyph) {
        // A text may hold every code there is, each missing from the face:
        // past the bound the memory starts over (and a character is tried
        // once more).
        if (missing_.size() >= kMaxMissing)
            missing_.clear();
        missing_.insert(code);
        // The stamp changes for a failure as well, because the set of known characters did. This
        // happens once per entry, as later requests stop at the lookup in missing_.
        NewStamp();
    }
    return glyph;
}

// Looks up, styles, measures, renders and copies one character, then adds it to glyphs_. Any
// failure returns null before the cache is changed. The caller must have checked that the face is
// open.
const TTF_Glyph* TTF_Font::RasteriseGlyph(uint32_t code)
{
    FT_Face f = face_->face;
    FT_UInt index = FT_Get_Char_Index(f, FT_ULong(code));
    // Index 0 is the face's "missing glyph" picture, which is not to be drawn in place of the
    // character.
    if (index == 0)
        return nullptr;
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT))
        return nullptr;
    FT_GlyphSlot slot = f->glyph;
    // Styles are applied to outlines; a glyph that the face supplies as a ready bitmap keeps its
    // plain look. The emboldening strength of 64 is one pixel in 1/64 units.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Bold first, then the italic shear of 0.34375 per unit of height.
        if (bold_ && FT_Outline_Embolden(&slot->outline, 64))
            return nullptr;
        if (italic_) {
            // The entries are 16.16 fixed point, so 0x10000 is 1. A point 16 pixels above the
            // baseline moves 5.5 pixels to the right, and one on the baseline stays.
            FT_Matrix shear { 0x10000, 0x5800, 0, 0x10000 };
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    // A glyph far larger than its pixel size (a broken or hostile font)
    // would take seconds and hundreds of megabytes to render: it is not
    // drawn, like a glyph the face does not have.
    const unsigned long limit = (unsigned long)std::max(256, 8 * pixelSize_);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        // Measured after bold and italic, which widen the shape, and before rendering, so that an
        // oversized outline costs no bitmap. Box values are in 1/64 pixel.
        FT_Outline_Get_CBox(&slot->outline, &box);
        if ((unsigned long)(box.xMax - box.xMin) / 64 > limit || (unsigned long)(box.yMax - box.yMin) / 64 > limit)
            return nullptr;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
        return nullptr;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A character without ink ends here and counts as missing, so it takes no width in a line.
    // Space and tab are handled by the text methods themselves. The size is tested again because a
    // ready bitmap did not pass the outline test.
    if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer || bitmap.width > limit || bitmap.rows > limit)
        return nullptr;
    auto glyph = std::make_unique<TTF_Glyph>();
    glyph->code = code;
    glyph->index = index;
    glyph->width = int(bitmap.width);
    glyph->rows = int(bitmap.rows);
    glyph->coverage.resize(size_t(bitmap.width) * bitmap.rows);
    // A negative pitch means that the bottom row is stored first. Row 0 of 10 is then read from
    // stored row 9, so that coverage has its top row first in either case.
    const int pitch = bitmap.pitch;
    for (int r = 0; r < glyph->rows; ++r) {
        const unsigned char* source
            = pitch >= 0 ? bitmap.buffer + size_t(r) * size_t(pitch) : bitmap.buffer + size_t(glyph->rows - 1 - r) * size_t(-pitch);
        uint8_t* out = glyph->coverage.data() + size_t(r) * size_t(glyph->width);
        for (int c = 0; c < glyph->width; ++c) {
            // One-bit bitmaps hold eight pixels per byte, the leftmost in the highest bit: column
            // 10 is bit 0x20 of byte 1.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                out[c] = (source[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                out[c] = source[c];
            else
                return nullptr;
        }
    }
    // left is the distance from the pen to the first column, and top the distance from the
    // baseline up to the first row.
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    // The advance comes in 1/64 pixel. Bold and italic changed the outline but not this value, so
    // styled text is spaced like plain text. Vertical text moves down by the same number.
    glyph->advance = int(slot->advance.x / 64);
    ++rasterised_;
    // A layout made while this glyph was not cached may have skipped the character, so kept
    // layouts have to be placed again.
    NewStamp();
    return glyphs_.emplace(code, std::move(glyph)).first->second.get();
}

// The result is a view into the argument, which must outlive it. Loading, measuring and wrapping
// all pass through here, so they agree on where an overlong text ends. The warning is given once
// per font, as the text may be drawn every frame.
std::wstring_view TTF_Font::LaidOut(const std::wstring& text)
{
    if (text.size() <= kMaxLaidOutChars)
        return text;
    if (!warnedLongText_) {
        warnedLongText_ = true;
        LogWarning("Fonts: a text of " + std::to_string(text.size()) + " characters is laid out only as far as its first "
            + std::to_string(kMaxLaidOutChars) + " (font " + path_ + ", " + std::to_string(pixelSize_) + " pixels)");
    }
    return std::wstring_view(text).substr(0, kMaxLaidOutChars);
}

// LoadGlyph locks mutex_ again while it is held here, as do several other methods that call each
// other, so mutex_ has to be a recursive mutex.
void TTF_Font::LoadGlyphs(const std::wstring& text)
{
    std::lock_guard lock(mutex_);
    for (wchar_t ch : LaidOut(text))
        if (ch != L' ' && ch != L'\t' && ch != L'\n')
            LoadGlyph(uint32_t(ch));
}

// A pure cache lookup: a character not rasterised yet gives null even when loadOnDemand is set.
// Measuring and drawing into images use this, so the text has to be loaded before them.
const TTF_Glyph* TTF_Font::FindGlyph(uint32_t code)
{
    std::lock_guard lock(mutex_);
    auto found = glyphs_.find(code);
    return found == glyphs_.end() ? nullptr : found->second.get();
}

// With loadOnDemand set, a call may rasterise and so change the stamp; otherwise characters not
// loaded beforehand are treated as absent.
const TTF_Glyph* TTF_Font::Glyph(uint32_t code)
{
    std::lock_guard lock(mutex_);
    return loadOnDemand ? LoadGlyphLocked(code) : FindGlyph(code);
}

// Frees every glyph with its surface, so pointers from FindGlyph, Glyph or a plan are dead
// afterwards. Forgetting the missing characters lets them be tried again.
void TTF_Font::ClearGlyphs()
{
    std::lock_guard lock(mutex_);
    glyphs_.clear();
    missing_.clear();
    NewStamp();
}

// ClearGlyphs does not reset this count, so a glyph made again after clearing is counted again.
size_t TTF_Font::GetRasterisedCount()
{
    std::lock_guard lock(mutex_);
    return rasterised_;
}

// Takes glyph indices, not character codes. 0 stands for "no previous glyph" and gives no kerning,
// as does a face without a kerning table or a failed lookup. Values are in 1/64 pixel, so -64
// moves the pen back by one.
int TTF_Font::GetKerning(uint32_t previousIndex, uint32_t index)
{
    std::lock_guard lock(mutex_);
    if (!kerning_ || !face_ || !face_->face || previousIndex == 0 || index == 0)
        return 0;
    FT_Vector delta {};
    if (FT_Get_Kerning(face_->face, previousIndex, index, FT_KERNING_DEFAULT, &delta))
        return 0;
    return int(delta.x / 64);
}

// A space is as wide as the letter 'a', or half the pixel size when there is no 'a': 10 at 20
// pixels. With loadOnDemand this may rasterise 'a', so even measuring an empty text can change the
// stamp.
int TTF_Font::SpaceWidthLocked()
{
    if (const TTF_Glyph* a = Glyph('a'))
        return a->advance;
    return pixelSize_ / 2;
}

int TTF_Font::GetSpaceWidth()
{
    std::lock_guard lock(mutex_);
    return SpaceWidthLocked();
}

// Gives the width of the widest line. A character without a cached glyph adds nothing and leaves
// previous alone, so its neighbours are kerned as if they touched, just as WrapText does. The
// angle matters only in that any value but 0 turns kerning off.
int TTF_Font::TextWidthLocked(const std::wstring& text, float angle, bool kerning)
{
    const int space = SpaceWidthLocked();
    const bool kern = kerning && kerning_ && angle == 0.0f;
    long widest = 0, current = 0;
    uint32_t previous = 0;
    for (wchar_t ch : LaidOut(text)) {
        if (ch == L'\t') {
            current += 4L * space;
            previous = 0;
        } else if (ch == L' ') {
            current += space;
            previous = 0;
        } else if (ch == L'\n') {
            widest = std::max(widest, current);
            current = 0;
            previous = 0;
        } else if (const TTF_Glyph* glyph = FindGlyph(uint32_t(ch))) {
            if (kern && previous)
                current += GetKerning(previous, glyph->index);
            current += glyph->advance;
            previous = glyph->index;
        }
    }
    widest = std::max(widest, current);
    // The bound leaves callers room to add margins in int without overflow.
    return int(std::clamp<long>(widest, -(1L << 30), 1L << 30));
}

int TTF_Font::GetTextWidth(const std::wstring& text, float angle, bool kerning)
{
    std::lock_guard lock(mutex_);
    return TextWidthLocked(text, angle, kerning);
}

// Copies the text while choosing breaks. A character that does not fit is handled in steps: move
// the whole word to a new line at the last space, else break after a path separator, else break
// before the character. Characters without a glyph are dropped, so positions in the result can
// differ from those in the source. Without wrap, just the text's own line feeds divide it.
TTF_WrappedText TTF_Font::WrapText(const std::wstring& whole, int wrapWidth, bool wrap, float angle, bool kerning,
    int* adjustIndex)
{
    std::lock_guard lock(mutex_);
    TTF_WrappedText result;
    const std::wstring_view text = LaidOut(whole);
    std::wstring& out = result.text;
    out.reserve(text.size() + 8);
    const long space = SpaceWidthLocked();
    const bool kern = kerning && kerning_ && angle == 0.0f;
    // current is the width of the line so far, word the width since the last space or break. Both
    // are kept because a word moved to the next line becomes that line's whole width.
    long current = 0, word = 0;
    long lastSpace = -1;   // position in out of the last space
    size_t lineStart = 0;  // position in out where the current line begins
    // The last path separator ('/' or '\\') of the current word, where a
    // word wider than the line is broken (after it) before breaking
    // inside a name; the width of the word after it; the text index after
    // it.
    long lastSeparator = -1;
    long afterSeparator = 0;
    size_t separatorIndex = 0;
    uint32_t previous = 0; // glyph index of the previous character
    int lines = 0;
    // Raises the caller's index by one if it is at or past the given source position: an index of
    // 5 becomes 6 for a break at 5 and stays 5 for one at 6. Line feeds already in the text are
    // not recorded.
    auto recordBreak = [&](size_t position) {
        if (adjustIndex && long(*adjustIndex) >= long(position))
            ++*adjustIndex;
    };
    auto newLine = [&]() {
        ++lines;
        lineStart = out.size();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        if (ch == L'\t') {
            // A tab wider than the whole line stays where it is when the line is empty; without
            // the test on current it would leave a blank line before it.
            if (wrap && current > 0 && long(wrapWidth) < current + 4 * space) {
                out.push_back(L'\n');
                recordBreak(i);
                newLine();
                current = word = 0;
            }
            out.push_back(L'\t');
            current += 4 * space;
            word += 4 * space;
            previous = 0;
        } else if (ch == L'\n') {
            out.push_back(L'\n');
            newLine();
            current = word = 0;
            previous = 0;
            lastSeparator = -1;
        } else if (ch == L' ') {
            lastSeparator = -1;
            // With a wrap width of 100, a line at 95 and a space of 10, the space would end at
            // 105, so it turns into the line feed and takes no width on the next line.
            if (wrap && long(wrapWidth) < current + space) {
                out.push_back(L'\n'); // the space itself becomes the break
                recordBreak(i);
                newLine();
                current = 0;
            } else {
                out.push_back(L' ');
                current += space;
                lastSpace = long(out.size()) - 1;
            }
            word = 0;
            previous = 0;
        } else {
            const TTF_Glyph* glyph = Glyph(uint32_t(ch));
            if (!glyph)
                continue; // no visible glyph: dropped
            if (kern && previous) {
                const int k = GetKerning(previous, glyph->index);
                current += k;
                word += k;
                afterSeparator += k;
            }
            const long advance = glyph->advance;
            // A last space before lineStart belongs to an earlier line and cannot be used.
            // Example: width 100, line at 90, of which the word is 30, and an advance of 15. The
            // word moves down, current becomes 30, and with this character 45.
            if (wrap && long(wrapWidth) < current + advance && lastSpace >= long(lineStart)) {
                // The current word moves to a new line at the last space.
                out[size_t(lastSpace)] = L'\n';
                recordBreak(i);
                ++lines;
                lineStart = size_t(lastSpace) + 1;
                lastSpace = -1;
                current = word;
            }
            // Tested again after the step above, since a moved word may still be too wide. There
            // must be text after the separator, or the break would leave nothing to carry over.
            if (wrap && long(wrapWidth) < current + advance && current > 0 && lastSpace < long(lineStart)
                && lastSeparator > long(lineStart) && size_t(lastSeparator) + 1 < out.size()) {
                // A word wider than the line with a path separator on the
                // line: broken after the separator, not inside a name.
                out.insert(out.begin() + lastSeparator + 1, L'\n');
                recordBreak(separatorIndex);
                ++lines;
                // In "ab/cd" the separator is at 2, the inserted line feed at 3, and the new line
                // begins at 4. Its width so far is that of "cd", which afterSeparator has been
                // adding up.
                lineStart = size_t(lastSeparator) + 2;
                lastSeparator = -1;
                current = word = afterSeparator;
            }
            // The last resort. The test on current guarantees at least one character per line, so
            // a glyph wider than the box gets a line of its own and not an endless run of blank
            // ones.
            if (wrap && long(wrapWidth) < current + advance && current > 0 && lastSpace < long(lineStart)) {
                // A word wider than the line: broken before this character.
                out.push_back(L'\n');
                recordBreak(i);
                newLine();
                current = word = 0;
                lastSeparator = -1;
            }
            out.push_back(ch);
            previous = glyph->index;
            current += advance;
            word += advance;
            afterSeparator += advance;
            // Remembered after the character was added, so the separator itself stays on the upper
            // line and the width after it starts from 0.
            if (ch == L'/' || ch == L'\\') {
                lastSeparator = long(out.size()) - 1;
                afterSeparator = 0;
                separatorIndex = i + 1;
            }
        }
    }
    // The last line counts when it has width, so "a\n" is one line although SplitLines gives two.
    // Empty text is 0 lines but still one pixel size high.
    if (current > 0)
        ++lines;
    result.lines = lines;
    result.height = std::max(lines, 1) * pixelSize_;
    return result;
}

// Runs the full wrapping and drops the text, so with loadOnDemand it rasterises just as drawing
// would.
void TTF_Font::MeasureText(const std::wstring& text, int wrapWidth, bool wrap, float angle, bool kerning, int& lines,
    int& height)
{
    TTF_WrappedText wrapped = WrapText(text, wrapWidth, wrap, angle, kerning);
    lines = wrapped.lines;
    height = wrapped.height;
}

// ---------------------------------------------------------------------------
// Rendering into images and surfaces.

bool TTF_Font::DrawLineIntoImage(ENG_Image& image, const std::wstring& line, float x, float y, const int clip[4],
    uint32_t color, bool vertical, bool rightToLeft, int blendType, const ENG_Image* mask)
{
    const float box[4] = { float(clip[0]), float(clip[1]), float(clip[2]), float(clip[3]) };
    const int space = SpaceWidthLocked();
    // Turns false when a glyph is skipped because its cell leaves the box, or cut because its ink
    // leaves the image; the caller then reports the line as cut.
    bool whole = true;
    float penX = x, penY = y;
    auto move = [&](int distance) {
        if (vertical)
            penY += float(distance);
        else if (rightToLeft)
            penX -= float(distance);
        else
            penX += float(distance);
    };
    // No kerning here: RenderTextImage also wraps and measures without it, and the two have to
    // match for aligned lines to end where they should.
    for (wchar_t ch : line) {
        if (ch == L'\t') {
            move(4 * space);
            continue;
        }
        if (ch == L' ') {
            move(space);
            continue;
        }
        const TTF_Glyph* glyph = FindGlyph(uint32_t(ch));
        if (!glyph)
            continue;
        float gx;
        // Right to left the pen is at the cell's right edge, so the cell's width is taken off
        // first: the pixel size for a column, the advance for a line.
        if (vertical)
            gx = rightToLeft ? penX - float(pixelSize_) + float(glyph->left) : penX + float(glyph->left);
        else
            gx = rightToLeft ? penX - float(glyph->advance) + float(glyph->left) : penX + float(glyph->left);
        // The pen is at the top of the cell and the baseline ascent_ below it. With the pen at 40,
        // an ascent of 12.8 and a top of 11, the glyph starts at 41.8, drawn from row 41.
        const float gy = penY + ascent_ - float(glyph->top);
        if (CellInside(penX, penY, glyph->advance, pixelSize_, vertical, rightToLeft, box)) {
            TTF_BlitCoverage(image, glyph->coverage.data(), glyph->width, glyph->rows, int(gx), int(gy), color,
                blendType, mask);
            // Across the line the glyph may reach past its cell (the
            // descenders below a horizontal line): cut when the image ends
            // before it does.
            if (vertical ? int(gx) < 0 || int(gx) + glyph->width > image.width
                         : int(gy) < 0 || int(gy) + glyph->rows > image.height)
                whole = false;
        } else {
            whole = false;
        }
        move(glyph->advance);
    }
    return whole;
}

// The returned image belongs to the caller, pixels and object both. Null means that nothing could
// be drawn: no face, no alignment, a box smaller than one character, or vertical text in a face
// without vertical metrics. A given result has its line counts raised, not reset.
ENG_Image* TTF_Font::RenderTextImage(const std::wstring& text, const TTF_RenderRequest& request, bool forSurface,
    TTF_RenderResult* result)
{
    std::lock_guard lock(mutex_);
    if (!images_ || !face_)
        return nullptr;
    const int flags = request.flags;
    long left = request.boxLeft, top = request.boxTop;
    // A box size of 0 or less means "up to the image's edge". With a base image the box is cut to
    // that image.
    long right = request.boxWidth > 0 ? left + request.boxWidth : request.imageWidth;
    long bottom = request.boxHeight > 0 ? top + request.boxHeight : request.imageHeight;
    const ENG_Image* base = request.baseImage && request.baseImage->HasPixels() ? request.baseImage : nullptr;
    if (base) {
        right = std::min<long>(right, base->width);
        bottom = std::min<long>(bottom, base->height);
    }
    if (right <= left || bottom <= top || right - left < pixelSize_ || bottom - top < pixelSize_
        || !HasAlignment(flags))
        return nullptr;
    const bool vertical = (flags & TTF_VERTICAL) != 0;
    if (vertical && !vertical_)
        return nullptr;

    // Without a base the image reaches from 0 to the box's right and bottom edges, so box
    // coordinates serve as pixel coordinates: a box at 10 of width 100 gives an image 110 wide.
    auto image = std::make_unique<ENG_Image>();
    if (base) {
        if (!images_->Clone(base, image.get()))
            return nullptr;
        image->ConvertTo32();
        if (image->bitsPerPixel != 32) {
            images_->Free(image.get());
            return nullptr;
        }
    } else if (!images_->Create(image.get(), int(right), int(bottom))) {
        return nullptr;
    }
    // Over a blank image the text's own blending never reads the colour of
    // a pixel without alpha (it takes the text's colour), so for a surface
    // the blank can be all zero bytes, which is what the surface makes of
    // every pixel the text leaves without alpha. Adding blends with the
    // white under it.
    const bool zeroBlank
        = forSurface && !base && !(flags & TTF_BACKGROUND) && request.blendType != TTF_BLEND_ADDITIVE;
    // The background fills the whole image, not just the box, at about half opacity.
    if (flags & TTF_BACKGROUND)
        FillImage(*image, request.backgroundColor, 128);
    else if (zeroBlank)
        std::memset(image->pixels, 0, size_t(image->pitch) * size_t(image->height));
    else if (!base)
        FillImage(*image, 0xffffff, 0);

    // Has to run before the lines are measured and drawn, because it is the step that loads glyphs
    // on demand; the later ones just look them up. Vertical text wraps at the box's height.
    const TTF_WrappedText wrapped
        = WrapText(text, int(vertical ? bottom - top : right - left), (flags & TTF_WRAP) != 0, request.angle, false);
    BlockLayout layout { float(left), float(top), float(right), float(bottom), flags, wrapped.height,
        LineStep(pixelSize_, request.lineSpacing) };
    const int clip[4] = { int(left), int(top), int(right), int(bottom) };
    const std::vector<std::wstring> lines = SplitLines(wrapped.text);
    const bool rightToLeft = (flags & TTF_RIGHT_TO_LEFT) != 0;
    // Where a line must lie across the lines' direction to be drawn whole.
    const float lineLow = float(vertical ? left : top), lineHigh = float(vertical ? right : bottom);
    for (size_t k = 0; k < lines.size(); ++k) {
        // A blank line is not drawn or counted, but k still moves on, so the lines after it keep
        // their distance.
        if (lines[k].empty())
            continue;
        const int length = TextWidthLocked(lines[k], request.angle, false);
        float x, y;
        if (vertical)
            layout.Column(int(k), length, x, y);
        else
            layout.Line(int(k), length, x, y);
        const bool whole = DrawLineIntoImage(
            *image, lines[k], x, y, clip, request.textColor, vertical, rightToLeft, request.blendType, request.mask);
        if (result) {
            ++result->lines;
            // The line's near edge across its direction. A right-to-left column has its pen on the
            // right edge, hence the subtraction.
            const float near = vertical ? (rightToLeft ? x - float(pixelSize_) : x) : y;
            if (near < lineLow || near + float(pixelSize_) > lineHigh || !whole)
                ++result->linesCut;
        }
    }
    // Tells whoever turns the image into a surface that pixels without alpha are already zero
    // bytes.
    image->transparentIsZero = zeroBlank;
    return image.release();
}

TTF_RenderResult TTF_Font::RenderText(const std::wstring& text, const TTF_RenderRequest& request)
{
    // The whole text is composed under the font's lock; the surface is then
    // built under the lock of everyone who turns pictures into surfaces.
    TTF_RenderResult result;
    // mutex_ is released when this returns, so the font is free for other threads while the
    // surface is built.
    ENG_Image* image = RenderTextImage(text, request, true, &result);
    return BuildRenderResult(image, request.keepImage, images_, surfaces_, result);
}

// Takes over the image: it ends up either in the result or freed. It works from its arguments
// alone and needs no font lock. For a null image the result comes back with its line counts and no
// surface.
TTF_RenderResult TTF_Font::BuildRenderResult(ENG_Image* image, bool keepImage, ENG_ImageManager* images,
    ENG_SurfaceManager* surfaces, TTF_RenderResult result)
{
    if (!image)
        return result;
    std::lock_guard build(SurfaceBuildMutex());
    auto surface = std::make_unique<ENG_Surface>();
    if (surfaces && surfaces->CreateFromImage(surface.get(), image, ENG_ALPHA, ENG_32, false))
        result.surface = surface.release();
    // The image is handed out just when there is a surface too; if the surface failed, it is freed
    // even though the caller asked to keep it.
    if (keepImage && result.surface) {
        result.image = image;
    } else {
        if (images)
            images->Free(image);
        delete image;
    }
    return result;
}

ENG_Surface* TTF_Font::CreateTextSurface(const std::wstring& text, float angle)
{
    // Declared outside the locked block because the surface is built from it after mutex_ has been
    // released.
    ENG_Image image;
    {
        std::lock_guard lock(mutex_);
        if (!images_ || !surfaces_ || !face_)
            return nullptr;
        // Measured after loading, so that a first-time text gets its full
        // width.
        if (loadOnDemand)
            LoadGlyphs(text);
        // Two pixel sizes are added so that ink reaching past the last advance, as in italic text,
        // still has room on the right.
        const int width = TextWidthLocked(text, angle, false) + 2 * pixelSize_;
        if (width <= 0 || !images_->Create(&image, width, pixelSize_))
            return nullptr;
        FillImage(image, 0xffffff, 0);
        const int space = SpaceWidthLocked();
        float penX = 0.0f, penY = 0.0f;
        for (wchar_t ch : LaidOut(text)) {
            if (ch == L'\t') {
                penX += float(4 * space);
            } else if (ch == L' ') {
                penX += float(space);
            } else if (ch == L'\n') {
                penX = 0.0f;
                penY += float(pixelSize_);
            } else if (const TTF_Glyph* glyph = FindGlyph(uint32_t(ch))) {
                TTF_BlitCoverage(image, glyph->coverage.data(), glyph->width, glyph->rows,
                    int(penX + float(glyph->left)), int(ascent_ - float(glyph->top) + penY), 0xffffff,
                    TTF_BLEND_OVER, nullptr);
                penX += float(glyph->advance);
            }
        }
    }
    std::lock_guard build(SurfaceBuildMutex());
    auto surface = std::make_unique<ENG_Surface>();
    const bool built = surfaces_->CreateFromImage(surface.get(), &image, ENG_ALPHA, ENG_32, false);
    // The pixels are given back whether or not the surface was built.
    images_->Free(&image);
    return built ? surface.release() : nullptr;
}

// ---------------------------------------------------------------------------
// Drawing on the screen.

TTF_ScreenPlan TTF_Font::PlanDrawText(const std::wstring& text, const TTF_DrawRequest& request)
{
    std::lock_guard lock(mutex_);
    TTF_ScreenPlan plan;
    const float left = request.left, top = request.top, right = request.right, bottom = request.bottom;
    const int flags = request.flags;
    // Written as a negated comparison so that a NaN edge also counts as an empty box.
    if (!(right > left) || !(bottom > top)) {
        plan.result = TTF_EMPTY_BOX;
        return plan;
    }
    if (right - left < float(pixelSize_) || bottom - top < float(pixelSize_)) {
        plan.result = TTF_BOX_TOO_SMALL;
        return plan;
    }
    if (!HasAlignment(flags)) {
        plan.result = TTF_NO_ALIGNMENT;
        return plan;
    }
    // Set before the vertical test on purpose: DrawPlanLocked still fills the background when the
    // face lacks vertical metrics.
    plan.fillBackground = (flags & TTF_BACKGROUND) != 0;
    const bool vertical = (flags & TTF_VERTICAL) != 0;
    if (vertical && !vertical_) {
        plan.result = TTF_NO_VERTICAL_METRICS;
        return plan;
    }
    if (!face_) {
        plan.result = TTF_EMPTY_BOX;
        return plan;
    }
    const bool rightToLeft = (flags & TTF_RIGHT_TO_LEFT) != 0;
    // The caret is supported for horizontal left-to-right text; otherwise the request's caret
    // stays as it was.
    TTF_Caret* caret = request.caret && !vertical && !rightToLeft ? request.caret : nullptr;
    const TTF_WrappedText wrapped = WrapText(text, int(vertical ? bottom - top : right - left),
        (flags & TTF_WRAP) != 0, request.angle, true, caret ? &caret->index : nullptr);
    BlockLayout layout { left, top, right, bottom, flags, wrapped.height, pixelSize_ };
    const float box[4] = { left, top, right, bottom };
    const int space = SpaceWidthLocked();
    const bool kern = kerning_ && request.angle == 0.0f && !rightToLeft;
    const std::vector<std::wstring> lines = SplitLines(wrapped.text);
    // Read after WrapText, which may have raised the index for the breaks it made.
    const int target = caret ? caret->index : 0;
    bool matched = false;
    // In mode 1 the caret's index is given and its position is found; in mode 2 its position is
    // given, the nearest index is found and the position snaps to it. The first match wins.
    auto place = [&](float x, float y, int index) {
        caret->x = x;
        caret->y = y;
        if (caret->mode == 2)
            caret->index = index;
        matched = true;
    };
    int index = 0; // position in the wrapped text
    float penX = 0.0f, penY = 0.0f;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::wstring& line = lines[k];
        const int length = TextWidthLocked(line, request.angle, true);
        float x, y;
        if (vertical)
            layout.Column(int(k), length, x, y);
        else
            layout.Line(int(k), length, x, y);
        // index is already past the line feed here. In "ab\ncd" the line feed is 2 and index is 3,
        // so a caret on index 2 goes to the start of the second line.
        if (k > 0 && caret && !matched && caret->mode == 1 && target == index - 1)
            place(x, y, target); // after the line feed: the start of this line
        penX = x;
        penY = y;
        const float startX = penX;
        uint32_t previous = 0;
        for (size_t c = 0; c < line.size(); ++c, ++index) {
            const wchar_t ch = line[c];
            float before = penX;
            bool isGlyph = false;
            int advance = 0;
            if (ch == L'\t' || ch == L' ') {
                advance = ch == L'\t' ? 4 * space : space;
                previous = 0;
            } else {
                const TTF_Glyph* glyph = Glyph(uint32_t(ch));
                if (glyph) {
                    isGlyph = true;
                    // The kerning is applied before the cell test and before noting where the
                    // glyph begins, so clipping and caret see the final position.
                    if (kern && previous)
                        penX += float(GetKerning(previous, glyph->index));
                    before = penX;
                    if (caret && !matched && caret->mode == 1 && target == -1 && k == 0 && c == 0)
                        place(penX, penY, target);
                    // A glyph outside the box gets no operation, but the pen still advances, so
                    // those after it keep their places.
                    if (CellInside(penX, penY, glyph->advance, pixelSize_, vertical, rightToLeft, box)) {
                        TTF_ScreenPlan::Op op;
                        op.glyph = glyph;
                        // Operations hold the left edge of the cell, so the drawing code need not
                        // know the direction.
                        op.x = rightToLeft && !vertical ? penX - float(glyph->advance) : penX;
                        op.y = penY;
                        if (vertical && rightToLeft)
                            op.x = penX - float(pixelSize_);
                        plan.ops.push_back(op);
                    }
                    advance = glyph->advance;
                    previous = glyph->index;
                }
            }
            if (vertical)
                penY += float(advance);
            else if (rightToLeft)
                penX -= float(advance);
            else
                penX += float(advance);
            if (!caret || matched)
                continue;
            // The pen has passed the character by now, so in mode 1 the caret stands after the
            // character with that index; -1 means before the first.
            if (caret->mode == 1 && index == target) {
                place(penX, penY, target);
            } else if (caret->mode == 2 && penX > caret->x && penY + float(pixelSize_) > caret->y) {
                // The nearer side of a glyph wins. For one from 40 to 50, a point at 43 gives 40
                // and the index before it, and a point at 47 gives 50 and its own index. On a
                // space or tab the caret goes after it.
                if (isGlyph && (before + penX) / 2.0f > caret->x)
                    place(before, penY, index - 1);
                else
                    place(penX, penY, index);
            }
        }
        // A line without width gets no underline. It is placed one pixel size below the line's
        // top.
        if (request.underline && !vertical && std::fabs(penX - startX) > 0.1f) {
            TTF_ScreenPlan::Op op;
            op.isLine = true;
            op.x = startX;
            op.y = y + float(pixelSize_);
            op.x2 = penX;
            op.y2 = y + float(pixelSize_);
            plan.ops.push_back(op);
        }
        if (k + 1 < lines.size())
            ++index; // the line feed
    }
    if (caret && !matched) {
        const int length = int(wrapped.text.size());
        if (caret->mode == 1) {
            // Empty text has no character to match, so the caret goes where the alignment would
            // start an empty line.
            if (wrapped.text.empty()) {
                float x, y;
                layout.Line(0, 0, x, y);
                caret->x = x;
                caret->y = y;
            } else if (target < 0) {
                caret->x = left + 1.0f;
                caret->y = top + 1.0f;
            } else if (target >= length) {
                caret->x = penX;
                caret->y = penY;
            }
        } else if (caret->mode == 2) {
            // The point lies past the text, so the caret goes after the last character. For empty
            // text this gives -1, the mode 1 value for "before the first".
            caret->index = length - 1;
            caret->x = penX;
            caret->y = penY;
        }
    }
    plan.result = TTF_DRAWN;
    return plan;
}

// Made on the first drawing of a glyph and then kept in it until the glyph is cleared. The pixels
// are white, so one surface serves every text colour through SetColor.
bool TTF_Font::BuildGlyphSurface(TTF_Glyph& glyph)
{
    if (glyph.surface)
        return true;
    if (!images_ || !surfaces_ || glyph.width <= 0 || glyph.rows <= 0)
        return false;
    ENG_Image image;
    if (!images_->Create(&image, glyph.width, glyph.rows))
        return false;
    FillImage(image, 0xffffff, 0);
    TTF_BlitCoverage(image, glyph.coverage.data(), glyph.width, glyph.rows, 0, 0, 0xffffff, TTF_BLEND_OVER, nullptr);
    auto surface = std::make_unique<ENG_Surface>();
    const bool built = surfaces_->CreateFromImage(surface.get(), &image, ENG_ALPHA, ENG_32, false);
    images_->Free(&image);
    if (!built)
        return false;
    glyph.surface = std::move(surface);
    return true;
}

bool TTF_Font::DrawGlyph(const TTF_Glyph& glyph, uint32_t color, float x, float y, float angle, int alpha)
{
    ENG_Render* render = render_ ? render_ : ENG_Render::Current();
    // The glyph is const to callers, but its surface is filled in on first use; the cached objects
    // themselves are not const.
    TTF_Glyph& cached = const_cast<TTF_Glyph&>(glyph);
    if (!render || !render->backEnd || !BuildGlyphSurface(cached))
        return false;
    const float w = float(glyph.width), h = float(glyph.rows);
    TransformParams params;
    // This is the glyph's centre: with x at 100, a left of 2 and a width of 10 it is 107. Half the
    // size is given back through the hot spot.
    params.x = x + float(glyph.left) + 0.5f * w;
    // On the screen the baseline is one pixel size below the cell's top.
    params.y = y + float(pixelSize_) - float(glyph.top) + 0.5f * h;
    params.angleZ = angle;
    params.hotSpotX = -0.5f * w;
    params.hotSpotY = -0.5f * h;
    render->SetTransform(params);
    OpenGLRender* gl = render->backEnd.get();
    gl->SetCulling(true, true);
    gl->SetBlendFunction(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
    gl->SetColor(float(color & 0xff) / 255.0f, float((color >> 8) & 0xff) / 255.0f,
        float((color >> 16) & 0xff) / 255.0f, float(std::clamp(alpha, 0, 255)) / 255.0f);
    gl->DrawSurface(glyph.surface.get());
    return true;
}

// The lock is held over planning and drawing together, since the plan holds raw glyph pointers
// that another thread could otherwise free in between.
int TTF_Font::DrawText(const std::wstring& text, const TTF_DrawRequest& request)
{
    std::lock_guard lock(mutex_);
    return DrawPlanLocked(PlanDrawText(text, request), request);
}

int TTF_Font::DrawText(const std::wstring& text, const TTF_DrawRequest& request, TTF_KeptLayout& kept)
{
    std::lock_guard lock(mutex_);
    const TTF_Caret* caret = request.caret;
    auto sameCaret = [](const TTF_Caret& a, const TTF_Caret& b) {
        return a.mode == b.mode && a.index == b.index && a.x == b.x && a.y == b.y;
    };
    // Everything that affects placement is compared, and the stamp stands for the font's own
    // state. Colours and alpha are left out because drawing takes them from the request, so text
    // can change colour without being laid out again.
    const bool holds = kept.stamp == stamp_ && kept.text == text && kept.box[0] == request.left
        && kept.box[1] == request.top && kept.box[2] == request.right && kept.box[3] == request.bottom
        && kept.flags == request.flags && kept.angle == request.angle && kept.underline == request.underline
        && kept.loadOnDemand == loadOnDemand && kept.hasCaret == (caret != nullptr)
        && (!caret || sameCaret(kept.caretIn, *caret));
    if (holds) {
        // PlanDrawText would have moved the caret; as it is skipped, its earlier answer is given
        // instead.
        if (request.caret)
            *request.caret = kept.caretOut;
    } else {
        // Saved before planning, which overwrites the caret through the same pointer. Comparing
        // with the moved caret would test against the output, not the input.
        if (caret)
            kept.caretIn = *caret;
        kept.plan = PlanDrawText(text, request);
        // Placing may have rasterised glyphs: the stamp is the one after.
        kept.stamp = stamp_;
        kept.text = text;
        kept.box[0] = request.left;
        kept.box[1] = request.top;
        kept.box[2] = request.right;
        kept.box[3] = request.bottom;
        kept.flags = request.flags;
        kept.angle = request.angle;
        kept.underline = request.underline;
        kept.loadOnDemand = loadOnDemand;
        kept.hasCaret = caret != nullptr;
        if (caret)
            kept.caretOut = *caret;
    }
    return DrawPlanLocked(kept.plan, request);
}

int TTF_Font::DrawPlanLocked(const TTF_ScreenPlan& plan, const TTF_DrawRequest& request)
{
    // Missing vertical metrics pass this test so that the background is still filled; that case
    // returns right after the fill.
    if (plan.result != TTF_DRAWN && plan.result != TTF_NO_VERTICAL_METRICS)
        return plan.result;
    ENG_Render* render = render_ ? render_ : ENG_Render::Current();
    // Without a renderer nothing is drawn, but the plan's result is still returned, so TTF_DRAWN
    // here speaks of the layout.
    if (!render || !render->backEnd)
        return plan.result;
    const uint32_t bg = request.backgroundColor, fg = request.textColor;
    if (plan.fillBackground)
        render->FillRectangle(int(bg & 0xff), int((bg >> 8) & 0xff), int((bg >> 16) & 0xff), int(request.left),
            int(request.top), int(request.right), int(request.bottom), request.backgroundAlpha);
    if (plan.result != TTF_DRAWN)
        return plan.result;
    for (const TTF_ScreenPlan::Op& op : plan.ops) {
        if (op.isLine)
            render->DrawLine(int(fg & 0xff), int((fg >> 8) & 0xff), int((fg >> 16) & 0xff), int(op.x), int(op.y),
                int(op.x2), int(op.y2), request.alpha);
        else
            DrawGlyph(*op.glyph, fg, op.x, op.y, request.angle, request.alpha);
    }
    // The outline comes last, over the text, in opaque black whatever the request's colours and
    // alpha.
    if (request.flags & TTF_BOX_OUTLINE)
        render->DrawRectangle(0, 0, 0, int(request.left), int(request.top), int(request.right), int(request.bottom),
            255);
    return TTF_DRAWN;
}
