#pragma once

#include "app/SingletonTemplate.h"

// The tutorial's chapters (setting "TutorialPages"). The pages come with
// the tutorial window; until then there are no chapters.
class Tutorial : public SingletonTemplate<Tutorial> {
public:
    void Load() {}
    void Update() {}
    // Deletes every chapter.
    void Clear() {}
};
