/*
 * Shows a piece of text as a picture: the words are rendered into a surface that the node owns and
 * its entity draws. Both constructors look the text up, load the background, build a request and
 * pass it through Render to ShowTextSurface; SetText later repeats the rendering and swaps the
 * surface. PlainRequest describes the bare area, and FullRequest adds the background, text box,
 * blend mode and mask. The background must be loaded before a request is built, since its size
 * replaces the node's area. Surface, background and mask belong to the node and are freed with it.
 */
#include "scene/TextNode.h"

#include "app/ParseUtils.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "scene/ImageNode.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {

// Loads an image file into a new record. Warnings: prefix + "create " or
// prefix + "file load " followed by the path.
ENG_Image* LoadImageRecord(CEngineLib* engine, const std::string& path, const std::string& prefix)
{
    // Tested apart from the load so that the warning tells a missing file from one that cannot be
    // decoded.
    if (!ImageNode::FileExists(path)) {
        LogWarning(prefix + "file load " + path);
        return nullptr;
    }
    auto* image = new ENG_Image();
    if (!engine || !engine->imageManager || !engine->imageManager->Load(path, image)) {
        FreeImageRecord(engine, image);
        LogWarning(prefix + "create " + path);
        return nullptr;
    }
    return image;
}

uint8_t ToByte(int value) { return uint8_t(std::clamp(value, 0, 255)); }

} // namespace

std::wstring TextNode::LookUpText(int table, const std::string& key)
{
    // Tries the given table, then a search by key alone, and at last uses the key itself, so a
    // missing text shows up on screen as its key.
    std::wstring found;
    if (UTFTextMap* texts = UTFTextMap::Peek()) {
        found = texts->GetText(table, key).wide;
        if (found.empty())
            found = texts->FindText(key).wide;
    }
    if (found.empty())
        found = Platform::WideFromUtf8(key);
    return found;
}

std::wstring TextNode::LookUpText(int table, const std::string& key, const std::string& asker)
{
    UTFTextMap* texts = UTFTextMap::Peek();
    // Tests the ids, not the words, so an entry that exists with empty words gives no warning
    // although the key is shown in its place.
    if (texts && texts->GetText(table, key).id.empty() && texts->FindText(key).id.empty())
        texts->WarnMissingText(key, asker);
    return LookUpText(table, key);
}

int TextNode::LayoutFlags(const std::string& align, const std::string& valign)
{
    // Horizontal and vertical choices use separate bits: "Center" with "bottom" gives 0x100 | 0x2
    // | 0x20 = 0x122. An unknown word sets no bit for its direction.
    int flags = 0x100;
    const std::string h = ToLowerCopy(align), v = ToLowerCopy(valign);
    if (h == "left")
        flags |= 0x1;
    else if (h == "center")
        flags |= 0x2;
    else if (h == "right")
        flags |= 0x4;
    if (v == "top")
        flags |= 0x8;
    else if (v == "center")
        flags |= 0x10;
    else if (v == "bottom")
        flags |= 0x20;
    return flags;
}

