#include "tests/e2e/PuzzleKit.h"

#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/Sight.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/sound/SoundManager.h"
#include "minigames/BookPairs.h"
#include "minigames/MGCage.h"
#include "minigames/MGCatch.h"
#include "minigames/MGChain.h"
#include "minigames/MGCode.h"
#include "minigames/MGCogwheel.h"
#include "minigames/MGColors.h"
#include "minigames/MGFontain.h"
#include "minigames/MGLens.h"
#include "minigames/MGRaysropes.h"
#include "minigames/MGSimon.h"
#include "minigames/MGSumSquare.h"
#include "minigames/MGTubes.h"
#include "minigames/MiniGameManager.h"
#include "minigames/RotationRules.h"
#include "quest/QULevelManager.h"
#include "quest/QUItemManager.h"
#include "quest/Score.h"
#include "scene/GameBoard.h"
#include "scene/Node.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <type_traits>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace e2e {

Action EnterLevel(const std::string& level)
{
    return [level](Pass&) {
        // A level entered by the test stands for the player's own choice:
        // the game's count of levels entered without input starts afresh.
        QUItemManager::Instance()->levelEntriesWithoutInput = 0;
        QUTask task;
        task.taskID = "loadLevel";
        task.text = level;
        QUItemManager::Instance()->RunEffectTask(task, false);
    };
}

bool LookWithTheHandAside(Pass& pass, const Spot& rest)
{
    if (!PointerRestsAt(pass, rest.x, rest.y)) {
        MoveDesign(rest.x, rest.y)(pass);
        return false;
    }
    pass.Look();
    return true;
}

std::string RunningPuzzleName()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager && manager->Running() ? manager->ActiveName() : "none";
}

namespace {

// The puzzles' own probes, by the names the tests log them under.
std::optional<std::string> PuzzleProbes(const std::string& what)
{
    if (what == "home") {
        MGChain* castle = RunningPuzzle<MGChain>();
        int home = 0;
        for (int i = 0; castle && i < castle->PieceCount(); ++i)
            home += rotation::AtHome(castle->Piece(i)->motion.targetAngle, castle->Piece(i)->motion.homeAngle);
        return castle ? std::to_string(home) + "/" + std::to_string(castle->PieceCount()) : "-";
    }
    if (what == "pairs") {
        std::string text;
        MGColors* books = RunningPuzzle<MGColors>();
        for (int pair = 0; books && pair < BookPairs::kPairs; ++pair)
            text += std::to_string(books->Pairs().CountOf(pair));
        return text;
    }
    if (what == "sums") {
        std::string text;
        if (MGSumSquare* square = RunningPuzzle<MGSumSquare>())
            for (int sum : square->Board().Sums())
                text += (text.empty() ? "" : " ") + std::to_string(sum);
        return text;
    }
    if (what == "pieces") {
        MGLens* lens = RunningPuzzle<MGLens>();
        if (!lens)
            return "-";
        int placed = 0, home = 0;
        for (int n = 0; n < 16; ++n)
            if (MGPuzzleItem* piece = lens->Piece(n)) {
                placed += piece->placed ? 1 : 0;
                home += piece->motion.targetX == piece->motion.homeX && piece->motion.targetY == piece->motion.homeY ? 1 : 0;
            }
        return "stage " + std::to_string(lens->Stage()) + ", " + std::to_string(placed) + " locked, "
            + std::to_string(home) + " at home" + (lens->Holding() ? ", one held" : "");
    }
    if (what == "board") {
        MGCogwheel* cogs = RunningPuzzle<MGCogwheel>();
        return cogs ? std::string(cogs->Board().Solved() ? "solved" : "mixed") + (cogs->Board().AllHome() ? " home" : "")
                + (cogs->Mixed() ? "" : " unmixed")
                    : "-";
    }
    if (what == "leaking") {
        SoundManager* sound = SoundManager::Peek();
        return sound && sound->IsSoundPlaying("Sound", "Water_Leaking") ? "yes" : "no";
    }
    if (what == "leaks") {
        MGTubes* pipes = RunningPuzzle<MGTubes>();
        return pipes ? std::to_string(pipes->LeakImageCount()) : "-";
    }
    if (what == "round") {
        if (MGSimon* simon = RunningPuzzle<MGSimon>())
            return std::to_string(simon->CurrentRound() + 1) + " stage " + std::to_string(simon->mStage);
        if (MGRaysropes* rays = RunningPuzzle<MGRaysropes>())
            return std::to_string(rays->ShownRound() + 1);
        return "-";
    }
    if (what == "symbols") {
        std::string text;
        if (MGFontain* fountain = RunningPuzzle<MGFontain>())
            for (const auto& symbol : fountain->Rules().Symbols())
                text += symbol.completed ? "x" : ".";
        return text;
    }
    if (what == "digits") {
        std::string text;
        MGCode* code = RunningPuzzle<MGCode>();
        for (int i = 0; code && i < code->Lock().Count(); ++i)
            text += std::to_string(code->Lock().At(i).digit);
        return text;
    }
    if (what == "dialog") {
        auto* dialog = dynamic_cast<MiniGameSkipDialog*>(WidgetManager::Instance()->FindWidget("WindowMiniGameDialog"));
        return !dialog ? "none" : dialog->IsDialogShown() ? "shown" : "closed";
    }
    if (what == "mode")
        return std::to_string(QUItemManager::Instance()->gameMode);
    if (what == "start") {
        MGCatch* catcher = RunningPuzzle<MGCatch>();
        return catcher ? "round " + std::to_string(catcher->RoundNumber()) + " speed "
                + std::to_string(int(catcher->MoveSpeed())) + " flying " + std::to_string(catcher->FlyingTarget())
                + " kinds " + std::to_string(catcher->Kinds().size())
                       : "-";
    }
    return std::nullopt;
}

} // namespace

