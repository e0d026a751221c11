#pragma once

#include "app/SingletonTemplate.h"
#include "app/SystemDebug.h"

#include <string>

// The tutorial's chapters (setting "TutorialPages"). The pages come with
// the tutorial window; until then there are no chapters.
class Tutorial : public SingletonTemplate<Tutorial> {
public:
    void Load() {}
    void Update() {}
    // Shows the chapter of that id (there is none yet).
    void ShowChapter(const std::string& chapterId, bool /*delay*/)
    {
        LogLine("Game: Tutorial chapter not found " + chapterId);
    }
    // Deletes every chapter.
    void Clear() {}
};
