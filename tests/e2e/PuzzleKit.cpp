#include "tests/e2e/PuzzleKit.h"

#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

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
