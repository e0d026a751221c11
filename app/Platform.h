#pragma once

#include "app/SingletonTemplate.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// What the program asks of the operating system: folders, screen metrics,
// time, text conversion, the command line, the clipboard and the shell.
// Everything else reaches the system through the window and the renderer.
// The game's owner makes the one object (Make) and publishes it while it
// stands; the static functions below need none.
class Platform : public PublishedInstance<Platform> {
public:
    // The primary screen as the system reports it.
    struct ScreenInfo {
        int width = 0;
        int height = 0;
        float dpiX = 96.0f; // 0 or less: unknown, 96 is assumed
        float dpiY = 96.0f;
    };
    using ScreenQuery = std::function<bool(ScreenInfo&)>;

    // This system's kind of platform object.
    static std::unique_ptr<Platform> Make();

    virtual ~Platform() = default;

    // True when another copy of the program runs for this user on the same
    // save folder (it is then asked to raise its window): the copy that
    // holds the lock file (SetInstanceLockFile) runs. Without a lock file
    // (no save folder) the instance key decides, per user.
    virtual bool CheckSingleInstance() = 0;
    virtual void InitScreenMetrics() = 0;
    // Client size of the window for the 1024x768 design; may force full
    // screen on small screens. The stretch argument is not used.
    virtual void GetWindowSize(int& width, int& height, bool& fullScreen, bool stretch) = 0;
    virtual bool SetWorkingDirectory() = 0;
    // Milliseconds of a monotonic clock (CurrentClock()).
    virtual uint32_t GetTicks() = 0;
    // Save folder + "Tindervale/" + project + "/", created as needed; empty
    // with a warning on failure.
    virtual std::wstring GetSaveFolder(const std::string& projectName, bool allUsers) = 0;
    // Opens an http or https link in the default browser.
    virtual void OpenURL(const std::string& target) = 0;
    // UTF-8 (or, with ansi, Latin-1) to wide text; empty with a warning on
    // invalid input.
    virtual std::wstring ToWide(const std::string& text, bool ansi = false) = 0;
    virtual std::string FromWide(const std::wstring& text, bool ansi = false) = 0;
    // folder: absolute, ending in "/"; argument: the raw first program
    // argument or "resources/". True when folder is an existing directory.
    virtual bool GetResourcesDir(std::string& folder, std::string& argument) = 0;
    virtual std::string GetDocumentsFolder() = 0;
    // False when the picture could not be made the wallpaper (the reason is
    // logged).
    virtual bool SetDesktopWallpaper(const std::string& imagePath) = 0;
    virtual std::wstring GetClipboardText() = 0;
    virtual std::string GetLanguage() = 0;
    virtual std::wstring GetPlatformName() = 0;
    virtual std::string GetGuiMapSuffix() = 0;

    // --- Linux additions ---

    // The program's arguments, given by main().
    virtual void SetCommandLine(int argc, char** argv) = 0;
    // What identifies "the same program" for CheckSingleInstance.
    virtual void SetInstanceKey(const std::string& key) = 0;
    // The file whose lock a running copy holds (in its save folder).
    virtual void SetInstanceLockFile(const std::string& path) = 0;
    // True once per raise request that a second copy sent to this one.
    virtual bool TakeRaiseRequest() = 0;
    // Where InitScreenMetrics reads the screen from (tests, and the window
    // once video is up). Without one it asks the display system.
    virtual void SetScreenQuery(ScreenQuery query) = 0;

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    int DesignWidth() const { return designWidth_; }
    int DesignHeight() const { return designHeight_; }

    // Conversions without warnings, for internal use (file names).
    // Shows a fatal error in a message box when a display is there; headless
    // runs (the offscreen and dummy video drivers of tests) get none, as
    // nothing would close it.
    static void ShowFatalMessage(const std::string& text);

