#pragma once

#include "app/SingletonTemplate.h"
#include "quest/TutorialRules.h"
#include "scene/ResourceMap.h"

#include <string>

// The tutorial: chapters of pages read from "tutorialPages.xml" (setting
// "TutorialPages"), each page pointing at one thing on the screen. A chapter
// is requested by id (the quest effect "showTutorial") and shown by the
// overlay "WindowTutorialMain" with its text panel "WindowTutorialInfo" to a
// player who plays with the tutorial; a player never asked gets the
// question "WindowTutorialAsk" first. A chapter with a delay waits in a
// queue, counted down only while nothing of the tutorial is on screen.
// Main thread only.
class Tutorial : public PublishedInstance<Tutorial>, public XMLNodeImplementation, public ResourceMap {
public:
    // After the windows exist: finds them and reads the chapter file. False
    // when a window is missing (every request is then ignored) or the file
    // does not read ("Game: Load tutorial config error: Can't open file ").
    bool Load();
    // Reads the chapters of the "contents" element (see ParseTutorialChapters).
    bool Parse(const tinyxml2::XMLElement* contents) override;
    // Opens the chapter, queues it when useDelay and it has a delay, or asks
    // a player who was never asked first. Nothing for a player without the
    // tutorial; "Game: Tutorial chapter not found " + id for an unknown id.
    void ShowChapter(const std::string& id, bool useDelay);
    // Once per frame: the queue counted down on the engine's frame time
    // (not while the game is paused).
    void Update();
    // The same on a given frame time in milliseconds.
    void Step(float dtMs);
    // Forgets every chapter and the queue.
    void Clear();
    // The overlay has hidden: no chapter is shown any more.
    void OnOverlayHidden() { chapterShown = false; }

    // The three windows are there: Load found them all and none has gone
    // since.
    bool HasWindows() const;

    TutorialChapters chapters;
    // The chapter opened last (empty: none).
    std::string shownChapter;
    // From opening a chapter until the overlay hides.
    bool chapterShown = false;
    TutorialQueue queue;

private:
    bool windowsFound_ = false;
};