void Probe(const std::string& what, const OwnProbes& own)
{
    std::optional<std::string> text;
    if (what == "puzzle")
        text = RunningPuzzleName();
    else if (own)
        text = own(what);
    if (!text)
        text = PuzzleProbes(what);
    if (!text)
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    LogLine("probe: " + what + " [" + *text + "]");
}

Action Report(const std::string& what, OwnProbes own)
{
    return [what, own = std::move(own)](Pass&) { Probe(what, own); };
}

bool LevelTakesInput(const std::string& level)
{
    QULevelManager* levels = QULevelManager::Peek();
    GameBoard* board = GameBoard::Peek();
    return levels && board && levels->currentLevelId == level && !board->IsEnteringLevel() && !board->fadeInputBlock;
}

// --- the player

PuzzlePlayer::PuzzlePlayer(std::string puzzle, Eyes eyes) : puzzle_(std::move(puzzle)), eyes_(std::move(eyes)) {}

void PuzzlePlayer::Play(Pass& pass, const Gesture& gesture)
{
    const Spot at = gesture.at;
    static const bool trace = std::getenv("TV_E2E_TRACE") != nullptr;
    if (trace && pass_ == 0)
        LogLine("trace: " + puzzle_ + " gesture " + std::to_string(int(gesture.kind)) + " at " + std::to_string(at.x) + ","
            + std::to_string(at.y));
    // A click: the mouse onto the spot in one move, two passes of rest,
    // the click.
    switch (gesture.kind) {
    case Gesture::Click:
    case Gesture::RightClick:
        if (pass_ == 0)
            MoveDesign(at.x, at.y)(pass);
        else if (pass_ == 3) {
            if (gesture.kind == Gesture::Click)
                ClickDesign(at.x, at.y)(pass);
            else
                RightClickDesign(at.x, at.y)(pass);
            pass_ = -1;
        }
        break;
    case Gesture::Press:
        if (pass_ == 0)
            MoveDesign(at.x, at.y)(pass);
        else if (pass_ == 2) {
            PressDesign(at.x, at.y)(pass);
            pass_ = -1;
        }
        break;
    case Gesture::MoveTo:
        MoveDesign(at.x, at.y)(pass);
        pass_ = -1;
        break;
    case Gesture::Release:
        ReleaseDesign(at.x, at.y)(pass);
        pass_ = -1;
        break;
    case Gesture::WheelUp:
    case Gesture::WheelDown:
        if (pass_ == 0)
            MoveDesign(at.x, at.y)(pass);
        else if (pass_ == 2) {
            WheelDesign(at.x, at.y, gesture.kind == Gesture::WheelUp)(pass);
            pass_ = -1;
        }
        break;
    case Gesture::Settle:
        // Long enough for a quarter turn to come to rest.
        if (pass_ >= 30)
            pass_ = -1;
        break;
    case Gesture::Puzzled:
        if (pass_ == 0 && ++puzzled <= 3)
            LogLine("probe: " + puzzle_ + " puzzled");
        if (pass_ >= 2 * settle)
            pass_ = -1;
        break;
    }
}

