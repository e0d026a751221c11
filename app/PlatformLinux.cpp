// The Linux form of the platform layer. Together with the window and the
// renderer this is the only code that talks to the operating system.
#include "app/Platform.h"

#include "app/Clock.h"
#include "app/DesignSize.h"
#include "app/ParseUtils.h"
#include "app/PlayerFiles.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <malloc.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Monotonic milliseconds: the quit watcher's times and how often the
// single-instance socket is looked at.
uint64_t MonotonicMs()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

std::string GetEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = GetEnv("HOME");
    if (!home.empty())
        return home;
    if (passwd* pw = getpwuid(getuid()))
        if (pw->pw_dir)
            return pw->pw_dir;
    return {};
}

std::string ExecutablePath()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

// Creates the folder when it is missing; false (with the warning) when it
// cannot be made.
bool EnsureFolder(const std::string& path)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return true;
    fs::create_directory(path, ec);
    if (ec && !fs::is_directory(path)) {
        LogWarning("Could not create directory: " + path);
        return false;
    }
    return true;
}

bool DefaultScreenQuery(Platform::ScreenInfo& info)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    info.width = mode.w;
    info.height = mode.h;
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0) {
        info.dpiX = hdpi;
        info.dpiY = vdpi;
    } else {
        info.dpiX = info.dpiY = 0;
    }
    return true;
}

