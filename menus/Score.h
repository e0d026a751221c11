#pragma once

#include "app/SingletonTemplate.h"

#include <map>
#include <string>

// Scores and achievements. The score rules (setting "ScoreConfigFile")
// come with the score window; until then every counter the game changes is
// kept by name, without ranks.
class Score : public SingletonTemplate<Score> {
public:
    void LoadConfig() {}
    // Adds the value to the named counter (assign: sets it).
    void ChangeIndexValue(const std::string& name, int value, bool /*update*/, bool assign)
    {
        int& counter = values[name];
        counter = assign ? value : counter + value;
    }
    // A random-click penalty started.
    void OnRandomClickPenalty() { ChangeIndexValue("RandomClickPenalty", 1, true, false); }
    int GetIndexValue(const std::string& name) const
    {
        auto found = values.find(name);
        return found == values.end() ? 0 : found->second;
    }
    // Counts one completed hidden-object scene (the counters of the score
    // rules come with them).
    void OnHOCompleted() {}
    // Counts one hint taken (the counters of the score rules come with
    // them).
    void OnHintUsed() {}
    // Opens the score window when a rank notice is ready (none without
    // rules).
    void ShowRankInfo() {}
    // The counters marked for the debug overlay (none without rules).
    std::string GetDebugText() const { return std::string(); }

    std::map<std::string, int> values;
};
