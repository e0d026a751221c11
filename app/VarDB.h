#pragma once

#include "app/SingletonTemplate.h"

#include <map>
#include <set>
#include <shared_mutex>
#include <string>

// The bounds of the settings that set a time or a speed (VarDB::GetDuration,
// VarDB::GetSpeed): the longest time a setting of the game's pace may ask
// for, in milliseconds, and of one that waits on the player (a hint's
// idle time, a line shown); the fastest fade in alpha units a second and
// the fastest move in the setting's own units; the slowest fade of a logo
// (the loading screen waits on it); the largest unit of the counters'
// clocks.
inline constexpr int kLongestSettingMs = 60'000;
inline constexpr int kLongestWaitMs = 3'600'000;
inline constexpr int kFastestFade = 1'000'000;
inline constexpr int kFastestMove = 1'000'000;
inline constexpr int kSlowestLogoFade = 25;
inline constexpr int kLargestTimeCoef = 1'000'000;

// Named settings and game variables: integers and texts by name, read with a
// default given at the call site. Names are case-sensitive. Safe to use from
// any thread.
class VarDB : public PublishedInstance<VarDB> {
public:
    int GetInt(const std::string& name, int defaultValue) const;
    std::string GetString(const std::string& name, const std::string& defaultValue) const;
    void SetInt(const std::string& name, int value);
    void SetString(const std::string& name, const std::string& text);
    bool HasInt(const std::string& name) const;
    bool HasString(const std::string& name) const;
    // Copies each part (integer, text) that the source has.
    void Copy(const std::string& destination, const std::string& source);
    // Forgets both parts of one name.
    void Remove(const std::string& name);
    // Forgets the integer part only (its call sites' defaults apply).
    void RemoveInt(const std::string& name);
    // Forgets everything (tests and a fresh configuration load).
    void Clear();

    // The settings file that set the name last (empty when none did, or a
    // quest effect or the game changed it since).
    void SetSource(const std::string& name, const std::string& file);
    std::string SourceOf(const std::string& name) const;
    // GetInt held within lower..upper: a value outside is warned about,
    // naming the setting and the file that set it, and the nearer bound is
    // used. For the settings that size work or memory (radii, counts, frame
    // numbers), so that no data can ask for a hang or gigabytes.
    int GetIntInRange(const std::string& name, int defaultValue, int lower, int upper) const;
    // The settings that set a time or a speed, so that no data can stop the
    // game for ever or ask for a division by nothing. A duration (0: at
    // once) below 0 is 0, one past upper is upper. A speed (or a time that
    // divides) of 0 or less is the default, one outside lower..upper the
    // nearer bound. Each correction is warned about once per setting and
    // value, naming the file that set it.
    int GetDuration(const std::string& name, int defaultValue, int upper) const;
    int GetSpeed(const std::string& name, int defaultValue, int lower, int upper) const;

private:
    int Checked(const std::string& name, int defaultValue, int lower, int upper, bool positive) const;
    mutable std::shared_mutex mutex_;
    // The settings and values warned about by Checked.
    mutable std::set<std::string> warned_;
    std::map<std::string, int> ints_;
    std::map<std::string, std::string> strings_;
    std::map<std::string, std::string> sources_;
};
