/*
 * Runs a repeat-the-sequence game as a stage machine driven by OnUpdate. Init reads the layout,
 * binds each grid place to its nodes and sets RoundStart; PrepareRound then picks the stones in
 * play and draws the sequence. FlashRound presses those stones together, after which Showing plays
 * the sequence one press at a time and hands over to Playing, where clicks are checked against it.
 * Playback and player share Press, PressTiming, pressedNow_ and position_, so one press must end
 * before another starts. Handlers do nothing until Init has set ready_.
 */
#include "minigames/MGSimon.h"

#include "app/PakFile.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "quest/GamePort.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"

#include <tinyxml2.h>

#include <string>

namespace {

const char* const kPressTimer = "MGSimonButtonPress";
const char* const kRoundTimer = "MGSimonRoundDelay";
const char* const kPressedPrefix = "MGS_Pressed_Stone_";

// The digits are joined without a separator, so row 1, column 2 gives "12", while (1, 12) and (11,
// 2) both give "112".
std::string Place(int row, int column) { return std::to_string(row) + std::to_string(column); }

} // namespace

MGSimon::MGSimon()
{
    mPressEnabled = true;
    mHoverEnabled = true;
}


bool MGSimon::AcceptNode(Node* node)
{
    // Only the pressed stones are clicked (the set-up indexes them by place).
    return node && node->name.rfind(kPressedPrefix, 0) == 0;
}

int64_t MGSimon::Elapsed(const char* timer) const
{
    TimerManager* timers = TimerManager::Peek();
    // Without a manager the result is -1, which passes no limit of zero or more, so a press or
    // flash would not expire.
    return timers ? timers->GetTime(timer) : -1;
}

bool MGSimon::Running(const char* timer) const
{
    TimerManager* timers = TimerManager::Peek();
    return timers && timers->IsRunning(timer);
}

void MGSimon::StartTimer(const char* timer) { TimerManager::Instance()->StartTimer(timer); }

void MGSimon::StopTimer(const char* timer)
{
    if (TimerManager* timers = TimerManager::Peek())
        timers->StopTimer(timer);
}

bool MGSimon::ReadMap()
{
    // The returned element belongs to this document, so the document has to stay alive until
    // ReadLayout is done.
    tinyxml2::XMLDocument document;
    std::string file;
    const tinyxml2::XMLElement* mg = ReadLevelSettings(document, file);
    if (!mg)
        return false;
    std::vector<std::string> warnings;
    const bool ok = stones::ReadLayout(mg, layout_, warnings);
    for (const std::string& warning : warnings)
        LogWarning(warning + " (" + file + ")");
    return ok;
}

void MGSimon::Init()
{
    Release();
    mPressEnabled = mHoverEnabled = true;
    if (!ReadMap()) {
        LogWarning("Game: MGSimon Initialize rounds failed!!!");
        // Drops whatever the failed read left behind, so RoundCount() reports 0.
        layout_ = stones::Layout();
        return;
    }
    // Places run row by row: with 3 columns, row 1, column 2 is place 5.
    buttons_.assign(size_t(layout_.rows * layout_.columns), Button());
    bool found = true;
    for (int r = 0; r < layout_.rows; ++r)
        for (int c = 0; c < layout_.columns; ++c) {
            Button& button = buttons_[size_t(r * layout_.columns + c)];
            const std::string place = Place(r, c);
            button.pressedStone.Reset(FindNode(kPressedPrefix + place));
            button.shadow.Reset(FindNode("t_MGS_Stone_Shadow_" + place));
            button.stone.Reset(FindNode("t_MGS_Stone_" + place));
            button.symbol.Reset(FindNode("t_MGS_Symbol_" + place));
            // The loop goes on after a missing node, but a single incomplete place keeps ready_
            // false for the whole puzzle.
            found &= button.Complete();
            // Where names collide the place indexed last takes the node.
            if (Node* node = button.pressedStone.Get())
                index_[node] = r * layout_.columns + c;
        }
    if (!found) {
        LogWarning("Game: MGSimon Initialize buttons failed!!!");
        return;
    }
    if (layout_.rounds.empty()) {
        LogWarning("Game: MGSimon: the map has no rounds; only a skip ends the puzzle");
        SetAllInput(false);
        SetStage(SimonStage::Playing);
        return;
    }
    TimerManager* timers = TimerManager::Instance();
    // The timers are looked up by name in a shared manager and may remain from an earlier Init, so
    // they are added only when absent.
    for (const char* timer : { kPressTimer, kRoundTimer }) {
        if (!timers->HasTimer(timer))
            timers->AddTimer(timer, false);
        // A round timer still running here would make FlashRound return without starting the
        // round.
        timers->StopTimer(timer);
    }
    current_ = 0;
    playbackStarted_ = false;
    SetStage(SimonStage::RoundStart);
    ready_ = true;
}