// round(value * 96 / dpi), as MulDiv does it.
int MulDivRound(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return value;
    int64_t product = int64_t(value) * numerator;
    int64_t half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

class PlatformLinux : public Platform {
public:
    ~PlatformLinux() override
    {
        if (instanceSocket_ >= 0)
            close(instanceSocket_);
        if (lockFd_ >= 0)
            close(lockFd_);
    }

    bool CheckSingleInstance() override
    {
        // The lock of a file in the save folder decides: it is the user's
        // own and the kernel frees it when the process dies, however it
        // dies. The socket only carries the raise request; it is named per
        // user, and a name someone else holds costs only that request.
        std::string name = "tindervale-" + std::to_string(getuid()) + "-" + std::to_string(Fnv1a(instanceKey_));
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof(addr.sun_path) - 2));
        socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::min(name.size(), sizeof(addr.sun_path) - 2));

        bool locked = false;
        if (!lockPath_.empty() && lockFd_ < 0) {
            int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    lockFd_ = fd;
                    locked = true;
                } else {
                    const bool held = errno == EWOULDBLOCK;
                    close(fd);
                    if (held) {
                        SendRaise(addr, len);
                        return true;
                    }
                }
            }
        }

        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false; // cannot tell; run
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd, 4) == 0) {
            instanceSocket_ = fd;
            return false;
        }
        close(fd);
        if (locked)
            return false; // the folder is ours; nobody can ask us to raise
        SendRaise(addr, len);
        return true;
    }

    void SendRaise(const sockaddr_un& addr, socklen_t len)
    {
        // Another copy holds the name: ask it to raise its window.
        int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client >= 0) {
            if (connect(client, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
                const char message[] = "raise\n";
                ssize_t ignored = write(client, message, sizeof(message) - 1);
                (void)ignored;
            }
            close(client);
        }
    }

    bool TakeRaiseRequest() override
    {
        if (instanceSocket_ < 0)
            return false;
        // Asked every pass of the main loop, the socket is looked at a few
        // times a second only: a second copy's request waits that long at
        // most, and a loop standing still does not pay a system call each
        // pass for it.
        const int64_t nowMs = int64_t(MonotonicMs());
        if (raiseLookedAtMs_ >= 0 && nowMs - raiseLookedAtMs_ < kRaiseLookMs)
            return false;
        raiseLookedAtMs_ = nowMs;
        bool raised = false;
        for (;;) {
            int peer = accept4(instanceSocket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0)
                break;
            raised = true;
            close(peer);
        }
        return raised;
    }

    void SetInstanceKey(const std::string& key) override { instanceKey_ = key; }
    void SetInstanceLockFile(const std::string& path) override { lockPath_ = path; }
    void SetScreenQuery(ScreenQuery query) override { screenQuery_ = std::move(query); }

    void InitScreenMetrics() override
    {
        ScreenInfo info;
        bool ok = screenQuery_ ? screenQuery_(info) : DefaultScreenQuery(info);
        if (!ok) {
            LogWarning("Cannot read the screen metrics; assuming 1024x768.");
            info = ScreenInfo { 1024, 768, 96.0f, 96.0f };
        }
        screenWidth_ = info.width;
        screenHeight_ = info.height;
        int dpiX = 96, dpiY = 96;
        if (info.dpiX > 0 && info.dpiY > 0) {
            dpiX = int(info.dpiX + 0.5f);
            dpiY = int(info.dpiY + 0.5f);
            std::ostringstream line;
            line << "Window  _dpiX = " << dpiX << ", _dpiY = " << dpiY;
            LogLine(line.str());
        }
        designWidth_ = MulDivRound(screenWidth_, 96, dpiX);
        designHeight_ = MulDivRound(screenHeight_, 96, dpiY);
        {
            std::ostringstream line;
            line << "OriginalDPIScreen   Width = " << designWidth_ << ", Height = " << designHeight_;
            LogLine(line.str());
        }
        {
            std::ostringstream line;
            line << "SystemMetrics   Width = " << screenWidth_ << ", Height = " << screenHeight_;
            LogLine(line.str());
        }
        designWidth_ = std::max(designWidth_, screenWidth_);
        designHeight_ = std::max(designHeight_, screenHeight_);
    }

    void GetWindowSize(int& width, int& height, bool& fullScreen, bool /*stretch*/) override
    {
        VarDB* vars = VarDB::Instance();
        int minH = vars->GetInt("WindowMinHeight", kDesignHeight);
        int minW = vars->GetInt("WindowMinWidth", kDesignWidth);
        if (!fullScreen && (screenWidth_ < minW || screenHeight_ < minH))
            fullScreen = true;
        if (fullScreen) {
            width = screenWidth_;
            height = screenHeight_;
            return;
        }
        // Single precision on purpose: the sizes of existing windows depend
        // on it (1024x768 gives 837x627, not 837x628).
        float kW = 1.0f, kH = 1.0f;
        int hBorder = vars->GetInt("WindowHBorder", 140);
        int wBorder = vars->GetInt("WindowWBorder", 10);
        int W = designWidth_, H = designHeight_;
        bool tall = H > hBorder + kDesignHeight;
        bool wide = W > wBorder + kDesignWidth;
        if (tall && !wide) {
            kW = float(W - wBorder) / float(kDesignWidth);
        } else if (!tall && wide) {
            kH = float(H - hBorder) / float(kDesignHeight);
        } else if (!tall && !wide) {
            kW = float(W - wBorder) / float(kDesignWidth);
            kH = float(H - hBorder) / float(kDesignHeight);
            std::ostringstream line;
            line << "Window Double koefW = " << kW << ", koefH = " << kH;
            LogLine(line.str());
            if (kW <= kH)
                kH = 1.0f;
            else
                kW = 1.0f;
        }
        std::ostringstream line;
        line << "Window  koefW = " << kW << ", koefH = " << kH;
        LogLine(line.str());
        // The factors are single precision; the products are not rounded
        // back to it (that would turn 627.99998 into 628).
        width = int(double(kDesignWidth) * double(kW) * double(kH));
        height = int(double(kDesignHeight) * double(kW) * double(kH));
    }

    bool SetWorkingDirectory() override
    {
        std::string exe = ExecutablePath();
        size_t slash = exe.rfind('/');
        if (slash == std::string::npos)
            return false;
        return chdir(exe.substr(0, slash + 1).c_str()) == 0;
    }

    uint32_t GetTicks() override { return CurrentClock().Ticks(); }

    std::wstring GetSaveFolder(const std::string& projectName, bool /*allUsers*/) override
    {
        // There is no machine-wide writable data folder for ordinary users
        // here, so "all users" shares the per-user folder.
        std::string base = GetEnv("XDG_DATA_HOME");
        if (base.empty() || base[0] != '/') {
            std::string home = HomeFolder();
            if (home.empty()) {
                LogWarning("Cannot retrieve LOCAL_APPDATA folder location.");
                return {};
            }
            base = home + "/.local/share";
        }
        std::error_code ec;
        if (!fs::is_directory(base, ec)) {
            fs::create_directories(base, ec);
            if (!fs::is_directory(base, ec)) {
                LogWarning("Could not create directory: " + base);
                return {};
            }
        }
        // The project name names one folder inside the maker's folder and
        // nothing else: "../x" or "a/b" would put the logs and the players
        // file anywhere.
        if (!IsBareFileName(projectName)) {
            LogWarning("ProjectName is not a plain folder name, nothing is saved: " + projectName);
            return {};
        }
        std::string maker = base + "/Tindervale";
        if (!EnsureFolder(maker))
            return {};
        std::wstring project = ToWide(projectName, false);
        if (project.empty() && !projectName.empty())
            return {};
        std::string path = maker + "/" + Utf8FromWide(project);
        if (!EnsureFolder(path))
            return {};
        return WideFromUtf8(path) + L"/";
    }

    void OpenURL(const std::string& target) override
    {
        std::string lower = target.substr(0, 8);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
            LogWarning("Only http and https links are opened: " + target);
            return;
        }
        std::string program = "xdg-open";
        std::vector<char*> argv = { program.data(), const_cast<char*>(target.c_str()), nullptr };
        pid_t pid = 0;
        if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            LogWarning("Could not start xdg-open for: " + target);
            return;
        }
        // Reap the child without making the caller wait for the browser.
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    }

    std::wstring ToWide(const std::string& text, bool ansi) override
    {
        std::wstring out;
        if (ansi) {
            out.reserve(text.size());
            for (unsigned char c : text)
                out.push_back(wchar_t(c)); // Latin-1
            return out;
        }
        if (!DecodeUtf8(text, out)) {
            LogWarning("Invalid UTF-8 sequence.");
            return {};
        }
        return out;
    }

    std::string FromWide(const std::wstring& text, bool ansi) override
    {
        std::string out;
        if (ansi) {
            out.reserve(text.size());
            for (wchar_t c : text)
                out.push_back(uint32_t(c) < 256 ? char(c) : '?');
            return out;
        }
        if (!EncodeUtf8(text, out)) {
            LogWarning("UTF-8 to ANSI error in conversion.");
            return {};
        }
        return out;
    }

    void SetCommandLine(int argc, char** argv) override
    {
        args_.clear();
        for (int i = 0; i < argc; ++i)
            args_.emplace_back(argv[i] ? argv[i] : "");
    }

    bool GetResourcesDir(std::string& folder, std::string& argument) override
    {
        argument = args_.size() >= 2 ? args_[1] : std::string("resources/");
        std::string exe = ExecutablePath();
        fs::path exeFolder = fs::path(exe).parent_path();
        std::error_code ec;
        if (!exeFolder.empty())
            fs::current_path(exeFolder, ec);
        fs::path result = exeFolder;
        if (!argument.empty()) {
            fs::path arg(argument);
            result = arg.is_absolute() ? arg : exeFolder / arg;
        }
        folder = result.lexically_normal().string();
        if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
            folder += "/";
        return fs::is_directory(folder, ec);
    }

    std::string GetDocumentsFolder() override
    {
        std::string home = HomeFolder();
        std::string config = GetEnv("XDG_CONFIG_HOME");
        if (config.empty() || config[0] != '/')
            config = home + "/.config";
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            const std::string key = "XDG_DOCUMENTS_DIR=";
            if (line.rfind(key, 0) != 0)
                continue;
            std::string value = line.substr(key.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.rfind("$HOME", 0) == 0)
                value = home + value.substr(5);
            while (value.size() > 1 && value.back() == '/')
                value.pop_back();
            if (!value.empty() && value[0] == '/')
                return value;
        }
        return home.empty() ? std::string() : home + "/Documents";
    }

    bool SetDesktopWallpaper(const std::string& imagePath) override
    {
        LogWarning("Setting the desktop wallpaper is not supported on this system: " + imagePath);
        return false;
    }

    std::wstring GetClipboardText() override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText())
            return {};
        char* text = SDL_GetClipboardText();
        if (!text)
            return {};
        std::string narrow(text);
        SDL_free(text);
        return ToWide(narrow, false);
    }

    std::string GetLanguage() override { return VarDB::Instance()->GetString("TextLocaleString", "en"); }
    std::wstring GetPlatformName() override { return L"Linux"; }
    std::string GetGuiMapSuffix() override { return "win"; }

