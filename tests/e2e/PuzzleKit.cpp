#include "tests/e2e/PuzzleKit.h"

#include "tests/e2e/PuzzleScreen.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "minigames/MiniGameManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace e2e {

Action EnterLevel(const std::string& level)
{
    return [level](Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = level;
        QUItemManager::Instance()->RunEffectTask(task, false);
    };
}

std::string RunningPuzzleName()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager && manager->Running() ? manager->ActiveName() : "none";
}

bool LevelTakesInput(const std::string& level)
{
    QULevelManager* levels = QULevelManager::Peek();
    GameBoard* board = GameBoard::Peek();
    return levels && board && levels->currentLevelId == level && !board->IsEnteringLevel() && !board->fadeInputBlock;
}

// --- the player

PuzzlePlayer::PuzzlePlayer(std::string puzzle, std::function<std::optional<Plan>()> look)
    : puzzle_(std::move(puzzle)), look_(std::move(look))
{
}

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
        if (pass_ >= 2 && still_ >= rest)
            pass_ = -1;
        break;
    case Gesture::Puzzled:
        if (pass_ == 0 && ++puzzled <= 3)
            LogLine("probe: " + puzzle_ + " puzzled");
        if (pass_ >= 2 && still_ >= rest)
            pass_ = -1;
        break;
    }
}