void MGSimon::Release()
{
    buttons_.clear();
    index_.clear();
    layout_ = stones::Layout();
    enabledList_.clear();
    sequence_.clear();
    current_ = 0;
    position_ = 0;
    pressedNow_ = -1;
    hovered_.Reset();
    playbackStarted_ = flashReleasePending_ = false;
    completion_.Clear();
    ready_ = false;
    SetStage(SimonStage::SetUp);
}

const MGSimon::Button* MGSimon::ButtonAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= layout_.rows || column >= layout_.columns || buttons_.empty())
        return nullptr;
    return &buttons_[size_t(row * layout_.columns + column)];
}

int MGSimon::PlaceOf(const Node* node) const
{
    // Only found nodes are indexed, so a null node gives -1 as well.
    auto found = index_.find(node);
    return found == index_.end() ? -1 : found->second;
}

void MGSimon::Look(Button& button, bool pressed)
{
    // The flag is stored even when nodes are missing; the pressed stone's own node is never
    // changed, only the shadow, raised stone and symbol.
    button.pressed = pressed;
    if (!button.Complete())
        return;
    button.shadow.Get()->SetVisible(!pressed);
    button.stone.Get()->SetVisible(!pressed);
    const float scale = pressed ? 0.97f : 1.0f;
    button.symbol.Get()->SetScale(scale, scale);
}

void MGSimon::PrepareRound()
{
    const stones::Round& round = layout_.rounds[size_t(current_)];
    enabledList_.clear();
    for (size_t place = 0; place < buttons_.size(); ++place) {
        Button& button = buttons_[place];
        if (!button.Complete())
            continue;
        const bool on = round.enabled[place];
        if (on != button.enabled) {
            button.enabled = on;
            // A stone leaving play stays down with its symbol hidden. One coming back still has
            // pressed set, so it stays down here and rises when the flash is released.
            Look(button, !on || button.pressed);
            button.symbol.Get()->SetVisible(on);
        }
        if (button.enabled)
            enabledList_.push_back(int(place));
    }
    sequence_.clear();
    // The drawn numbers index enabledList_, not the grid: with enabled places 0, 2 and 5, a drawn
    // 1 becomes place 2.
    for (int index : stones::DrawSequence(int(enabledList_.size()), round.length, PuzzleRandom()))
        sequence_.push_back(enabledList_[size_t(index)]);
    position_ = 0;
}

void MGSimon::FlashRound()
{
    if (Running(kRoundTimer))
        return;
    // The sequence is left as it is, so a wrong press replays the same one; only PrepareRound
    // draws anew.
    SetStage(SimonStage::Showing);
    StartTimer(kRoundTimer);
    bool any = false;
    for (int place : enabledList_) {
        Button& button = buttons_[size_t(place)];
        if (!button.pressed)
            Look(button, true);
        any = true;
    }
    if (any)
        PlaySound("MGSimonButtonPress");
    flashReleasePending_ = true;
    playbackStarted_ = false;
}

void MGSimon::Press(int place)
{
    StartTimer(kPressTimer);
    // While this is not -1, OnMouseDown ignores clicks; PressTiming clears it when the press has
    // run its time.
    pressedNow_ = place;
    Button& button = buttons_[size_t(place)];
    if (!button.pressed)
        Look(button, true);
    PlaySound("MGSimonButtonPress");
}

void MGSimon::CompleteRound()
{
    // With 3 rounds, finishing round 0 or 1 moves on, and finishing round 2 solves the puzzle.
    if (current_ + 1 < RoundCount()) {
        ++current_;
        SetStage(SimonStage::RoundStart);
        return;
    }
    SetStage(SimonStage::Solved);
    SetAllInput(false);
    hovered_.Reset();
    completion_.Take(Now());
}

