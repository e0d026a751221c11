#pragma once

#include "app/SeenTexts.h"
#include "scene/PictureNode.h"

#include <set>
#include <string>

class ENG_Image;
struct TTF_RenderRequest;

// A block of text rendered with a TrueType font into a surface: the
// "textnode" element of a map. The text is named by an id of the text
// tables; it may be laid out on a background picture (the node's file)
// inside a rectangle of it and cut by a mask picture. It is rendered white
// and coloured by the entity's tint; the entity draws the optional shadow.
//
// Own attributes: "width", "height", "font", "text_color" (six hex digits,
// wins over the tint attributes), "shadow_dx", "shadow_dy", "shadow_alpha",
// "shadow_color", "line_spacing", "align" (left, center, right), "valign"
// (top, center, bottom), "text" (required: the text id) and, only with
// "file_surface": "blend_mode", "leftT", "topT", "widthT", "heightT",
// "file_Masksurface".
class TextNode : public PictureNode {
public:
    TextNode(const tinyxml2::XMLElement& element, NodeZone* zone);
    ~TextNode() override;

    // A copy showing the text named like this node, without shadow, mask or
    // text rectangle, one z step up.
    Node* Clone(const std::string& newName) override;

    // Renders the node with a new text; nothing when it equals the text last
    // shown. When rendering fails the old picture and the old recorded text
    // stay, so a later call with the same text tries again. True when the
    // node shows the text.
    bool SetText(const std::wstring& newText);
    // The text of the key (table 0 to 4, any other number meaning 1).
    bool SetTextById(int table, const std::string& key);

    // The table's text; else the first table holding the key; else the key
    // itself.
    static std::wstring LookUpText(int table, const std::string& key);
    // The same for an id that data names: a key no table holds is reported
    // once, naming the asker.
    static std::wstring LookUpText(int table, const std::string& key, const std::string& asker);
    // 0x100 plus the horizontal and the vertical flag of the words (compared
    // without regard to case); a word that is none of the three adds none.
    static int LayoutFlags(const std::string& align, const std::string& valign);

    ENG_Image* background = nullptr;
    float textLeft = 0.0f;
    float textTop = 0.0f;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    int blendMode = 0;
    int areaWidth = 0;
    int areaHeight = 0;
    int lineSpacing = 0;
    ENG_Image* mask = nullptr;
    // The text last shown by SetText; empty after construction and copying.
    std::wstring text;
    std::string font;
    int layoutFlags = 0x111;
    // The rendered text, owned by the node.
    ENG_Surface* textSurface = nullptr;
    // The map file the node came from (empty when none was being read).
    std::string mapFile;

protected:
    TextNode(const TextNode& source);

private:
    // Loads the background picture from the node's file; false without one.
    bool LoadBackground();
    // Renders; null when the font or the layout gives nothing. Text lines
    // that fall outside the box are not drawn: that is warned about once per
    // text, naming the map and the node.
    ENG_Surface* Render(const std::wstring& shownText, const TTF_RenderRequest& request);
    // The request for the node's area, layout and line spacing, in white.
    TTF_RenderRequest PlainRequest() const;
    // The plain request with the background, the text rectangle, the mask and
    // the blend mode: the request of the construction.
    TTF_RenderRequest FullRequest() const;
    void ShowTextSurface(ENG_Surface* surface, bool withEditorArea);
    void FreeTextSurface();

    // The texts whose cut lines were warned about.
    SeenTexts warnedTexts_;
    // A copy has no name while it renders its first text: the source's.
    std::string copyOf_;
};