template <class Work>
auto PuzzlePlayer::Decide(const Work& work)
{
    // A player of a puzzle decided from the screen alone that reaches for
    // its map or the pictures of its solution fails its run: the run's
    // checks find the warning in the game's log.
    const int refused = DecidingFor::Refused();
    DecidingFor deciding(puzzle_);
    auto decided = work();
    if (DecidingFor::Refused() != refused)
        LogWarning("sight: the player of " + puzzle_ + " reached for the level's map or its solution");
    return decided;
}

bool PuzzlePlayer::Step(Pass& pass)
{
    if (RunningPuzzleName() != puzzle_ || (!started_ && !LevelTakesInput(puzzle_))) {
        stage_ = Stage::Looking;
        plan_.clear();
        still_ = 0;
        last_.clear();
        view_.reset();
        started_ = false;
        checkEffect_ = false;
        return solved;
    }
    // From the first pass that takes input on, the board is watched to the
    // end (a solved puzzle may hold the input while it completes).
    started_ = true;
    static const bool trace = std::getenv("TV_E2E_TRACE") != nullptr;
    switch (stage_) {
    case Stage::Looking: {
        // A look asked for in an earlier pass has come in: the board as
        // seen, at rest once it looks as it did the look before.
        const Look& look = LastLook();
        if (look.pass > seenPass_) {
            seenPass_ = look.pass;
            ++looks;
            // Still moving where much of the frame changed since the look
            // before: nothing to read yet. At rest where nothing changed, or
            // where a little did (a sparkle, a flickering light) and the
            // board reads as it did. (The bar of buttons below, whose hint
            // button fills as it charges, is not the board.)
            const bool compared = stillPixels >= 0 && !lastFrame_.Empty();
            const int changed = compared ? Changed(look.frame, lastFrame_, { 0, 0, 1024, 690 }) : 0;
            const bool moving = compared && changed > 2000;
            lastFrame_ = look.frame;
            std::optional<View> view;
            if (!moving)
                view = Decide([&] { return eyes_(look.frame); });
            const std::string key = view ? view->key : std::string(moving ? "(moving)" : "(unseen)");
            const bool same = view && view_ && key == view_->key;
            if (!view)
                still_ = 0;
            else if (compared && changed <= stillPixels)
                still_ = std::max(still_ + 1, rest);
            else
                still_ = same ? still_ + 1 : 0;
            if (solved && same)
                still_ = -1000000;
            view_ = std::move(view);
            if (trace)
                LogLine("trace: " + puzzle_ + " look " + std::to_string(look.pass) + " still " + std::to_string(still_) + " "
                    + key);
        }
        if (!view_ || still_ < rest) {
            // Solved, the board is looked at now and then only (a puzzle
            // takes a while to leave).
            if (++sinceLook_ >= (solved ? 25 : lookEvery) && LookWithTheHandAside(pass, restSpot))
                sinceLook_ = 0;
            return solved;
        }
        const std::string now = view_->key;
        if (checkEffect_) {
            checkEffect_ = false;
            if (plan_.empty() || plan_.front().empty() || plan_.front().front().kind == Gesture::Puzzled) {
                // A wait for the board.
                if (!plan_.empty())
                    plan_.erase(plan_.begin());
            } else if (now == before_) {
                ++noEffect;
                LogLine("probe: " + puzzle_ + " no effect");
                // Tried again once; then the board is worked out afresh.
                if (noEffect % 2 == 0)
                    plan_.clear();
            } else {
                ++moves;
                plan_.erase(plan_.begin());
                if (!capture.empty() && moves == std::max(1, firstPlan / 2))
                    pass.Capture(capture + "mid");
            }
        }
        last_ = now;
        if (!followThrough || plan_.empty()) {
            plan_ = Decide([&] { return view_->plan(); });
            ++plans;
            if (firstPlan < 0) {
                firstPlan = int(plan_.size());
                LogLine("probe: " + puzzle_ + " plan [" + std::to_string(firstPlan) + "]");
                if (!capture.empty())
                    pass.Capture(capture + "start");
            }
        }
        if (plan_.empty()) {
            // Looked at again now and then (a puzzle may take a while to
            // leave).
            if (!solved) {
                solved = true;
                LogLine("probe: " + puzzle_ + " solved after " + std::to_string(moves) + " moves");
                if (!capture.empty())
                    pass.Capture(capture + "solved");
            }
            still_ = -1000000;
            return true;
        }
        solved = false;
        if (!LevelTakesInput(puzzle_))
            return false;
        if (stopAt >= 0 && moves >= stopAt && stopMidMove == 0) {
            halted = true;
            return false;
        }
        stage_ = Stage::Playing;
        gesture_ = 0;
        pass_ = 0;
        before_ = now;
        [[fallthrough]];
    }
    case Stage::Playing: {
        const Move& move = plan_.front();
        if (stopAt >= 0 && moves >= stopAt && int(gesture_) >= stopMidMove) {
            halted = true;
            return false;
        }
        if (gesture_ < move.size()) {
            Play(pass, move[gesture_]);
            ++pass_;
            if (pass_ == 0)
                ++gesture_;
        }
        if (gesture_ >= move.size()) {
            stage_ = Stage::Settling;
            pass_ = 0;
        }
        return false;
    }
    case Stage::Settling:
        // The last move of a plan: its frames as it ends (a puzzle that
        // completes at once may leave before it is seen at rest).
        if (!capture.empty() && plan_.size() == 1 && !plan_.front().empty()
            && plan_.front().front().kind != Gesture::Puzzled && (pass_ == 4 || pass_ == 12 || pass_ == 30))
            pass.Capture(capture + "solved");
        // The hand aside, off the board, while the board settles, to look.
        if (pass_ == 1)
            MoveDesign(restSpot.x, restSpot.y)(pass);
        if (++pass_ < settle || !LookWithTheHandAside(pass, restSpot))
            return false;
        stage_ = Stage::Looking;
        checkEffect_ = true;
        still_ = 0;
        view_.reset();
        sinceLook_ = 0;
        return false;
    }
    return false;
}

