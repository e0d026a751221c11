/*
 * Runs a combination lock whose digit wheels are turned by arrow buttons or the mouse wheel. Init
 * reads the wheels from the level settings, adds them to lock_ and then ties the arrows to them.
 * Input goes through TurnWheel to lock_, which holds the wheel positions; OnUpdate steps it and
 * PlaceWheel copies the positions to the nodes. When lock_ reports all wheels right, input is
 * switched off and the puzzle completes after a wait. The wheels in lock_, wheelNodes_ and
 * patchNodes_ share one index and must be added and cleared together.
 */
#include "minigames/MGCode.h"

#include "app/PakFile.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

namespace {

constexpr double kDefaultSpeed = 200.0;

struct ArrowRow {
    const char* arrow;
    const char* pressed;
    int wheel; // 1-based wheel number
    bool up;
};

// The order sets the numbers FindArrow returns: the first row is arrow 1. The left, centre and
// right arrows belong to wheels 1, 2 and 3.
constexpr ArrowRow kArrows[] = {
    { "Code_Arrow_TR", "t_Code_Arrow_TR_Press", 3, true },
    { "Code_Arrow_BR", "t_Code_Arrow_BR_Press", 3, false },
    { "Code_Arrow_TC", "t_Code_Arrow_TC_Press", 2, true },
    { "Code_Arrow_BC", "t_Code_Arrow_BC_Press", 2, false },
    { "Code_Arrow_TL", "t_Code_Arrow_TL_Press", 1, true },
    { "Code_Arrow_BL", "t_Code_Arrow_BL_Press", 1, false },
};

LMap* LevelMap()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->gameMap : nullptr;
}


} // namespace

MGCode::MGCode() = default;

// Inside a destructor this call reaches this class's own Release. After an earlier Release there
// are no arrows left to let go.
MGCode::~MGCode() { Release(); }

// Nodes named with a leading "t_", such as the pressed arrow pictures, are refused; Init fetches
// those from the map by name instead.
bool MGCode::AcceptNode(Node* node) { return node && node->name.rfind("t_", 0) != 0; }

Node* MGCode::WheelNode(int index) const
{
    return index >= 0 && size_t(index) < wheelNodes_.size() ? wheelNodes_[size_t(index)].Get() : nullptr;
}

// An up arrow turns its wheel back and a down arrow turns it forward, so the direction is compared
// inverted, just as OnMouseDown passes it on.
Node* MGCode::ArrowNode(int wheel, bool forward) const
{
    for (const auto& arrow : arrows_)
        if (arrow->wheel == wheel && arrow->up == !forward)
            return arrow->arrow.GetMainNode();
    return nullptr;
}

// Returns the arrow's place in arrows_ plus 1, with 0 for no arrow; callers take 1 off again
// before indexing.
int MGCode::FindArrow(const Node* node) const
{
    if (!node)
        return 0;
    // Any node of the arrow's pieces: the hover highlight is drawn over the
    // arrow, so a click on the arrow lands on it.
    for (size_t i = 0; i < arrows_.size(); ++i)
        if (arrows_[i]->arrow.Contains(node) || arrows_[i]->pressed.Contains(node))
            return int(i) + 1;
    return 0;
}

// Adds a wheel for each valid entry that has a node in the level. A wheel left out is added to
// none of the three lists, so their indices still match. False means that there were no settings
// to read.
bool MGCode::LoadMap()
{
    tinyxml2::XMLDocument document;
    std::string file;
    const tinyxml2::XMLElement* mg = ReadLevelSettings(document, file);
    if (!mg)
        return false;
    Random& random = PuzzleRandom();
    for (const WheelEntry& entry : ReadWheels(*mg, file)) {
        const std::string name = "Code_Wheel_" + std::to_string(entry.number);
        const std::string where = " (" + file + " line " + std::to_string(entry.line) + ")";
        const int right = entry.right;
        Node* node = GetNode(name);
        if (!node) {
            LogWarning("Game: MGCode: no node " + name + " in the level; the wheel is left out" + where);
            continue;
        }
        // The patch continues the strip while it wraps; made again (and
        // the old one replaced) at every start.
        LMap* level = LevelMap();
        Node* patch = nullptr;
        if (level) {
            const std::string patchName = node->name + "_patch";
            if (Node* old = level->GetNode(patchName))
                level->RemoveNode(old);
            patch = node->Clone(patchName);
            if (patch == node)
                patch = nullptr;
            if (patch) {
                level->AddNode(patch);
                patch->SetVisible(false);
            }
        }
        // A node without a height counts as nine digit steps, one for each digit from 1 to 9.
        const double height = node->GetHeight() > 0 ? double(node->GetHeight()) : 9 * CodeLock::kDigitStep;
        lock_.AddWheel(node->y, height, right, random);
        wheelNodes_.emplace_back(node);
        // Added even when null, to keep the index in line with wheelNodes_; PlaceWheel checks for
        // it.
        patchNodes_.emplace_back(patch);
        PlaceWheel(lock_.Count() - 1);
    }
    return true;
}

