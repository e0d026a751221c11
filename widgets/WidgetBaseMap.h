#pragma once

#include "widgets/WidgetBase.h"

#include <memory>
#include <string>
#include <vector>

namespace KTGUI {
class GUIElement;
class GUIButtonEx;
class GUIText;
class GUISlideBar;
class GUIListBox;
class GUIEdit;
} // namespace KTGUI

class ControlNodeMap;
class ENG_Surface;
class LMap;
class Node;
struct WidgetLayout;

// A rectangle given by its edges.
struct WidgetRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The base of every GUI window: built from one map file, whose "nodes" are
// the window's pictures, texts and animations and whose "controls" describe
// the toolkit controls that the builders below create. Place, size, delays,
// fade time, anchor, collapse and miss-click rules come from the window's
// entry in the GUI layout map (ApplyLayout, once).
//
// Everything of the window is drawn on its render layer through its own
// viewport, in its own design space from (0, 0). Shows and hides fade all
// nodes and controls; a modal window dims the board under it; controls
// show their tooltips; a window anchored at a screen edge can collapse to a
// strip and expand again (by game mode, hovering, scripts or while items
// fly into it); a click outside may collapse or close it. Script events
// "Show", "Hide", "Expand" and "Collapse" go to window name + "_on" + event.
class WidgetBaseMap : public WidgetBase {
public:
    WidgetBaseMap();
    ~WidgetBaseMap() override;

