/*
 * Carries a puzzle from start to completion and supplies the clock, the skip dialog and the
 * helpers for dragging and finding nodes. Start clears what the last run left, holds the clock at
 * 0 and calls Init; ReleaseStartHold lets the clock go, Update does the work of a frame, and Stop
 * ends with Release. A skip, or a win handed to CompleteWhenDue, waits on that clock and then goes
 * to SetCompleted, whose result stays pending until TakeCompletion fetches it. The clock and the
 * skip dialog are shared between puzzles, so their state outlasts any single one.
 */
#include "minigames/MiniGame.h"

#include "app/PakFile.h"
#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "engine/sound/SoundManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char* const kTimerName = "MiniGameTimer";

MiniGameSkipDialog* g_skipDialog = nullptr;
// Kept apart from the pointer so that a lookup that found nothing is remembered too and not
// repeated.
bool g_skipDialogLookedUp = false;
bool g_skipDialogWarned = false;

// The node's position is taken as its centre. The right edge is the left one plus the width, so an
// odd width keeps its full size: x = 20 with width 5 gives 18 to 23.
MGRect BoxOf(Node* node)
{
    const int w = node->GetWidth(), h = node->GetHeight();
    MGRect box;
    box.left = int(node->GetPosX()) - w / 2;
    box.top = int(node->GetPosY()) - h / 2;
    box.right = box.left + w;
    box.bottom = box.top + h;
    return box;
}

bool HasImage(Node* node) { return node && node->GetSurface(); }

} // namespace

Timer* PeekTimer();

bool RectsOverlap(const MGRect& a, const MGRect& b)
{
    return std::abs((b.left + b.right) - (a.left + a.right)) < (a.right - a.left) + (b.right - b.left)
        && std::abs((b.top + b.bottom) - (a.top + a.bottom)) < (a.bottom - a.top) + (b.bottom - b.top);
}

void ExtendBounds(MGRect& box, bool allowNegative, int centreX, int centreY, int width, int height)
{
    // Whole-number halves: a width of 5 reaches 2 to either side of the centre.
    const int halfW = width / 2, halfH = height / 2;
    const int left = centreX - halfW, top = centreY - halfH;
    if (allowNegative || left > 0)
        box.left = std::min(box.left, left);
    if (allowNegative || top > 0)
        box.top = std::min(box.top, top);
    box.right = std::max(box.right, centreX + halfW);
    box.bottom = std::max(box.bottom, centreY + halfH);
}

// --- the drag group ---

void MiniGameDrag::Reset()
{
    nodes.clear();
    startPositions.clear();
    areas.clear();
    grabX = grabY = 0;
    box = MGRect();
    boxSet = false;
    directions = 0;
    currentX = currentY = 0;
    dx = dy = 0;
}

void MiniGameDrag::AddNode(Node* node)
{
    if (!node)
        return;
    // nodes and startPositions are filled together and must keep the same indices, as Follow pairs
    // them up.
    nodes.emplace_back(node);
    startPositions.emplace_back(int(node->GetPosX()), int(node->GetPosY()));
    // A node without an image still moves with the group but does not count for the box that is
    // held inside the areas.
    if (!HasImage(node))
        return;
    if (!boxSet) {
        box = BoxOf(node);
        boxSet = true;
    } else {
        ExtendBounds(box, true, int(node->GetPosX()), int(node->GetPosY()), node->GetWidth(), node->GetHeight());
    }
}

void MiniGameDrag::SetArea(int x, int y, int width, int height)
{
    // Replaces any areas set before; for several areas, add to the vector directly.
    areas.assign(1, MGRect { x, y, x + width, y + height });
}

bool MiniGameDrag::TouchesArea(const MGRect& moved, MGRect& area) const
{
    return RectsOverlap(moved, area);
}

// mx and my are the whole displacement since the grab, not one step, because box stays where the
// drag began. A direction whose flag is clear is free. Otherwise the moved box must overlap an
// area that also contains its leading edge: with a box from 100 to 140 and an area from 60 to 200,
// mx = -30 puts the edge at 70 and passes, mx = -50 puts it at 50 and fails. With no areas a
// flagged direction is closed.
bool MiniGameDrag::CanMoveX(int mx, int my) const
{
    if (!((directions & 1) && mx < 0) && !((directions & 4) && mx > 0))
        return true;
    const int edge = mx + (mx < 0 ? box.left : box.right);
    MGRect moved { box.left + mx, box.top + my, box.right + mx, box.bottom + my };
    for (MGRect area : areas)
        if (TouchesArea(moved, area) && area.left <= edge && edge <= area.right)
            return true;
    return false;
}

