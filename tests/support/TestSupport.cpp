#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir()
{
    static std::atomic<int> counter { 0 };
    fs::path base = fs::path(TV_BINARY_DIR) / "test-tmp";
    fs::create_directories(base);
    path_ = base / ("t" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const
{
    fs::path full = path_ / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full.string();
}

ScopedClock::ScopedClock() { InstallClock(&clock); }
ScopedClock::~ScopedClock() { InstallClock(nullptr); }

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : name_(name)
{
    if (const char* old = std::getenv(name.c_str())) {
        had_ = true;
        old_ = old;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> LogTexts(const std::string& path)
{
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines(path)) {
        size_t end = line.find("] ");
        if (line.rfind("[", 0) == 0 && end != std::string::npos)
            texts.push_back(line.substr(end + 2));
    }
    return texts;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return int(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

std::string DataPath(const std::string& relative) { return std::string(TV_SOURCE_DIR) + "/tests/data/" + relative; }
std::string ResourcesPath(const std::string& relative) { return std::string(TV_SOURCE_DIR) + "/resources/" + relative; }

} // namespace test
