#pragma once

#include <string>

class BaseGUI;
class Inventory;
class SharedResources;

// The game half's ports that need neither the board nor the script
// host. GameObjects installs them in its steps; a test of quest logic or of
// the windows that builds only this part of the game takes them from here.

// Publishes the configuration (BaseResources::Instance) and gives it to the
// nodes as the source of their pictures; null withdraws both.
void PublishConfiguration(SharedResources* resources);

// Quest logic reaches the windows through the window port (with the game's
// moments), and the maps' nodes and the debug overlay's counters ask quest
// logic for its items and counters.
void InstallQuestPorts(BaseGUI* gui, Inventory* windows);
// Gives back what InstallQuestPorts installed; the window port keeps a GUI
// or windows given to it since.
void UninstallQuestPorts();
// The windows hear quest logic's moments (WindowPort::Take): subscribed by
// InstallQuestPorts, ended by UninstallQuestPorts; a second subscription
// while one stands changes nothing.
void SubscribeGameMoments();
void UnsubscribeGameMoments();
// Only the maps' item sync and the counters' lookup, which go with quest
// logic.
void UninstallQuestSync();
