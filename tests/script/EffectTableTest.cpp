// The effect table as the game builds it (quest logic's own effects and the
// script host's commands) against the table of effects in the authors'
// documentation: every effect name in both, and the task fields each one
// reads as the documentation gives them.
#include "quest/QUEffectCommand.h"
#include "quest/QUItemManager.h"
#include "quest/QUTask.h"
#include "script/LuaManager.h"
#include "script/QuestScripting.h"
#include "tests/script/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The words written `so` in a cell.
std::set<std::string> Quoted(const std::string& cell)
{
    std::set<std::string> words;
    static const std::regex quoted("`([^`]+)`");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), quoted); it != std::sregex_iterator(); ++it)
        words.insert((*it)[1]);
    return words;
}

// The rows of the effect tables of the task list page: effect name -> the
// task fields its row names.
std::map<std::string, std::set<std::string>> DocumentedEffects()
{
    static const std::set<std::string> fieldNames { "destID", "text", "val", "val1", "val2", "counterID",
        "autoFinish" };
    std::istringstream page(test::ReadFile(std::string(TV_SOURCE_DIR) + "/docs/task-lists.md"));
    std::map<std::string, std::set<std::string>> effects;
    bool inEffects = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("## ", 0) == 0)
            inEffects = line == "## Effects";
        if (!inEffects || line.rfind("| `", 0) != 0)
            continue;
        const size_t nameEnd = line.find('|', 1);
        const size_t fieldsEnd = line.find('|', nameEnd + 1);
        std::set<std::string> fields;
        for (const std::string& word : Quoted(line.substr(nameEnd + 1, fieldsEnd - nameEnd - 1)))
            if (fieldNames.count(word))
                fields.insert(word);
        for (const std::string& name : Quoted(line.substr(1, nameEnd - 1))) {
            EXPECT_EQ(effects.count(name), 0u) << name << " documented twice";
            effects[name] = fields;
        }
    }
    return effects;
}

std::set<std::string> ReadFields(const QUEffectCommand& command)
{
    std::set<std::string> fields;
    for (QUTaskField field : command.Arguments()) {
        switch (field) {
        case QUTaskField::Text:
        case QUTaskField::TextNumber:
            fields.insert("text");
            break;
        case QUTaskField::DestID:
            fields.insert("destID");
            break;
        case QUTaskField::CounterID:
            fields.insert("counterID");
            break;
        case QUTaskField::Val:
        case QUTaskField::ValPositive:
            fields.insert("val");
            break;
        case QUTaskField::Val1:
        case QUTaskField::Val1Positive:
            fields.insert("val1");
            break;
        case QUTaskField::Val2:
            fields.insert("val2");
            break;
        case QUTaskField::AutoFinish:
            fields.insert("autoFinish");
            break;
        case QUTaskField::EffectName:
            break;
        }
    }
    return fields;
}

struct EffectTableTest : luatest::LuaFixture {
    void SetUp() override
    {
        LuaFixture::SetUp();
        quest = &objects.MakeQuestLogic();
        Start();
        RegisterQuestEffects(*quest);
    }
    void TearDown() override
    {
        ForgetQuestEffects(*quest);
        scripts.Reset();
        LuaFixture::TearDown();
    }
    QUItemManager* quest = nullptr;
};

TEST_F(EffectTableTest, EveryEffectIsDocumentedWithTheFieldsItReads)
{
    const std::map<std::string, std::set<std::string>> documented = DocumentedEffects();
    ASSERT_GT(documented.size(), 100u) << "the effect tables of docs/task-lists.md were not found";
    // A command serving several names reads the fields of all of them
    // ("takeItem" and "takeItemFile" share one).
    std::map<const QUEffectCommand*, std::pair<std::string, std::set<std::string>>> commands;
    for (const auto& [name, command] : quest->effectCommands) {
        ASSERT_NE(command, nullptr) << name;
        auto row = documented.find(name);
        if (row == documented.end()) {
            ADD_FAILURE() << name << " is not documented";
            continue;
        }
        auto& [names, fields] = commands[command];
        names += (names.empty() ? "" : ", ") + name;
        fields.insert(row->second.begin(), row->second.end());
    }
    for (const auto& [command, documentation] : commands)
        EXPECT_EQ(ReadFields(*command), documentation.second) << documentation.first;
    for (const auto& [name, fields] : documented)
        EXPECT_EQ(quest->effectCommands.count(name), 1u) << name << " is documented but no effect";
}

TEST_F(EffectTableTest, ForgettingTheScriptCommandsKeepsQuestLogicsOwnEffects)
{
    ASSERT_EQ(quest->effectCommands.count("playSound"), 1u);
    ForgetQuestEffects(*quest);
    EXPECT_EQ(quest->effectCommands.count("playSound"), 0u);
    QUTask task;
    task.kind = 1;
    task.taskID = "debugMessage";
    task.text = "still served";
    EXPECT_TRUE(quest->RunEffectTask(task, false));
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "still served"), lines.end());
}

// Quest logic without a script host (a quit before the board's start, a
// tool): registering and reloading the scripts do nothing and make none.
TEST(QuestScriptingWithoutAHost, RegisteringAndReloadingDoNothingAndMakeNoHost)
{
    GameObjects objects;
    QUItemManager* quest = &objects.MakeQuestLogic();
    const size_t own = quest->effectCommands.size();
    RegisterQuestEffects(*quest);
    ReloadQuestScripts(*quest);
    EXPECT_EQ(LuaManager::Peek(), nullptr);
    EXPECT_EQ(quest->effectCommands.size(), own);
}

} // namespace