private:
    std::vector<std::string> args_;
    std::string instanceKey_ = "tindervale";
    int instanceSocket_ = -1;
    // When the socket was last looked at for a raise request (monotonic
    // milliseconds; -1: never), and how often it is.
    int64_t raiseLookedAtMs_ = -1;
    static constexpr int64_t kRaiseLookMs = 250;
    std::string lockPath_;
    int lockFd_ = -1;
    ScreenQuery screenQuery_;
};

} // namespace

std::unique_ptr<Platform> Platform::Make() { return std::make_unique<PlatformLinux>(); }

// ---------------------------------------------------------------------------
// Read-only file mappings

namespace {

class PosixMappedFile : public Platform::MappedFile {
public:
    PosixMappedFile(void* address, uint64_t size, std::vector<uint8_t> copy) : address_(address), copy_(std::move(copy))
    {
        data_ = address ? static_cast<const uint8_t*>(address) : copy_.data();
        size_ = address ? size : copy_.size();
    }
    ~PosixMappedFile() override
    {
        if (address_)
            munmap(address_, size_t(size_));
    }

private:
    void* address_;
    std::vector<uint8_t> copy_; // an empty file cannot be mapped
};

} // namespace

namespace {

std::atomic<bool> g_quitRequested { false };
static_assert(std::atomic<bool>::is_always_lock_free, "the quit request is set from a signal handler");
// When the first request of the run came (monotonic milliseconds; 0: none
// yet): the watcher counts its grace from here and says what it measured.
std::atomic<uint64_t> g_quitRequestedAt { 0 };
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the request's time is set from a signal handler");
// The writing end of the quit watcher's wake pipe (-1: none yet): a byte
// written wakes the watcher at once. write() may be called from a signal
// handler.
std::atomic<int> g_watcherWakeFd { -1 };
static_assert(std::atomic<int>::is_always_lock_free, "the wake pipe is written from a signal handler");

void WakeWatcher()
{
    const int fd = g_watcherWakeFd.load();
    if (fd < 0)
        return;
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake.
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

void OnQuitSignal(int /*signal*/) { Platform::RequestQuit(); }

// The quit watcher's state: the times are monotonic milliseconds, 0 for
// "not yet".
struct QuitWatcher {
    std::mutex mutex;
    // The watcher sleeps on the pipe's reading end until its next deadline
    // or a byte (a quit request, the stop).
    int wakeRead = -1;
    std::thread thread;
    std::thread probeThread;
    bool stopping = false;
    // Set by the watcher at a tick that finds the main loop standing still;
    // the probe's thread sleeps until then.
    bool probeWanted = false;
    std::condition_variable probeWake;
    // Held while the probe runs: a new probe (or none) waits for the one
    // under way, so the window is never gone under it.
    std::mutex probeMutex;
    std::function<bool()> closeProbe;
    // When the main loop's last pass began, or, while it waits for input,
    // when its wait ends (monotonic milliseconds; 0: no pass yet).
    std::atomic<uint64_t> lastPass { 0 };
    // While the watcher sleeps until the main loop would stand still: until
    // when (0: it sleeps for something else, or not at all). A pass or a
    // wait that brings that time forward wakes it.
    std::atomic<uint64_t> watchingPassesUntil { 0 };
    std::atomic<uint64_t> takenUpAt { 0 };
    uint64_t requestSeenAt = 0;
};

QuitWatcher& Watcher()
{
    static QuitWatcher* watcher = new QuitWatcher; // lives to the process's end
    return *watcher;
}

// Ends the process now: a line in the log when the log is free (the main
// thread may hold it), one on stderr, then the system's exit of every
// thread, without running anything of the program's (its objects may be in
// any state) nor of a checking library's (a leak check over a heap in use
// would take seconds and report what is simply live). The status says the
// end was forced: the shutdown and its last save were skipped.
[[noreturn]] void EndProcessNow(const std::string& why)
{
    const std::string line = "Quit: " + why + "; the process ends now";
    TryLogWarning(line);
    const std::string err = "!Warning: " + line + "\n";
    ssize_t ignored = write(2, err.data(), err.size());
    (void)ignored;
    syscall(SYS_exit_group, Platform::kForcedEndStatus);
    _exit(Platform::kForcedEndStatus);
}

// "(<measured> ms after <since>; its <what> is <limit> ms)"
std::string Measured(uint64_t measured, const char* since, const char* what, int limit)
{
    return " (" + std::to_string(measured) + " ms after " + since + "; its " + what + " is " + std::to_string(limit)
        + " ms)";
}

// How long the main loop may stand still before the close probe is asked.
constexpr uint64_t kStalledMs = 100;

// While the main loop stands still (or has not begun) the close probe is
// asked at every tick.
constexpr int kTickMs = 50;
// A request wakes the watcher at once and the grace is counted from then;
// a close is seen within a tick: the process ends within a second of the
// request.
static_assert(Platform::kQuitGraceMs / Platform::kSanitizedSlowdown + 2 * kTickMs <= 1000);

// Sleeps until the deadline (monotonic milliseconds) or a byte in the wake
// pipe, which it empties.
void SleepUntil(QuitWatcher& watcher, uint64_t deadline)
{
    const uint64_t now = MonotonicMs();
    // Without the pipe nothing wakes it: it looks every tick.
    const uint64_t longest = watcher.wakeRead < 0 ? kTickMs : 60000;
    const int timeout = deadline <= now ? 0 : int(std::min<uint64_t>(deadline - now, longest));
    pollfd wake { watcher.wakeRead, POLLIN, 0 };
    if (poll(&wake, 1, timeout) > 0 && (wake.revents & POLLIN) != 0) {
        char bytes[64];
        while (read(watcher.wakeRead, bytes, sizeof bytes) > 0) {
        }
    }
}

// The watcher's loop. It wakes when something can be due, and only then:
// at a quit request (set by the signals' handler on whichever thread took
// the signal, by the close probe or by the game; each writes to the wake
// pipe), at the end of the grace of a request seen, at the shutdown's
// limit, and once the main loop has stood still for kStalledMs, from when
// at every tick while it stands still.
void WatchQuit()
{
    QuitWatcher& watcher = Watcher();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(watcher.mutex);
            if (watcher.stopping)
                return;
        }
        const uint64_t now = MonotonicMs();
        const uint64_t takenUp = watcher.takenUpAt.load();
        uint64_t deadline;
        bool watchingPasses = false;
        if (takenUp != 0) {
            if (now - takenUp >= uint64_t(Platform::kShutdownLimitMs))
                EndProcessNow("the shutdown did not end within its limit"
                    + Measured(now - takenUp, "the quit was taken up", "limit", Platform::kShutdownLimitMs));
            deadline = takenUp + uint64_t(Platform::kShutdownLimitMs);
        } else if (Platform::QuitRequested()) {
            // The grace counts from the request itself (the signal's
            // handler notes its time), else from when the watcher saw it.
            if (watcher.requestSeenAt == 0) {
                const uint64_t requested = g_quitRequestedAt.load();
                watcher.requestSeenAt = requested != 0 && requested <= now ? requested : now;
            }
            if (now - watcher.requestSeenAt >= uint64_t(Platform::kQuitGraceMs))
                EndProcessNow("the main thread did not take the quit request up in time"
                    + Measured(now - watcher.requestSeenAt, "the request", "grace", Platform::kQuitGraceMs));
            deadline = watcher.requestSeenAt + uint64_t(Platform::kQuitGraceMs);
        } else {
            watcher.requestSeenAt = 0;
            // The close probe is asked at each tick while the main loop
            // stands still (or has not begun) and nobody asked to quit.
            const uint64_t lastPass = watcher.lastPass.load();
            const bool stalled = lastPass == 0 || (now > lastPass && now - lastPass >= kStalledMs);
            if (stalled) {
                {
                    std::lock_guard<std::mutex> lock(watcher.mutex);
                    watcher.probeWanted = true;
                }
                watcher.probeWake.notify_one();
                deadline = now + kTickMs;
            } else {
                deadline = lastPass + kStalledMs;
                watchingPasses = true;
            }
        }
        watcher.watchingPassesUntil.store(watchingPasses ? deadline : 0);
        // A pass that came in between is seen at the next round.
        if (!watchingPasses || watcher.lastPass.load() + kStalledMs >= deadline)
            SleepUntil(watcher, deadline);
        watcher.watchingPassesUntil.store(0);
    }
}

