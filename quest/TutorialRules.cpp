/*
 * Turns the chapter XML into TutorialChapters, counts down the waiting chapters and works out the
 * geometry around a target. The parsing helpers replace bad optional attributes with defaults, so
 * only a missing id or missing contents makes the parse result false. HoleOverTarget yields the
 * square that PlaceArrowAndPanel takes as its hole. Coordinates are computed in 64 bits and
 * brought back to int at the end.
 */
#include "quest/TutorialRules.h"

#include "app/DesignSize.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int kScreenWidth = kDesignWidth;
constexpr int kMargin = 20;
constexpr int kTopBand = 256;
constexpr float kLeftShare = 0.38195306f;
// The two shares add up to 1, which makes panel positions in the left and right halves mirror each
// other.
constexpr float kRightShare = 0.61804694f;

int Clamped(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

const char* Optional(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? text : "";
}

// A missing delay is silently 0, a refused one is 0 with a warning. Negative values must be caught
// before the cast: -1 would become a wait of more than four billion milliseconds.
unsigned ReadDelay(const tinyxml2::XMLElement* chapter, const std::string& id)
{
    const char* text = chapter->Attribute("delay");
    if (!text)
        return 0;
    int value = 0;
    if (ParseWholeInt(text, value) && value >= 0)
        return unsigned(value);
    LogWarning("Game: Load tutorial config error: invalid delay \"" + std::string(text) + "\" of chapter " + id
        + "; the chapter shows without delay");
    return 0;
}

bool ReadResetActiveItem(const tinyxml2::XMLElement* page, const std::string& id)
{
    const char* text = page->Attribute("resetActiveItem");
    if (!text || std::strcmp(text, "0") == 0)
        return false;
    if (std::strcmp(text, "1") == 0)
        return true;
    LogWarning("Game: Load tutorial config error: invalid resetActiveItem \"" + std::string(text) + "\" of page " + id
        + "; the item in hand is kept");
    return false;
}

} // namespace

bool ParseTutorialChapters(const tinyxml2::XMLElement* contents, TutorialChapters& chapters)
{
    if (!contents)
        return false;
    bool complete = true;
    for (const tinyxml2::XMLElement* element = contents->FirstChildElement("chapter"); element;
         element = element->NextSiblingElement("chapter")) {
        const char* id = GetMapAttribute("id", element, false);
        if (!id) {
            complete = false;
            continue;
        }
        TutorialChapter chapter;
        chapter.id = id;
        chapter.delayMs = ReadDelay(element, chapter.id);
        auto pages = std::make_shared<TutorialPages>();
        for (const tinyxml2::XMLElement* pageElement = element->FirstChildElement("page"); pageElement;
             pageElement = pageElement->NextSiblingElement("page")) {
            const char* pageId = GetMapAttribute("id", pageElement, false);
            if (!pageId) {
                LogWarning("Game: Load tutorial config error: missing required page attribute 'id' ");
                complete = false;
                continue;
            }
            TutorialPage page;
            page.id = pageId;
            page.container = Optional(pageElement, "container");
            page.object = Optional(pageElement, "object");
            page.mapFile = ResolveResourcePath("pages/" + page.id + ".xml");
            // Optional turns a missing attribute into "", which differs from "0", so a page is
            // strict unless told otherwise. resetActiveItem has the opposite default.
            page.strict = std::strcmp(Optional(pageElement, "strict"), "0") != 0;
            page.resetActiveItem = ReadResetActiveItem(pageElement, page.id);
            pages->push_back(std::move(page));
        }
        chapter.pages = std::move(pages);
        // std::move is only a cast here: the key is taken from chapter.id before the assignment
        // empties the chapter. Replacing an entry drops just the map's share of the old pages;
        // another holder keeps them alive.
        chapters[chapter.id] = std::move(chapter);
    }
    return complete;
}

// With 100, 50 and 30 ms waiting and a frame of 60 ms, the first entry drops to 40, the second
// runs out and is returned, and the third still has 30. At most one chapter thus falls due per
// call.
std::string TutorialQueue::Tick(float dtMs)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        it->remainingMs -= dtMs;
        if (it->remainingMs <= 0.0f) {
            // Taken out before the erase, which destroys the entry and invalidates the iterator;
            // the loop therefore ends here.
            std::string id = std::move(it->id);
            entries.erase(it);
            return id;
        }
    }
    return std::string();
}

