#include "quest/FlyItemManager.h"

#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "quest/GamePort.h"
#include "quest/NaturalCubicSpline.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace {

// The per-kind settings: speed, particles and the mini picture.
struct KindSettings {
    const char* word;
    const char* speed;
    const char* particles; // null: never
    const char* mini;      // null: never
};

KindSettings SettingsOf(int kind)
{
    switch (kind) {
    case 0:
        return { "quest", "FlyToInvSpeedQuest", "UseParticlesForFlyQuest", "UseMiniForFlyQuest" };
    case 1:
        return { "ho", "FlyToInvSpeedHO", "UseParticlesForFlyHO", "UseMiniForFlyHO" };
    case 2:
        return { "frog", "FlyToInvSpeedFROG", "UseParticlesForFlyFROG", "UseMiniForFlyFROG" };
    case 200:
        return { "drop", "DropToInvSpeed", "UseParticlesForFlyDrop", "UseMiniForFlyDrop" };
    default:
        return { "drop", "DropToInvSpeed", nullptr, nullptr };
    }
}

bool Setting(const char* name)
{
    return name && VarDB::Instance()->GetInt(name, 0) != 0;
}

LMap* GameMap()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->gameMap : nullptr;
}

Node* FindNode(const std::string& name)
{
    LMap* map = GameMap();
    return map && !name.empty() ? map->GetNode(name) : nullptr;
}

// The layer flights are drawn on: the fly window's (shown for them), else
// the pointer layer.
int FlyLayer() { return InventoryPort::Current().ItemFlightLayer(); }

void MoveToLayer(Node& node, int layer)
{
    node.layer = layer;
    node.ReattachToLayer();
}

// A number as the scripts get it: up to nine significant digits, with a
// point whatever the locale.
std::string FormatNumber(float value)
{
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    return std::string(text, result.ptr);
}

// The middle coordinate of the path: the midpoint of the straight line,
// strayed by up to half the entropy's percentage of the range.
int MiddlePoint(int from, int to, int range, int entropy)
{
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    const int r = CurrentRandom().Below(100);
    const long long half = ((long long)hi - lo) / 2;
    return TruncateToInt((0.5 - r / 100.0) * range * (entropy / 100.0) + double(lo + half));
}

// The game mode the flights count their names in.
int GameModeNow()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->gameMode : GameMode::None;
}

} // namespace

std::multiset<std::string>& FlyingItems::Names()
{
    static std::multiset<std::string> names;
    return names;
}

bool FlyingItems::Any() { return !Names().empty(); }

bool FlyingItems::IsFlying(const std::string& countedName) { return Names().count(countedName) != 0; }

std::string FlyingItems::CountedName(const std::string& name, int mode)
{
    const size_t n = name.size();
    if (mode == GameMode::Hog && n >= 2 && name[n - 2] == '_' && std::isdigit(static_cast<unsigned char>(name[n - 1]))
        && !(n >= 3 && std::isdigit(static_cast<unsigned char>(name[n - 3]))))
        return name.substr(0, n - 2);
    return name;
}

void FlyingItems::TakeOff(const std::string& name, int mode, FlightKind kind)
{
    Names().insert(CountedName(name, mode));
    InventoryPort::Current().FlightStarted(name, kind == FlightKind::Hint);
}

void FlyingItems::Land(const std::string& name, int mode, FlightKind kind)
{
    // One landing takes one flight of the name off the set.
    auto found = Names().find(CountedName(name, mode));
    if (found != Names().end())
        Names().erase(found);
    InventoryPort::Current().FlightLanded(name, kind == FlightKind::Hint);
}

void FlyingItems::Clear()
{
    Names().clear();
    InventoryPort::Current().FlightsCleared();
}

FlyItem::FlyItem() = default;
FlyItem::~FlyItem() = default;

FlyItemManager::FlyItemManager() = default;
FlyItemManager::~FlyItemManager() = default;

const char* FlyItemManager::KindWord(int kind) { return SettingsOf(kind).word; }

int FlyItemManager::StartFlight(Node* itemNode, int kind, int startX, int startY)
{
    FlyItemManager* flights = Instance();
    return flights ? flights->Start(itemNode, kind, startX, startY) : 0;
}