// The close probe runs on a thread of its own: asking the window system
// may wait on a lock the stalled main thread holds, and the watcher must
// not wait with it. It sleeps until the watcher wants a probe, so a main
// loop that runs costs it nothing.
void ProbeClose()
{
    QuitWatcher& watcher = Watcher();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(watcher.mutex);
            watcher.probeWake.wait(lock, [&] { return watcher.stopping || watcher.probeWanted; });
            if (watcher.stopping)
                return;
            watcher.probeWanted = false;
        }
        std::lock_guard<std::mutex> lock(watcher.probeMutex);
        if (watcher.closeProbe && watcher.closeProbe())
            Platform::RequestQuit();
    }
}

} // namespace

void Platform::RequestQuit()
{
    uint64_t none = 0;
    g_quitRequestedAt.compare_exchange_strong(none, std::max<uint64_t>(MonotonicMs(), 1));
    g_quitRequested.store(true);
    WakeWatcher();
}

bool Platform::QuitRequested() { return g_quitRequested.load(); }

void Platform::ClearQuitRequest()
{
    g_quitRequested.store(false);
    g_quitRequestedAt.store(0);
}

int64_t Platform::MsSinceQuitRequest()
{
    const uint64_t requested = g_quitRequestedAt.load();
    if (requested == 0)
        return -1;
    const uint64_t now = MonotonicMs();
    return now > requested ? int64_t(now - requested) : 0;
}

