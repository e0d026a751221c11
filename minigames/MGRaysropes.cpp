/*
 * Plays rounds in which lenses joined by rays are dragged until the rays light each target lens.
 * LoadRounds keeps the solutions in loaded_ and shuffled copies in played_, under the same index;
 * SetupRound turns one of them into cloned nodes and puzzle items. While a lens is dragged,
 * OnUpdate copies its node's position to its item, and UpdateLitLenses lays the rays and tests the
 * targets. A lit board starts a fade to the next round or, after the last, the wait for
 * completion; changeStart_ times both. current_ may already name the next round while shownRound_
 * still names the pieces on the board.
 */
#include "minigames/MGRaysropes.h"

#include "app/DesignSize.h"
#include "app/PakFile.h"
#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "minigames/MiniGameManager.h"
#include "quest/GamePort.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

namespace {

// Reads the position the item is heading for, not where its node is drawn, and rounds it to the
// nearest pixel: 12.6 becomes 13.
LensPoint PointOf(const MGPuzzleItem& item)
{
    return { int(std::lround(item.motion.targetX)), int(std::lround(item.motion.targetY)) };
}

const char* const kTemplates[] = { "Lens_move", "Ray", "Lens", "Lens_light" };

} // namespace

Node* MGRaysropes::LensNode(int lens) const
{
    return lens >= 0 && size_t(lens) < lensItems_.size() ? lensItems_[size_t(lens)]->GetNode() : nullptr;
}

Node* MGRaysropes::TargetNode(int target) const
{
    return target >= 0 && size_t(target) < targetItems_.size() ? targetItems_[size_t(target)]->GetNode() : nullptr;
}

Node* MGRaysropes::RayNode(int ray) const
{
    return ray >= 0 && size_t(ray) < rayItems_.size() ? rayItems_[size_t(ray)]->GetNode() : nullptr;
}

// A lens may be the end of several rays, so its first point gives the place: with lensOfPoint { 0,
// 1, 1, 2 }, lens 1 is at solution[1]. This needs loaded_ and played_ to list a round's points in
// the same order.
LensPoint MGRaysropes::SolutionOf(int lens) const
{
    if (shownRound_ >= loaded_.size())
        return {};
    const std::vector<LensPoint>& solution = loaded_[shownRound_].rays;
    for (size_t n = 0; n < round_.lensOfPoint.size() && n < solution.size(); ++n)
        if (round_.lensOfPoint[n] == lens)
            return solution[n];
    return {};
}