    // The design rectangle, layer and name; builds the standard buttons
    // "ButtonMenu", "ButtonBack" and "ButtonGuide" when the controls have
    // them; creates the window's mouse-out timer.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // Takes the layout entry and the render layer, loads the map file, sets
    // size, delays and rules, and leaves the window hidden.
    virtual void ApplyLayout(WidgetLayout* entry, int windowLayer);
    // The text key of a control's tooltip: the control's name.
    virtual std::string GetTooltipText(const std::string& controlName) { return controlName; }
    virtual void OnControlOver(KTGUI::GUIElement* element, int x, int y, int over);
    virtual void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button);
    // The rectangle of a node or a placed control, in design units.
    virtual bool GetItemRect(const std::string& itemName, WidgetRect& out);
    virtual void HoldExpanded() { LockExpanded(true); }
    virtual void ReleaseExpanded() { LockExpanded(false); }
    // Derived windows release their own controls first, then call this.
    virtual void ReleaseControls();
    virtual void Refresh() {}
    virtual void LoadContent(const std::string& /*file*/) {}
    virtual bool CanCollapse() const { return true; }
    virtual void OnCollapseChanged(bool /*collapsed*/) {}
    virtual bool IsHoverExpandBlocked() const { return false; }
    virtual void OnAlphaChanged(int /*alpha*/) {}

    void OnShow() override;
    void OnHide() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void UpdateModalFlag() override { cachedModal = IsModal(); }
    bool HitTest(int mouseX, int mouseY) override;
    void Render() override;
    void OnFadeOutFinished() override { SetVisible(false); }
    void OnFadeStep() override;
    int ToLayoutX(int value) const override;
    int ToLayoutY(int value) const override;
    void OnGeometryChanged() override;
    void OnVisibilityChanged(bool visible) override;
    void Reload() override;
    void ShowNow() override;
    void HideNow() override;

    // Loads the nodes and controls of the map file and sizes the window to
    // their content; the anchor then moves the layout entry.
    void LoadMap(const std::string& file);
    // The pictures the window shows as it opens whose textures are still to
    // be made (see DeferredPictures): its nodes' pictures and its controls'
    // own and disabled ones, each once.
    std::vector<ENG_Surface*> UnbuiltPictures() const;
    // Left, right, top or bottom: the layout entry's x or y at that edge.
    void ApplyAnchor(int contentWidth, int contentHeight);
    // Every node and control at that alpha (0..255).
    void SetAlpha(int alpha);
    void SetCollapsed(bool collapse, bool immediate);
    // Moves the window so that size pixels stay inside the screen at its
    // anchored edge.
    void SlideToSize(int size, uint32_t durationMs);
    void ExpandOnHover(bool over);
    // Shown or hidden, collapsed or expanded, as the layout entry says for
    // the game mode.
    void ApplyGameMode(int mode);
    void LockExpanded(bool lock);
    // A node of the window, else of the current level; null with a warning.
    Node* FindNode(const std::string& nodeName);
    // ReleaseControls, then the maps emptied and the built elements
    // removed from the toolkit; the elements let go of the maps' pictures
    // first, since one removed during input is deleted after the dispatch.
    void ReleaseAll();
    bool IsAnimating() const { return IsMoving() || IsZooming() || IsFading(); }
    // A copy of the node with the same name, added to the map on the node's
    // layer.
    Node* CloneNode(Node* node, LMap& map);
    // The point of the board in window coordinates.
    void ToWindow(int mouseX, int mouseY, int& outX, int& outY) const;
    // The alpha of the board's dimming under a modal window.
    int DimmingAlpha() const;

    // Builders: the control (or node) by name, placed in window
    // coordinates, registered with the toolkit on the window's layer; null
    // when the control is missing or the name is taken.
    KTGUI::GUIButtonEx* BuildButton(ControlNodeMap& controlMap, const std::string& elementName,
        const std::string& controlName, int atX, int atY, const std::wstring& caption);
    KTGUI::GUIButtonEx* CreateButton(const std::string& controlName);
    KTGUI::GUIButtonEx* CreateButtonFromMap(ControlNodeMap& controlMap, const std::string& controlName);
    KTGUI::GUIButtonEx* CreateTextButton(const std::string& controlName, const std::wstring& caption);
    KTGUI::GUIButtonEx* CreateButtonAt(const std::string& controlName, const std::string& elementName, int atX, int atY);
    KTGUI::GUIText* CreateText(const std::wstring& text, const std::string& controlName);
    KTGUI::GUISlideBar* CreateSlider(const std::string& nodeName);
    // Registered under the window's name + suffix.
    KTGUI::GUIListBox* CreateListBox(const std::string& controlName, const std::string& suffix = "ListBox");
    // A one-line text entry centred on the control's x and y, sized by its
    // width and height: font (default "WindowHeaderFont"), "text_color" and
    // "cursor_color" (default "ffffff"), "cursor_offset_y", the control's
    // surface, padding and margin. Registered under the window's name +
    // suffix.
    KTGUI::GUIEdit* CreateEdit(const std::string& controlName, const std::string& suffix);
    // The control's own "z", else 10000.
    static int ControlZ(const class ControlNode& control);

    const std::string& MouseOutTimerName() const { return mouseOutTimer_; }

    // The toolkit element under the mouse, or null (cleared by ReleaseAll).
    KTGUI::GUIElement* hoveredControl = nullptr;
    // The buttons built, in creation order (owned by the toolkit).
    std::vector<KTGUI::GUIElement*> elements;
    WidgetLayout* layout = nullptr;
    std::unique_ptr<LMap> nodeMap;
    std::unique_ptr<ControlNodeMap> controlMap;
    bool fadeEnabled = true;
    double dimmingFactor = 0.5;
    bool cachedModal = false;
    bool expansionLocked = false;
    bool collapsed = false;
    bool collapsedBeforeLock = false;
    int collapsedSize = 0;
    bool hoverExpanded = false;
    int hoverExpandSize = -1;
    bool menuFlag = false;
    std::string mapFile;
    bool dropItemOnControlClick = false;
    bool dropItemWhenShown = false;
    bool collapseByMissclick = false;
    bool expandByMouseover = false;
    int autoCollapseDelay = 0;
    bool closeOnMissClick = false;
    bool closeOnMissClickDuringEffect = false;

private:
    // Registers the element with the toolkit on the window's layer; a name
    // taken already logs the warning (when one is given) and deletes the
    // element.
    bool Register(KTGUI::GUIElement* element, const std::string& registeredName, const std::string& warning);
    void GoBackLevel();
    // "ButtonBack" shows only while the current level has a back level to
    // go to: elsewhere it would do nothing.
    void ShowBackButtonByLevel();
    // Builds the tooltip of the hovered control.
    void ShowControlTooltip();
    // The built elements let go of the maps' pictures (first in ReleaseAll).
    void ForgetBorrowedPictures();
    // Creates or takes back the window's mouse-out timer.
    void AcquireMouseOutTimer();
    void ReleaseMouseOutTimer();

    // The toolkit names of everything the builders registered.
    std::vector<std::string> registeredNames_;
    std::string mouseOutTimer_;
    bool ownsMouseOutTimer_ = false;
};