int FlyItemManager::Start(Node* itemNode, int kind, int startX, int startY)
{
    if (!itemNode)
        return 0;
    const std::string name = itemNode->name;
    InventoryPort& port = InventoryPort::Current();

    // The item node leaves the scene whether or not a flight starts: a
    // flight takes its place, and without one the item is in its slot
    // already (or on its way there).
    // The pointer already on the item's place: it lands there at once.
    // (Only a place the windows know: without one the pointer at the
    // screen's corner would stop every flight.)
    struct {
        int left = 0, top = 0, right = 0, bottom = 0;
    } rect;
    const bool placed = port.ItemPlace(name, rect.left, rect.top, rect.right, rect.bottom);
    int pointerX = 0, pointerY = 0;
    if (GameBoard* board = GameBoard::Peek()) {
        pointerX = board->logicalMouseX;
        pointerY = board->logicalMouseY;
    }
    if (placed && pointerX >= rect.left && pointerX <= rect.right && pointerY >= rect.top && pointerY <= rect.bottom) {
        itemNode->SetVisible(false);
        FlyingItems::Land(name, GameModeNow(), FlightKind::Item);
        return 0;
    }
    if (FindNode(name + "_fly") || FindNode(name + "_fly_part")) {
        itemNode->SetVisible(false);
        return 0;
    }
    LMap* map = GameMap();
    if (!map)
        return 0;

    const KindSettings settings = SettingsOf(kind);
    auto flight = std::make_unique<FlyItem>();
    flight->kind = kind;
    flight->startX = startX;
    flight->startY = startY;
    flight->itemName = name;

    // The picture: the mini one when the kind asks for it, else the "_fly"
    // variant of the node's picture when there is one, else the picture.
    std::string picture = itemNode->file;
    auto* image = dynamic_cast<ImageNode*>(itemNode);
    if (Setting(settings.mini) && image && image->hasMini && !image->miniFile.empty()) {
        picture = image->miniFile;
    } else if (std::string variant = ImageNode::VariantPath(itemNode->file, "_fly");
               !variant.empty() && ImageNode::FileExists(variant)) {
        picture = variant;
    }
    itemNode->SetVisible(false);
    ImageNode* flyNode = picture.empty()
        ? nullptr
        : map->AddImageNode(picture, startX, startY, itemNode->GetZ(), Node::IsValidLayer(itemNode->layer) ? itemNode->layer : 0);
    if (!flyNode) {
        // Nothing can fly: the item is only taken off the flying set (a
        // node without a picture file has nothing to show, silently).
        if (!picture.empty())
            LogWarning("Game: the flying picture of " + name + " cannot be made: " + picture);
        FlyingItems::Land(name, GameModeNow(), FlightKind::Item);
        return 0;
    }
    flyNode->name = name + "_fly";
    flyNode->hitMask = false;
    flyNode->SetVisible(true);
    const int layer = FlyLayer();
    MoveToLayer(*flyNode, layer);
    flight->flyName = flyNode->name;

    if (Node* source = map->GetNode("partFlyTo"); source && Setting(settings.particles)) {
        if (Node* trail = source->Clone(flight->flyName + "_part")) {
            map->AddNode(trail);
            trail->SetPosition(float(startX), float(startY), trail->GetZ());
            trail->SetVisible(false);
            MoveToLayer(*trail, layer);
            flight->particleName = trail->name;
        }
    }

    int destX = 0, destY = 0;
    port.ItemDestination(name, destX, destY);
    flight->arguments["dest_x"] = std::to_string(destX);
    flight->arguments["dest_y"] = std::to_string(destY);
    const int range = TruncateToInt(
        std::max(std::llabs((long long)destX - startX), std::llabs((long long)destY - startY)));
    const int entropy = VarDB::Instance()->GetInt("FlyTrajectoryEntropy", 0);
    flight->trajectory = std::make_unique<NaturalCubicSpline>();
    flight->trajectory->AddPoint(startX, startY);
    const int middleX = MiddlePoint(startX, destX, range, entropy);
    const int middleY = MiddlePoint(startY, destY, range, entropy);
    flight->trajectory->AddPoint(middleX, middleY);
    flight->trajectory->AddPoint(destX, destY);

    // A speed of 0 or less from the settings flies at the default.
    int speed = VarDB::Instance()->GetSpeed(settings.speed, 300, 1, kFastestMove);
    if (speed <= 0)
        speed = 300;
    flight->duration = flight->trajectory->GetLength() / float(speed);

    const std::string word = settings.word;
    flight->startRoutine = "start_" + word;
    flight->flyRoutine = "fly_" + word;
    flight->finishRoutine = "finish_" + word;
    flight->timerName = flight->flyName + "_timer";
    TimerManager* timers = TimerManager::Instance();
    // A timer of the name that an earlier flight made is used and left in
    // place (flights name their timers among themselves).
    if (!timers->HasTimer(flight->timerName, TimerSpace::Flight))
        flight->ownsTimer = timers->AddTimer(flight->timerName, false, TimerSpace::Flight) != nullptr;

    FlyingItems::TakeOff(name, GameModeNow(), FlightKind::Item);
    flight->routine = RunRoutine(*flight, flight->startRoutine);
    const int length = TruncateToInt(flight->trajectory->GetLength());
    flights_.push_back(std::move(flight));
    return length;
}

