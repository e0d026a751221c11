#pragma once

#include "quest/QUTask.h"

#include <map>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

class Node;

// One mouse-over state of a quest item: tooltip text id, the sound and the
// voice played once when the mouse first comes over the item.
struct OverState {
    std::string text;
    std::string fileText;
    std::string sound;
    bool soundPlayed = false;
    std::string voice;
    bool voicePlayed = false;
};

// A scene object with quest behaviour, named like the node it drives: its
// mouse-over states and its click states with their task lists, read from
// the level item file:
//   <ItemList>
//     <Door>
//       <MouseOver IsOver="exit"><OverState ID="exit" text="item_door"/></MouseOver>
//       <MouseClick IsClick="open"><Tasks ID="open">...tasks...</Tasks></MouseClick>
//     </Door>
//   </ItemList>
class QUItem {
public:
    QUItem(const tinyxml2::XMLElement& element, const std::string& itemId, const std::string& levelId);

    // False when MouseOver, an OverState or MouseClick is missing (the item
    // then keeps what was read so far).
    bool Parse(const tinyxml2::XMLElement& element, const std::string& itemId);

    // The current mouse-over state's fields; empty when the state is
    // unknown.
    const std::string& GetOverText() const;
    const std::string& GetOverSound() const;
    const std::string& GetOverVoice() const;
    bool IsOverSoundPlayed() const;
    bool IsOverVoicePlayed() const;
    bool MarkOverSoundPlayed();
    bool MarkOverVoicePlayed();
    bool SetOverState(const std::string& name);
    // The list of the click state (empty name: the current one); an empty
    // list when there is none.
    const TaskList& GetClickTasks(const std::string& name) const;
    bool SetClickState(const std::string& name);
    // Back to the states and visibility of the file.
    void ResetState();

    std::string itemID;
    Node* node = nullptr;
    std::string mouseOverState = "none";
    std::string defOverState = "none";
    bool noStateSoundPlayed = false;
    bool noStateVoicePlayed = false;
    std::map<std::string, OverState> overStates;
    std::string mouseClickState = "none";
    std::string defClickState = "none";
    TaskListMap clickTasks;
    bool nodeVisibleSet = false;
    bool nodeVisible = false;
    bool defNodeVisible = true;
    std::string levelID;
    bool changed = false;

private:
    const OverState* Current() const;
};
