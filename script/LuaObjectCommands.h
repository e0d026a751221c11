#pragma once

class LuaManager;

// Registers the object and widget commands (ObjectCommandRows in
// LuaObjectCommands.cpp): Lua globals only, no task can name them. They
// are there before the scripts run.
void RegisterObjectCommands(LuaManager& host);