bool PuzzlePlayer::Step(Pass& pass)
{
    if (RunningPuzzleName() != puzzle_ || (!started_ && !LevelTakesInput(puzzle_))) {
        stage_ = Stage::Looking;
        plan_.clear();
        still_ = 0;
        last_.clear();
        started_ = false;
        return solved;
    }
    // From the first pass that takes input on, the board is watched to the
    // end (a solved puzzle may hold the input while it completes).
    started_ = true;
    const std::string now = Fingerprint(withAngles);
    still_ = now == last_ ? still_ + 1 : 0;
    // TV_E2E_TRACE=1: what the player does, pass by pass, in the game log.
    static const bool trace = std::getenv("TV_E2E_TRACE") != nullptr;
    if (trace) {
        std::string changed;
        for (size_t i = 0, j = 0; i < now.size() && changed.empty(); i = now.find(';', i) + 1, j = last_.find(';', j) + 1) {
            const std::string a = now.substr(i, now.find(';', i) - i);
            const std::string b = j < last_.size() ? last_.substr(j, last_.find(';', j) - j) : "";
            if (a != b)
                changed = a + " was " + b;
            if (now.find(';', i) == std::string::npos)
                break;
        }
        LogLine("trace: " + puzzle_ + " stage " + std::to_string(int(stage_)) + " still " + std::to_string(still_)
            + " gesture " + std::to_string(gesture_) + " pass " + std::to_string(pass_) + " " + changed);
    }
    last_ = now;
    switch (stage_) {
    case Stage::Looking: {
        if (still_ < rest)
            return solved;
        if (!followThrough || plan_.empty()) {
            std::optional<Plan> plan = look_();
            if (!plan)
                return false;
            plan_ = std::move(*plan);
            ++plans;
            if (firstPlan < 0) {
                firstPlan = int(plan_.size());
                LogLine("probe: " + puzzle_ + " plan [" + std::to_string(firstPlan) + "]");
                if (!capture.empty())
                    pass.Capture(capture + "start");
            }
        }
        if (plan_.empty()) {
            // Looked at again whenever the board moves on its own.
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
        if (++pass_ < 3 || still_ < rest)
            return false;
        if (plan_.front().empty() || plan_.front().front().kind == Gesture::Puzzled) {
            // A wait for the board.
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
        stage_ = Stage::Looking;
        return false;
    }
    return false;
}

// --- the stone memory

namespace {

struct Stone {
    std::string suffix; // "<row><column>"
    Spot at;
};

std::vector<Stone> Stones()
{
    std::vector<Stone> stones;
    for (const ShippedNode& node : Shipped("MGSimon").nodes)
        if (node.name.rfind("MGS_Pressed_Stone_", 0) == 0)
            stones.push_back({ node.name.substr(18), node.at });
    return stones;
}

// The stones a round lets be pressed (their symbols show) and those shown
// pressed now.
void LookAtStones(const std::vector<Stone>& stones, std::vector<int>& enabled, std::vector<int>& pressed)
{
    enabled.clear();
    pressed.clear();
    for (size_t i = 0; i < stones.size(); ++i) {
        if (!Drawn(MapNode("t_MGS_Symbol_" + stones[i].suffix)))
            continue;
        enabled.push_back(int(i));
        if (!Drawn(MapNode("t_MGS_Stone_" + stones[i].suffix)))
            pressed.push_back(int(i));
    }
}

// The shipped rounds: the stones each lets be pressed and its code length.
struct Round {
    std::vector<int> stones;
    int length = 0;
};

std::vector<Round> Rounds(const std::vector<Stone>& stones)
{
    std::vector<Round> rounds;
    std::vector<std::string> rows;
    auto close = [&]() {
        if (rounds.empty())
            return;
        for (size_t s = 0; s < stones.size(); ++s) {
            const size_t r = size_t(stones[s].suffix[0] - '0'), c = size_t(stones[s].suffix[1] - '0');
            if (r < rows.size() && c < rows[r].size() && rows[r][c] == '1')
                rounds.back().stones.push_back(int(s));
        }
        rows.clear();
    };
    for (const auto& element : Shipped("MGSimon").mg) {
        if (element.name == "round") {
            close();
            rounds.push_back({ {}, std::atoi(element.Attribute("CodeLength").c_str()) });
        } else if (element.name == "row") {
            rows.push_back(element.Attribute("buttons"));
        }
    }
    close();
    return rounds;
}

} // namespace

bool SimonPlayer::Step(Pass& pass)
{
    if (RunningPuzzleName() != "MGSimon" || !LevelTakesInput("MGSimon") || solved)
        return solved;
    static const std::vector<Stone> stones = Stones();
    static const std::vector<Round> rounds = Rounds(stones);
    std::vector<int> enabled, pressed;
    LookAtStones(stones, enabled, pressed);
    int round = -1;
    for (size_t r = 0; r < rounds.size(); ++r)
        if (rounds[r].stones == enabled)
            round = int(r);
    const int length = round >= 0 ? rounds[size_t(round)].length : 0;
    const int count = int(rounds.size());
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
    switch (stage_) {
    case Stage::Watching:
        if (fresh)
            sequence_.push_back(pressed.front());
        if (length > 0 && int(sequence_.size()) >= length && pressed.empty()) {
            stage_ = Stage::Waiting;
            quiet_ = 0;
            round_ = round;
        }
        return false;
    case Stage::Waiting:
        // The last stone of the playback up again; the turn passes to the
        // player once its time ran out.
        if (++quiet_ < 20)
            return false;
        if (!capture.empty() && round_ == 0 && clicks == 0)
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
            MoveDesign(stones[size_t(place_)].at.x, stones[size_t(place_)].at.y)(pass);
        } else if (pass_ == 2) {
            ClickDesign(stones[size_t(place_)].at.x, stones[size_t(place_)].at.y)(pass);
            ++clicks;
            stage_ = Stage::Pressed;
            quiet_ = 0;
        }
        ++pass_;
        return false;
    }
    case Stage::Pressed:
        // The stone goes down and comes up; its time runs out a little later.
        if (!pressed.empty() || ++quiet_ < 12)
            return false;
        ++next_;
        pass_ = 0;
        if (next_ < sequence_.size()) {
            stage_ = Stage::Clicking;
            return false;
        }
        ++roundsEntered;
        sequence_.clear();
        stage_ = Stage::Watching;
        if (round_ == count - 1) {
            solved = true;
            LogLine("probe: MGSimon solved after " + std::to_string(clicks) + " clicks");
            if (!capture.empty())
                pass.Capture(capture + "solved");
        }
        return solved;
    }
    return false;
}

// --- the microbes

bool CatchPlayer::Step(Pass& pass)
{
    if (RunningPuzzleName() != "MGCatch" || !LevelTakesInput("MGCatch")) {
        aimed_ = false;
        return false;
    }
    const MicrobesSeen seen = SeeMicrobes();
    // The mouse went onto a microbe last pass: the click where that one
    // has flown to (the nearest of its glass's).
    if (aimed_) {
        aimed_ = false;
        const MicrobeSeen* near = nullptr;
        for (const MicrobeSeen& microbe : seen.good)
            if (microbe.glass == aimGlass_ && std::abs(microbe.at.x - aim_.x) <= 12 && std::abs(microbe.at.y - aim_.y) <= 12
                && (!near || std::abs(microbe.at.x - aim_.x) < std::abs(near->at.x - aim_.x)))
                near = &microbe;
        if (near) {
            ClickDesign(near->at.x, near->at.y)(pass);
            ++clicks;
            if (std::getenv("TV_E2E_TRACE"))
                LogLine("trace: catch click " + std::to_string(near->at.x) + "," + std::to_string(near->at.y));
            return false;
        }
    }
    // The one nearest the middle of the view, so that it is still there
    // next pass; with none, the mouse rests over the view (the puzzle's
    // clock runs only while the mouse is not on the frame).
    const MicrobeSeen* best = nullptr;
    for (const MicrobeSeen& microbe : seen.good)
        if (!best || std::abs(microbe.at.x - seen.view.x) < std::abs(best->at.x - seen.view.x))
            best = &microbe;
    if (best) {
        MoveDesign(best->at.x, best->at.y)(pass);
        aimed_ = true;
        aim_ = best->at;
        aimGlass_ = best->glass;
    } else {
        MoveDesign(seen.view.x, seen.view.y + 60)(pass);
    }
    return false;
}

// --- by level

std::shared_ptr<PuzzlePlayer> PlayerFor(const std::string& level)
{
    auto make = [&](auto see, auto solve) {
        return std::make_shared<PuzzlePlayer>(level, [see, solve]() -> std::optional<Plan> {
            auto seen = see();
            if (!seen)
                return std::nullopt;
            return solve(*seen);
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
        player = make(SeeFountain, SolveFountain);
    else if (level == "MGColors")
        player = make(SeeBooks, SolveSwaps);
    else if (level == "MGSumSquare")
        player = make(SeeSumSquare, SolveSwaps);
    else if (level == "MGValves")
        player = make(SeeValves, SolveValves);
    else if (level == "MGCode")
        player = make(SeeCode, SolveCode);
    else if (level == "MGLogic")
        player = make(SeeBalance, SolveBalance);
    else if (level == "MGLens")
        player = make(SeeLens, SolveLens);
    else if (level == "MGPentamino")
        player = make(SeePentamino, SolvePentamino);
    else if (level == "MGRaysropes")
        player = make(SeeRays, SolveRays);
    else if (level == "MGCogwheel") {
        player = make(SeeCogwheel, SolveCogwheel);
        player->withAngles = false;
    } else if (level == "MGFullboard")
        player = make(SeeFullboard, [](const FullboardSeen& seen) { return SolveFullboard(seen); });
    else if (level == "MGBlocks")
        player = make(SeeBlocks, SolveBlocks);
    return player;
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
            if (!LevelTakesInput("PuzzleGallery") || state->passes < 30)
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
            }
            return;
        case 1: // the puzzle
            if (state->solver && state->solver(pass) && !state->solved) {
                state->solved = true;
                LogLine("probe: seed " + std::to_string(seed) + " solved " + run.level);
                if (run.onSolved)
                    run.onSolved(pass);
            }
            if (RunningPuzzleName() == "none" && state->passes > 100 && QULevelManager::Instance()->currentLevelId == "PuzzleGallery") {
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
        // The cogwheel plate's mix notes a cell whose random draws found no
        // plain cell or hole to swap with: a matter of chance, not of data.
        if (line.find("!Warning") == std::string::npos || line.find("scripts/demo.lua") != std::string::npos
            || line.find("WindowMiniGameDialog") != std::string::npos
            || line.find("Game: MGCogwheel cell don't swap!") != std::string::npos)
            continue;
        bool allowed = false;
        for (const char* text : alsoAllowed)
            allowed = allowed || line.find(text) != std::string::npos;
        if (!allowed)
            ADD_FAILURE() << line;
    }
}

} // namespace e2e
