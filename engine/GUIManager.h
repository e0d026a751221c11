#pragma once

#include "app/SingletonTemplate.h"

#include <map>
#include <string>
#include <vector>

class ENG_Input;
class ENG_Render;
class TTF_FontManager;

namespace KTGUI {
class GUIElement;
}

// Owns the GUI toolkit's elements, registered by name in numbered layers
// (the numbers of the render layers, which draw them), and turns the
// engine's input of a frame into element events, layer by layer. Each layer
// keeps its own last pointer position and its own focused element. Main
// thread only.
//
// Elements may be removed from inside their own callbacks (a button that
// closes its window): during a dispatch a removed element leaves the
// registry, its render layer and the focus at once, but it is deleted only
// when the dispatch is over, and it receives no further events. The game's
// owner makes it before the engine object starts.
class GUIManager : public PublishedInstance<GUIManager> {
public:
    // The engine's layer of board-wide controls, drawn by RenderLayer14.
    static constexpr int kBoardLayer = 14;

    GUIManager() = default;
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Registers the element under a name of the layer, hands it the font
    // manager and puts it into the render layer of the same number. False,
    // changing nothing, for a name taken in that layer (the caller keeps
    // the element) or for no element.
    bool Add(const std::string& name, int layer, KTGUI::GUIElement* element);
    bool Add(const std::string& name, KTGUI::GUIElement* element, int layer) { return Add(name, layer, element); }
    bool Add(KTGUI::GUIElement* element, const std::string& name, int layer) { return Add(name, layer, element); }
    KTGUI::GUIElement* Find(const std::string& name, int layer) const;
    // Takes the element out of its render layer and the layer's focus and
    // deletes it; false for an unknown layer or name.
    bool Remove(const std::string& name, int layer);
    // Records the layer's focused element (the element's own SetFocus is
    // not called); false when nothing was ever registered in the layer.
    bool SetFocus(KTGUI::GUIElement* element, int layer);
    KTGUI::GUIElement* GetFocus(int layer) const;
    // The names of a layer's elements in dispatch order.
    std::vector<std::string> GetNames(int layer) const;

    // One frame of input for the layer with the pointer at (x, y) in the
    // layer's logical pixels: hover, left press (focus) and release, right
    // and middle buttons, the wheel (mouse record 3 up = +1, record 4 down
    // = -1), and at most one key down and one key up (the lowest engine key
    // code below 111) for the focused element.
    void HandleInput(const ENG_Input& input, int x, int y, int layer);
    void HandleInput(const ENG_Input* input, int x, int y, int layer)
    {
        if (input)
            HandleInput(*input, x, y, layer);
    }

    // Draws the elements of layer 14 in the order of their render layer
    // (the order a hit test walks backwards).
    void RenderLayer14();
    // Deletes every element of every layer and forgets the layers.
    void Shutdown();

    ENG_Render* renderer = nullptr;
    TTF_FontManager* fontManager = nullptr;

private:
    struct Layer {
        std::map<std::string, KTGUI::GUIElement*> elements; // by name
        int lastX = 0;
        int lastY = 0;
        KTGUI::GUIElement* focused = nullptr;
    };

    // The layer's elements as a hit test visits them: the one drawn on top
    // first (the render layer's drawing order, reversed).
    std::vector<KTGUI::GUIElement*> TopFirst(int layer, const Layer& entry) const;
    // The shown element of the walk that the point hits first.
    KTGUI::GUIElement* FirstHit(const std::vector<KTGUI::GUIElement*>& walk, int x, int y) const;
    bool IsRemoved(const KTGUI::GUIElement* element) const;
    void DeleteRemoved();

    std::map<int, Layer> layers_;
    int dispatchDepth_ = 0;
    std::vector<KTGUI::GUIElement*> removed_; // deleted when the dispatch ends
};
