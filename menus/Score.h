#pragma once

#include "app/SingletonTemplate.h"

// Scores and achievements. The score rules (setting "ScoreConfigFile")
// come with the score window; until then there is nothing to load.
class Score : public SingletonTemplate<Score> {
public:
    void LoadConfig() {}
};