// --- the stone memory

bool SimonPlayer::Step(Pass& pass)
{
    if (RunningPuzzleName() != "MGSimon" || !LevelTakesInput("MGSimon") || solved)
        return solved;
    // Every other pass a look; between looks nothing is learned. The looks
    // that decide a press (the round played back, a pressed stone coming
    // up again) are taken with the hand aside; on its way to a stone the
    // hand stays on it.
    if (pass.Frame() % 2 == 0) {
        if (stage_ == Stage::Clicking)
            pass.Look();
        else
            LookWithTheHandAside(pass, kHandRest);
    }
    const Look& look = LastLook();
    if (look.pass <= seenPass_)
        return false;
    seenPass_ = look.pass;
    const std::optional<StonesSeen> seen = SeeStones(look.frame);
    if (!seen)
        return false;
    std::vector<int> enabled, pressed;
    for (size_t i = 0; i < seen->stones.size(); ++i) {
        if (seen->enabled[i])
            enabled.push_back(int(i));
        if (seen->enabled[i] && seen->pressed[i])
            pressed.push_back(int(i));
    }
    // Other stones lit up for the round: a new round (the puzzle leaves
    // after its last one).
    if (seen->enabled != enabledBefore_ && !enabledBefore_.empty() && stage_ != Stage::Watching) {
        ++roundsEntered;
        stage_ = Stage::Watching;
        sequence_.clear();
    }
    enabledBefore_ = seen->enabled;
    // Every stone at once: a round (again) from its start.
    if (pressed.size() >= 2) {
        stage_ = Stage::Watching;
        sequence_.clear();
        pressedBefore_ = pressed;
        quiet_ = 0;
        return false;
    }
    const bool fresh = pressed.size() == 1 && pressed != pressedBefore_;
    pressedBefore_ = pressed;
    if (std::getenv("TV_E2E_TRACE")) {
        std::string text = "trace: MGSimon look " + std::to_string(look.pass) + " stage " + std::to_string(int(stage_))
            + " enabled";
        for (int i : enabled)
            text += " " + std::to_string(i);
        text += " pressed";
        for (int i : pressed)
            text += " " + std::to_string(i);
        LogLine(text);
    }
    switch (stage_) {
    case Stage::Watching:
        if (fresh) {
            sequence_.push_back(pressed.front());
            quiet_ = 0;
        } else if (!sequence_.empty() && pressed.empty() && ++quiet_ >= 12) {
            // Played back, and no stone went down for a while: the
            // player's turn.
            stage_ = Stage::Waiting;
            quiet_ = 0;
        }
        return false;
    case Stage::Waiting:
        if (!capture.empty() && roundsEntered == 0 && clicks == 0)
            pass.Capture(capture + "start");
        stage_ = Stage::Clicking;
        next_ = 0;
        pass_ = 0;
        [[fallthrough]];
    case Stage::Clicking: {
        if (next_ >= sequence_.size())
            return false;
        if (pass_ == 0) {
            place_ = sequence_[next_];
            if (oneWrong && !wrongDone) {
                wrongDone = true;
                for (int other : enabled)
                    if (other != place_) {
                        place_ = other;
                        break;
                    }
                LogLine("probe: a wrong stone");
            }
        }
        // The mouse onto the stone, the click a look later (the cursor's
        // hit area follows the mouse a frame late).
        const Spot at = seen->stones[size_t(place_)];
        if (pass_ == 0) {
            MoveDesign(at.x, at.y)(pass);
            pass_ = 1;
            return false;
        }
        ClickDesign(at.x + 1, at.y)(pass);
        ++clicks;
        pass_ = 0;
        stage_ = Stage::Pressed;
        quiet_ = 0;
        return false;
    }
    case Stage::Pressed:
        // The stone goes down and comes up again; its time runs out a
        // little later.
        if (!pressed.empty() || ++quiet_ < 6)
            return false;
        ++next_;
        if (next_ < sequence_.size()) {
            stage_ = Stage::Clicking;
            return false;
        }
        // The round entered; the next one (or the puzzle's end) follows.
        stage_ = Stage::Watching;
        sequence_.clear();
        ++roundsEntered;
        LogLine("probe: MGSimon round entered after " + std::to_string(clicks) + " clicks");
        return false;
    }
    return false;
}