bool MGRaysropes::LoadRounds()
{
    loaded_.clear();
    played_.clear();
    std::string file;
    if (QULevelManager* levels = QULevelManager::Peek())
        file = levels->GetLevel("").mapFile;
    // The level's own map file comes first; the current map's file name is used only when the
    // level gives none.
    if (file.empty() && CurrentMap())
        file = CurrentMap()->GetFileName();
    tinyxml2::XMLDocument document;
    if (file.empty() || !LoadXmlFile(document, file)) {
        LogWarning("Game: Load map error: Can't open file");
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("map");
    if (!root) {
        LogWarning("Game: Load map error: Can't find \"map\" section!");
        return false;
    }
    const tinyxml2::XMLElement* mg = root->FirstChildElement("mg");
    if (!mg) {
        LogWarning("Game: Load map error: Can't find \"nodes\" section!");
        return false;
    }
    const char* border = mg->Attribute("border");
    if (!border) {
        LogWarning("MGame: MGLensRopes Can't find \"border\" section!");
        return false;
    }
    switch (lensrays::ParseBorder(border, margins_)) {
    case lensrays::BorderResult::BadCount:
        // A wrong count is only reported, and loading goes on with what ParseBorder left in
        // margins_.
        LogWarning("MGame: four (left, right, top, bottom) borders no defined, use format border = \"t r b l\" or "
                   "\"t lr b\" or \"tb lr\" or \"trbl\"");
        break;
    case lensrays::BorderResult::BadItem:
        LogWarning(std::string("Game: MGRaysropes: border \"") + border
            + "\" has an item that is empty or no number; it counts as 0");
        break;
    default:
        break;
    }
    int delay = 0;
    // Only a missing attribute fails the load. One that is no number leaves delay at 0, which
    // counts as no fade; lensRadius below is read in the same way.
    if (mg->QueryIntAttribute("delayAfterRound", &delay) == tinyxml2::XML_NO_ATTRIBUTE) {
        LogWarning("MGame: MGLensRopes Can't find \"delayAfterRound\" section!");
        return false;
    }
    // 0 or less: the next round shows at once, without a fade.
    delay_ = unsigned(std::max(delay, 0));
    int radius = 0;
    if (mg->QueryIntAttribute("lensRadius", &radius) == tinyxml2::XML_NO_ATTRIBUTE) {
        LogWarning("MGame: MLensRopes Can't find \"lensRadius\" section!");
        return false;
    }
    radius_ = float(radius);
    // One faulty round refuses the whole game: Init then leaves ready_ false, even if earlier
    // rounds were read.
    for (const tinyxml2::XMLElement* round = mg->FirstChildElement("round"); round;
         round = round->NextSiblingElement("round")) {
        LensRoundLayout layout;
        const struct {
            const char* element;
            const char* missing;
            std::vector<LensPoint>* points;
        } parts[] = { { "rays", "MGame: MLensRopes Can't find \"rays\" section!", &layout.rays },
            { "lenses", "MGame: MLensRopes Can't find \"lenses\" section!", &layout.lenses } };
        // Each part writes through its pointer into layout, so the lists are filled before layout
        // is moved into loaded_.
        for (const auto& part : parts) {
            const tinyxml2::XMLElement* element = round->FirstChildElement(part.element);
            if (!element) {
                LogWarning(part.missing);
                return false;
            }
            const char* coordinates = element->Attribute("coordinates");
            if (!coordinates) {
                LogWarning("Game: Load map error: Can't find \"coordinates\" section!");
                return false;
            }
            if (!lensrays::ParseCoordinates(coordinates, *part.points)) {
                LogWarning("Game: Load error:  coordinates !!!");
                return false;
            }
        }
        loaded_.push_back(std::move(layout));
    }
    Node* lens = FindNode("Lens_move");
    // Half the template's height, rounded down: 75 gives 37.
    lensMargin_ = lens ? lens->GetHeight() / 2 : 0;
    Random& random = PuzzleRandom();
    for (size_t r = 0; r < loaded_.size(); ++r) {
        // Only this copy is shuffled; loaded_ must keep the solution for SolutionOf and
        // ShowSolution.
        LensRoundLayout played = loaded_[r];
        if (!lensrays::ShuffleRound(played.rays, played.lenses, radius_, margins_, lensMargin_, random))
            LogWarning("Game: MGRaysropes: the border leaves no room to shuffle round " + std::to_string(r + 1)
                + "; its lenses start at the solution");
        played_.push_back(std::move(played));
    }
    current_ = 0;
    return true;
}

// On failure the stage stays at SetUp and ready_ stays false, and either one makes OnUpdate return
// at once.
void MGRaysropes::Init()
{
    SetStage(RaysStage::SetUp);
    ready_ = false;
    for (const char* name : kTemplates)
        if (!FindNode(name)) {
            LogWarning(std::string("Game: MGRaysropes: no template node ") + name);
            LogWarning("Game: MGSimon Initialize rounds failed!!!");
            return;
        }
    if (!LoadRounds()) {
        LogWarning("Game: MGSimon Initialize rounds failed!!!");
        return;
    }
    ready_ = true;
    mPressEnabled = mDragEnabled = mHoverEnabled = true;
    changeStart_.Clear();
    changeRunning_ = fadingOut_ = false;
    dragging_ = false;
    draggedNode_.Reset();
    hovered_.Reset();
    SetupRound();
    SetStage(RaysStage::Playing);
}

void MGRaysropes::Release()
{
    lensItems_.clear();
    rayItems_.clear();
    targetItems_.clear();
    targetShowsLit_.clear();
    targetFirstImage_.clear();
    round_ = LensRound();
    loaded_.clear();
    played_.clear();
    current_ = shownRound_ = 0;
    allLit_ = changeRunning_ = fadingOut_ = dragging_ = false;
    changeStart_.Clear();
    draggedNode_.Reset();
    hovered_.Reset();
    draggedLens_ = -1;
    // The image pointer is borrowed from the "Lens_light" node, so it is dropped here and not
    // freed.
    litImage_ = nullptr;
    ready_ = false;
}

Node* MGRaysropes::CloneTemplate(const std::string& templ, int number)
{
    Node* source = FindNode(templ);
    LMap* map = CurrentMap();
    if (!source || !map)
        return nullptr;
    Node* copy = source->Clone(templ + std::to_string(number));
    if (!copy || copy == source)
        return nullptr;
    // A copy is clickable as a node of that name loaded from the map.
    copy->hitMask = NameHasHitMask(copy->name);
    map->AddNode(copy);
    // From the second round on the templates are hidden, so the copy is shown explicitly whatever
    // state it was cloned with.
    copy->SetVisible(true);
    if (nodeList)
        nodeList->emplace_back(copy);
    return copy;
}

void MGRaysropes::RemovePieceNode(Node* node)
{
    if (!node)
        return;
    node->SetVisible(false);
    // The list entry goes before the map gives up the node, while the handles can still be matched
    // to it.
    if (nodeList)
        nodeList->erase(std::remove_if(nodeList->begin(), nodeList->end(),
                            [node](const NodeHandle& handle) { return handle.Get() == node; }),
            nodeList->end());
    if (LMap* map = CurrentMap())
        map->RemoveNode(node);
}

// Replaces all pieces with those of round current_. When there is no such round it returns false
// and leaves the pieces as they are.
bool MGRaysropes::SetupRound()
{
    if (current_ >= played_.size())
        return false;
    // The nodes are reached through their items, so they must be removed before the lists are
    // cleared.
    for (auto* items : { &lensItems_, &targetItems_, &rayItems_ })
        for (const auto& item : *items)
            RemovePieceNode(item->GetNode());
    lensItems_.clear();
    rayItems_.clear();
    targetItems_.clear();
    targetShowsLit_.clear();
    targetFirstImage_.clear();
    allLit_ = false;
    draggedLens_ = -1;
    draggedNode_.Reset();
    hovered_.Reset();

    const LensRoundLayout& played = played_[current_];
    round_.Build(played.rays, played.lenses);
    if (Node* templ = FindNode("Lens_move"))
        templ->SetVisible(false);
    for (size_t lens = 0; lens < round_.movable.size(); ++lens) {
        // The name's number is the index of the lens's first ray point, not the lens index: with
        // lensOfPoint { 0, 1, 1, 2 }, lens 2 becomes "Lens_move3".
        int number = 0;
        while (size_t(number) < round_.lensOfPoint.size() && round_.lensOfPoint[size_t(number)] != int(lens))
            ++number;
        Node* node = CloneTemplate("Lens_move", number);
        auto item = std::make_shared<MGPuzzleItem>(node, CurrentMap());
        item->SetPosition(-1, float(round_.movable[lens].x), float(round_.movable[lens].y), 0);
        item->Init(false);
        lensItems_.push_back(std::move(item));
    }
    for (size_t ray = 0; ray < round_.rays.size(); ++ray) {
        Node* node = CloneTemplate("Ray", int(ray) + 1);
        if (node) {
            // Rays are never clicked.
            node->hitMask = false;
            // The hot spot is the middle of the top edge, so LayoutRay can pin the ray at one end
            // and turn it about that point.
            node->SetHotSpot(0.5f, 0.0f);
        }
        auto item = std::make_shared<MGPuzzleItem>(node, CurrentMap());
        item->Init(false);
        rayItems_.push_back(std::move(item));
    }
    for (const char* name : { "Ray", "Lens", "Lens_light" })
        if (Node* templ = FindNode(name))
            templ->SetVisible(false);
    Node* light = FindNode("Lens_light");
    litImage_ = light ? light->GetSurface() : nullptr;
    for (const LensPoint& centre : round_.targets) {
        // The targets of one round share one name, for example "Lens4" with four ray points, so
        // they have to be told apart by pointer or index.
        Node* node = CloneTemplate("Lens", int(played.rays.size()));
        auto item = std::make_shared<MGPuzzleItem>(node, CurrentMap());
        item->SetPosition(-1, float(centre.x), float(centre.y), 0);
        item->Init(false);
        // The three target lists share one index, so an entry is added to each even when the node
        // could not be cloned.
        targetFirstImage_.push_back(node ? node->GetSurface() : nullptr);
        targetShowsLit_.push_back(false);
        targetItems_.push_back(std::move(item));
    }
    shownRound_ = current_;
    // A round that could not be shuffled may be lit from the start; OnUpdate then moves on without
    // a drag.
    allLit_ = UpdateLitLenses();
    return true;
}

// Pins the ray at a and turns it towards b; angle 0 points straight down. From (100, 100) to (100,
// 200), dx is 0 and dy is -100, so the angle is 0 and the length is 100 + 1 = 101. With b at (200,
// 100) the angle is -90.
void MGRaysropes::LayoutRay(size_t ray, LensPoint a, LensPoint b)
{
    if (ray >= rayItems_.size())
        return;
    MGPuzzleItem& item = *rayItems_[ray];
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    const float angle = float(std::atan2(dx, -dy)) / float(M_PI / 180.0);
    item.SetPosition(-1, float(a.x), float(a.y), 0);
    const int length = TruncateToInt(std::trunc(float(std::sqrt(dx * dx + dy * dy)) + 1.0f));
    if (Node* node = item.GetNode()) {
        // Only the height of the picture's region follows the length, so the ray is cut to size
        // and not stretched. A region width that is already set is kept.
        const int width = node->regionWidth > 0 ? node->regionWidth : node->GetWidth();
        if ((node->entity.surface || node->entity.animation) && width > 0 && length > 0) {
            node->regionWidth = width;
            node->regionHeight = length;
            node->entity.regionX = 0;
            node->entity.regionY = 0;
            node->entity.regionWidth = width;
            node->entity.regionHeight = length;
            node->entity.transformDirty = 1;
        }
    }
    item.SetAngle(angle, true);
}

// The flag changes only after the image was really set, so a call that found no node or image is
// tried again on the next update.
void MGRaysropes::ShowLit(size_t target, bool lit)
{
    if (target >= targetItems_.size() || targetShowsLit_[target] == lit)
        return;
    Node* node = targetItems_[target]->GetNode();
    ENG_Surface* image = lit ? litImage_ : targetFirstImage_[target];
    if (!node || !image)
        return;
    node->SetSurface(image, false);
    targetShowsLit_[target] = lit;
}

bool MGRaysropes::UpdateLitLenses()
{
    // The lens places are refreshed first, because both the rays and the lit test below read them
    // from round_.movable.
    for (size_t lens = 0; lens < lensItems_.size() && lens < round_.movable.size(); ++lens)
        round_.movable[lens] = PointOf(*lensItems_[lens]);
    // Rays hold lens indices, not points, so moving a lens shared by two rays redraws both.
    for (size_t ray = 0; ray < round_.rays.size(); ++ray)
        LayoutRay(ray, round_.movable[size_t(round_.rays[ray].first)], round_.movable[size_t(round_.rays[ray].second)]);
    const bool all = round_.UpdateLit(radius_);
    for (size_t target = 0; target < round_.lit.size(); ++target)
        ShowLit(target, round_.lit[target]);
    return all;
}

// Past the last round the index goes back to it: with three rounds, 2 becomes 3, then 2 again, and
// the result is false. The empty case is handled apart because size() - 1 would wrap around.
bool MGRaysropes::NextRound()
{
    ++current_;
    if (current_ >= played_.size()) {
        current_ = played_.empty() ? 0 : played_.size() - 1;
        return false;
    }
    return true;
}

void MGRaysropes::SetPiecesAlpha(int alpha)
{
    for (auto* items : { &lensItems_, &targetItems_, &rayItems_ })
        for (const auto& item : *items)
            item->SetAlpha(alpha);
}

// A change has two halves of delay_ each: the old pieces fade out, SetupRound swaps them, and the
// new ones fade in. True means that the change takes up this frame and play must wait.
bool MGRaysropes::UpdateRoundChange()
{
    if (!changeRunning_)
        return false;
    // A negative time counts as 0. With delay_ 500 and 250 elapsed, the share is 0.5 and alpha is
    // 127 fading in, or 255 - 127 = 128 fading out.
    const int64_t elapsed = std::max<int64_t>(changeStart_.Since(Now()), 0);
    const float share = delay_ == 0 ? 1.0f : std::min(1.0f, float(elapsed) / float(delay_));
    int alpha = int(std::trunc(share * 255.0f));
    if (fadingOut_)
        alpha = 255 - alpha;
    SetPiecesAlpha(alpha);
    if (elapsed < int64_t(delay_))
        return true;
    if (fadingOut_) {
        SetupRound();
        // New pieces are made transparent at once, or they would show at full strength for a frame
        // before the fade-in starts.
        SetPiecesAlpha(0);
        fadingOut_ = false;
        changeStart_.Take(Now());
        return true;
    }
    SetPiecesAlpha(255);
    changeRunning_ = false;
    // OnUpdate accepts a lit board only while this stamp is clear, so without this the next round
    // could not be won.
    changeStart_.Clear();
    return false;
}

void MGRaysropes::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    // UpdateRoundChange stands last on purpose: it has side effects and must not run while the
    // game is held or outside the Playing stage.
    if (!ready_ || GameHeld() || CurrentStage() != RaysStage::Playing || UpdateRoundChange())
        return;
    if (Node* hovered = hovered_.Get())
        GamePort::Current().StartAdditiveOverlay(hovered);
    if (dragging_ && draggedLens_ >= 0 && size_t(draggedLens_) < lensItems_.size()) {
        if (Node* node = draggedNode_.Get())
            lensItems_[size_t(draggedLens_)]->SetPosition(-1, node->GetPosX(), node->GetPosY(), 0);
        allLit_ = UpdateLitLenses();
    }
    if (allLit_ && !changeStart_.taken) {
        // The drag ends before the pieces change, as SetupRound removes the node that is being
        // dragged.
        if (dragging_) {
            if (MiniGameManager* manager = MiniGameManager::Peek(); manager && manager->Running() == this)
                manager->CancelDrag();
            else
                OnDragEnd();
        }
        // This must follow the end of the drag, because OnDragEnd works out allLit_ again and
        // would set it back to true.
        allLit_ = false;
        changeStart_.Take(Now());
        if (NextRound()) {
            if (delay_ == 0) {
                // No fade: the next round stands at once.
                SetupRound();
                // Without a fade nothing else clears the stamp, and a set stamp would count
                // towards completing the game.
                changeStart_.Clear();
            } else {
                changeRunning_ = true;
                fadingOut_ = true;
            }
        } else {
            // After the last round changeStart_ stays taken, and CompleteWhenDue below uses it as
            // the time of the win.
            SetAllInput(false);
        }
    }
    for (auto* items : { &lensItems_, &targetItems_ })
        for (const auto& item : *items)
            item->Update();
    // During a fade the stamp is taken too, so the second argument keeps a round change from being
    // treated as the end of the game.
    CompleteWhenDue(changeStart_, !changeRunning_);
}

