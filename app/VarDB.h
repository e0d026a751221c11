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

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, int> ints_;
    std::map<std::string, std::string> strings_;
};
