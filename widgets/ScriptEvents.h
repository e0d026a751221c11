#pragma once

#include <functional>
#include <string>

class WidgetBase;

// The windows' one way to the script host: raising an event calls the
// script function object + "_on" + event when the scripts define one.
void RaiseWidgetEvent(const std::string& object, const std::string& event);
// Stops the script routines bound to the window (before it hides, reloads
// or is deleted), their objects put back as they were when they started.
void StopWidgetRoutines(WidgetBase* window);

// The host's side of the two: the script host installs it when it is made.
// Without it events and stops go nowhere.
struct WidgetScriptPort {
    std::function<void(const std::string& object, const std::string& event)> raiseEvent;
    // The routines bound to the window of that name.
    std::function<void(const std::string& window)> stopRoutines;
};
WidgetScriptPort& WidgetScripts();