// The same test for the top and bottom edges, with flags 2 (up) and 8 (down).
bool MiniGameDrag::CanMoveY(int mx, int my) const
{
    if (!((directions & 2) && my < 0) && !((directions & 8) && my > 0))
        return true;
    const int edge = my + (my < 0 ? box.top : box.bottom);
    MGRect moved { box.left + mx, box.top + my, box.right + mx, box.bottom + my };
    for (MGRect area : areas)
        if (TouchesArea(moved, area) && area.top <= edge && edge <= area.bottom)
            return true;
    return false;
}

// Walks from the accepted displacement toward the wanted one and keeps the last point both axes
// allow. Testing only the end point would let a fast mouse carry the group across a gap between
// areas. When nothing moves, the outputs hold the old displacement and the result is false.
bool MiniGameDrag::Constrain(int wantedDx, int wantedDy, int& outDx, int& outDy) const
{
    int px = dx, py = dy;
    const int ddx = wantedDx - px, ddy = wantedDy - py;
    // One step per pixel of the longer axis, so neither axis advances by more than a pixel at a
    // time.
    const int steps = std::max(std::abs(ddx), std::abs(ddy));
    bool moved = false;
    bool stopped = false;
    int x = px, y = py;
    for (int i = 1; i <= steps; ++i) {
        const double fx = double(i) * ddx / steps, fy = double(i) * ddy / steps;
        // Adding half a pixel before cutting off rounds to the nearest one: for 4 across and 2
        // down, the down values 0.5, 1, 1.5, 2 become 1, 1, 2, 2.
        const int cx = px + int(std::trunc(fx + (ddx < 0 ? -0.5 : 0.5)));
        const int cy = py + int(std::trunc(fy + (ddy < 0 ? -0.5 : 0.5)));
        if (!CanMoveX(cx, cy) || !CanMoveY(cx, cy)) {
            stopped = true;
            break;
        }
        x = cx;
        y = cy;
        moved = true;
    }
    // Lets the group glide along an edge instead of sticking to it. The horizontal axis is tried
    // first, the vertical one only if that gave nothing.
    if (stopped) {
        // Slide along one axis: the first direction that moves at all.
        int sx = x;
        while (sx + 1 < wantedDx && CanMoveX(sx + 1, y))
            ++sx;
        if (sx == x)
            while (sx - 1 > wantedDx && CanMoveX(sx - 1, y))
                --sx;
        if (sx != x) {
            x = sx;
            moved = true;
        } else {
            int sy = y;
            while (sy + 1 < wantedDy && CanMoveY(x, sy + 1))
                ++sy;
            if (sy == y)
                while (sy - 1 > wantedDy && CanMoveY(x, sy - 1))
                    --sy;
            if (sy != y) {
                y = sy;
                moved = true;
            }
        }
    }
    outDx = x;
    outDy = y;
    return moved;
}

// Also false when the displacement did not change at all. currentX and currentY then keep the last
// mouse point the group could reach.
bool MiniGameDrag::Follow(int mouseX, int mouseY)
{
    const int wantedDx = mouseX - grabX, wantedDy = mouseY - grabY;
    int reachedDx = dx, reachedDy = dy;
    bool result = false;
    if (Constrain(wantedDx, wantedDy, reachedDx, reachedDy)) {
        currentX = grabX + reachedDx;
        currentY = grabY + reachedDy;
        dx = reachedDx;
        dy = reachedDy;
        result = reachedDy == wantedDy;
    }
    // Positions come from the start plus the whole displacement, so no error builds up from frame
    // to frame. Nodes that have gone are passed over.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (Node* node = nodes[i].Get())
            node->SetPosition(float(startPositions[i].first + dx), float(startPositions[i].second + dy));
    return result;
}

// --- the base ---

int MiniGame::instances_ = 0;

MiniGame::MiniGame() { ++instances_; }

MiniGame::~MiniGame()
{
    // The clock belongs to all puzzles together and goes with the last of them. Peek keeps a late
    // destructor from creating the timer manager again.
    if (--instances_ == 0)
        if (TimerManager* timers = TimerManager::Peek())
            timers->RemoveTimer(kTimerName);
}