void Platform::CatchQuitSignals()
{
    // The handler only sets the request and wakes the watcher (whatever
    // thread the signal lands on, the main thread included, busy or
    // waiting).
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        if (sigaction(signal, &action, nullptr) != 0)
            LogWarning(std::string("Cannot catch signal ") + std::to_string(signal) + ": " + std::strerror(errno));
    QuitWatcher& watcher = Watcher();
    std::lock_guard<std::mutex> lock(watcher.mutex);
    if (watcher.thread.joinable())
        return;
    if (watcher.wakeRead < 0) {
        // Made once; both ends live to the process's end.
        int ends[2];
        if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
            watcher.wakeRead = ends[0];
            g_watcherWakeFd.store(ends[1]);
        } else {
            LogWarning(std::string("Cannot make the quit watcher's pipe (it looks every tick): ")
                + std::strerror(errno));
        }
    }
    watcher.stopping = false;
    watcher.probeWanted = false;
    watcher.takenUpAt.store(0);
    watcher.lastPass.store(0);
    watcher.requestSeenAt = 0;
    watcher.thread = std::thread(WatchQuit);
    watcher.probeThread = std::thread(ProbeClose);
}

void Platform::QuitTakenUp()
{
    QuitWatcher& watcher = Watcher();
    if (watcher.takenUpAt.load() != 0)
        return;
    watcher.takenUpAt.store(MonotonicMs());
    // What the watcher's grace bounds, as the main thread measured it.
    const int64_t since = MsSinceQuitRequest();
    SystemDebug* log = SystemDebug::Peek();
    if (since >= 0 && log)
        log->Log("Quit: taken up " + std::to_string(since) + " ms after the request (its grace is "
            + std::to_string(kQuitGraceMs) + " ms)");
}

