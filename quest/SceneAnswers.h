#pragma once

#include "engine/AnimationCommands.h"

#include <string>

class LMap;
class Node;
struct ComplexNodePort;
struct CounterValues;
struct MapPreloaderPort;

// What the layers below quest logic ask of it through the ports they
// declare (the zoom zones', the map preloader's, the video nodes' and the
// maps' ports, the animations' scene port, the debug overlay's counters),
// answered from the quest logic and the level list that are published:
// nothing when none is. The game installs them in its owner of the objects
// (game/GameObjects.h); the layers below reach them only through their
// ports.

// A level's map file; empty when the level is unknown or names no map, or
// when no level list is published.
std::string LevelMapFile(const std::string& levelId);

// The zones' answers: a zone's level entered or left, a level quit at
// shutdown, whether an item is marked changed, a level made active.
ComplexNodePort QuestZoneAnswers();

// The preloader's: a level's map file, the level back from a level, the
// levels a quest item's click leads to.
MapPreloaderPort QuestPreloaderAnswers();

// A video node's end: the current level's task list of that name runs.
void RunCurrentLevelTasks(const std::string& listName);

// A node of a map that becomes active takes the state of its quest item.
void SyncNodeWithQuestItem(LMap& map, Node& node);

// A counter's values for the debug overlay; false for an unknown counter.
bool LookUpCounter(const std::string& name, CounterValues& values);

// The animations' scene commands: the nodes of the map the board shows
// (ShownMap), quest logic's nodes and items.
class QuestAnimationAnswers : public ENG_AnimationScenePort {
public:
    bool FindNodeByEntity(const ENG_Entity2d* entity, std::string& nodeName) override;
    bool HasNode(const std::string& nodeName) override;
    void SetNodeVisible(const std::string& nodeName, bool visible) override;
    void RunItemClickTasks(const std::string& itemId, const std::string& clickState) override;
};