// --- the microbes

bool CatchPlayer::Step(Pass& pass)
{
    if (RunningPuzzleName() != "MGCatch" || !LevelTakesInput("MGCatch")) {
        before_.clear();
        clickAt_ = -1;
        return false;
    }
    // The click where the mouse was put two passes ago.
    if (clickAt_ >= 0 && pass.Frame() >= clickAt_) {
        ClickDesign(aim_.x, aim_.y)(pass);
        ++clicks;
        clickAt_ = -1;
        if (std::getenv("TV_E2E_TRACE"))
            LogLine("trace: catch click " + std::to_string(aim_.x) + "," + std::to_string(aim_.y));
        return false;
    }
    // Its looks aim at microbes on the move, with the hand kept over the
    // view (the puzzle's clock runs only while the mouse is off the frame):
    // the one player whose looks do not put the hand aside.
    if (pass.Frame() % 2 == 0)
        pass.Look();
    const Look& look = LastLook();
    if (look.pass <= seenPass_ || clickAt_ >= 0)
        return false;
    seenPass_ = look.pass;
    const MicrobesSeen seen = SeeMicrobes(look.frame);
    // A microbe seen the look before too, not far back on its way (they
    // fly from left to right): its speed.
    const int passes = look.pass - beforePass_;
    const MicrobeSeen* best = nullptr;
    Spot bestAim;
    for (const MicrobeSeen& microbe : seen.good) {
        const MicrobeSeen* earlier = nullptr;
        for (const MicrobeSeen& b : before_)
            if (b.glass == microbe.glass && microbe.at.x >= b.at.x && microbe.at.x - b.at.x <= 12 * passes
                && std::abs(microbe.at.y - b.at.y) <= 12 * passes
                && (!earlier || std::abs(b.at.x - microbe.at.x) < std::abs(earlier->at.x - microbe.at.x)))
                earlier = &b;
        if (!earlier || passes <= 0)
            continue;
        // Where it will be when the click lands: the pass after this one
        // moves the mouse, two later clicks.
        const int ahead = pass.Frame() + 2 - look.pass;
        const Spot aim { microbe.at.x + (microbe.at.x - earlier->at.x) * ahead / passes,
            microbe.at.y + (microbe.at.y - earlier->at.y) * ahead / passes };
        // Well inside the view, nearest its middle.
        if (std::hypot(aim.x - seen.view.x, aim.y - seen.view.y) > seen.radius - 50)
            continue;
        if (!best || std::abs(aim.x - seen.view.x) < std::abs(bestAim.x - seen.view.x)) {
            best = &microbe;
            bestAim = aim;
        }
    }
    before_ = seen.good;
    beforePass_ = look.pass;
    if (best) {
        aim_ = bestAim;
        MoveDesign(aim_.x, aim_.y)(pass);
        clickAt_ = pass.Frame() + 2;
        before_.clear();
    } else {
        // None to catch yet: the mouse rests over the view (the puzzle's
        // clock runs only while the mouse is not on the frame).
        MoveDesign(seen.view.x, seen.view.y + 60)(pass);
    }
    return seen.open.empty();
}

