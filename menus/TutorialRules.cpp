/*
 * Turns the tutorial's XML into chapter and page records, counts down the chapters waiting to be
 * shown, and works out the geometry of a page on screen. The parser forgives single bad entries:
 * it skips them or falls back to a default, and reports missing ids through its result. For the
 * layout, HoleOverTarget makes the opening around a target, and PlaceArrowAndPanel takes such a
 * rectangle to set arrow and panel above or below it. Only the queue's entries keep state between
 * calls.
 */
#include "menus/TutorialRules.h"

#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kMargin = 20;
constexpr int kTopBand = 256;
// The two shares add up to 1, so panels for the left and right halves of the screen mirror each
// other about the anchor.
constexpr float kLeftShare = 0.38195306f;
constexpr float kRightShare = 0.61804694f;

const char* Optional(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? text : "";
}

unsigned ReadDelay(const tinyxml2::XMLElement* chapter, const std::string& id)
{
    const char* text = chapter->Attribute("delay");
    if (!text)
        return 0;
    int value = 0;
    // The sign is tested before the cast because -5 would become 4294967291.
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
            // A chapter without an id is dropped with its pages, but the ones after it are still
            // read.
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
            // Strict unless the attribute is exactly "0": an absent one reads as "", which differs
            // from "0" as well.
            page.strict = std::strcmp(Optional(pageElement, "strict"), "0") != 0;
            page.resetActiveItem = ReadResetActiveItem(pageElement, page.id);
            pages->push_back(std::move(page));
        }
        chapter.pages = std::move(pages);
        chapters[chapter.id] = std::move(chapter);
    }
    return complete;
}

std::string TutorialQueue::Tick(float dtMs)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        it->remainingMs -= dtMs;
        if (it->remainingMs <= 0.0f) {
            // The id is moved out first because erase destroys the entry and invalidates the
            // iterator. At most one id leaves per call, and the entries behind it are not counted
            // down in that call.
            std::string id = std::move(it->id);
            entries.erase(it);
            return id;
        }
    }
    return std::string();
}

TutorialHole HoleOverTarget(const TutorialRect& target, int gradientWidth)
{
    const int w = target.right - target.left;
    const int h = target.bottom - target.top;
    // The longer side sets a square hole. A target 201 wide and 100 high at (100, 50) with
    // gradient 30 gives radii 100 and 130, centre (200, 100) and the rectangle 100..300 by 0..200.
    const int m = std::max(w, h);
    TutorialHole hole;
    hole.clearRadius = m / 2;
    hole.gradientRadius = gradientWidth + m / 2;
    hole.centreX = target.left + w / 2;
    hole.centreY = target.top + h / 2;
    hole.rect = TutorialRect { hole.centreX - hole.clearRadius, hole.centreY - hole.clearRadius,
        hole.centreX + hole.clearRadius, hole.centreY + hole.clearRadius };
    return hole;
}

bool InsideRect(const TutorialRect& rect, int x, int y)
{
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

TutorialPlacement PlaceArrowAndPanel(int targetX, int targetY, const TutorialRect& hole,
    const TutorialPlacementSizes& sizes)
{
    const int length = sizes.hasArrow ? sizes.arrowHeight : 20;
    const bool leftHalf = targetX < kScreenWidth / 2;
    const bool topBand = targetY < kTopBand;
    TutorialPlacement out;
    // Below the hole for targets near the top, above it otherwise. With hole.top 260, arrow height
    // 80 and panel height 200, the arrow's y is 220 and the panel's is -20.
    if (topBand) {
        out.arrowY = float(hole.bottom) + float(length) / 2.0f;
        out.arrowAngle = 180.0f;
        out.panelY = hole.bottom + length;
    } else {
        out.arrowY = float(hole.top) - float(length) / 2.0f;
        out.arrowAngle = 0.0f;
        out.panelY = hole.top - length - sizes.panelHeight;
    }
    const int anchorX = hole.left + (hole.right - hole.left) / 2;
    out.arrowX = float(anchorX);
    out.panelX = TruncateToInt(double(anchorX) - double(sizes.panelWidth) * (leftHalf ? kLeftShare : kRightShare));
    // Arrow and panel move down together to keep their distance: in that case both shift by 40, to
    // 260 and 20.
    if (!topBand && out.panelY < kMargin) {
        out.arrowY += float(kMargin - out.panelY);
        out.panelY = kMargin;
    }
    out.panelX = std::max(out.panelX, kMargin);
    // Applied last, so the right margin wins for a panel too wide for both: width 1000 ends at x
    // 4.
    if (out.panelX + sizes.panelWidth > kScreenWidth - kMargin)
        out.panelX = kScreenWidth - kMargin - sizes.panelWidth;
    if (sizes.hasArrow) {
        const float half = float(sizes.arrowWidth) / 2.0f;
        // An arrow pushed in from a side margin no longer stands over the anchor, so it is tilted
        // 15 degrees from upright.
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