TutorialHole HoleOverTarget(const TutorialRect& target, int gradientWidth)
{
    // Wide enough for rectangles from data at the ends of the int range.
    const int64_t w = int64_t(target.right) - target.left;
    const int64_t h = int64_t(target.bottom) - target.top;
    // A target from (100, 200) to (300, 260) is 200 by 60, so m is 200: centre (200, 230), clear
    // radius 100, square (100, 130) to (300, 330). A gradientWidth of 40 gives a gradient radius
    // of 140. Odd sizes round down in the halving.
    const int64_t m = std::max(w, h);
    const int64_t centreX = target.left + w / 2;
    const int64_t centreY = target.top + h / 2;
    TutorialHole hole;
    hole.clearRadius = Clamped(m / 2);
    hole.gradientRadius = Clamped(gradientWidth + m / 2);
    hole.centreX = Clamped(centreX);
    hole.centreY = Clamped(centreY);
    hole.rect = TutorialRect { Clamped(centreX - m / 2), Clamped(centreY - m / 2), Clamped(centreX + m / 2),
        Clamped(centreY + m / 2) };
    return hole;
}

bool InsideRect(const TutorialRect& rect, int x, int y)
{
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

TutorialPlacement PlaceArrowAndPanel(int targetX, int targetY, const TutorialRect& hole,
    const TutorialPlacementSizes& sizes)
{
    // Without an arrow picture, 20 units keep the panel off the hole.
    const int64_t length = sizes.hasArrow ? sizes.arrowHeight : 20;
    const bool leftHalf = targetX < kScreenWidth / 2;
    const bool topBand = targetY < kTopBand;
    TutorialPlacement out;
    int64_t panelY = 0;
    if (topBand) {
        // arrowY is the arrow's centre, half its length from the hole. With the hole's bottom at
        // 330 and an arrow 60 high, the arrow sits at 360 and the panel starts at 390.
        out.arrowY = float(hole.bottom) + float(length) / 2.0f;
        out.arrowAngle = 180.0f;
        panelY = hole.bottom + length;
    } else {
        out.arrowY = float(hole.top) - float(length) / 2.0f;
        out.arrowAngle = 0.0f;
        panelY = hole.top - length - sizes.panelHeight;
    }
    const int64_t anchorX = hole.left + (int64_t(hole.right) - hole.left) / 2;
    out.arrowX = float(anchorX);
    // For an anchor at 200 and a panel 400 wide, the left half gives 200 - 152.78, cut to 47;
    // about 62 percent of the panel then lies right of the anchor.
    int64_t panelX
        = TruncateToInt(double(anchorX) - double(sizes.panelWidth) * (leftHalf ? kLeftShare : kRightShare));
    if (!topBand && panelY < kMargin) {
        // The arrow moves down by as much as the panel, keeping their spacing. This needs the old
        // panelY, so it precedes the assignment: from -20 the shift is 40.
        out.arrowY += float(kMargin - panelY);
        panelY = kMargin;
    }
    panelX = std::max<int64_t>(panelX, kMargin);
    // Checked after the left margin, so the right margin wins for a panel too wide to keep both.
    if (panelX + sizes.panelWidth > kScreenWidth - kMargin)
        panelX = kScreenWidth - kMargin - int64_t(sizes.panelWidth);
    out.panelX = Clamped(panelX);
    out.panelY = Clamped(panelY);
    if (sizes.hasArrow) {
        const float half = float(sizes.arrowWidth) / 2.0f;
        // An arrow 60 wide at x 35 would start at 5, so its centre moves to 50. The tilt turns it
        // from its upright angle, 180 or 0, by 15 degrees, and the right edge tilts it the other
        // way.
        if (out.arrowX - half < float(kMargin)) {
            out.arrowX = half + float(kMargin);
            out.arrowAngle = topBand ? 165.0f : 15.0f;
        }
        if (out.arrowX + half > float(kScreenWidth - kMargin)) {
            out.arrowX = float(kScreenWidth - kMargin) - half;
            out.arrowAngle = topBand ? 195.0f : -15.0f;
        }
    }
    return out;
}