    // A request to end the program, and the watcher that makes it end.
    //
    // CatchQuitSignals (first thing in main) catches SIGTERM, SIGINT and
    // SIGHUP, whose handler only sets the request (on whichever thread the
    // signal lands, busy or waiting), and starts the quit watcher, a thread
    // of its own that a request wakes at once; the window's close reaches
    // it too (the window installs a close probe, which asks the window
    // system from a thread of its own every 50 ms while the main loop
    // stands still). The main loop ends when the request is set, and code
    // that may run long looks at it too (the script host abandons a script
    // call for it). The main thread says when it has left its loop
    // (QuitTakenUp).
    // When it has not within kQuitGraceMs of the request (whatever the
    // machine's load: a player who closes the game sees it go; a build with
    // the sanitizers, which runs its passes several times slower and is
    // only ever tested, has kSanitizedSlowdown times as long), or its
    // shutdown has not ended kShutdownLimitMs later, the watcher ends the process at once
    // (the system's exit of every thread with kForcedEndStatus, after a
    // line in the log when the log is free that gives the time it measured,
    // running nothing of the program's): every file of the
    // player is written to a temporary file and renamed over the old one
    // (WriteFileAtomic), and a save stands in the players file only once
    // its file is whole, so an end at any instant leaves the old files or
    // the new ones, never half of one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr int kSanitizedSlowdown = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    static constexpr int kSanitizedSlowdown = 8;
#else
    static constexpr int kSanitizedSlowdown = 1;
#endif
#else
    static constexpr int kSanitizedSlowdown = 1;
#endif
    static constexpr int kQuitGraceMs = 800 * kSanitizedSlowdown;
    static constexpr int kShutdownLimitMs = 30000;
    // The process's status when the watcher ends it (its shutdown skipped).
    static constexpr int kForcedEndStatus = 1;
    static void CatchQuitSignals();
    static void RequestQuit();
    static bool QuitRequested();
    // Forgets the request (tests).
    static void ClearQuitRequest();
    // Milliseconds since the first quit request of the run (-1: none).
    static int64_t MsSinceQuitRequest();
    // The main thread has left its loop for the shutdown; when a request
    // ended the loop, the log says how long after it ("Quit: taken up <n>
    // ms after the request").
    static void QuitTakenUp();
    // One pass of the main loop (the watcher asks the close probe only
    // while these stop coming).
    static void MainLoopPass();
    // The pass now waits for input up to this long (a window close ends
    // the wait): the loop stands still only once the wait is over.
    static void MainLoopWaits(int milliseconds);
    // The processor time the calling thread has used, in milliseconds.
    static uint64_t ThreadCpuMilliseconds();
    // True when the window was asked to close; called on the watcher's
    // thread. Empty: none.
    static void SetCloseProbe(std::function<bool()> probe);
    // Stops the watcher (the end of main); the handler stays.
    static void StopQuitWatcher();

    static std::string Utf8FromWide(const std::wstring& text);
    static std::wstring WideFromUtf8(const std::string& text);

    // A whole file mapped read-only into memory, released with the object.
    class MappedFile {
    public:
        virtual ~MappedFile() = default;
        const uint8_t* Data() const { return data_; }
        uint64_t Size() const { return size_; }

    protected:
        const uint8_t* data_ = nullptr;
        uint64_t size_ = 0;
    };
    // Null when the file cannot be opened or mapped. Independent of the
    // Platform object's life: the resource pack outlives it.
    static std::unique_ptr<MappedFile> MapReadOnly(const std::string& path);

    // The one way every file kept for the player (players file, saved games,
    // their variants, copied extras) is written: into path + ".tmp" in the
    // same folder, synced to the disk, renamed over the old file, then the
    // folder synced. The temporary file is created anew, never through a
    // link; one left over by a killed run is replaced. False with a warning
    // when any step fails (reason, when given, gets the system's words for
    // it); the old file is then whole and the temporary file is gone.
    static bool WriteFileAtomic(const std::string& path, const std::string& content, std::string* reason = nullptr);
    // The one way a log (and any file written in place rather than through
    // WriteFileAtomic) is opened: truncated to nothing, never written
    // through a link. A link at the name (a symbolic link, or a second name
    // of another file) is removed and a file of its own made in its place;
    // what it pointed at is never touched. False when no plain file can be
    // had there (a folder, a device or a FIFO at the name, no rights).
    // replaced, when given, tells whether a link was removed.
    static bool OpenFileToWrite(std::ofstream& stream, const std::string& path, bool* replaced = nullptr);
    // Off: the write helper skips its syncs (the fuzz targets, which write
    // thousands of files a second and never lose power). On by default.
    static void SetWriteSyncs(bool on);

    // The user's home folder (empty when unknown), and a path with it
    // written as "~" for the player to read.
    static std::string HomeFolder();
    static std::string ShortenedForDisplay(const std::string& path);

