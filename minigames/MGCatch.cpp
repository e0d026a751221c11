/*
 * Runs a catching puzzle whose state lives in glasses with counters and in flying microbes. Init
 * builds the glasses, loads the first round's counts and copies the microbes' frames from the map;
 * OnUpdate then rolls the counters, moves what flies, launches from the idle list and lets
 * CheckRound end or win a round. OnMouseDown finds the clicked microbe through byNode_ and passes
 * the new count to SetGlass, which keeps number, rolling digits and lid in step. kinds_ owns the
 * microbes, while idle_, flying_ and byNode_ hold plain pointers to them. Init appends to these
 * lists without emptying them, so Release has to come between two starts.
 */
#include "minigames/MGCatch.h"

#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <algorithm>
#include <cmath>

namespace {

// Numbers the copies of the microbe frames across all starts, so that
// their names stay unique in a map.
int g_copyNumber = 0;

// Null while no item manager exists, so callers check the result before using it.
QUItemManager* Quest() { return QUItemManager::Peek(); }

LMap* GameMap()
{
    QUItemManager* quest = Quest();
    return quest ? quest->gameMap : nullptr;
}

// The drawing window of a node that draws a picture or an animation.
void SetRegion(Node* node, int y, int width, int height)
{
    if (!node || (!node->entity.surface && !node->entity.animation) || width <= 0 || height <= 0)
        return;
    node->entity.regionX = 0;
    node->entity.regionY = y;
    node->entity.regionWidth = width;
    node->entity.regionHeight = height;
}

} // namespace


// Shows one frame and hides the rest. Handles whose node is gone are skipped, so the index still
// counts all frames.
void MGCatch::ShowFrame(std::vector<NodeHandle>& frames, size_t current)
{
    for (size_t i = 0; i < frames.size(); ++i)
        if (Node* frame = frames[i].Get())
            frame->SetVisible(i == current);
}

// Sets up one rolling digit from its strip picture. The clone, called the patch, is a second
// picture for the part the strip's window cannot show. Without a map, or when Clone hands back the
// strip itself, there is no patch and the wheel is told a patch height of 0.
void MGCatch::MakeDigit(Digit& digit, Node* strip)
{
    digit.strip.Reset(strip);
    Node* patch = nullptr;
    if (LMap* map = GameMap()) {
        patch = strip->Clone(strip->name + "_patch");
        if (patch == strip) {
            patch = nullptr;
        } else if (patch) {
            map->AddNode(patch);
            // Hidden until ApplyWindow finds that the wheel needs it.
            patch->SetVisible(false);
        }
    }
    digit.patch.Reset(patch);
    digit.wheel.Make(strip->GetPosY(), float(strip->GetHeight()), patch ? float(patch->GetHeight()) : 0.0f);
    ApplyWindow(digit);
}

// Carries the wheel's state over to the two nodes: the strip's window is one digit step high and
// slides down the picture, and the patch gets its own offset and height. Call it after every
// change to the wheel, or the picture lags behind the number.
void MGCatch::ApplyWindow(Digit& digit)
{
    const CatchDigit& wheel = digit.wheel;
    if (Node* strip = digit.strip.Get())
        SetRegion(strip, wheel.StripOffset(), strip->GetWidth(), int(wheel.step));
    if (Node* patch = digit.patch.Get()) {
        SetRegion(patch, wheel.PatchOffset(), patch->GetWidth(), wheel.PatchHeight());
        if (patch->visible != wheel.PatchShown())
            patch->SetVisible(wheel.PatchShown());
    }
}

void MGCatch::StepDigit(Digit& digit, float dt)
{
    digit.wheel.Step(dt, counterSpeed_);
    ApplyWindow(digit);
}

// Sets a glass's count, the one place where number, digits and lid change together. The digits get
// targets here and roll there in StepDigit: 37 sends the tens to 3 and the units to 7.
void MGCatch::SetGlass(size_t index, unsigned count)
{
    if (index >= glasses_.size())
        return;
    Glass& glass = glasses_[index];
    // Compares with the old count, so it must be worked out before the next line overwrites it.
    // Only a step from 0 to something opens the lid.
    const bool opened = counts_[index].count == 0 && count != 0;
    counts_[index].count = count;
    glass.tens.wheel.RollTo(int(count / 10));
    glass.units.wheel.RollTo(int(count % 10));
    ApplyWindow(glass.tens);
    ApplyWindow(glass.units);
    if (opened) {
        if (Node* open = glass.open.Get())
            open->SetVisible(true);
        if (Node* closed = glass.closed.Get())
            closed->SetVisible(false);
    }
    if (count == 0) {
        // A full glass shows its closed lid alone.
        if (Node* closed = glass.closed.Get())
            closed->SetVisible(true);
        if (Node* open = glass.open.Get())
            open->SetVisible(false);
    }
}