// Reads the wheel entries and drops those whose digit is not a whole number from 1 to 9, with a
// warning that gives file and line.
std::vector<MGCode::WheelEntry> MGCode::ReadWheels(const tinyxml2::XMLElement& mg, const std::string& file)
{
    std::vector<WheelEntry> wheels;
    int number = 0;
    for (const tinyxml2::XMLElement* wheel = mg.FirstChildElement("wheel"); wheel;
         wheel = wheel->NextSiblingElement("wheel")) {
        // An element without the attribute takes no number, while one with a bad value does. If
        // the second of three is bad, the third is still Code_Wheel_3.
        if (!wheel->Attribute("right_position"))
            continue;
        WheelEntry entry { ++number, 0, wheel->GetLineNum() };
        const std::string name = "Code_Wheel_" + std::to_string(entry.number);
        const std::string where = " (" + file + " line " + std::to_string(entry.line) + ")";
        if (wheel->QueryIntAttribute("right_position", &entry.right) != tinyxml2::XML_SUCCESS) {
            LogWarning("Game: MGCode: the right digit of " + name + " is not a whole number; the wheel is left out"
                + where);
            continue;
        }
        if (!CodeLock::ValidDigit(entry.right)) {
            LogWarning("Game: MGCode: the right digit of " + name + " is " + std::to_string(entry.right)
                + ", not 1 to 9; the wheel is left out" + where);
            continue;
        }
        wheels.push_back(entry);
    }
    return wheels;
}

// Puts strip and patch where lock_ says the wheel is. The patch follows the strip's x and shows
// only while the wheel needs it.
void MGCode::PlaceWheel(int index)
{
    const CodeLock::Wheel& wheel = lock_.At(index);
    Node* strip = WheelNode(index);
    if (!strip)
        return;
    strip->SetPosition(strip->GetPosX(), float(wheel.currentY));
    if (Node* patch = patchNodes_[size_t(index)].Get()) {
        patch->SetPosition(strip->GetPosX(), float(wheel.PatchY()));
        patch->SetVisible(wheel.PatchVisible());
    }
}

void MGCode::Init()
{
    mPressEnabled = mHoverEnabled = mWheelEnabled = true;
    speed_ = double(VarDB::Instance()->GetSpeed("MGCode_Rotation_Speed", int(kDefaultSpeed), 1, kFastestMove));
    lock_.Clear();
    wheelNodes_.clear();
    patchNodes_.clear();
    arrows_.clear();
    solved_.Clear();
    movingLastFrame_ = false;
    // The wheels must be loaded before the arrows, which look up their wheel in wheelNodes_ below.
    LoadMap();

    LMap* map = LevelMap();
    for (const ArrowRow& row : kArrows) {
        auto arrow = std::make_unique<Arrow>();
        arrow->up = row.up;
        Node* wheelNode = GetNode("Code_Wheel_" + std::to_string(row.wheel));
        // The index is searched for rather than taken as number minus 1, because wheels may have
        // been left out: without wheel 1, wheel 2 has index 0.
        for (size_t i = 0; i < wheelNodes_.size(); ++i)
            if (wheelNode && wheelNodes_[i].Get() == wheelNode)
                arrow->wheel = int(i);
        arrow->arrow.Init(map ? map->GetNode(row.arrow) : nullptr);
        arrow->arrow.Show();
        arrow->pressed.Init(map ? map->GetNode(row.pressed) : nullptr);
        arrow->pressed.Hide();
        arrow->arrow.hoverMaxAlpha = 128;
        arrow->pressed.hoverMaxAlpha = 128;
        arrows_.push_back(std::move(arrow));
    }
}

