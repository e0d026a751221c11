/*
 * Passes window events and routine stops on to the functions installed by the script side, and
 * drops them while none is installed or the window is null.
 */
#include "widgets/ScriptEvents.h"

#include "quest/GamePort.h"
#include "widgets/WidgetBase.h"

WidgetScriptPort& WidgetScripts()
{
    static WidgetScriptPort port;
    return port;
}

void RaiseWidgetEvent(const std::string& object, const std::string& event)
{
    if (const auto& raise = TaskScripts().raiseEvent)
        raise(object, event);
}

void StopWidgetRoutines(WidgetBase* window)
{
    if (!window)
        return;
    if (const auto& stop = WidgetScripts().stopRoutines)
        stop(window->name);
}