// Copies the frames prefix1, prefix2 and so on, up to the first missing number, into one new
// microbe at the end of kinds_. The map's own nodes are hidden and serve as templates. Returns
// false, adding no microbe, when no frame could be copied, which is also the case without a map.
bool MGCatch::LoadKind(const std::string& prefix, int glass, int value)
{
    auto microbe = std::make_unique<Microbe>();
    LMap* map = GameMap();
    // The copies of one kind share this number and differ by their template's name. The global
    // counter moves on only once the kind has at least one frame.
    const int number = g_copyNumber + 1;
    float x = 0, y = 0;
    int z = 0;
    for (int k = 1;; ++k) {
        Node* templ = GetNode(prefix + std::to_string(k));
        if (!templ)
            break;
        // The first template's place is used for the copies of all frames, so the microbe does not
        // jump when its frame changes.
        if (k == 1) {
            x = templ->GetPosX();
            y = templ->GetPosY();
            z = templ->GetZ();
        }
        templ->SetVisible(false);
        Node* copy = map ? templ->Clone("") : nullptr;
        if (!copy || copy == templ)
            continue;
        map->AddNode(copy);
        // Clickable as a microbe loaded from the map.
        copy->hitMask = true;
        if (nodeList)
            nodeList->emplace_back(copy);
        copy->name = templ->name + "clone" + std::to_string(number);
        copy->SetPosition(x, y, z);
        copy->SetVisible(false);
        microbe->frames.emplace_back(copy);
    }
    if (microbe->frames.empty())
        return false;
    ++g_copyNumber;
    microbe->glass = glass;
    microbe->value = value;
    // Each frame leads back to its microbe, so a click works whichever frame is showing. The
    // pointers stay valid when the unique_ptr moves between lists, since the microbe itself does
    // not move.
    for (const NodeHandle& frame : microbe->frames)
        byNode_[frame.Get()] = microbe.get();
    kinds_.push_back(std::move(microbe));
    return true;
}

// Reuses the templates that LoadKind hid as a looping animation at the glass, one z step below it
// and on its layer. It must run after LoadKind for the same number, which takes position and z
// from these nodes before they are moved here.
bool MGCatch::BuildGlassAnimation(int glass)
{
    GlassAnimation animation;
    Node* glassNode = GetNode("MGM_Glass_" + std::to_string(glass));
    for (int k = 1;; ++k) {
        Node* frame = GetNode("MGM_Microb_" + std::to_string(glass) + "_" + std::to_string(k));
        if (!frame)
            break;
        if (glassNode) {
            frame->SetPosition(glassNode->GetPosX(), glassNode->GetPosY(), glassNode->GetZ() - 1);
            if (frame->layer != glassNode->layer) {
                frame->layer = glassNode->layer;
                if (frame->registered)
                    frame->ReattachToLayer();
            }
        } else {
            frame->SetVisible(false);
        }
        animation.frames.emplace_back(frame);
    }
    // An empty animation is never stored; OnUpdate divides by the frame count when it steps to the
    // next frame.
    if (animation.frames.empty())
        return false;
    animations_.push_back(std::move(animation));
    return true;
}

// Moves on to the next round and fills the glasses with its counts. The previous round's speed and
// flying number go into ReadRound, and what comes back replaces them. False means that the new
// round has nothing to catch, which CheckRound takes as the win.
bool MGCatch::NextRound()
{
    ++round_;
    VarDB* settings = VarDB::Instance();
    const CatchRoundSettings round = catchrules::ReadRound(
        round_, int(glasses_.size()),
        [settings](const std::string& key) -> std::optional<int> {
            return settings->HasInt(key) ? std::optional<int>(settings->GetInt(key, 0)) : std::nullopt;
        },
        moveSpeed_, flyingTarget_);
    moveSpeed_ = round.moveSpeed;
    flyingTarget_ = round.flyingTarget;
    for (size_t n = 0; n < glasses_.size(); ++n) {
        counts_[n].maximum = round.counts[n];
        SetGlass(n, round.counts[n]);
    }
    return round.anything;
}