// Creates the clock if need be; the other functions here use PeekTimer, which does not.
Timer* MiniGame::SharedTimer()
{
    TimerManager* timers = TimerManager::Instance();
    if (Timer* timer = timers->GetTimer(kTimerName))
        return timer;
    return timers->AddTimer(kTimerName, false);
}

// The timer when it exists; never creates the timer manager.
Timer* PeekTimer()
{
    TimerManager* timers = TimerManager::Peek();
    return timers ? timers->GetTimer(kTimerName) : nullptr;
}

int64_t MiniGame::Now()
{
    Timer* timer = PeekTimer();
    return timer ? timer->elapsed : 0;
}

void MiniGame::PauseTimer(bool pause)
{
    if (Timer* timer = PeekTimer()) {
        timer->paused = pause;
        timer->pausedByPauseAll = false;
    }
}

MiniGameSkipDialog* MiniGame::SkipDialog()
{
    if (!g_skipDialogLookedUp) {
        g_skipDialogLookedUp = true;
        g_skipDialog = GamePort::Current().SkipDialog();
    }
    if (!g_skipDialog && !g_skipDialogWarned) {
        g_skipDialogWarned = true;
        LogWarning("Game: No window WindowMiniGameDialog: minigames cannot be skipped");
    }
    return g_skipDialog;
}

void MiniGame::SetSkipDialog(MiniGameSkipDialog* dialog)
{
    g_skipDialog = dialog;
    // Null also clears the mark, so the next SkipDialog call asks the port again.
    g_skipDialogLookedUp = dialog != nullptr;
    g_skipDialogWarned = false;
}

// Start leaves these flags alone, so a puzzle's Init has to switch on the input it wants.
void MiniGame::SetAllInput(bool on)
{
    mPressEnabled = mWheelEnabled = mDragEnabled = mHoverEnabled = mReleaseEnabled = on;
}

namespace {
Random g_seededRandom;
bool g_seeded = false;
} // namespace

Random& MiniGame::PuzzleRandom() { return g_seeded ? g_seededRandom : CurrentRandom(); }

void MiniGame::Start(std::vector<NodeHandle>* nodes)
{
    // Decided and seeded anew at every start, so with the setting present each start draws the
    // same sequence.
    g_seeded = VarDB::Instance()->HasInt("MGRandomSeed");
    if (g_seeded)
        g_seededRandom.Seed(uint32_t(VarDB::Instance()->GetInt("MGRandomSeed", 0)));
    // Keyed by name, so of several nodes with one name the last in the list is found.
    nodeTable.clear();
    if (nodes)
        for (const NodeHandle& handle : *nodes)
            if (Node* node = handle.Get())
                nodeTable[node->name] = handle;
    justStarted = true;
    MiniGameSkipDialog* dialog = SkipDialog();
    const int configured = VarDB::Instance()->GetDuration("MGCompleteTime", 3000, kLongestSettingMs);
    // Negative settings become 0 first; converted to unsigned they would turn into a huge wait.
    completeTime = unsigned(std::max(configured, 0));
    // A yes left over from an earlier puzzle would otherwise skip this one on its first update.
    if (dialog)
        dialog->ClearAnswer();
    skipDialogOpen = false;
    autoSolveStart.Clear();
    autoSolving = false;
    cheatSkip = false;
    mCompleted = false;
    completionPending = false;
    completionCounted = false;
    // Only the pointer is kept, so the vector must stay alive until Stop.
    nodeList = nodes;
    engine = CEngineLib::Peek();
    if (Timer* timer = SharedTimer()) {
        timer->running = true;
        timer->paused = false;
        timer->elapsed = 0;
        timer->pausedByPauseAll = false;
    }
    // The clock runs but is held at 0 until ReleaseStartHold, so time spent before play begins
    // does not count.
    PauseTimer(true);
    timerHeldAtStart = true;
    // Comes last because Init may already use the node table, the clock and the completion state
    // set up above.
    Init();
}

void MiniGame::Stop()
{
    nodeTable.clear();
    if (Timer* timer = PeekTimer()) {
        timer->running = false;
        timer->paused = false;
        timer->pausedByPauseAll = false;
    }
    timerHeldAtStart = false;
    drag.Reset();
    // The node table is already empty here, so a Release that calls GetNode gets null.
    Release();
    nodeList = nullptr;
}