TextNode::TextNode(const tinyxml2::XMLElement& element, NodeZone* zone) : PictureNode(element, zone)
{
    NodeAttributeReader reader(element);
    reader.SetNodeName(name);
    // Kept because SetText can run long after loading, when the current data file may be another
    // one; the warnings still need the file this node came from.
    mapFile = CurrentDataFile();

    int width = 0, height = 0;
    reader.ReadInt("width", width);
    reader.ReadInt("height", height);
    reader.ReadText("font", font);
    std::string colour;
    if (reader.ReadText("text_color", colour)) {
        uint32_t packed = ParseHexColor(colour);
        // Red is in the lowest byte: a packed value of 0x336699 gives red 153, green 102 and blue
        // 51.
        tintR = int(packed & 0xff);
        tintG = int((packed >> 8) & 0xff);
        tintB = int((packed >> 16) & 0xff);
    }

    int shadowDx = 0, shadowDy = 0, shadowAlpha = 0;
    reader.ReadInt("shadow_dx", shadowDx);
    reader.ReadInt("shadow_dy", shadowDy);
    reader.ReadInt("shadow_alpha", shadowAlpha);
    std::string shadowColourText;
    uint32_t shadowColour = 0;
    if (reader.ReadText("shadow_color", shadowColourText))
        shadowColour = ParseHexColor(shadowColourText);
    reader.ReadInt("line_spacing", lineSpacing);
    std::string align = "left", valign = "center";
    reader.ReadText("align", align);
    reader.ReadText("valign", valign);
    layoutFlags = LayoutFlags(align, valign);

    std::string textId;
    reader.ReadText("text", textId, true);
    hitMask = false;
    areaWidth = width;
    areaHeight = height;

    if (!textId.empty()) {
        std::string maskPath;
        // The text box, blend mode and mask are read only for a node with a background picture;
        // without one the attributes are ignored.
        if (reader.Has("file_surface")) {
            reader.ReadInt("blend_mode", blendMode);
            reader.ReadFloat("leftT", textLeft);
            reader.ReadFloat("topT", textTop);
            reader.ReadFloat("widthT", textWidth);
            reader.ReadFloat("heightT", textHeight);
            if (const char* path = reader.Text("file_Masksurface"))
                maskPath = ResolveResourcePath(path);
        }
        const std::string& map = mapFile;
        const std::wstring shown
            = LookUpText(UTFTextMap::Game, textId, map.empty() ? "text node " + name : map + ", text node " + name);
        LoadBackground();
        // The fallback size applies only when both sides are 0; a single side of 0 is passed on as
        // it is.
        if (areaWidth == 0 && areaHeight == 0) {
            areaWidth = 10;
            areaHeight = 50;
        }
        if (!maskPath.empty())
            mask = LoadImageRecord(engine, maskPath, "Game: Load TextNode mask surface error: ");
        if (ENG_Surface* surface = Render(shown, FullRequest()))
            ShowTextSurface(surface, true);
    }

    // Shadow and tint are set after the text surface is shown, because ShowTextSurface initialises
    // the entity anew and must not undo them.
    entity.shadow.offsetX = shadowDx;
    entity.shadow.offsetY = shadowDy;
    entity.shadow.alpha = shadowAlpha;
    entity.shadow.r = uint8_t(shadowColour & 0xff);
    entity.shadow.g = uint8_t((shadowColour >> 8) & 0xff);
    entity.shadow.b = uint8_t((shadowColour >> 16) & 0xff);
    // A shadow without an offset would lie exactly behind the text, and one with zero alpha would
    // be invisible, so both are switched off.
    entity.shadow.enabled = ((shadowDx != 0 || shadowDy != 0) && shadowAlpha != 0) ? 1 : 0;

    entity.tintR = ToByte(tintR);
    entity.tintG = ToByte(tintG);
    entity.tintB = ToByte(tintB);
    ApplyAttributes();
}

TextNode::TextNode(const TextNode& source) : PictureNode(source)
{
    tintR = source.tintR;
    tintG = source.tintG;
    tintB = source.tintB;
    areaWidth = source.areaWidth;
    areaHeight = source.areaHeight;
    lineSpacing = source.lineSpacing;
    layoutFlags = source.layoutFlags;
    font = source.font;
    file = source.file;
    mapFile = source.mapFile;
    copyOf_ = source.name;

    // The copy's words are looked up with the source's name as the key, not taken from what the
    // source currently shows.
    const std::wstring shown = LookUpText(UTFTextMap::Game, source.name);
    // The background is loaded again rather than shared, because each node frees its own in the
    // destructor.
    LoadBackground();
    if (areaWidth == 0 && areaHeight == 0) {
        areaWidth = 10;
        areaHeight = 50;
    }
    // Only the background is added to the plain request, so a copy is laid out without the text
    // box and mask of FullRequest.
    TTF_RenderRequest request = PlainRequest();
    request.baseImage = background;
    if (ENG_Surface* surface = Render(shown, request))
        ShowTextSurface(surface, false);
    entity.tintR = ToByte(tintR);
    entity.tintG = ToByte(tintG);
    entity.tintB = ToByte(tintB);
    ApplyAttributes();
}

TextNode::~TextNode()
{
    FreeImageRecord(engine, background);
    FreeImageRecord(engine, mask);
    FreeTextSurface();
}

bool TextNode::LoadBackground()
{
    if (file.empty())
        return false;
    background = LoadImageRecord(engine, file, "Game: Load TextNode surface error: ");
    if (!background)
        return false;
    // The picture's size overrides any width and height given in the element, so the rendered
    // surface matches the background.
    areaWidth = background->width;
    areaHeight = background->height;
    return true;
}

TTF_RenderRequest TextNode::PlainRequest() const
{
    TTF_RenderRequest request;
    request.imageWidth = areaWidth;
    request.imageHeight = areaHeight;
    request.flags = layoutFlags;
    request.lineSpacing = lineSpacing;
    // The text is rendered white so that the entity's tint alone gives it its colour.
    request.textColor = 0xffffff;
    request.backgroundColor = 0;
    request.angle = 0.0f;
    request.keepImage = false;
    return request;
}

TTF_RenderRequest TextNode::FullRequest() const
{
    TTF_RenderRequest request = PlainRequest();
    request.baseImage = background;
    request.blendType = blendMode;
    // Box values are cut to whole pixels, so 12.9 becomes 12.
    request.boxLeft = TruncateToInt(textLeft);
    request.boxTop = TruncateToInt(textTop);
    request.boxWidth = TruncateToInt(textWidth);
    request.boxHeight = TruncateToInt(textHeight);
    request.mask = mask;
    return request;
}