// Logs each glass that has a count but no good microbe to bring it down. Glasses are numbered from
// 1 in the microbes and from 0 in counts_, hence the n + 1.
void MGCatch::WarnUnwinnable()
{
    for (size_t n = 0; n < counts_.size(); ++n) {
        if (counts_[n].count == 0)
            continue;
        bool good = false;
        for (const auto& kind : kinds_)
            good = good || (kind->value > 0 && kind->glass == int(n) + 1);
        if (!good)
            LogWarning("Game: MGCatch: glass " + std::to_string(n + 1) + " has microbes to catch in round "
                + std::to_string(round_) + " but no good microbe of its own; the round cannot be won");
    }
}

void MGCatch::Init()
{
    // Stays false on the early return below, and OnUpdate and OnMouseDown then do nothing.
    ready_ = false;
    QUItemManager* quest = Quest();
    if (!quest || quest->gameMode == GameMode::Quest)
        return;
    wonAt_.Clear();
    roundEnd_.Clear();
    VarDB* settings = VarDB::Instance();
    roundDelay_ = settings->GetDuration("MGCatchRoundDelay", 500, kLongestSettingMs);
    const int counterSpeed = settings->GetSpeed("MGCatchCounterSpeed", 200, 1, kFastestMove);
    counterSpeed_ = float(counterSpeed > 0 ? counterSpeed : 200);
    // The setting is in frames per second: the default 5 gives 0.2 seconds a frame.
    frameTime_ = 1.0f / float(settings->GetSpeed("MGCatchMicrobeFrameSpeed", 5, 1, 1000));
    // Each start begins from the same values: the last start's rounds do
    // not carry over.
    moveSpeed_ = catchrules::kDefaultMoveSpeed;
    flyingTarget_ = catchrules::kDefaultFlying;
    mPressEnabled = true;
    round_ = 0;

    // Glasses are numbered without gaps: the first number lacking either digit strip ends the
    // list.
    for (int n = 1;; ++n) {
        Node* left = GetNode("MGM_Numbers_Left_" + std::to_string(n));
        Node* right = GetNode("MGM_Numbers_Right_" + std::to_string(n));
        if (!left || !right)
            break;
        Glass glass;
        glass.open.Reset(GetNode("MGM_Glass_Open_" + std::to_string(n)));
        glass.closed.Reset(GetNode("MGM_Glass_Close_" + std::to_string(n)));
        MakeDigit(glass.tens, left);
        MakeDigit(glass.units, right);
        glasses_.push_back(std::move(glass));
        // glasses_ and counts_ grow together and share their index. Both entries must exist before
        // SetGlass, which starts the glass at 0 with its lid closed.
        counts_.push_back({});
        SetGlass(glasses_.size() - 1, 0);
    }
    NextRound();

    std::vector<std::unique_ptr<Microbe>> goods, harmful, decorative;
    // Each number brings a good kind, a harmful kind and the glass animation, in that order. The
    // first one missing ends the loop, but kinds already loaded stay: a good kind without its
    // harmful partner is still used.
    for (int i = 1;; ++i) {
        const std::string number = std::to_string(i);
        if (!LoadKind("MGM_Microb_" + number + "_", i, 1))
            break;
        // LoadKind leaves its result at the back of kinds_, from where it is sorted into its
        // group. Two glasses thus end up as good 1, good 2, harmful 1, harmful 2, then the
        // decorative ones.
        goods.push_back(std::move(kinds_.back()));
        kinds_.pop_back();
        if (!LoadKind("MGM_Microb_Anti_" + number + "_", i, -1))
            break;
        harmful.push_back(std::move(kinds_.back()));
        kinds_.pop_back();
        if (!BuildGlassAnimation(i))
            break;
    }
    for (int i = 1; LoadKind("MGM_Microb_Decor_" + std::to_string(i) + "_", i, 0); ++i) {
        decorative.push_back(std::move(kinds_.back()));
        kinds_.pop_back();
    }
    for (auto* list : { &goods, &harmful, &decorative })
        for (auto& kind : *list)
            kinds_.push_back(std::move(kind));
    for (const auto& kind : kinds_)
        idle_.push_back(kind.get());
    WarnUnwinnable();

    if (Node* ocular = GetNode("t_MGM_Ocular")) {
        ocularX_ = ocular->GetPosX();
        ocularY_ = ocular->GetPosY();
        // Half the shorter side, with the node's position taken as the centre of the circle.
        ocularRadius_ = std::min(ocular->GetWidth(), ocular->GetHeight()) / 2;
    } else {
        ocularX_ = 512.0f;
        ocularY_ = 384.0f;
        ocularRadius_ = 384;
    }
    if (Node* ocular = GetNode("MGM_Ocular"); ocular && nodeList)
        nodeList->erase(std::remove_if(nodeList->begin(), nodeList->end(),
                            [ocular](const NodeHandle& handle) { return handle.Get() == ocular; }),
            nodeList->end());
    ready_ = true;
}

