#include "menus/FileCopyWorker.h"

#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"

#include <cctype>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool SameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Whether the pattern takes the whole name, row by row from the pattern's
// end: after the step for pattern position p, matches[n] tells whether the
// pattern from p takes the name from n. A run of "*" counts as its last one;
// a "*" after a digit may not take a leading digit of its run (it may take
// nothing). Time grows with the pattern's length times the name's, whatever
// the number of stars.
bool MatchPattern(const std::string& pattern, const std::string& name)
{
    const size_t size = name.size();
    std::vector<char> matches(size + 1, 0), next(size + 1, 0);
    matches[size] = 1; // the pattern's end takes only the name's end
    for (size_t p = pattern.size(); p-- > 0;) {
        matches.swap(next);
        const char c = pattern[p];
        if (c == '*' && p + 1 < pattern.size() && pattern[p + 1] == '*') {
            matches = next;
            continue;
        }
        if (c == '*') {
            const bool afterDigit = p > 0 && IsDigit(pattern[p - 1]);
            // Whether the rest of the pattern takes the name from n or from
            // anywhere after it: what a star that has begun can reach.
            bool reachable = false;
            matches[size] = next[size];
            for (size_t n = size; n-- > 0;) {
                reachable = reachable || next[n + 1];
                const bool mayBegin = !afterDigit || !IsDigit(name[n]);
                matches[n] = next[n] || (mayBegin && reachable);
            }
            continue;
        }
        matches[size] = 0;
        for (size_t n = 0; n < size; ++n)
            matches[n] = (c == '?' || SameLetter(c, name[n])) && next[n + 1];
    }
    return matches[0] != 0;
}

// The names the search reports for the pattern, in its order: files only,
// none starting with ".", each a single file name the pattern means.
std::vector<std::string> FindSources(const FileCopyJob& job)
{
    std::vector<std::string> names;
    const std::string search = job.pattern.empty() ? AppendWildcard(job.sourceFolder)
                                                   : JoinPath(job.sourceFolder, job.pattern);
    const std::string pattern = job.pattern.empty() ? std::string("*") : job.pattern;
    FileIterator* it = PakFindFirst(search);
    for (bool more = it != nullptr; more; more = PakFindNext(it)) {
        const std::string& name = it->currentName;
        if (it->isDirectory || name.empty() || name[0] == '.')
            continue;
        if (!IsBareFileName(name)) {
            LogWarning("File copy: not a single file name, skipped: " + name);
            continue;
        }
        if (FileCopyNameMatches(pattern, name))
            names.push_back(name);
    }
    if (it)
        PakFindClose(it);
    return names;
}

} // namespace

bool FileCopyNameMatches(const std::string& pattern, const std::string& name)
{
    return MatchPattern(pattern, name);
}

FileCopyWorker::~FileCopyWorker() { Shutdown(); }

bool FileCopyWorker::Start(FileCopyJob job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_)
            return false;
        busy_ = true;
        resultReady_ = false;
        stop_ = false;
    }
    // The previous thread cleared the flag as its last step.
    Join();
    thread_ = std::thread([this, job = std::move(job)] { Run(job); });
    return true;
}

bool FileCopyWorker::IsIdle() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !busy_;
}

std::optional<bool> FileCopyWorker::TakeResult()
{
    bool result = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_ || !resultReady_)
            return std::nullopt;
        resultReady_ = false;
        result = result_;
        lastWallpaperRefused_ = wallpaperRefused_;
    }
    Join();
    return result;
}

bool FileCopyWorker::WallpaperRefused() const { return lastWallpaperRefused_; }

void FileCopyWorker::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_)
            stop_ = true;
    }
    Join();
}

bool FileCopyWorker::StopRequested() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

void FileCopyWorker::Join()
{
    if (thread_.joinable())
        thread_.join();
}

void FileCopyWorker::Run(const FileCopyJob& job)
{
    std::string lastCopied;
    const bool ok = CopyAll(job, lastCopied);
    const bool refused = job.wallpaper && !lastCopied.empty() && !job.wallpaper->SetDesktopWallpaper(lastCopied);
    std::lock_guard<std::mutex> lock(mutex_);
    wallpaperRefused_ = refused;
    result_ = ok;
    resultReady_ = true;
    busy_ = false;
}

bool FileCopyWorker::CopyAll(const FileCopyJob& job, std::string& lastCopied)
{
    if (job.targetFolder.empty()) {
        LogWarning("File copy: there is no documents folder to copy " + job.pattern + " into");
        return false;
    }
    std::error_code ec;
    fs::create_directories(job.targetFolder, ec);
    if (!fs::is_directory(job.targetFolder, ec)) {
        LogWarning("File copy: cannot create the folder " + job.targetFolder);
        return false;
    }
    const std::vector<std::string> names = FindSources(job);
    if (names.empty()) {
        LogWarning("File copy: no file matches " + JoinPath(job.sourceFolder, job.pattern));
        return false;
    }
    bool ok = true;
    for (const std::string& name : names) {
        if (StopRequested()) {
            LogWarning("File copy: stopped before " + name);
            return false;
        }
        const std::string source = JoinPath(job.sourceFolder, name);
        const std::string target = JoinPath(job.targetFolder, job.targetName.empty() ? name : job.targetName);
        if (beforeCopyHook)
            beforeCopyHook(*this, source);
        std::string content;
        if (!ReadWholeFile(source, content)) {
            LogWarning("File copy: cannot read " + source);
            ok = false;
            continue;
        }
        // A failed write leaves no part of the file behind, and the warning
        // names it.
        if (!Platform::WriteFileAtomic(target, content)) {
            ok = false;
            continue;
        }
        LogLine("File copy: " + source + " -> " + target);
        lastCopied = target;
    }
    return ok;
}
