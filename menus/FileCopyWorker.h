#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class Platform;

// One request of the file-copy window, copied into the worker's thread.
struct FileCopyJob {
    // Where the copies go (the documents folder's extras folder); created
    // with its parents when missing. Empty: there is no documents folder and
    // the request fails.
    std::string targetFolder;
    // The folder searched, through the pack-aware search (pack entries
    // first, then the disk).
    std::string sourceFolder;
    // A file name with "*" wildcards, searched in the source folder.
    std::string pattern;
    // The name every copy gets; empty: each file keeps its own name.
    std::string targetName;
    // After the copies, the last file copied becomes the desktop wallpaper
    // through this platform (null: no wallpaper request).
    Platform* wallpaper = nullptr;
};

// Whether a file name found for the pattern is one the pattern means. The
// names are compared ignoring ASCII letter case, "*" standing for any run of
// characters; a "*" that follows a digit never begins with a digit, so the
// pattern "Concept_1*" takes "Concept_1.png" and "Concept_1_b.png" but not
// "Concept_10.png".
bool FileCopyNameMatches(const std::string& pattern, const std::string& name);

// Runs one copy request at a time on a thread of its own, so the menus keep
// running meanwhile. The busy flag and the result are guarded by one mutex;
// the main thread starts a request only while the worker is idle and reads
// the result once the busy flag is clear. The thread is joined when the
// next request starts, when the result is taken and at the latest when the
// worker is destroyed (which first asks it to stop after the file it is
// copying).
//
// The worker copies every matching file (see FileCopyNameMatches; names
// that are not a single file name are refused with a warning) into the
// target folder, each written to a temporary file and renamed over the
// target. It fails, with a warning in the game log for each failure, when
// the target folder cannot be made, when nothing matches, and when any file
// cannot be read or written (the other files are still copied). The
// wallpaper request comes after the copies; the busy flag clears after it.
class FileCopyWorker {
public:
    FileCopyWorker() = default;
    ~FileCopyWorker();
    FileCopyWorker(const FileCopyWorker&) = delete;
    FileCopyWorker& operator=(const FileCopyWorker&) = delete;

    // Starts the job; false (nothing started) while a copy runs.
    bool Start(FileCopyJob job);
    // No copy runs.
    bool IsIdle() const;
    // Once a finished copy's result was not yet taken: whether every file
    // was copied (taken once; the thread is joined). Empty while busy or
    // when there is nothing new.
    std::optional<bool> TakeResult();
    // Whether the copy whose result was taken last asked for the wallpaper
    // and the system refused it.
    bool WallpaperRefused() const;
    // Asks a running copy to stop after its current file, and waits for it.
    void Shutdown();
    // Whether Shutdown was asked for (the copy then ends as a failure).
    bool StopRequested() const;

    // Tests: called on the worker thread before each file is copied, with
    // the worker and the source path; it may hold the copy there.
    static inline std::function<void(const FileCopyWorker&, const std::string&)> beforeCopyHook;

private:
    void Run(const FileCopyJob& job);
    bool CopyAll(const FileCopyJob& job, std::string& lastCopied);
    void Join();

    mutable std::mutex mutex_; // guards busy_, resultReady_, result_, stop_, wallpaperRefused_
    bool busy_ = false;
    bool resultReady_ = false;
    bool result_ = false;
    bool stop_ = false;
    bool wallpaperRefused_ = false;
    bool lastWallpaperRefused_ = false; // the main thread's, from TakeResult
    std::thread thread_; // touched by the main thread only
};