void MGRaysropes::OnMouseDown(Node* node, int button)
{
    if (button == 0)
        draggedNode_.Reset(node);
}

// Only movable lenses are highlighted; during a round change the hover is cleared and nothing new
// is set.
void MGRaysropes::OnMouseOver(Node* node)
{
    hovered_.Reset();
    if (!node || changeRunning_)
        return;
    for (const auto& item : lensItems_)
        if (item->GetNode() == node)
            hovered_.Reset(node);
}

bool MGRaysropes::CanDrag(Node* node)
{
    if (!node)
        return false;
    for (const auto& item : lensItems_)
        if (item->GetNode() == node)
            return true;
    return false;
}

void MGRaysropes::BeginDrag(Node* node, int x, int y)
{
    MiniGame::BeginDrag(node, x, y);
    // The area is given as left, top, width and height: margins of 50 on the left and 70 on the
    // right take 120 off the design width.
    drag.SetArea(TruncateToInt(margins_.left), TruncateToInt(margins_.top),
        TruncateToInt(double(kDesignWidth) - (double(margins_.left) + margins_.right)),
        TruncateToInt(double(kDesignHeight) - (double(margins_.top) + margins_.bottom)));
    drag.directions = 0xf;
    dragging_ = true;
    PlaySound("Select");
    draggedNode_.Reset(node);
    // The index is looked up once here and stays -1 for a node that is no lens, in which case
    // OnUpdate and OnDragEnd move nothing.
    draggedLens_ = -1;
    for (size_t lens = 0; lens < lensItems_.size(); ++lens)
        if (lensItems_[lens]->GetNode() == node)
            draggedLens_ = int(lens);
}