namespace {

// The main loop's pass began or its wait ends at this time: the watcher is
// woken when it sleeps a tick or more longer than the loop may now stand
// still (a pass after a long wait), and not otherwise: passes cost it no
// wakes.
void MarkPass(uint64_t at)
{
    QuitWatcher& watcher = Watcher();
    watcher.lastPass.store(at);
    const uint64_t until = watcher.watchingPassesUntil.load();
    if (until != 0 && at + kStalledMs + kTickMs < until)
        WakeWatcher();
}

} // namespace

void Platform::MainLoopPass() { MarkPass(MonotonicMs()); }

uint64_t Platform::ThreadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

void Platform::MainLoopWaits(int milliseconds) { MarkPass(MonotonicMs() + uint64_t(std::max(milliseconds, 0))); }

void Platform::SetCloseProbe(std::function<bool()> probe)
{
    QuitWatcher& watcher = Watcher();
    std::lock_guard<std::mutex> lock(watcher.probeMutex);
    watcher.closeProbe = std::move(probe);
}

void Platform::StopQuitWatcher()
{
    QuitWatcher& watcher = Watcher();
    std::thread thread, probeThread;
    {
        std::lock_guard<std::mutex> lock(watcher.mutex);
        watcher.stopping = true;
        thread = std::move(watcher.thread);
        probeThread = std::move(watcher.probeThread);
    }
    WakeWatcher();
    watcher.probeWake.notify_all();
    if (thread.joinable())
        thread.join();
    if (probeThread.joinable())
        probeThread.join();
    std::lock_guard<std::mutex> lock(watcher.mutex);
    watcher.stopping = false;
}

namespace {
// Set while memory made resident waits for its allocations: the free end of
// the heap is not trimmed meanwhile.
std::atomic<bool> g_keepingFreeTop { false };
std::atomic<unsigned> g_freedMemoryReturns { 0 };
// Set from memory made resident until the blocks it is for are allocated:
// large blocks freed meanwhile keep their pages (ReleasePagesBeforeFree).
std::atomic<bool> g_residentAwaited { false };

size_t PageBytes()
{
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : 4096;
}
}

void Platform::ReturnFreedMemory()
{
    // From here on the free end of the heap is trimmed as the allocator
    // would at most trim it by itself (twice its largest mapped block).
    if (g_keepingFreeTop.exchange(false))
        mallopt(M_TRIM_THRESHOLD, int(2 * kLargestHeapBlock));
    malloc_trim(0);
    ++g_freedMemoryReturns;
}

void Platform::ResidentMemoryUsed() { g_residentAwaited = false; }

unsigned Platform::FreedMemoryReturns() { return g_freedMemoryReturns; }

void Platform::ShareOneHeap() { mallopt(M_ARENA_MAX, 1); }

void Platform::RunBehindFrames()
{
    // A thread's own niceness (Linux keeps one per thread), counted from
    // the one the thread has, which the frames' thread has too: a game
    // started nicer keeps its work behind its frames. Refused, the thread
    // runs as before.
    constexpr int kBehindFrames = 5;
    constexpr int kNicest = 19;
    const id_t thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0)
        return;
    setpriority(PRIO_PROCESS, thread, std::min(now + kBehindFrames, kNicest));
}

struct Platform::ResidentHeap::Work {
    std::vector<void*> blocks;
    std::thread toucher;
};

Platform::ResidentHeap::~ResidentHeap() { Wait(); }

void Platform::ResidentHeap::Wait()
{
    if (work_ && work_->toucher.joinable())
        work_->toucher.join();
}

namespace {
// The address and thread sanitizers bring allocators of their own, which
// ignore mallopt and map every large block afresh: memory touched and freed
// ahead serves no later block there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAllocatorKeepsHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAllocatorKeepsHeap = false;
#else
constexpr bool kAllocatorKeepsHeap = true;
#endif
#else
constexpr bool kAllocatorKeepsHeap = true;
#endif
}

