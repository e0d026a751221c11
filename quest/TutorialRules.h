#pragma once

// The tutorial's rules apart from windows and drawing: its chapter file,
// the queue of delayed chapters and where the arrow and the text panel go
// around a target.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// One page: the thing pointed at and the map shown in the text panel.
struct TutorialPage {
    std::string id;
    // Empty: object is a node of the current level; otherwise object is an
    // item of the in-game window of this name.
    std::string container;
    std::string object;
    // "pages/" + id + ".xml", resolved beside the chapter file.
    std::string mapFile;
    // Left only by clicking the object ("strict" is false only for "0").
    bool strict = true;
    // Drops the item in hand when this page opens its chapter.
    bool resetActiveItem = false;
};

using TutorialPages = std::vector<TutorialPage>;

struct TutorialChapter {
    std::string id;
    // Shared with the overlay while it shows them, so a reload of the
    // chapters cannot pull them from under it.
    std::shared_ptr<const TutorialPages> pages;
    unsigned delayMs = 0;
};

using TutorialChapters = std::map<std::string, TutorialChapter>;

// Reads the chapters of a "contents" element (null: nothing) into chapters;
// a later chapter of the same id replaces an earlier one. A chapter or page
// without "id" is warned about and skipped alone; reading goes on. The map
// file of a page is resolved with ResolveResourcePath while the caller's
// search folder is set. False when any element was skipped.
bool ParseTutorialChapters(const tinyxml2::XMLElement* contents, TutorialChapters& chapters);

// Chapters waiting for their delay, in request order.
class TutorialQueue {
public:
    struct Entry {
        float remainingMs = 0.0f;
        std::string id;
    };

    void Add(unsigned delayMs, const std::string& id) { entries.push_back(Entry { float(delayMs), id }); }
    // One frame of dtMs: the entries are counted down from the front until
    // one runs out; that one leaves the queue and its id is returned (the
    // entries after it wait for the next frame). Empty when none ran out.
    std::string Tick(float dtMs);
    bool Empty() const { return entries.empty(); }

    std::vector<Entry> entries;
};

// A rectangle by its edges, in board (design) units.
struct TutorialRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The round hole of the darkening over a target rectangle.
struct TutorialHole {
    int centreX = 0;
    int centreY = 0;
    int clearRadius = 0;
    int gradientRadius = 0;
    // The clear square: clicks inside it (edges included) reach the target.
    TutorialRect rect;
};

// The larger side of the target gives the hole's diameter; the soft ring
// is gradientWidth wider.
TutorialHole HoleOverTarget(const TutorialRect& target, int gradientWidth);

bool InsideRect(const TutorialRect& rect, int x, int y);

// What PlaceArrowAndPanel needs of the arrow picture and the panel.
struct TutorialPlacementSizes {
    bool hasArrow = false;
    int arrowWidth = 0;
    int arrowHeight = 0;
    int panelWidth = 0;
    int panelHeight = 0;
};

struct TutorialPlacement {
    float arrowX = 0.0f;
    float arrowY = 0.0f;
    // Degrees: 0 the arrow above the hole pointing down, 180 below it
    // pointing up; tilted by 15 near the left and right edges.
    float arrowAngle = 0.0f;
    int panelX = 0;
    int panelY = 0;
};

// The arrow beside the hole and the panel beyond the arrow: below the hole
// for a target in the top band (y < 256), above it otherwise; the panel
// reaching mostly towards the middle of the screen and kept 20 units inside
// it; the arrow pushed in and tilted near the side edges.
TutorialPlacement PlaceArrowAndPanel(int targetX, int targetY, const TutorialRect& hole,
    const TutorialPlacementSizes& sizes);