std::vector<int> KeepersCode()
{
    // "... My desk's drawer: 3, 7, 5."
    const std::string page = ShippedText("page_diary5");
    std::vector<int> code;
    const size_t at = page.find("drawer:");
    for (size_t i = at == std::string::npos ? page.size() : at; i < page.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(page[i])))
            code.push_back(page[i] - '0');
    return code;
}

// --- by level

std::shared_ptr<PuzzlePlayer> PlayerFor(const std::string& level)
{
    // A player of a board seen by `see` and solved by `solve` (a function,
    // or a player that learns from board to board).
    auto make = [&](auto see, auto solve) {
        return std::make_shared<PuzzlePlayer>(level, [see, solve](const Image& frame) -> std::optional<View> {
            auto seen = see(frame);
            if (!seen)
                return std::nullopt;
            auto board = std::make_shared<std::decay_t<decltype(seen->board)>>(std::move(seen->board));
            return View { seen->key, [solve, board]() { return solve(*board); } };
        });
    };
    std::shared_ptr<PuzzlePlayer> player;
    if (level == "MGTag") {
        player = make(SeeTag, SolveTag);
        player->followThrough = true;
    } else if (level == "MGCage")
        player = make(SeeCage, SolveCage);
    else if (level == "MGCastle")
        player = make(SeeCastle, SolveCastle);
    else if (level == "MGLightall")
        player = make(SeeLights, SolveLights);
    else if (level == "MGPipesdoor")
        player = make(SeePipes, SolvePipes);
    else if (level == "MGFontain")
        player = make(SeeFountain, [](const FountainSeen& seen) { return SolveFountain(seen, seen.keys); });
    else if (level == "MGColors") {
        auto books = std::make_shared<BooksPlayer>();
        player = make(SeeBooks, [books](const BooksSeen& seen) { return books->Next(seen); });
    } else if (level == "MGSumSquare")
        player = make(SeeSumSquare, SolveSumSquare);
    else if (level == "MGValves") {
        auto valves = std::make_shared<ValvesPlayer>();
        player = make(SeeValves, [valves](const ValvesSeen& seen) { return valves->Next(seen); });
    } else if (level == "MGCode") {
        const std::vector<int> code = KeepersCode();
        player = make(SeeCode, [code](const CodeSeen& seen) { return SolveCode(seen, code); });
    } else if (level == "MGLogic")
        player = make(SeeBalance, SolveBalance);
    else if (level == "MGLens")
        player = make(SeeLens, SolveLens);
    else if (level == "MGPentamino")
        player = make(SeePentamino, SolvePentamino);
    else if (level == "MGRaysropes")
        player = make(SeeRays, SolveRays);
    else if (level == "MGCogwheel") {
        player = make(SeeCogwheel, SolveCogwheel);
        // The cogs never stand still: the board is at rest when its cells do.
        player->stillPixels = -1;
    }
    else if (level == "MGFullboard")
        player = make(SeeFullboard, [](const FullboardSeen& seen) { return SolveFullboard(seen); });
    else if (level == "MGBlocks")
        player = make(SeeBlocks, SolveBlocks);
    return player;
}

