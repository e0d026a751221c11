#pragma once

#include <functional>
#include <string>

class WidgetBase;

// The windows' way to the script host. Raising an event calls the script
// function object + "_on" + event when the scripts define one; it goes
// through the host's port in quest logic (TaskScripts().raiseEvent,
// quest/GamePort.h), the one quest logic raises its events through.
void RaiseWidgetEvent(const std::string& object, const std::string& event);
// Stops the script routines bound to the window (before it hides, reloads
// or is deleted), their objects put back as they were when they started.
void StopWidgetRoutines(WidgetBase* window);

// The host's side of the stops: the script host installs it when it is
// made. Without it stops go nowhere.
struct WidgetScriptPort {
    // The routines bound to the window of that name.
    std::function<void(const std::string& window)> stopRoutines;
};
WidgetScriptPort& WidgetScripts();