void Platform::ReleasePagesBeforeFree(void* block, size_t bytes)
{
    if (!block || bytes < kLeastReleasedBlock || g_residentAwaited)
        return;
    const uintptr_t page = PageBytes();
    const uintptr_t start = (uintptr_t(block) + page - 1) / page * page;
    const uintptr_t end = (uintptr_t(block) + bytes) / page * page;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

std::unique_ptr<Platform::ResidentHeap> Platform::MakeHeapResident(size_t bytes)
{
    auto heap = std::make_unique<ResidentHeap>();
    if (bytes == 0 || !kAllocatorKeepsHeap)
        return heap;
    bytes = std::min(bytes, kMostResident);
    // Set explicitly, the thresholds no longer follow the freed blocks (the
    // allocator raises them itself as large blocks are freed, the mapping
    // one at most to kLargestHeapBlock). Freed, the blocks join the free end
    // of the heap, which must then stay under the trimming threshold.
    mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock));
    mallopt(M_TRIM_THRESHOLD, int(bytes + 2 * kLargestHeapBlock));
    g_keepingFreeTop = true;
    g_residentAwaited = true;
    // Blocks well under the mapping threshold, so that they come from the
    // heap itself.
    static constexpr size_t kBlock = size_t(4) << 20;
    auto work = std::make_unique<ResidentHeap::Work>();
    for (size_t left = bytes; left > 0;) {
        const size_t size = std::min(left, kBlock);
        void* block = std::malloc(size);
        if (!block)
            break;
        work->blocks.push_back(block);
        heap->bytes_ += size;
        left -= size;
    }
    // On this thread the touching would hold up whatever it has to draw.
    auto touch = [](std::vector<void*> blocks, size_t total) {
        const size_t page = PageBytes();
        for (void* block : blocks) {
            const size_t size = std::min(total, kBlock);
            total -= size;
            auto* bytes = static_cast<volatile unsigned char*>(block);
            for (size_t at = 0; at < size; at += page)
                bytes[at] = 0;
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            std::free(*it);
    };
    try {
        work->toucher = std::thread(touch, work->blocks, heap->bytes_);
    } catch (const std::system_error&) {
        touch(work->blocks, heap->bytes_);
    }
    heap->work_ = std::move(work);
    return heap;
}

void Platform::ShowFatalMessage(const std::string& text)
{
    const std::string driver = GetEnv("SDL_VIDEODRIVER");
    if (driver == "offscreen" || driver == "dummy")
        return;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (current && (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0))
            return;
    }
    // No display to show it on: stderr has it already.
    if (GetEnv("DISPLAY").empty() && GetEnv("WAYLAND_DISPLAY").empty())
        return;
    std::string title = VarDB::Instance()->GetString("ProjectName", "");
    if (title.empty())
        title = "Error";
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

std::unique_ptr<Platform::MappedFile> Platform::MapReadOnly(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return nullptr;
    }
    uint64_t size = uint64_t(info.st_size);
    if (size == 0) {
        close(fd);
        return std::make_unique<PosixMappedFile>(nullptr, 0, std::vector<uint8_t>());
    }
    if (size > uint64_t(SIZE_MAX)) {
        close(fd);
        return nullptr;
    }
    void* address = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (address == MAP_FAILED)
        return nullptr;
    return std::make_unique<PosixMappedFile>(address, size, std::vector<uint8_t>());
}

