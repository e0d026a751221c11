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

// Pattern from p, name from n. A "*" after a digit may not take a leading
// digit of its run (it may take nothing).
bool MatchFrom(const std::string& pattern, size_t p, const std::string& name, size_t n)
{
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            while (p + 1 < pattern.size() && pattern[p + 1] == '*')
                ++p;
            const bool afterDigit = p > 0 && IsDigit(pattern[p - 1]);
            for (size_t take = n; take <= name.size(); ++take) {
                if (afterDigit && take > n && IsDigit(name[n]))
                    return false;
                if (MatchFrom(pattern, p + 1, name, take))
                    return true;
            }
            return false;
        }
        if (n >= name.size())
            return false;
        if (c != '?' && !SameLetter(c, name[n]))
            return false;
        ++p;
        ++n;
    }
    return n == name.size();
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
    return MatchFrom(pattern, 0, name, 0);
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
    }
    Join();
    return result;
}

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
    if (job.wallpaper && !lastCopied.empty())
        job.wallpaper->SetDesktopWallpaper(lastCopied);
    std::lock_guard<std::mutex> lock(mutex_);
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