    // Gives the memory the heap holds free back to the system. The
    // allocator keeps freed blocks for later requests, so what a level or
    // the loading screen freed would otherwise stay resident; called once
    // loading has ended. A level change does not call it: the next level
    // takes the memory the last one freed, and the return holds the heap's
    // lock, and so every allocation of the frames, while the pages go.
    static void ReturnFreedMemory();
    // How many times ReturnFreedMemory has run.
    static unsigned FreedMemoryReturns();
    // Has every thread allocate from the one heap the main thread uses, so
    // that the memory the main thread made resident (MakeHeapResident)
    // serves a load done on a worker thread too, and what one thread frees
    // another takes, instead of each thread growing a heap of its own.
    // First thing in main, before any thread starts: a thread keeps the
    // heap it allocated from first.
    static void ShareOneHeap();
    // Gives the calling thread a smaller share of the processor than the
    // main thread's: work done behind the frames (a level's map loaded
    // ahead, pictures built while the loading screen shows) then takes
    // what the frames leave on a busy machine instead of stretching them.
    static void RunBehindFrames();

    // Memory made resident ahead of the allocations about to need it (see
    // MakeHeapResident). Destroying it waits for the pages still being
    // touched.
    class ResidentHeap {
    public:
        ResidentHeap() = default;
        ~ResidentHeap();
        ResidentHeap(const ResidentHeap&) = delete;
        ResidentHeap& operator=(const ResidentHeap&) = delete;
        // Until every page has been touched and the blocks freed.
        void Wait();
        // The bytes being made resident.
        size_t Bytes() const { return bytes_; }

    private:
        friend class Platform;
        struct Work;
        std::unique_ptr<Work> work_;
        size_t bytes_ = 0;
    };
    // Makes about `bytes` of this thread's heap resident, for the blocks it
    // is about to allocate (a level's pictures while the logos show): the
    // first touch of memory new to the process is slow (a fault for every
    // page), and a load would otherwise pay it. The blocks are allocated
    // here, their pages touched on a thread of its own (the call returns at
    // once) and then freed; the heap keeps them, and the allocations that
    // follow take them. From the first call on, blocks of up to
    // kLargestHeapBlock come from the heap rather than from a mapping of
    // their own (which would be new memory every time); the free end of the
    // heap is kept until ReturnFreedMemory, which hands back everything free
    // as before. At most kMostResident is made resident; 0 does nothing,
    // and neither does a build with the address or thread sanitizer, whose
    // allocators keep no such heap (Bytes() is 0 there).
    static constexpr size_t kLargestHeapBlock = size_t(32) << 20;
    static constexpr size_t kMostResident = size_t(128) << 20;
    static std::unique_ptr<ResidentHeap> MakeHeapResident(size_t bytes);
    // Gives the whole pages inside a block about to be freed back to the
    // system, for a block of at least kLeastReleasedBlock: a freed block in
    // the middle of the heap otherwise stays resident until a later block
    // takes its place, and the large, short-lived ones (a picture's decoded
    // pixels, freed once they are a texture) leave holes of megabytes that
    // the next level's blocks of other sizes fit only in part. The block's
    // contents are lost (the pages read as zeros); the allocator's records
    // lie outside it. Nothing is given back while memory made resident
    // (MakeHeapResident) waits for the blocks it is for: they would meet the
    // pages given back afresh. That wait ends at ResidentMemoryUsed.
    static constexpr size_t kLeastReleasedBlock = size_t(1) << 20;
    static void ReleasePagesBeforeFree(void* block, size_t bytes);
    // The blocks that memory made resident was for have been allocated (the
    // level it was made for is in).
    static void ResidentMemoryUsed();

protected:
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int designWidth_ = 0;
    int designHeight_ = 0;
};

// Converts with validation: false on invalid UTF-8 / invalid code points.
bool DecodeUtf8(const std::string& text, std::wstring& out);
bool EncodeUtf8(const std::wstring& text, std::string& out);

// One directory search: every file matching the pattern's wildcard first,
// then every subfolder of the pattern's folder ("." and ".." skipped).
class FileIterator {
public:
    explicit FileIterator(std::string pattern);
    virtual ~FileIterator() = default;

    void Start();
    // Moves the active listing forward and takes the next entry.
    bool Next();
    // Takes the entry the active listing is on (after the caller moved it).
    void Advance();
    virtual void UpdateFlags();

    bool valid = false;
    bool isDirectory = false;
    bool hidden = false;
    bool system = false;
    bool readOnly = false;
    std::string currentName;
    // A search over the resource pack keeps the key of its last reported
    // entry here.
    std::string lastMatch;
    std::string pattern;
    int phase = 2; // 0 files, 1 folders, 2 over

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::vector<std::string> files_;
    std::vector<std::string> dirs_;
    size_t fileIndex_ = 0;
    size_t dirIndex_ = 0;
};
