#pragma once

#include <map>
#include <shared_mutex>
#include <string>

// Named settings and game variables: integers and texts by name, read with a
// default given at the call site. Names are case-sensitive. Safe to use from
// any thread.
class VarDB {
public:
    static VarDB* Instance();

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

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, int> ints_;
    std::map<std::string, std::string> strings_;
    std::map<std::string, std::string> sources_;
};