void MiniGame::ReleaseStartHold()
{
    justStarted = false;
    if (timerHeldAtStart) {
        timerHeldAtStart = false;
        // With the skip dialog open the clock stays paused; Update lets it go when the dialog
        // closes.
        if (!skipDialogOpen)
            PauseTimer(false);
    }
}

void MiniGame::CheckCheatSkip()
{
    if (cheatSkip || autoSolving || mCompleted)
        return;
    GameBoard* board = GameBoard::Peek();
    CEngineLib* eng = CEngineLib::Peek();
    if (!board || !board->view.cheatsOn || !eng || !eng->input)
        return;
    const ENG_Input& input = *eng->input;
    // The S key, reached by counting on from A, which relies on the letter codes being
    // consecutive. With either Ctrl held the press is ignored.
    if (!input.IsKeyPressed(EngineKey::A + ('S' - 'A')) || input.IsKeyDown(EngineKey::LeftCtrl)
        || input.IsKeyDown(EngineKey::RightCtrl))
        return;
    cheatSkip = true;
}

// The order matters: a closed dialog first frees the clock, then a skip is noticed and solved,
// then its wait is checked, and the puzzle's own step comes last. It therefore still runs in the
// frame that completes the puzzle.
void MiniGame::Update(int x, int y, bool inputFree)
{
    MiniGameSkipDialog* dialog = g_skipDialog;
    if (skipDialogOpen && (!dialog || !dialog->IsDialogShown())) {
        PauseTimer(false);
        skipDialogOpen = false;
    }
    CheckCheatSkip();
    if (IsSkipRequested() && !autoSolving) {
        SetAllInput(false);
        // Set before the call so that AutoSolve runs once per start, though the request stays true
        // on later frames.
        autoSolving = true;
        AutoSolve();
    }
    // The wait begins on the first frame the dialog is out of sight, not at the player's yes, so
    // the solved puzzle can be seen for the full time.
    if (autoSolving && (!dialog || !dialog->IsDialogVisible()) && !autoSolveStart.taken)
        autoSolveStart.Take(Now());
    // Completes a skipped puzzle even if its AutoSolve did nothing or found no solution; without a
    // skip the stamp is not taken and this has no effect.
    CompleteWhenDue(autoSolveStart);
    OnUpdate(x, y, inputFree);
}

bool MiniGame::CompleteWhenDue(const MGTimeStamp& won, bool ready, CompletionWait wait)
{
    if (!won.taken || !ready || mCompleted)
        return false;
    const int64_t due = wait.ms < 0 ? int64_t(completeTime) : wait.ms;
    const int64_t since = won.Since(Now());
    // With the default wait of 3000 ms, 3000 is still too early and 3001 completes. With kAtOnce
    // the test is 0 < 0, so the very first call completes.
    if (wait.reached ? since < due : since <= due)
        return false;
    SetCompleted(true);
    return true;
}

void MiniGame::PlaySound(const std::string& sound)
{
    if (SoundManager* sounds = SoundManager::Peek())
        sounds->PlaySound("Sound", sound);
}

bool MiniGame::CanSkip()
{
    return !autoSolving && !mCompleted && !cheatSkip && !skipDialogOpen && SkipDialog();
}

void MiniGame::ShowSkipDialog()
{
    if (!CanSkip())
        return;
    MiniGameSkipDialog* dialog = SkipDialog();
    PauseTimer(true);
    dialog->Prepare();
    dialog->RequestShowDialog();
    skipDialogOpen = true;
}

bool MiniGame::IsSkipRequested() const
{
    if (autoSolving || cheatSkip)
        return true;
    return g_skipDialog && g_skipDialog->Answer();
}

void MiniGame::SetCompleted(bool completed)
{
    // Only the change from false to true queues a completion; repeating true does not queue a
    // second one.
    if (!mCompleted && completed) {
        completionPending = true;
        // The cheat key solves as the player would; a skip asked for does
        // not count.
        completionCounted = cheatSkip || !IsSkipRequested();
    }
    mCompleted = completed;
}

bool MiniGame::TakeCompletion(bool& counted)
{
    // Written even when there is nothing to take, so it means something only together with a true
    // result.
    counted = completionCounted;
    if (!completionPending)
        return false;
    completionPending = false;
    return true;
}

