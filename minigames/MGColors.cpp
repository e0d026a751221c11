/*
 * Runs a puzzle in which twelve books, two to a pair, change places until BookPairs reports them
 * solved. Init takes the books and indicators from the map's node list by position and shuffles
 * them. Clicking two books in turn only starts a fade; OnUpdate makes the exchange once the first
 * book is no longer busy. Exchange is the one path for the shuffle, the player's swaps and
 * AutoSolve, and it keeps node positions, pairs_ and indicators in step. An index means the same
 * book in books_ and pairs_.
 */
#include "minigames/MGColors.h"

#include "app/Random.h"
#include "app/SystemDebug.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <string>

namespace {

constexpr int kBooks = 2 * BookPairs::kPairs;


bool QuestMode()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest && quest->gameMode == GameMode::Quest;
}

// A negative alpha leaves the fade as it is, so a call can change the scale alone.
void Animate(MGPuzzleItem& item, float scale, float scaleRate, float alpha, float alphaRate)
{
    item.motion.targetScale = scale;
    item.motion.scaleRate = scaleRate;
    if (alpha >= 0.0f) {
        item.motion.alphaTarget = alpha;
        item.motion.alphaRate = alphaRate;
    }
}

} // namespace

MGColors::MGColors()
{
    mPressEnabled = true;
    mHoverEnabled = true;
}

MGColors::~MGColors() = default;

void MGColors::Init()
{
    // Clears ready_ as well, so after the return below the mouse handlers and OnUpdate do nothing.
    Release();
    LMap* map = CurrentMap();
    if (QuestMode() || !map)
        return;
    solved_ = swapping_ = false;
    SetStage(ColorsStage::Playing);
    mPressEnabled = mHoverEnabled = true;
    const std::vector<Node*> nodes = GetNodes("");
    // The first node is passed over; the next twelve are the books.
    for (int k = 0; k < kBooks; ++k) {
        Node* node = size_t(k + 1) < nodes.size() ? nodes[size_t(k + 1)] : nullptr;
        if (!node) {
            LogLine("Can't load puzzle texture Glove_Box: ");
            // A missing node adds to neither books_ nor pairs_, which keeps their indices equal.
            continue;
        }
        auto item = std::make_unique<MGPuzzleItem>(node, map);
        item->Init(true);
        books_.push_back(std::move(item));
        // Neighbours in the node list form a pair: books 0 and 1 get pair 0, books 10 and 11 pair
        // 5.
        pairs_.Add(k / 2);
    }
    if (pairs_.Count() < kBooks)
        LogWarning("Game: MGColors: the map has " + std::to_string(pairs_.Count()) + " books, not 12");
    // Indicators are numbered in list order, and that number is the pair they show.
    for (size_t i = kBooks + 1; i < nodes.size(); ++i)
        if (nodes[i] && nodes[i]->layer == 6) {
            auto item = std::make_unique<MGPuzzleItem>(nodes[i], map);
            item->Init(true);
            indicators_.push_back(std::move(item));
        }
    if (indicators_.size() != size_t(BookPairs::kPairs))
        LogWarning("Game: MGColors: the map has " + std::to_string(indicators_.size())
            + " indicators on layer 6, not 6; the pairs without one show nothing");
    hovered_ = previous_ = lastClicked_ = second_ = -1;
    first_ = 0;
    // The shuffle: each book swaps places with a random one; drawn again
    // while it lands solved.
    Random& random = PuzzleRandom();
    // The first draw always takes place, and up to 15 more follow while the result is solved. With
    // fewer than two books there is nothing to shuffle.
    for (int draw = 0; draw < 16 && pairs_.Count() > 1 && (draw == 0 || pairs_.Solved()); ++draw)
        for (int i = 0; i < pairs_.Count(); ++i)
            if (const int other = random.Below(pairs_.Count()); other != i)
                Exchange(i, other, false);
    // Exchange sets solved_ as soon as any step of the shuffle is solved and never clears it, so
    // the final state is asked for again.
    solved_ = pairs_.Solved();
    first_ = 0;
    second_ = -1;
    for (auto& book : books_)
        if (Node* node = book->GetNode()) {
            node->SetVisible(true);
            book->SetPosition(book->homeZ, node->GetPosX(), node->GetPosY(), 0);
            book->placed = false;
        }
    ShowIndicators();
    ready_ = true;
}

void MGColors::Release()
{
    books_.clear();
    indicators_.clear();
    pairs_.Clear();
    hovered_ = previous_ = lastClicked_ = second_ = -1;
    first_ = 0;
    swapping_ = solved_ = ready_ = false;
    solvedAt_.Clear();
    SetStage(ColorsStage::SetUp);
}

Node* MGColors::BookNode(int index) const
{
    return index >= 0 && size_t(index) < books_.size() ? books_[size_t(index)]->GetNode() : nullptr;
}

int MGColors::Selected() const
{
    for (size_t i = 0; i < books_.size(); ++i)
        if (books_[i]->selected)
            return int(i);
    return -1;
}

int MGColors::BookOf(const Node* node) const
{
    if (!node)
        return -1;
    for (size_t i = 0; i < books_.size(); ++i)
        if (books_[i]->GetNode() == node)
            return int(i);
    return -1;
}

void MGColors::Highlight(int book, bool on)
{
    if (book >= 0 && size_t(book) < books_.size())
        books_[size_t(book)]->SetHighlight(on);
}