std::shared_ptr<FlightRoutine> FlyItemManager::RunRoutine(FlyItem& flight, const std::string& function)
{
    const auto& start = TaskScripts().startRoutine;
    return start ? start(function, flight.flyName, flight.arguments) : nullptr;
}

void FlyItemManager::StopRoutine(FlyItem& flight)
{
    if (flight.routine)
        flight.routine->Stop();
    flight.routine.reset();
}

void FlyItemManager::RemoveNodes(FlyItem& flight)
{
    LMap* map = GameMap();
    if (!map)
        return;
    if (Node* trail = FindNode(flight.particleName))
        map->RemoveNode(trail);
    if (Node* picture = FindNode(flight.flyName))
        map->RemoveNode(picture);
}

void FlyItemManager::Update()
{
    if (FlyItemManager* flights = Peek()) {
        flights->Step();
    } else if (QUItemManager* quest = QUItemManager::Peek()) {
        // No flights to drop: the mark of a new map must not drop the
        // first flight made later.
        quest->levelChanged = false;
    }
}

void FlyItemManager::Step()
{
    QUItemManager* quest = QUItemManager::Peek();
    if (quest && quest->levelChanged) {
        quest->levelChanged = false;
        DropAll();
        return;
    }
    for (size_t i = 0; i < flights_.size(); ++i)
        if (!StepFlight(*flights_[i])) {
            flights_.erase(flights_.begin() + long(i));
            break; // one landing per frame
        }
}

bool FlyItemManager::StepFlight(FlyItem& flight)
{
    TimerManager* timers = TimerManager::Instance();
    if (flight.phase == 1) {
        if (flight.routine && !flight.routine->IsFinished())
            return true;
        StopRoutine(flight);
        flight.phase = 2;
    }
    if (flight.phase == 2) {
        if (!timers->IsRunning(flight.timerName, TimerSpace::Flight)) {
            if (!timers->HasTimer(flight.timerName, TimerSpace::Flight))
                flight.ownsTimer = timers->AddTimer(flight.timerName, false, TimerSpace::Flight) != nullptr;
            timers->StartTimer(flight.timerName, TimerSpace::Flight);
            flight.arguments["time"] = FormatNumber(flight.duration * 1000.0f);
            flight.routine = RunRoutine(flight, flight.flyRoutine);
            if (Node* trail = FindNode(flight.particleName))
                trail->SetVisible(true);
            return true;
        }
        const float t = float(timers->GetTime(flight.timerName, TimerSpace::Flight)) / 1000.0f;
        const float length = flight.trajectory->GetLength();
        // The picture stands on the curve's end when the time is over (also
        // for a path of no length).
        const float distance = t < flight.duration ? std::min(length, length * t / flight.duration) : length;
        const NaturalCubicSpline::Point point = flight.trajectory->GetPoint(distance);
        for (const std::string& name : { flight.particleName, flight.flyName })
            if (Node* node = FindNode(name))
                node->SetPosition(float(point.first), float(point.second), node->GetZ());
        if (t < flight.duration)
            return true;
        flight.phase = 3;
        if (flight.ownsTimer)
            timers->RemoveTimer(flight.timerName, TimerSpace::Flight);
        flight.ownsTimer = false;
        StopRoutine(flight);
        if (Node* trail = FindNode(flight.particleName))
            trail->SetVisible(false);
        flight.arguments.erase("time");
        flight.routine = RunRoutine(flight, flight.finishRoutine);
        if (flight.routine)
            return true;
    }
    // Arrival: the finishing routine has run out.
    if (flight.routine && !flight.routine->IsFinished())
        return true;
    StopRoutine(flight);
    FlyingItems::Land(flight.itemName, GameModeNow(), FlightKind::Item);
    RemoveNodes(flight);
    return false;
}

void FlyItemManager::DropAll()
{
    // The nodes went with the old map; the timers, routines and places in
    // the flying set go here, so a later flight of the item starts clean.
    for (auto& flight : flights_) {
        StopRoutine(*flight);
        if (TimerManager* timers = TimerManager::Peek(); timers && flight->ownsTimer)
            timers->RemoveTimer(flight->timerName, TimerSpace::Flight);
        FlyingItems::Land(flight->itemName, GameModeNow(), FlightKind::Item);
    }
    flights_.clear();
}

const FlyItem* FlyItemManager::FindFlight(const std::string& itemName) const
{
    for (const auto& flight : flights_)
        if (flight->itemName == itemName)
            return flight.get();
    return nullptr;
}
