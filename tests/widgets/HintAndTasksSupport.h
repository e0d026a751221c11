#pragma once

// The hint button, the notepad button and the task list in a test: each
// built from a map of the test's own through a layout entry, registered
// and shown; the script events they raise collected by script handlers;
// game time moved by hand.
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "quest/QUItemManager.h"
#include "script/LuaManager.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "tests/support/EngineObjects.h"
#include "widgets/ButtonHint.h"
#include "widgets/Inventory.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"
#include "widgets/WindowPort.h"
#include "game/GameObjects.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace widgettest {

class HintAndTasksTest : public ::testing::Test {
    Owned<LuaManager> scriptsMade;
protected:
    test::EngineObjects engineObjects;
    test::UnstartedEngine engine;
    void SetUp() override
    {
        scriptsMade.Make();
        engine.Lend(input);
        objects.MakeWindowManager().SetWindowNumbers(35);
        objects.MakeTimers().ResumeAll();
        quest = &objects.MakeQuestLogic();
        quest->gameMode = 0;
        objects.InstallQuestPorts(nullptr, nullptr);
        objects.InstallScriptPorts();
        LuaManager::Instance()->init();
        std::string handlers = "events = {}\n";
        for (const char* object : { "Hint", "Notes", "TasksList" })
            for (const char* event : { "Recharge", "Charging", "Charge", "EndCharging", "Click", "NewPage",
                     "DiaryViewed", "TaskAdd", "TaskDel" })
                handlers += std::string("function ") + object + "_on" + event + "() table.insert(events, '" + event
                    + "') end\n";
        ASSERT_TRUE(LuaManager::Instance()->RunScriptBuffer(handlers, "handlers", "=handlers"));
    }
    void TearDown() override
    {
        windows.clear();
        engine.GiveBack();
        scriptsMade.Reset();
        objects.Close();
        engine.End();
        VarDB::Instance()->Clear();
        Inventory::newNoteFlag = false;
    }

    // The events raised since the last call, in order, separated by spaces.
    std::string Events()
    {
        lua_State* state = LuaManager::Instance()->GetState();
        LuaManager::Instance()->RunScriptBuffer("eventsText = table.concat(events, ' ') events = {}", "read", "=read");
        lua_getglobal(state, "eventsText");
        std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
        lua_pop(state, 1);
        return text;
    }

    // A window of the type from a map with the given controls, registered
    // under the name and shown at once.
    template <class Window>
    Window* Build(const std::string& id, const std::string& controls)
    {
        entries.push_back(std::make_unique<WidgetLayout>());
        WidgetLayout& entry = *entries.back();
        entry.id = id;
        entry.mapFile = dir.Write("maps/" + id + ".xml", "<map><nodes/><controls>" + controls + "</controls></map>");
        entry.fadeTime = 0;
        entry.collapsedSize = 20;
        entry.anchor = WidgetLayout::kRight;
        auto window = std::make_unique<Window>();
        Window* raw = window.get();
        WidgetManager* manager = WidgetManager::Instance();
        raw->ApplyLayout(&entry, manager->nextNumber);
        manager->AddWidget(raw);
        raw->ShowNow();
        windows.push_back(std::move(window));
        return raw;
    }
    ButtonHint* BuildHint()
    {
        return Build<ButtonHint>("Hint", "<control item_id=\"ButtonHint\" x=\"36\" y=\"36\" width=\"72\" height=\"72\"/>");
    }
    WidgetTasks* BuildTasks()
    {
        return Build<WidgetTasks>("TasksList",
            "<control item_id=\"TaskText\" x=\"100\" y=\"100\" width=\"180\" height=\"160\"/>"
            "<control item_id=\"ButtonTask\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>");
    }
    // One frame of the window: game time moves by the step, then its update
    // (the mouse away, nothing pressed unless asked).
    void Frame(WidgetBaseMap& window, uint32_t ms, bool press = false)
    {
        TimerManager::Instance()->Update(ms);
        input.mouse[EngineMouse::Left].pressed = press ? 1 : 0;
        window.Update(-100, -100, false);
        input.mouse[EngineMouse::Left].pressed = 0;
    }
    // Frames of 100 ms for the time.
    void Run(WidgetBaseMap& window, uint32_t ms)
    {
        for (uint32_t done = 0; done < ms; done += 100)
            Frame(window, 100);
    }

    LogCapture log;
    test::TempDir dir;
    ENG_Input input;
    // The window manager, the timers, quest logic, and quest logic's and the
    // script host's ports.
    GameObjects objects;
    QUItemManager* quest = nullptr;
    std::vector<std::unique_ptr<WidgetLayout>> entries;
    std::vector<std::unique_ptr<WidgetBaseMap>> windows;
};

} // namespace widgettest
