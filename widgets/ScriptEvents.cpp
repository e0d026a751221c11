#include "widgets/ScriptEvents.h"

#include "script/LuaManager.h"
#include "widgets/WidgetBase.h"

void RaiseWidgetEvent(const std::string& object, const std::string& event)
{
    if (LuaManager* lua = LuaManager::Peek())
        lua->RaiseEvent(object, event);
}

void StopWidgetRoutines(WidgetBase* window)
{
    if (!window)
        return;
    if (LuaManager* lua = LuaManager::Peek())
        lua->StopWidgetRoutines(window->name);
}
