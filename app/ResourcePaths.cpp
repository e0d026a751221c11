#include "app/ResourcePaths.h"

#include "app/PakFile.h"
#include "app/PakInterface.h"
#include "app/ResourceStream.h"
#include "app/SystemDebug.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

std::mutex g_folderMutex;
std::string g_resourcesFolder = "resources/";
thread_local std::string t_searchFolder;
std::vector<std::string> g_readFolders; // absolute, dots resolved, ending in "/"
thread_local std::string t_dataFile;

std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::string NormalizeFolder(const std::string& folder)
{
    std::string out = Slashes(folder);
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out;
}

void SetResourcesFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_resourcesFolder = NormalizeFolder(folder);
}

std::string GetResourcesFolder()
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    return g_resourcesFolder;
}

std::string ExpandResourcesPrefix(const std::string& path)
{
    if (StartsWith(path, "resources/") || StartsWith(path, "resources\\"))
        return Slashes(GetResourcesFolder() + path.substr(10));
    return Slashes(path);
}

std::string CollapseResourcesPrefix(const std::string& path)
{
    std::string folder = GetResourcesFolder();
    if (!folder.empty()) {
        std::string stem = folder.substr(0, folder.size() - 1);
        std::string slashed = Slashes(path);
        // The folder must end there: "resources2/x" is not under "resources/".
        if (StartsWith(slashed, stem) && (slashed.size() == stem.size() || slashed[stem.size()] == '/'))
            return "resources" + slashed.substr(stem.size());
    }
    return Slashes(path);
}

void SetResourceSearchFolder(const std::string& folder) { t_searchFolder = ExpandResourcesPrefix(folder); }

std::string GetResourceSearchFolder() { return t_searchFolder; }

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return folder;
    if (folder.empty())
        return name;
    char last = folder.back();
    if (last == '/' || last == '\\' || last == ':')
        return folder + name;
    return folder + "/" + name;
}

std::string ResolveDots(const std::string& path)
{
    std::string slashed = Slashes(path);
    bool absolute = !slashed.empty() && slashed[0] == '/';
    bool trailing = !slashed.empty() && slashed.back() == '/';
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= slashed.size()) {
        size_t next = slashed.find('/', pos);
        if (next == std::string::npos)
            next = slashed.size();
        std::string part = slashed.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    if (trailing && !parts.empty())
        out += '/';
    return out;
}

namespace {

// Whether the joined candidate can be a file at all: on disk, its first
// part below the folder must be an entry of the folder (letter case aside).
// Maps name most of their pictures in full ("resources/..."), and following
// such a joined path into folders that are not there, part by part, was most
// of what loading a map's nodes cost. A candidate that climbed out of the
// folder with ".." and a packed file are looked up as they are.
bool MayLieInFolder(const std::string& folder, const std::string& candidate)
{
    if (const PakInterface* reader = PakInterface::Instance())
        if (reader->FindEntry(candidate))
            return true;
    std::string base = ResolveDots(folder);
    if (base.empty() || base.back() != '/')
        base += '/';
    if (candidate.size() <= base.size() || candidate.compare(0, base.size(), base) != 0)
        return true;
    return !FindPathIgnoreCase(candidate.substr(0, candidate.find('/', base.size()))).empty();
}

} // namespace

std::string ResolveResourcePath(const std::string& path)
{
    std::string expanded = ExpandResourcesPrefix(path);
    const std::string& folder = t_searchFolder;
    if (!folder.empty()) {
        std::string candidate = ResolveDots(JoinPath(folder, expanded));
        if (MayLieInFolder(folder, candidate) && ResourceExists(candidate))
            return candidate;
    }
    return expanded;
}

std::string AppendWildcard(const std::string& folder) { return JoinPath(folder, "*"); }

std::string FileIdentity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    return ResolveDots(path);
}

bool FolderWalk::Enter(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return seen_.emplace(uint64_t(info.st_dev), uint64_t(info.st_ino)).second;
    return names_.insert(ResolveDots(folder)).second;
}

namespace {

// Folders inside folders are walked this deep; deeper ones are left with a
// warning (no game keeps its files that deep; a chain of folders made to
// exhaust the walk is stopped).
constexpr int kDeepestFolder = 32;

bool WalkFolder(FolderWalk& walk, const std::string& folder, int depth, bool recursive, const std::string& logPrefix,
    const std::function<bool(const std::string& path)>& action)
{
    bool result = true;
    if (depth > kDeepestFolder) {
        LogWarning("Folder " + folder + " lies deeper than " + std::to_string(kDeepestFolder)
            + " folders; not walked");
        return true;
    }
    if (!walk.Enter(folder)) {
        LogWarning("Folder " + folder + " is walked already (a link leads back to it); not walked again");
        return true;
    }
    FileIterator* search = PakFindFirst(AppendWildcard(folder));
    if (!search)
        return true;
    for (bool current = search->valid; current; current = PakFindNext(search)) {
        const std::string name = search->currentName;
        if (name.empty() || name[0] == '.' || search->hidden)
            continue;
        std::string path = JoinPath(folder, name);
        if (!search->isDirectory) {
            if (action(path)) {
                if (!logPrefix.empty())
                    LogLine(logPrefix + " " + path);
            } else {
                result = false;
            }
        } else if (recursive && result) {
            result = WalkFolder(walk, path, depth + 1, recursive, logPrefix, action);
        }
    }
    PakFindClose(search);
    return result;
}

} // namespace

