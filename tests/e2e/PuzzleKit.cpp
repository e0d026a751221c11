#include "tests/e2e/PuzzleKit.h"

#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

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
