#pragma once

#include "quest/QUTask.h"

#include <map>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

class LMap;
class Node;
class QUItem;
struct QULevel;

// One mouse-over state of a quest item: tooltip text id, the sound and the
// voice played once when the mouse first comes over the item.
struct OverState {
    // This state becomes a copy of the item's state `name`; an item without
    // that state gets an empty one first.
    void CopyFrom(QUItem& item, const std::string& name);

    std::string text;
    std::string fileText;
    std::string sound;
    bool soundPlayed = false;
    std::string voice;
    bool voicePlayed = false;
};

// A scene object with quest behaviour, named like the node it drives: its
// mouse-over states, its click states with their task lists, and what play
// changed on its node (kept in the saved game). Read from the level item
// file (see docs/level-item-file.md):
//   <ItemList>
//     <Door>
//       <MouseOver IsOver="exit"><OverState ID="exit" text="item_door"/></MouseOver>
//       <MouseClick IsClick="open"><Tasks ID="open">...tasks...</Tasks></MouseClick>
//     </Door>
//   </ItemList>
class QUItem {
public:
    // An empty item of level "emptyLevel" without states.
    QUItem();
    // Reads the element; the item exists whatever the reading gives.
    QUItem(const tinyxml2::XMLElement& element, const std::string& itemId, const std::string& levelId);

    // False when MouseOver, an OverState or MouseClick is missing (the item
    // then keeps what was read so far).
    bool Parse(const tinyxml2::XMLElement& element, const std::string& itemId);

    // The current mouse-over state's fields; empty when the state is
    // unknown.
    const std::string& GetOverText() const;
    const std::string& GetOverSound() const;
    const std::string& GetOverVoice() const;
    // Played flags of the current state (of the item itself while the state
    // is unknown; Mark then answers false).
    bool IsOverSoundPlayed() const;
    bool IsOverVoicePlayed() const;
    bool MarkOverSoundPlayed();
    bool MarkOverVoicePlayed();
    bool SetOverState(const std::string& name);
    // The text of the state `name` (empty: the current one); false for an
    // unknown state.
    bool SetOverStateText(const std::string& name, const std::string& text);
    // The list of the click state (empty name: the current one); an empty
    // list when there is none.
    const TaskList& GetClickTasks(const std::string& name) const;
    bool SetClickState(const std::string& name);
    // Back to the states, visibility and node values of the file (texts
    // changed in play, the parked states and the played flags stay).
    void ResetState();

    // Appends the item's "QUItem" element of the saved game to the parent.
    void SaveState(tinyxml2::XMLElement& parent) const;
    // Reads it back and applies it to the node of the item's name in the
    // map (only the fields without a map or node). Always true.
    bool LoadState(const tinyxml2::XMLElement& element, LMap* map);

    // Also the name of the scene node it drives, looked up when needed: the
    // node goes with its map.
    std::string itemID;
    std::string mouseOverState = "none";
    std::string defOverState = "none";
    std::string mousePrevOverState = "none";
    bool noStateSoundPlayed = false;
    bool noStateVoicePlayed = false;
    std::map<std::string, OverState> overStates;
    std::string mouseClickState = "none";
    std::string defClickState = "none";
    std::string mousePrevClickState = "none";
    TaskListMap clickTasks;
    bool nodeVisibleSet = false;
    bool nodeVisible = false;
    bool defNodeVisible = true;
    bool scaleChanged = false;
    std::string changeSurface;
    int changePosX = 0;
    int changePosY = 0;
    int changePosZ = 0;
    // Play has moved the node: its x and y are saved even when 0.
    bool posChanged = false;
    int transparency = 255;
    int angleZ = 0;
    int scaleX = 100;
    int scaleY = 100;
    std::string levelID;
    QULevel* level = nullptr;
    bool changed = false;

private:
    const OverState* Current() const;
};

// Aligns a node of a map that became active with the item of its name:
// the item records the node's scale unless play scaled it; a visibility
// set by play goes to the node (inside a zoom zone: to the zone's deferred
// visibility), otherwise the item records the node's visibility.
void SyncNodeWithItem(QUItem& item, Node& node);
