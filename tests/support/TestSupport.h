#pragma once

#include "app/Clock.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the build tree's temporary area, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file (creating folders) and returns its full path.
    std::string Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Installs a manual clock for the lifetime of the object.
class ScopedClock {
public:
    ScopedClock();
    ~ScopedClock();
    ManualClock clock;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
// The texts of a log file's "[time] text" lines, without the time; other
// lines are left out.
std::vector<std::string> LogTexts(const std::string& path);
// How many of the lines contain the text.
int CountContaining(const std::vector<std::string>& lines, const std::string& text);
// Path of a fixture under tests/data/.
std::string DataPath(const std::string& relative);
// Path under the demo game's folder.
std::string ResourcesPath(const std::string& relative);

} // namespace test
