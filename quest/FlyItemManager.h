#pragma once

#include "app/SingletonTemplate.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class FlightRoutine;
class NaturalCubicSpline;
class Node;

// A flight towards the windows: an item flying into its place in the
// inventory bars, or the hint's flight.
enum class FlightKind { Item, Hint };

// The names on their way into a window: the items flying into their places
// and the hint's flights (several flights of one name count separately). In
// hog mode a name ending in "_" and one digit counts under its base name.
// One set for the process: quest logic keeps it and tells the windows of
// each change (InventoryPort's FlightStarted, FlightLanded,
// FlightsCleared); the windows read it.
class FlyingItems {
public:
    static std::multiset<std::string>& Names();
    // The name as the set counts it in the game mode.
    static std::string CountedName(const std::string& name, int mode);
    // A flight of the name starts, or one of its flights lands or is given
    // up (a name without a flight changes nothing, the landing is announced
    // all the same); mode is the game's current one.
    static void TakeOff(const std::string& name, int mode, FlightKind kind);
    static void Land(const std::string& name, int mode, FlightKind kind);
    // Every flight forgotten (the level is left).
    static void Clear();
    static bool Any();
    // Whether a flight of the counted name is under way.
    static bool IsFlying(const std::string& countedName);
};

// One item picture flying from the scene into its place in the current
// inventory bar along a curve, in three phases, each with a script routine:
// 1 start ("start_" + kind word), 2 flight ("fly_"; the picture follows the
// curve at constant speed on its timer), 3 arrival ("finish_"). Nodes are
// found by name at each step: the flight never keeps a pointer to a node the
// map may delete.
struct FlyItem {
    int phase = 1;
    std::shared_ptr<FlightRoutine> routine;
    std::map<std::string, std::string> arguments;
    std::unique_ptr<NaturalCubicSpline> trajectory;
    float duration = 0; // seconds
    int kind = 0;
    int startX = 0;
    int startY = 0;
    std::string itemName;
    std::string flyName;      // item + "_fly"; empty when the picture could not be made
    std::string particleName; // flyName + "_part"; empty without particles
    std::string timerName;    // flyName + "_timer"
    bool ownsTimer = false;   // the flight made its timer (else an earlier flight of the name did)
    std::string startRoutine, flyRoutine, finishRoutine;

    FlyItem();
    ~FlyItem();
};

// The running flights, stepped once per frame at the start of the board's
// update. Kinds: 0 quest, 1 hidden-object, 2 find-the-pieces, 200 an item
// dropped back from the hand; any other kind flies as a drop.
class FlyItemManager : public PublishedInstance<FlyItemManager> {
public:
    FlyItemManager();
    ~FlyItemManager();

    // Starts the item node's flight from (startX, startY) to the item's
    // place in the current bar. Answers the path's length (truncated), or 0
    // when no flight started: the pointer already stands on the item's
    // place, the item flies already, there is no node or its picture
    // cannot be made. StartFlight asks the published manager (0 without
    // one).
    static int StartFlight(Node* itemNode, int kind, int startX, int startY);
    int Start(Node* itemNode, int kind, int startX, int startY);
    // The word of a kind in the routine names and its settings.
    static const char* KindWord(int kind);
    // The per-frame step of the flights (nothing before the first flight).
    static void Update();
    void Step();
    // Drops every flight without its arrival (a new map was loaded).
    void DropAll();

    size_t FlightCount() const { return flights_.size(); }
    const FlyItem* FindFlight(const std::string& itemName) const;

private:
    // Steps one flight; false when it landed and was deleted.
    bool StepFlight(FlyItem& flight);
    // The routine of the name for the flight's picture, running; null when
    // the scripts have no such function (the phase counts as finished).
    std::shared_ptr<FlightRoutine> RunRoutine(FlyItem& flight, const std::string& function);
    void StopRoutine(FlyItem& flight);
    // Removes the flight's picture and trail from the map.
    void RemoveNodes(FlyItem& flight);

    std::vector<std::unique_ptr<FlyItem>> flights_;
};