namespace {

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Makes the folder's entries (a rename into it) durable.
bool SyncFolderOf(const std::string& path)
{
    std::string folder = fs::path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

namespace {

std::atomic<bool> g_writeSyncs { true };

} // namespace

void Platform::SetWriteSyncs(bool on) { g_writeSyncs.store(on); }

std::string Platform::HomeFolder() { return ::HomeFolder(); }

std::string Platform::ShortenedForDisplay(const std::string& path)
{
    std::string home = HomeFolder();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.size() > 1 && path.size() > home.size() && path.compare(0, home.size(), home) == 0
        && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

bool Platform::OpenFileToWrite(std::ofstream& stream, const std::string& path, bool* replaced)
{
    if (replaced)
        *replaced = false;
    // Opened without following a link and without waiting (a FIFO with no
    // reader fails at once instead of holding the game).
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(path.c_str(), flags, 0644);
    // A link at the name, symbolic or a second name of another file: only
    // the link goes, and a file of its own takes its place.
    bool relink = fd < 0 && errno == ELOOP;
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1) {
        close(fd);
        fd = -1;
        relink = true;
    }
    if (relink && unlink(path.c_str()) == 0) {
        fd = open(path.c_str(), flags | O_EXCL, 0644);
        if (replaced)
            *replaced = true;
    }
    if (fd < 0)
        return false;
    // Anything but a plain file (a device, a FIFO, a socket) is not written.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    // The stream opens the very file the descriptor holds, whatever the
    // name points at by now.
    stream.close();
    stream.clear();
    stream.open("/proc/self/fd/" + std::to_string(fd), std::ios::out | std::ios::binary);
    close(fd);
    return stream.is_open();
}

bool Platform::WriteFileAtomic(const std::string& path, const std::string& content, std::string* reason)
{
    const std::string temporary = path + ".tmp";
    const bool syncs = g_writeSyncs.load();
    auto fail = [&](const char* step) {
        int error = errno;
        unlink(temporary.c_str());
        if (reason)
            *reason = std::strerror(error);
        LogWarning("Cannot write " + path + " (" + step + ": " + std::strerror(error) + "); the old file is kept");
        return false;
    };
    // Created exclusively and never through a link: whatever stands at the
    // temporary name (a file left by a killed run, a link planted there) is
    // removed, not written through.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    BeforeFileCall("create", temporary);
    int fd = open(temporary.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && unlink(temporary.c_str()) == 0)
        fd = open(temporary.c_str(), flags, 0644);
    if (fd < 0) {
        int error = errno;
        if (reason)
            *reason = std::strerror(error);
        LogWarning("Cannot write " + path + " (create " + temporary + ": " + std::strerror(error) + "); the old file is kept");
        return false;
    }
    BeforeFileCall("write", temporary);
    if (!WriteAll(fd, content.data(), content.size())) {
        close(fd);
        return fail("write");
    }
    // The bytes reach the disk before the name points at them: after a
    // power cut the file is the old one or the new one, never a torn one.
    if (syncs && fsync(fd) != 0) {
        close(fd);
        return fail("sync");
    }
    if (close(fd) != 0)
        return fail("close");
    BeforeFileCall("rename", temporary);
    if (rename(temporary.c_str(), path.c_str()) != 0)
        return fail("rename");
    // The rename itself is made durable; the new file is in place already,
    // so a failure here is only reported.
    if (syncs && !SyncFolderOf(path)) {
        int error = errno;
        LogWarning("Cannot sync the folder of " + path + ": " + std::strerror(error));
    }
    return true;
}

// ---------------------------------------------------------------------------
// FileIterator

FileIterator::FileIterator(std::string searchPattern) : pattern(std::move(searchPattern)) {}

namespace {

bool LessIgnoreCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

} // namespace

void FileIterator::Start()
{
    files_.clear();
    dirs_.clear();
    fileIndex_ = dirIndex_ = 0;
    folder_.clear();

    std::string normalized = pattern;
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    size_t slash = normalized.rfind('/');
    std::string parent = slash == std::string::npos ? std::string(".") : normalized.substr(0, slash);
    if (parent.empty())
        parent = "/";
    std::string wildcard = slash == std::string::npos ? normalized : normalized.substr(slash + 1);
    if (wildcard == "*.*")
        wildcard = "*"; // the Windows form also matches names without a dot

    std::error_code ec;
    // Files matching the wildcard in the pattern's own folder.
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        std::string name = it->path().filename().string();
        if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            files_.push_back(name);
    }
    std::sort(files_.begin(), files_.end(), LessIgnoreCase);

    // Folders: of the nearest existing ancestor of the pattern.
    fs::path folder(normalized);
    while (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::path up = folder.parent_path();
        if (up == folder)
            break;
        folder = up;
    }
    if (!folder.empty() && fs::is_directory(folder, ec)) {
        folder_ = folder.string();
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_directory(typeError))
                dirs_.push_back(it->path().filename().string());
        }
        std::sort(dirs_.begin(), dirs_.end(), LessIgnoreCase);
    }

    phase = 0;
    currentName.clear();
    Advance();
}

bool FileIterator::Next()
{
    if (phase == 0)
        ++fileIndex_;
    else if (phase == 1)
        ++dirIndex_;
    Advance();
    return valid;
}

void FileIterator::Advance()
{
    if (phase == 2)
        return;
    if (phase == 0) {
        currentName = fileIndex_ < files_.size() ? files_[fileIndex_] : std::string();
        if (!currentName.empty()) {
            valid = true;
            UpdateFlags();
            return;
        }
        phase = 1;
    }
    if (dirIndex_ < dirs_.size()) {
        valid = true;
        isDirectory = true;
        hidden = system = readOnly = false;
        currentName = dirs_[dirIndex_];
        return;
    }
    phase = 2;
    valid = false;
    currentName.clear();
}

void FileIterator::UpdateFlags()
{
    std::string parent = pattern;
    std::replace(parent.begin(), parent.end(), '\\', '/');
    size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? std::string(".") : parent.substr(0, slash);
    struct stat info {};
    std::string path = parent + "/" + currentName;
    bool known = stat(path.c_str(), &info) == 0;
    isDirectory = known && S_ISDIR(info.st_mode);
    hidden = !currentName.empty() && currentName[0] == '.';
    system = false;
    readOnly = known && (info.st_mode & S_IWUSR) == 0;
}