// The books keep their indices; only their positions and the record in pairs_ change.
void MGColors::Exchange(int a, int b, bool withSound)
{
    MGPuzzleItem& first = *books_[size_t(a)];
    MGPuzzleItem& second = *books_[size_t(b)];
    Node* firstNode = first.GetNode();
    Node* secondNode = second.GetNode();
    if (firstNode && secondNode) {
        // The first book's target is saved before it is moved, because the second book goes there.
        const float x = first.motion.targetX, y = first.motion.targetY;
        first.SetPosition(-1, secondNode->GetPosX(), secondNode->GetPosY(), 0);
        second.SetPosition(-1, x, y, 0);
    }
    first_ = a;
    second_ = b;
    const std::string sound = pairs_.Swap(a, b);
    if (withSound)
        PlaySound(sound);
    ShowIndicators();
    if (pairs_.Solved())
        solved_ = true;
}

void MGColors::ShowIndicators()
{
    // An indicator shows only while its pair's count is exactly 2.
    for (size_t i = 0; i < indicators_.size() && i < size_t(BookPairs::kPairs); ++i)
        if (Node* node = indicators_[i]->GetNode())
            node->SetVisible(pairs_.CountOf(int(i)) == 2);
}

// Completion is requested right here, since OnUpdate returns early once the mode is Quest.
void MGColors::Finish()
{
    SetAllInput(false);
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->SetGameMode(int(GameMode::Quest), true);
    solvedAt_.Take(Now());
    CompleteWhenDue(solvedAt_, true, kAtOnce);
}

void MGColors::OnMouseDown(Node* node, int button)
{
    if (!ready_ || swapping_)
        return;
    // Drops the selection. lastClicked_ keeps its value, but as that book is no longer selected,
    // the next click only selects and starts no swap.
    if (button == 1) {
        if (lastClicked_ >= 0) {
            MGPuzzleItem& last = *books_[size_t(lastClicked_)];
            last.selected = false;
            Animate(last, 1.0f, 5.0f, -1.0f, 0.0f);
            last.SetHighlight(false);
        }
        return;
    }
    const int pressed = BookOf(node);
    if (button != 0 || pressed < 0)
        return;
    // The book pressed is the one under the mouse now, whatever the hover
    // saw last (the books may have changed places under a resting mouse).
    if (pressed != hovered_) {
        Highlight(hovered_, false);
        hovered_ = pressed;
        Highlight(hovered_, true);
    }
    MGPuzzleItem& book = *books_[size_t(hovered_)];
    book.selected = !book.selected;
    Animate(book, 1.05f, 5.0f, -1.0f, 0.0f);
    if (!book.selected) {
        book.SetHighlight(false);
        Animate(book, 1.0f, 5.0f, -1.0f, 0.0f);
    }
    // A swap needs an earlier book that is still selected. Clicking 3 and then 7 gives first_ = 3
    // and second_ = 7; clicking 3 twice unselects it, so a following click on 7 only selects 7.
    if (lastClicked_ >= 0 && lastClicked_ != hovered_ && books_[size_t(lastClicked_)]->selected) {
        MGPuzzleItem& last = *books_[size_t(lastClicked_)];
        book.SetHighlight(false);
        first_ = lastClicked_;
        second_ = hovered_;
        Animate(last, 1.1f, 1.5f, 0.0f, 1.5f);
        Animate(book, 1.1f, 1.5f, 0.0f, 1.5f);
        // Blocks further clicks until OnUpdate has made the exchange, so first_ and second_ cannot
        // change during the fade.
        swapping_ = true;
        last.selected = book.selected = false;
        PlaySound("BookChangePlaces");
    } else {
        PlaySound("BookSelect");
    }
    lastClicked_ = hovered_;
}

void MGColors::OnMouseOver(Node* node)
{
    if (!ready_ || CurrentStage() != ColorsStage::Playing)
        return;
    if (!node) {
        Highlight(hovered_, false);
        hovered_ = -1;
        return;
    }
    previous_ = hovered_;
    const int book = BookOf(node);
    if (book == hovered_)
        return;
    Highlight(hovered_, false);
    // This is -1 for a node that is no book, which Highlight ignores.
    hovered_ = book;
    Highlight(hovered_, true);
}

void MGColors::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_ || GameHeld() || QuestMode())
        return;
    for (auto& book : books_)
        book->Update();
    MGPuzzleItem* first = size_t(first_) < books_.size() ? books_[size_t(first_)].get() : nullptr;
    // Waits for the first book, so after a player's swap the fade back in can end before the game
    // does.
    if (solved_ && !IsCompleted() && (!first || !first->IsBusy()))
        Finish();
    for (auto& indicator : indicators_)
        indicator->Update();
    // The second half of a swap: with the fade-out over, both books are sent back to full size and
    // opacity and change places.
    if (swapping_ && first && !first->IsBusy() && second_ >= 0) {
        MGPuzzleItem& second = *books_[size_t(second_)];
        Animate(*first, 1.0f, 1.5f, 1.0f, 1.5f);
        Animate(second, 1.0f, 1.5f, 1.0f, 1.5f);
        swapping_ = false;
        Exchange(first_, second_, true);
        // The second book was the one pressed, so after the exchange the first lies where the
        // mouse clicked.
        hovered_ = first_;
    }
}

void MGColors::AutoSolve()
{
    if (!ready_)
        return;
    for (const auto& swap : pairs_.SkipSwaps())
        Exchange(swap[0], swap[1], true);
    Finish();
}
