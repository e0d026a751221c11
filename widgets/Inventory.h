#pragma once

#include "widgets/WidgetBase.h"

#include <memory>
#include <vector>

class ControlNodeMap;
class GUI;
class LMap;

// The in-game container window "InGameWidgets": the window factory and
// owner of every in-game and menu window. The entry point creates it,
// publishes it and deletes it at shutdown. The windows built so far: the
// level-change cover "Fade" and the "Tooltip" box.
class Inventory : public WidgetBase {
public:
    explicit Inventory(GUI* owner);
    ~Inventory() override;

    // The published container, or null.
    static Inventory* Instance() { return published_; }
    static void SetInstance(Inventory* inventory) { published_ = inventory; }

    // Creates the container's windows and registers them with the window
    // manager (once; later calls do nothing).
    void CreateWidgets();
    // Removes the container's windows from the window manager and deletes
    // them.
    void DestroyWidgets();

    // A left click on a scene node.
    void OnSceneLeftClick() {}
    // A new game: the windows reset themselves.
    void ResetForNewGame() {}
    // A diary page became available: the windows announce it.
    void AnnouncePage(const std::string& /*pageId*/) {}

    GUI* gui = nullptr;
    // The container's own map and control map (cleared by the board at
    // shutdown).
    std::unique_ptr<LMap> map;
    std::unique_ptr<ControlNodeMap> controls;

private:
    static inline Inventory* published_ = nullptr;
    std::vector<std::unique_ptr<WidgetBase>> windows_;
    bool created_ = false;
};