std::shared_ptr<PuzzlePlayer> FountainByTheBook()
{
    return std::make_shared<PuzzlePlayer>("MGFontain", [](const Image& frame) -> std::optional<View> {
        auto seen = SeeFountain(frame);
        if (!seen)
            return std::nullopt;
        return View { seen->key, [board = seen->board]() { return SolveFountainByTheBook(board); } };
    });
}

Solver SolverFor(const std::string& level)
{
    if (level == "MGSimon") {
        auto player = std::make_shared<SimonPlayer>();
        return [player](Pass& pass) { return player->Step(pass); };
    }
    if (level == "MGCatch") {
        auto player = std::make_shared<CatchPlayer>();
        return [player](Pass& pass) { return player->Step(pass); };
    }
    auto player = PlayerFor(level);
    if (!player)
        return Solver();
    return [player](Pass& pass) { return player->Step(pass); };
}

// --- runs

void EndAfterLeavingThePuzzle(Game& game, Action probes, int settle)
{
    EndAfterLeavingThePuzzle(game, std::vector<Action> { std::move(probes) }, settle);
}

void EndAfterLeavingThePuzzle(Game& game, std::vector<Action> steps, int settle)
{
    struct State {
        bool ran = false;
        int left = 0;
    };
    auto state = std::make_shared<State>();
    game.At(EveryGameFrame(), [state, steps = std::move(steps), settle](Pass& pass) {
        if (state->left == 0) {
            if (RunningPuzzleName() != "none")
                state->ran = true;
            else if (state->ran)
                state->left = pass.Frame();
            return;
        }
        const int step = pass.Frame() - state->left - settle;
        if (step >= 0 && step < int(steps.size()))
            steps[size_t(step)](pass);
        else if (step == int(steps.size()) + 1)
            pass.Close();
    });
}

Spot GalleryDoor(const std::string& level)
{
    const ShippedNode* door = Shipped("PuzzleGallery").Find("Door_" + level);
    return door ? door->at : Spot { -1, -1 };
}

void SolveWithSeeds(Game& game, SeededSolves run)
{
    struct State {
        size_t seed = 0;
        int stage = 0;
        int passes = 0;
        Solver solver;
        bool solved = false;
        // The puzzle's level was entered: only then is the gallery seen
        // again the way back (its map may load in the background for many
        // passes after the door's click).
        bool entered = false;
    };
    auto state = std::make_shared<State>();
    // Under the test runner's 600 s, so that a stuck run still reports itself.
    game.timeoutSeconds = std::max(game.timeoutSeconds, 540);
    game.At(GameFrame(30), EnterLevel("PuzzleGallery"));
    game.At(EveryGameFrame(), [state, run](Pass& pass) {
        if (pass.Frame() <= 30 || state->seed >= run.seeds.size() + 1)
            return;
        const int seed = state->seed < run.seeds.size() ? run.seeds[state->seed] : 0;
        const std::string name = run.level + "_" + std::to_string(seed) + "_";
        ++state->passes;
        switch (state->stage) {
        case 0: // in the gallery, settled: the door
            // A gallery that takes input only after the 30th pass (its map
            // loaded in the background) still gets its door clicked.
            if (!LevelTakesInput("PuzzleGallery")) {
                state->passes = std::min(state->passes, 29);
                return;
            }
            if (state->passes < 30)
                return;
            if (state->seed >= run.seeds.size()) {
                if (run.atEnd)
                    run.atEnd(pass);
                state->stage = 9;
                state->passes = 0;
                return;
            }
            if (state->passes == 30) {
                VarDB::Instance()->SetInt("MGRandomSeed", seed);
                MoveDesign(GalleryDoor(run.level).x, GalleryDoor(run.level).y)(pass);
            } else if (state->passes == 33) {
                ClickDesign(GalleryDoor(run.level).x, GalleryDoor(run.level).y)(pass);
                state->stage = 1;
                state->passes = 0;
                state->solver = run.player ? run.player(name) : Solver();
                if (!state->solver) {
                    auto player = PlayerFor(run.level);
                    if (player) {
                        player->capture = name;
                        state->solver = [player](Pass& p) { return player->Step(p); };
                    } else {
                        state->solver = SolverFor(run.level);
                    }
                }
                state->solved = false;
                state->entered = false;
            }
            return;
        case 1: // the puzzle
            if (state->solver && state->solver(pass) && !state->solved) {
                state->solved = true;
                LogLine("probe: seed " + std::to_string(seed) + " solved " + run.level);
                if (run.onSolved)
                    run.onSolved(pass);
            }
            state->entered = state->entered || QULevelManager::Instance()->currentLevelId == run.level;
            if (state->entered && RunningPuzzleName() == "none" && state->passes > 100
                && QULevelManager::Instance()->currentLevelId == "PuzzleGallery") {
                state->stage = 2;
                state->passes = 0;
            }
            if (state->passes > 6000) {
                LogLine("probe: seed " + std::to_string(seed) + " stuck in " + run.level);
                pass.Close();
                state->seed = run.seeds.size() + 1;
            }
            return;
        case 2: // back in the gallery
            if (!LevelTakesInput("PuzzleGallery") || state->passes < 30)
                return;
            LogLine("probe: seed " + std::to_string(seed) + " back in the gallery");
            MoveDesign(960, 620)(pass);
            state->stage = 3;
            state->passes = 0;
            return;
        case 3:
            if (state->passes == 20) {
                pass.Capture(name + "gallery");
                ++state->seed;
                state->stage = 0;
                state->passes = 0;
            }
            return;
        case 9:
            if (state->passes == 3)
                pass.Close();
            return;
        default:
            return;
        }
    });
}

