#include "tests/e2e/PuzzleKit.h"

#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>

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
    struct State {
        bool ran = false;
        int left = 0;
    };
    auto state = std::make_shared<State>();
    game.At(EveryGameFrame(), [state, probes, settle](Pass& pass) {
        if (state->left == 0) {
            if (RunningPuzzleName() != "none")
                state->ran = true;
            else if (state->ran)
                state->left = pass.Frame();
            return;
        }
        if (pass.Frame() == state->left + settle)
            probes(pass);
        else if (pass.Frame() == state->left + settle + 2)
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