bool ForEachFile(const std::string& folder, bool recursive, const std::string& logPrefix,
    const std::function<bool(const std::string& path)>& action)
{
    FolderWalk walk;
    return WalkFolder(walk, folder, 0, recursive, logPrefix, action);
}

namespace {

// Every link on the way followed, the long way round.
std::string FollowLinks(const std::string& absolute)
{
    // ".." is taken where the link leads, as the system takes it: the dots
    // are not resolved first.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? ResolveDots(absolute) : ResolveDots(Slashes(real.string()));
}

// Folders already followed to their real place, each with the identity of
// the folder it led to. Every look-up of a file checks the folder again (one
// stat): a folder that now leads elsewhere, through a link made or changed
// on its way, is followed again.
struct RealFolder {
    std::string real;
    dev_t device = 0;
    ino_t inode = 0;
};
std::mutex g_realFoldersMutex;
std::unordered_map<std::string, RealFolder> g_realFolders;
constexpr size_t kRealFoldersKept = 4096;

// A plain name (no slash, no dots) in a resolved folder: resolved as it is.
std::string UnderFolder(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The same with every link on the way followed, as the system will when
// the file is opened: a link inside a folder may lead out of it. The part
// of the path that does not exist (a name in the pack) is kept as written.
std::string RealResolved(const std::string& path)
{
    std::string absolute = Slashes(path);
    std::error_code ec;
    if (absolute.empty() || absolute[0] != '/')
        absolute = JoinPath(Slashes(std::filesystem::current_path(ec).string()), absolute);
    // A plain name (no link, no dots) in a folder already followed is that
    // folder's real place and the name: most look-ups are files of a few
    // folders, and following every part of their path again is most of
    // what a look-up costs.
    const size_t slash = absolute.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return FollowLinks(absolute);
    const std::string name = absolute.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return FollowLinks(absolute);
    struct stat entry {};
    if (lstat(absolute.c_str(), &entry) == 0 ? S_ISLNK(entry.st_mode) : errno != ENOENT)
        return FollowLinks(absolute);
    const std::string folder = absolute.substr(0, slash);
    struct stat folderInfo {};
    if (stat(folder.c_str(), &folderInfo) != 0) {
        // A folder that does not exist is kept as written from where its
        // path stops existing, as the name is.
        if (errno == ENOENT)
            return UnderFolder(RealResolved(folder), name);
        return FollowLinks(absolute);
    }
    if (!S_ISDIR(folderInfo.st_mode))
        return FollowLinks(absolute);
    {
        std::lock_guard<std::mutex> lock(g_realFoldersMutex);
        auto known = g_realFolders.find(folder);
        if (known != g_realFolders.end() && known->second.device == folderInfo.st_dev
            && known->second.inode == folderInfo.st_ino)
            return UnderFolder(known->second.real, name);
    }
    RealFolder followed { FollowLinks(folder), folderInfo.st_dev, folderInfo.st_ino };
    std::string real = UnderFolder(followed.real, name);
    std::lock_guard<std::mutex> lock(g_realFoldersMutex);
    if (g_realFolders.size() >= kRealFoldersKept)
        g_realFolders.clear();
    g_realFolders[folder] = std::move(followed);
    return real;
}

} // namespace

bool IsBareFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string UnusedBrokenName(const std::string& path)
{
    std::string candidate = path + ".broken";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = path + ".broken." + std::to_string(n);
    return candidate;
}

void SetReadFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> resolved;
    for (const std::string& folder : folders)
        if (!folder.empty())
            resolved.push_back(NormalizeFolder(RealResolved(folder)));
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_readFolders = std::move(resolved);
}

void AddReadFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    std::string resolved = NormalizeFolder(RealResolved(folder));
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (std::find(g_readFolders.begin(), g_readFolders.end(), resolved) == g_readFolders.end())
        g_readFolders.push_back(std::move(resolved));
}

std::vector<std::string> GetReadFolders()
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    return g_readFolders;
}

bool ReadAllowed(const std::string& path, bool warn)
{
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        if (g_readFolders.empty())
            return true;
    }
    // Compared after links are followed: a link in the resources folder
    // that leads outside it is outside.
    const std::string resolved = RealResolved(path) + "/";
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        for (const std::string& folder : g_readFolders)
            if (StartsWith(resolved, folder))
                return true;
    }
    if (warn) {
        std::string asker = CurrentDataFile();
        LogWarning("Refused to read outside the game's folders: " + path
            + (asker.empty() ? std::string() : " (asked by " + asker + ")"));
    }
    return false;
}

DataFileScope::DataFileScope(const std::string& file) : previous_(t_dataFile) { t_dataFile = file; }

DataFileScope::~DataFileScope() { t_dataFile = previous_; }

std::string CurrentDataFile() { return t_dataFile; }
