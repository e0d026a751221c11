/*
 * Links quest logic to the windows, and the maps' nodes and debug counters to quest logic, through
 * pointers and callbacks. InstallQuestPorts fills a window port that already exists and remembers
 * what it handed over, so that UninstallQuestPorts can tell its own values from later ones. That
 * memory is file-wide and holds one installation at a time.
 */
#include "game/GamePorts.h"

#include "app/DebugObjects.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"
#include "quest/SceneAnswers.h"
#include "quest/SharedResources.h"
#include "scene/LMap.h"
#include "scene/SharedSurfacePort.h"
#include "widgets/WindowPort.h"

#include <functional>

namespace {

// What InstallQuestPorts gave the window port.
bool g_questPorts = false;
BaseGUI* g_portGui = nullptr;
Inventory* g_portWindows = nullptr;
// The windows' subscription to the moments (0: none).
int g_windowsHearing = 0;

} // namespace

void SubscribeGameMoments()
{
    // The subscription keeps the bare port pointer, so it must end before the port does. Without a
    // port the number stays 0, and a later call can still subscribe.
    WindowPort* port = WindowPort::Peek();
    if (g_windowsHearing == 0 && port)
        g_windowsHearing = GameMoments::Subscribe(std::bind_front(&WindowPort::Take, port));
}

void UnsubscribeGameMoments()
{
    GameMoments::Unsubscribe(g_windowsHearing);
    g_windowsHearing = 0;
}

void PublishConfiguration(SharedResources* resources)
{
    BaseResources::SetInstance(resources);
    SharedSurfacePort::Install(resources);
}

void InstallQuestPorts(BaseGUI* gui, Inventory* windows)
{
    // The window port the game's owner made.
    if (WindowPort* port = WindowPort::Peek()) {
        port->windows = windows;
        port->gui = gui;
        GamePort::Install(port);
        SubscribeGameMoments();
    }
    g_portGui = gui;
    g_portWindows = windows;
    g_questPorts = true;

    // A node of a map that becomes active takes the state of its item.
    LMap::Port().syncNodeWithItem = &SyncNodeWithQuestItem;
    CounterDebugObject::SetLookup(&LookUpCounter);
}

void UninstallQuestSync()
{
    LMap::Port().syncNodeWithItem = nullptr;
    CounterDebugObject::SetLookup(nullptr);
}

void UninstallQuestPorts()
{
    // Comes ahead of the flag test, so both hooks are cleared even when InstallQuestPorts never
    // ran.
    UninstallQuestSync();
    if (!g_questPorts)
        return;
    UnsubscribeGameMoments();
    if (WindowPort* port = WindowPort::Peek()) {
        // A different game port installed since then stays current.
        if (&GamePort::Current() == port)
            GamePort::Install(nullptr);
        if (port->gui == g_portGui)
            port->gui = nullptr;
        if (port->windows == g_portWindows)
            port->windows = nullptr;
    }
    g_questPorts = false;
    g_portGui = nullptr;
    g_portWindows = nullptr;
}
