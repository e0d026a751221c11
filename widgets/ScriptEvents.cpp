#include "widgets/ScriptEvents.h"

#include "script/LuaManager.h"

void RaiseWidgetEvent(const std::string& object, const std::string& event)
{
    if (LuaManager* lua = LuaManager::Peek())
        lua->RaiseEvent(object, event);
}

void StopWidgetRoutines(WidgetBase* /*window*/)
{
    // Routines are not bound to windows yet: nothing runs on a window's
    // behalf.
}