std::vector<SeedRun> SolveSeedsApart(const SeededSolves& run, int maxGameFrames)
{
    std::vector<std::unique_ptr<Game>> games;
    std::vector<SeededSolves> solves;
    std::vector<Running> running;
    for (int seed : run.seeds) {
        games.push_back(std::make_unique<Game>());
        games.back()->maxGameFrames = maxGameFrames;
        SeededSolves one = run;
        one.seeds = { seed };
        SolveWithSeeds(*games.back(), one);
        solves.push_back(one);
        running.push_back(games.back()->Start());
    }
    std::vector<SeedRun> results;
    for (size_t i = 0; i < running.size(); ++i)
        results.push_back({ running[i].Wait(), solves[i], games[i]->SharedBox() });
    return results;
}

void KeepSeededFrames(const Result& run, const SeededSolves& solves)
{
    for (int seed : solves.seeds)
        for (const char* what : { "start", "mid", "solved", "gallery" }) {
            const std::string name = solves.level + "_" + std::to_string(seed) + "_" + what;
            Image frame = run.Frame(name);
            // A puzzle that completes as its last move lands may leave
            // before its solved board is caught at rest; the run's verdict
            // on the solve is the log's, this frame is for the eye.
            if (frame.Empty() && std::string(what) == "solved") {
                std::printf("%s: the puzzle left before its solved board was caught\n", name.c_str());
                continue;
            }
            EXPECT_FALSE(frame.Empty()) << name;
            frame.KeepAsPng(name);
        }
}

::testing::AssertionResult EverySeedInOrder(const std::vector<std::string>& log, const SeededSolves& solves,
    const std::vector<std::string>& lines)
{
    int from = 0;
    for (int seed : solves.seeds) {
        const int back = FindLine(log, "probe: seed " + std::to_string(seed) + " back in the gallery", from);
        if (back < 0)
            return ::testing::AssertionFailure() << "seed " << seed << " never came back to the gallery";
        const std::vector<std::string> part(log.begin() + from, log.begin() + back + 1);
        if (auto inOrder = InOrder(part, lines); !inOrder)
            return ::testing::AssertionFailure() << "seed " << seed << ": " << inOrder.message();
        from = back + 1;
    }
    return ::testing::AssertionSuccess();
}

void ExpectNoWarnings(const std::vector<std::string>& log, std::initializer_list<const char*> alsoAllowed)
{
    for (const std::string& line : log) {
        if (line.find("!Warning") == std::string::npos || line.find("scripts/demo.lua") != std::string::npos
            || line.find("WindowMiniGameDialog") != std::string::npos)
            continue;
        bool allowed = false;
        for (const char* text : alsoAllowed)
            allowed = allowed || line.find(text) != std::string::npos;
        if (!allowed)
            ADD_FAILURE() << line;
    }
}

} // namespace e2e