// Drops the pointers along with the microbes they point to. The copied nodes are not taken out of
// the map here, which is why g_copyNumber runs on across starts.
void MGCatch::Release()
{
    glasses_.clear();
    counts_.clear();
    flying_.clear();
    idle_.clear();
    byNode_.clear();
    kinds_.clear();
    animations_.clear();
    ready_ = false;
}

// Hides a microbe but leaves it in flying_. For a clicked one, the next running OnUpdate sees it
// inactive and moves it to idle_.
void MGCatch::Deactivate(Microbe& microbe)
{
    microbe.active = false;
    for (const NodeHandle& frame : microbe.frames)
        if (Node* node = frame.Get())
            node->SetVisible(false);
    microbe.pathSet = 0;
}

// Collects the three points of a flight. The first puts all frames at the start, the third builds
// the curve and its length, and further points are ignored until pathSet is back at 0.
void MGCatch::SetPathPoint(Microbe& microbe, int x, int y)
{
    if (microbe.pathSet >= 3)
        return;
    microbe.path[microbe.pathSet][0] = x;
    microbe.path[microbe.pathSet][1] = y;
    ++microbe.pathSet;
    if (microbe.pathSet == 1) {
        for (const NodeHandle& frame : microbe.frames)
            if (Node* node = frame.Get())
                node->SetPosition(float(x), float(y));
        microbe.distance = microbe.length = 0;
    } else if (microbe.pathSet == 3) {
        microbe.curve.Clear();
        for (const auto& point : microbe.path)
            microbe.curve.AddPoint(point[0], point[1]);
        microbe.distance = 0;
        microbe.length = microbe.curve.GetLength();
        microbe.moving = microbe.length > 0;
    }
}

// Sends a random idle microbe across the ocular, with points at its left edge, middle and right
// edge, each at a random height.
void MGCatch::Launch()
{
    if (idle_.empty())
        return;
    Random& random = PuzzleRandom();
    const size_t index = size_t(random.Below(int(idle_.size())));
    Microbe& microbe = *idle_[index];
    const int r = ocularRadius_;
    const float xs[3] = { ocularX_ - float(r), ocularX_, ocularX_ + float(r) };
    microbe.pathSet = 0;
    for (float x : xs) {
        const int j = random.Below(100);
        // Heights run from the bottom edge upwards in hundredths of the diameter. With centre 384
        // and radius 384, j = 0 gives 768, j = 50 gives 384 and j = 99 gives 7.68, cut to 7.
        const double y = double(ocularY_) + r - double(j * r * 2) / 100.0;
        SetPathPoint(microbe, int(std::trunc(x)), int(std::trunc(y)));
    }
    flying_.insert(&microbe);
    idle_.erase(idle_.begin() + std::ptrdiff_t(index));
    if (!microbe.active) {
        microbe.active = true;
        ShowFrame(microbe.frames, microbe.frame);
    }
}

// Moves a microbe along its curve by distance travelled. One that was clicked away, or has reached
// the end, comes out with moving false, which OnUpdate reads as landed.
void MGCatch::StepMicrobe(Microbe& microbe, float dt)
{
    if (!microbe.active) {
        microbe.moving = false;
        return;
    }
    ApproachValue travel { microbe.distance, moveSpeed_, microbe.length };
    microbe.moving = travel.Step(dt);
    microbe.distance = travel.current;
    if (!microbe.moving)
        return;
    const NaturalCubicSpline::Point point = microbe.curve.GetPoint(microbe.distance);
    const auto [tx, ty] = microbe.curve.GetTangent(microbe.distance);
    // Turns the tangent into degrees; a nearly upright one gets plus or minus 90 directly, as
    // dividing by tx would fail. A level flight gives 0, and the 90 added below turns the picture
    // to 90.
    const float angle = std::fabs(tx) > 0.0001 ? float(std::atan(ty / tx) * 180.0 / M_PI) : (ty > 0 ? 90.0f : -90.0f);
    for (const NodeHandle& frame : microbe.frames)
        if (Node* node = frame.Get()) {
            node->SetPosition(float(point.first), float(point.second));
            node->SetAngleZ(angle + 90.0f);
        }
    microbe.frameTimer += dt;
    if (microbe.frameTimer > frameTime_ && !microbe.frames.empty()) {
        microbe.frameTimer = 0;
        microbe.frame = (microbe.frame + 1) % microbe.frames.size();
        ShowFrame(microbe.frames, microbe.frame);
    }
}