ENG_Surface* TextNode::Render(const std::wstring& shownText, const TTF_RenderRequest& request)
{
    TTF_FontManager* fonts = TTF_FontManager::Peek();
    if (!fonts)
        return nullptr;
    if (TTF_Font* face = fonts->GetFont(font))
        face->LoadGlyphs(shownText);
    TTF_RenderResult result = fonts->RenderTextSurface(font, shownText, request);
    // Only the surface is kept, so an image returned beside it is freed here.
    if (result.image)
        FreeImageRecord(engine, result.image);
    // Warned once for each text, so a node that renders the same long text repeatedly does not
    // fill the log.
    if (result.surface && result.linesCut > 0 && warnedTexts_.FirstTime(shownText)) {
        std::string excerpt = Platform::Utf8FromWide(shownText.substr(0, 40));
        std::replace(excerpt.begin(), excerpt.end(), '\n', ' ');
        // Without a box size the text has the rest of the image: a width of 300 with a left edge
        // of 20 leaves 280.
        const int boxWidth = request.boxWidth > 0 ? request.boxWidth : request.imageWidth - request.boxLeft;
        const int boxHeight = request.boxHeight > 0 ? request.boxHeight : request.imageHeight - request.boxTop;
        // A copy without a name of its own is identified by the node it was made from.
        const std::string who = !name.empty() || copyOf_.empty() ? name : "(a copy of " + copyOf_ + ")";
        LogWarning("Game: Text node " + who + (mapFile.empty() ? std::string() : " of " + mapFile)
            + ": the text does not fit its box of " + std::to_string(boxWidth) + " x " + std::to_string(boxHeight)
            + " pixels; " + std::to_string(result.linesCut) + " of its " + std::to_string(result.lines)
            + " lines are not drawn: \"" + excerpt + (shownText.size() > 40 ? "...\"" : "\""));
    }
    return result.surface;
}

void TextNode::ShowTextSurface(ENG_Surface* surface, bool withEditorArea)
{
    // The old surface is released while the entity still refers to it, so FreeTextSurface can
    // clear that pointer before Init and the new assignment.
    FreeTextSurface();
    textSurface = surface;
    entity.Init();
    entity.surface = surface;
    entity.type = surface->Type();
    entity.transformDirty = 1;
    if (withEditorArea)
        entity.SetBoundingRectangle("editor", 0, 0, surface->Width(), surface->Height());
}

void TextNode::FreeTextSurface()
{
    if (!textSurface)
        return;
    // Cleared before the deletion so that the entity is not left drawing a deleted surface; a
    // different surface set on it is not touched.
    if (entity.surface == textSurface)
        entity.surface = nullptr;
    if (engine && engine->surfaceManager)
        engine->surfaceManager->Free(textSurface);
    delete textSurface;
    textSurface = nullptr;
}

Node* TextNode::Clone(const std::string& newName)
{
    TextNode* copy = new TextNode(*this);
    // The new name is given only after construction, because the copy constructor has already used
    // the source's name to find the text.
    copy->name = newName;
    return copy;
}

bool TextNode::SetText(const std::wstring& newText)
{
    // Unchanged text is not rendered again; the answer then tells whether there is a picture at
    // all.
    if (newText == text)
        return textSurface != nullptr;
    TTF_RenderRequest request = background ? FullRequest() : PlainRequest();
    if (background) {
        request.imageWidth = background->width;
        request.imageHeight = background->height;
    }
    // Rendered before the old surface is freed, so a failure leaves the previous picture and text
    // in place.
    ENG_Surface* surface = Render(newText, request);
    if (!surface)
        return false;
    FreeTextSurface();
    textSurface = surface;
    // The entity is updated without Init, unlike in ShowTextSurface, so its tint, shadow and
    // position survive a change of text.
    entity.surface = surface;
    entity.type = surface->Type();
    entity.transformDirty = 1;
    // A node built without a text had no picture to place its hot spot on.
    entity.hotSpotOffsetX = float(-int(entity.hotSpotX * float(surface->Width())));
    // The product is cut toward zero before the sign is turned: a hot spot of 0.5 on a height of
    // 51 gives 25.5, then 25, then -25.
    entity.hotSpotOffsetY = float(-int(entity.hotSpotY * float(surface->Height())));
    text = newText;
    return true;
}

bool TextNode::SetTextById(int table, const std::string& key)
{
    // A table number outside 0 to 4 falls back to the game table instead of failing.
    if (table < 0 || table > 4)
        table = UTFTextMap::Game;
    return SetText(LookUpText(table, key, "text node " + name));
}