void MGSimon::PressTiming(int time)
{
    if (pressedNow_ < 0)
        return;
    const int64_t elapsed = Elapsed(kPressTimer);
    Button& button = buttons_[size_t(pressedNow_)];
    // The stone rises before the press is over; testing pressed keeps the release sound to one per
    // press.
    if (elapsed > stones::ReleasePoint(time, layout_.releasePercent) && button.pressed) {
        Look(button, false);
        PlaySound("MGSimonButtonRelease");
    }
    // The limit is inclusive: with a time of 500, the press still holds at 500 and ends at 501.
    if (elapsed <= time)
        return;
    const SimonStage stage = CurrentStage();
    pressedNow_ = -1;
    StopTimer(kPressTimer);
    // Position moves here only for the player's presses, since Showing advances it in OnUpdate.
    // With 4 stones, ending the press at position 3 makes it 4 and completes the round.
    if (stage == SimonStage::Playing && ++position_ >= int(sequence_.size()))
        CompleteRound();
}

void MGSimon::OnMouseDown(Node* node, int /*button*/)
{
    if (!ready_ || pressedNow_ >= 0 || CurrentStage() != SimonStage::Playing)
        return;
    const int place = PlaceOf(node);
    if (place < 0 || !buttons_[size_t(place)].enabled)
        return;
    // A right press leaves position_ alone until its time is up; a wrong one goes back to Showing.
    if (position_ < int(sequence_.size()) && sequence_[size_t(position_)] == place)
        Press(place);
    else
        FlashRound();
}

void MGSimon::OnMouseOver(Node* node)
{
    // Cleared first, so moving onto anything that is not an enabled stone ends the highlight.
    hovered_.Reset();
    if (!ready_ || !node || pressedNow_ >= 0)
        return;
    const int place = PlaceOf(node);
    // The raised stone is kept rather than the node under the mouse, because the overlay is drawn
    // on it.
    if (place >= 0 && buttons_[size_t(place)].enabled)
        hovered_.Reset(buttons_[size_t(place)].stone.Get());
}

void MGSimon::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_ || GameHeld())
        return;
    switch (CurrentStage()) {
    case SimonStage::SetUp:
        SetStage(SimonStage::RoundStart);
        break;
    case SimonStage::RoundStart:
        PrepareRound();
        // A round with nothing to press is over at once.
        if (sequence_.empty())
            CompleteRound();
        else
            FlashRound();
        break;
    case SimonStage::Showing: {
        // The common flash comes first; playback waits until the round timer has been stopped.
        if (Running(kRoundTimer)) {
            const int64_t elapsed = Elapsed(kRoundTimer);
            if (flashReleasePending_
                && elapsed > stones::ReleasePoint(layout_.roundDelay, layout_.releasePercent)) {
                bool any = false;
                for (int place : enabledList_) {
                    Look(buttons_[size_t(place)], false);
                    any = true;
                }
                if (any)
                    PlaySound("MGSimonButtonRelease");
                flashReleasePending_ = false;
            }
            if (elapsed > layout_.roundDelay)
                StopTimer(kRoundTimer);
            break;
        }
        if (pressedNow_ >= 0) {
            // Playback uses the round's own press time, whereas the player's presses use the
            // layout's.
            PressTiming(layout_.rounds[size_t(current_)].pressTime);
            break;
        }
        // The flag tells the first stone from the later ones. For a sequence of two, position_
        // goes 0, 1, then 2, which ends playback and resets it to 0 for the player.
        if (!playbackStarted_) {
            playbackStarted_ = true;
            position_ = 0;
        } else {
            ++position_;
        }
        if (position_ < int(sequence_.size())) {
            Press(sequence_[size_t(position_)]);
        } else {
            playbackStarted_ = false;
            position_ = 0;
            SetStage(SimonStage::Playing);
        }
        break;
    }
    case SimonStage::Playing:
        if (Node* stone = hovered_.Get())
            GamePort::Current().StartAdditiveOverlay(stone);
        PressTiming(layout_.pressTime);
        break;
    case SimonStage::Solved:
        // A skip completes through the base.
        CompleteWhenDue(completion_, !IsSkipRequested());
        break;
    default:
        break;
    }
}

void MGSimon::AutoSolve()
{
    SetAllInput(false);
    completeTime = 1000;
    if (!ready_)
        return;
    // Jumps to the last round so that the board ends with that round's stones; ready_ guarantees
    // there is at least one.
    if (RoundCount() > 1)
        current_ = RoundCount() - 1;
    PrepareRound();
    SetStage(SimonStage::Solved);
    hovered_.Reset();
    bool any = false;
    for (int place : enabledList_) {
        // Also raises stones that PrepareRound has just brought back into play, as no flash
        // follows to release them.
        Look(buttons_[size_t(place)], false);
        any = true;
    }
    if (any)
        PlaySound("MGSimonButtonRelease");
}
