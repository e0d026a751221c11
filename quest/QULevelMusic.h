#pragma once

#include <string>

// What entering a level does to the music of the "Music" channel.
struct LevelMusicPlan {
    // Slide the old music out and stop it (only when the new level has
    // none: otherwise the old one stops at once).
    bool fadeOutOld = false;
    bool stopOld = false;
    // The music to play now (empty: none) and whether from its start.
    std::string play;
    bool restart = false;
    // Loop the new music and fade it in from silence.
    bool fadeIn = false;
    // The current music afterwards.
    std::string current;
};

// From the current music and the entered level's music id: the same id goes
// on where it is; "none" stops the old music and plays nothing; an empty id
// lets the old music fade out; any other id stops the old music and starts
// the new one (from its start when restartSetting is set), looped and faded
// in.
inline LevelMusicPlan PlanLevelMusic(const std::string& current, const std::string& next, bool restartSetting)
{
    LevelMusicPlan plan;
    const bool changed = next != current;
    plan.fadeOutOld = changed && !current.empty();
    if (next.empty()) {
        plan.current.clear();
        return plan;
    }
    plan.fadeOutOld = false;
    if (!changed) {
        plan.play = current;
        plan.current = current;
        return plan;
    }
    plan.stopOld = !current.empty();
    if (next == "none")
        return plan;
    plan.current = next;
    plan.play = next;
    plan.restart = restartSetting;
    plan.fadeIn = true;
    return plan;
}