void MGCode::Release()
{
    // The patches stay in the level's map, which deletes them.
    lock_.Clear();
    wheelNodes_.clear();
    patchNodes_.clear();
    for (auto& arrow : arrows_) {
        arrow->arrow.Release();
        arrow->pressed.Release();
    }
    arrows_.clear();
}

// Places the wheel and plays the sound only if lock_ accepts the turn.
void MGCode::TurnWheel(int wheel, bool forward)
{
    if (lock_.Turn(wheel, forward)) {
        PlaceWheel(wheel);
        PlaySound("MGCode_rotate");
    }
}

void MGCode::OnMouseDown(Node* node, int /*button*/)
{
    const int index = FindArrow(node);
    if (index == 0)
        return;
    Arrow& arrow = *arrows_[size_t(index - 1)];
    PlaySound("MGCode_button_press");
    // The pressed picture replaces the arrow until OnUpdate finds pressDuration over. This happens
    // even if the lock then refuses the turn.
    arrow.isPressed = true;
    arrow.arrow.Hide();
    arrow.pressed.Show();
    arrow.pressTime.Take(Now());
    TurnWheel(arrow.wheel, !arrow.up);
}

void MGCode::OnMouseWheel(Node* node, int direction)
{
    if (!node)
        return;
    // Direction 3 turns the wheel under the mouse forward, any other value back.
    for (size_t i = 0; i < wheelNodes_.size(); ++i)
        if (wheelNodes_[i].Get() == node)
            TurnWheel(int(i), direction == 3);
}

void MGCode::OnMouseOver(Node* node)
{
    const int index = FindArrow(node);
    if (index == 0) {
        for (auto& arrow : arrows_) {
            arrow->arrow.SetHoverTarget(0.0f);
            arrow->pressed.SetHoverTarget(0.0f);
        }
        return;
    }
    Arrow& arrow = *arrows_[size_t(index - 1)];
    // Both pictures get the same target, so the highlight carries on when a press swaps one for
    // the other.
    arrow.arrow.SetHoverTarget(1.0f);
    arrow.pressed.SetHoverTarget(1.0f);
    arrow.arrow.SetCursorState("take");
}

void MGCode::DimArrows()
{
    for (auto& arrow : arrows_) {
        arrow->arrow.SetCursorState("none");
        arrow->pressed.SetCursorState("none");
        arrow->arrow.SetHoverTarget(0.0f);
        arrow->pressed.SetHoverTarget(0.0f);
    }
}

// Sets the wheels going to their right digits; OnUpdate then turns them and finishes as after a
// normal win. completeTime is only ever raised here, so a longer wait already set is kept.
void MGCode::AutoSolve()
{
    DimArrows();
    const double largest = lock_.SolveAll();
    const unsigned wait = CodeLock::SkipTime(largest, speed_);
    if (completeTime < wait)
        completeTime = wait;
}

void MGCode::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (GameHeld())
        return;
    CEngineLib* engine = CEngineLib::Peek();
    const double dt = engine && engine->render ? engine->render->GetFrameDelta() / 1000.0 : 0.0;
    // Arrows are handled before the solved check, so a button still springs back and its highlight
    // still fades while the puzzle waits to complete.
    for (auto& arrow : arrows_) {
        if (arrow->isPressed && arrow->pressTime.Since(Now()) >= int64_t(arrow->pressDuration)) {
            arrow->isPressed = false;
            arrow->arrow.Show();
            arrow->pressed.Hide();
            arrow->pressTime.Clear();
        }
        arrow->arrow.Step(float(dt));
        arrow->pressed.Step(float(dt));
    }
    // Once solved, the wheels are no longer stepped and only the wait is left.
    if (solved_.taken) {
        CompleteWhenDue(solved_);
        return;
    }
    const bool allRight = lock_.Step(dt, speed_);
    for (int i = 0; i < lock_.Count(); ++i)
        PlaceWheel(i);
    const bool moving = lock_.AnyMoving();
    // Acts only on a change, so the turning sound is stopped once, in the frame where the last
    // wheel comes to rest.
    if (moving != movingLastFrame_) {
        movingLastFrame_ = moving;
        if (!moving)
            if (SoundManager* sound = SoundManager::Peek())
                sound->StopSound("Sound", "Key_Moving");
    }
    // Input goes off before the wait begins, so no wheel can be turned away from its right digit.
    // Completion is checked from the next update on.
    if (allRight) {
        SetAllInput(false);
        DimArrows();
        solved_.Take(Now());
    }
}