void MiniGame::BeginDrag(Node* node, int x, int y)
{
    // Drops earlier areas and direction flags as well, so a puzzle that limits its drag must set
    // them after this call.
    drag.Reset();
    drag.grabX = drag.currentX = x;
    drag.grabY = drag.currentY = y;
    drag.dx = drag.dy = 0;
    drag.AddNode(node);
}

bool MiniGame::ItemsOverlap(Node* a, Node* b)
{
    if (!HasImage(a) || !HasImage(b))
        return false;
    const MGRect ba = BoxOf(a), bb = BoxOf(b);
    if (!RectsOverlap(ba, bb))
        return false;
    // The boxes only narrow the search: each point they share is tested on both nodes until one
    // hits, so a large overlap without a common point costs the most.
    for (int x = std::max(ba.left, bb.left); x <= std::min(ba.right, bb.right); ++x)
        for (int y = std::max(ba.top, bb.top); y <= std::min(ba.bottom, bb.bottom); ++y)
            if (a->ContainsPoint(float(x), float(y)) && b->ContainsPoint(float(x), float(y)))
                return true;
    return false;
}

void MiniGame::SortNodes()
{
    if (!nodeList)
        return;
    std::stable_sort(nodeList->begin(), nodeList->end(), [](const NodeHandle& a, const NodeHandle& b) {
        Node* na = a.Get();
        Node* nb = b.Get();
        // Empty handles go to the end, and two of them compare as equal, which keeps the ordering
        // valid for the sort.
        if (!na || !nb)
            return na != nullptr && nb == nullptr;
        if (na->layer != nb->layer)
            return na->layer > nb->layer;
        return na->GetZ() > nb->GetZ();
    });
}

Node* MiniGame::GetNode(const std::string& itemId) const
{
    auto found = nodeTable.find(itemId);
    // Null for an unknown name and also for a handle whose node has gone, so callers check even
    // for names they know.
    return found == nodeTable.end() ? nullptr : found->second.Get();
}

// --- MiniGameAdd ---

QUItemManager* MiniGameAdd::Quest() const { return QUItemManager::Peek(); }

// Asked anew on every call, so a puzzle does not hold on to a map that has been replaced. Without
// a quest manager there is no map and the lookups below come back empty.
LMap* MiniGameAdd::CurrentMap() const
{
    QUItemManager* quest = Quest();
    return quest ? quest->gameMap : nullptr;
}

// Searches the whole current map, while GetNode sees only the nodes Start was given.
Node* MiniGameAdd::FindNode(const std::string& itemId) const
{
    LMap* map = CurrentMap();
    return map ? map->GetNode(itemId) : nullptr;
}

std::vector<Node*> MiniGameAdd::GetNodes(const std::string& words) const
{
    LMap* map = CurrentMap();
    return map ? map->GetNodes(words) : std::vector<Node*>();
}

// The copy takes the image file, the position cut to whole pixels, the z and the hot spot, but not
// the name. It is added to the current map, and layer -1 stands for the template's own layer.
Node* MiniGameAdd::CloneImageNode(Node* templ, int layer)
{
    LMap* map = CurrentMap();
    if (!map || !templ)
        return nullptr;
    ImageNode* node = map->AddImageNode(templ->file, int(templ->GetPosX()), int(templ->GetPosY()), templ->GetZ(),
        layer == -1 ? templ->layer : layer);
    if (node)
        node->SetHotSpot(templ->GetHotSpotX(), templ->GetHotSpotY());
    return node;
}

// The element returned is owned by the document, so the caller must keep the document alive while
// reading from it.
const tinyxml2::XMLElement* MiniGame::ReadLevelSettings(tinyxml2::XMLDocument& document, std::string& file)
{
    QULevelManager* levels = QULevelManager::Peek();
    file = levels ? levels->GetLevel("").mapFile : std::string();
    if (file.empty() || !LoadXmlFile(document, file)) {
        LogWarning("Game: Load map error: Can't open file " + file);
        return nullptr;
    }
    const tinyxml2::XMLElement* map = document.FirstChildElement("map");
    if (!map) {
        LogWarning("Game: Load map error: Can't find \"map\" section! (" + file + ")");
        return nullptr;
    }
    const tinyxml2::XMLElement* mg = map->FirstChildElement("mg");
    if (!mg)
        LogWarning("Game: Load map error: Can't find \"nodes\" section! (" + file + ")");
    return mg;
}