void MGRaysropes::OnDragEnd()
{
    dragging_ = false;
    if (draggedLens_ >= 0 && size_t(draggedLens_) < lensItems_.size()) {
        // The lens lies where it was dropped (the drag may have moved it
        // since the last frame): that is the place its item keeps and the
        // rays are laid to, not the one of the frame before.
        MGPuzzleItem& lens = *lensItems_[size_t(draggedLens_)];
        // OnMouseDown may have put another node into draggedNode_, so the position is taken only
        // from the node that belongs to the dragged lens.
        if (Node* node = draggedNode_.Get(); node && node == lens.GetNode()) {
            lens.SetPosition(-1, node->GetPosX(), node->GetPosY(), 0);
            allLit_ = UpdateLitLenses();
        }
        lens.SetHighlight(false);
    }
    draggedLens_ = -1;
    draggedNode_.Reset();
}

void MGRaysropes::ShowSolution()
{
    // The pieces on the board may still be those of a round whose change
    // a skip interrupted: their own solution is shown, fully opaque.
    changeRunning_ = fadingOut_ = false;
    if (shownRound_ < loaded_.size()) {
        const std::vector<LensPoint>& solution = loaded_[shownRound_].rays;
        for (size_t lens = 0; lens < lensItems_.size(); ++lens) {
            const LensPoint to = SolutionOf(int(lens));
            lensItems_[lens]->SetPosition(-1, float(to.x), float(to.y), 0);
            if (lens < round_.movable.size())
                round_.movable[lens] = to;
        }
        // Points come in pairs, two for each ray: ray 2 runs from solution[4] to solution[5]. The
        // size test skips a ray whose pair is incomplete.
        for (size_t ray = 0; ray < rayItems_.size() && 2 * ray + 1 < solution.size(); ++ray)
            LayoutRay(ray, solution[2 * ray], solution[2 * ray + 1]);
        // The targets are shown lit without a test, since the lenses have just been put at their
        // solution places.
        for (size_t target = 0; target < targetItems_.size(); ++target)
            ShowLit(target, true);
    }
    SetPiecesAlpha(255);
}

void MGRaysropes::AutoSolve()
{
    ShowSolution();
    SetAllInput(false);
    // Leaving the Playing stage makes OnUpdate return early, so no round change can replace the
    // solution shown.
    SetStage(RaysStage::Skipped);
    completeTime = 2000;
}
