#pragma once

#include "script/LuaCommand.h"

#include <string>

class LuaManager;
class WidgetBase;

// The base of the commands that act on a window: the window of a name, or
// null with the report "Widget not found " + name.
class LuaWCommand : public LuaCommand {
public:
    WidgetBase* FindWidget(const std::string& name) const;
};

// Creates and registers the 24 object and widget commands, Lua globals
// only (no task can name them): "setVisible", "closeZoom",
// "setClickState", "runItemTask", "runLevelTask", "setOverState",
// "setAngle", "restartSound", "showWidget", "runEffect", "setPos",
// "setSkipStage", "getWidgetSize", "getPos", "getSize", "getAngle",
// "isVisible", "GetFrameTime", "getWidgetItemRect", "widgetStartPart",
// "widgetStopPart", "widgetSetNodePos", "widgetStartAnim", "widgetStopAnim".
void RegisterObjectCommands(LuaManager& host);