// Ends a round in two steps. Once all counts are 0, presses are switched off and the time is
// taken; after more than roundDelay_ has passed, the next round starts or the puzzle is won. With
// presses off, no harmful microbe can raise a count during the pause.
void MGCatch::CheckRound()
{
    if (roundEnd_.taken) {
        if (roundEnd_.Since(Now()) > roundDelay_) {
            roundEnd_.Clear();
            if (NextRound()) {
                mPressEnabled = true;
                WarnUnwinnable();
            } else {
                wonAt_.Take(Now());
                SetAllInput(false);
            }
        }
    } else if (catchrules::AllZero(counts_)) {
        roundEnd_.Take(Now());
        mPressEnabled = false;
    }
}

void MGCatch::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_ || GameHeld())
        return;
    CEngineLib* engineLib = CEngineLib::Peek();
    // Milliseconds to seconds; without a renderer the step is 0 and nothing moves.
    const float dt = engineLib && engineLib->render ? engineLib->render->GetFrameDelta() / 1000.0f : 0.0f;
    for (Glass& glass : glasses_) {
        StepDigit(glass.tens, dt);
        StepDigit(glass.units, dt);
    }
    for (GlassAnimation& animation : animations_) {
        animation.frameTimer += dt;
        if (animation.frameTimer > frameTime_) {
            animation.frameTimer = 0;
            animation.frame = (animation.frame + 1) % animation.frames.size();
            ShowFrame(animation.frames, animation.frame);
        }
    }
    // Landed microbes are gathered first and change lists after the loop, before new launches draw
    // from idle_.
    std::vector<Microbe*> landed;
    for (Microbe* microbe : std::vector<Microbe*>(flying_.begin(), flying_.end())) {
        StepMicrobe(*microbe, dt);
        if (microbe->moving)
            continue;
        if (microbe->active)
            Deactivate(*microbe);
        landed.push_back(microbe);
    }
    for (Microbe* microbe : landed) {
        flying_.erase(microbe);
        idle_.push_back(microbe);
    }
    QUItemManager* quest = Quest();
    // Counters, animations and flights run on in other modes, but launches, rounds and the win
    // need game mode mini.
    if (!quest || quest->gameMode != GameMode::Mini)
        return;
    if (!wonAt_.taken) {
        while (int(flying_.size()) < flyingTarget_ && !idle_.empty())
            Launch();
        CheckRound();
    } else if (CompleteWhenDue(wonAt_, flying_.empty())) {
        quest->SetGameMode(GameMode::Quest, true);
    }
}

void MGCatch::OnMouseDown(Node* node, int /*button*/)
{
    if (!ready_ || !node)
        return;
    auto found = byNode_.find(node);
    if (found == byNode_.end())
        return;
    Microbe& microbe = *found->second;
    // A decorative microbe needs no counter. The others need a glass from 1 to the number of
    // counters; without one the click is ignored and the microbe flies on.
    const bool counted = microbe.value == 0 || (microbe.glass >= 1 && size_t(microbe.glass) <= counts_.size());
    if (!counted)
        return; // its glass has no counter
    if (microbe.active)
        Deactivate(microbe);
    if (microbe.value == 0) {
        PlaySound("Suck_Neutral");
        return;
    }
    const size_t index = size_t(microbe.glass - 1);
    // The catch is worked out on a copy because SetGlass compares the new count with the one still
    // in counts_. Changing counts_ directly would hide the step from 0 to 1, and the lid would
    // stay closed.
    std::vector<CatchGlass> after = counts_;
    const CatchResult result = catchrules::Catch(after, microbe.glass, microbe.value);
    if (result != CatchResult::Good && result != CatchResult::Bad)
        return;
    PlaySound(result == CatchResult::Good ? "Suck_Good" : "Suck_Bad");
    SetGlass(index, after[index].count);
}

// A skip leaves the counts as they are and only switches the mode, which also stops launches and
// rounds in OnUpdate.
void MGCatch::AutoSolve()
{
    if (QUItemManager* quest = Quest())
        quest->SetGameMode(GameMode::Quest, true);
}
