#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <string>
#include <vector>

// Resource paths as data files write them: "resources/..." (or, from data
// written on Windows, "resources\...") stands for the resources folder.

// The resources folder the "resources/" prefix stands for: "resources/" until
// the resource configuration sets the program's folder. Stored with "/" as
// separator and a trailing "/" (an empty folder stays empty).
void SetResourcesFolder(const std::string& folder);
std::string GetResourcesFolder();
// The folder as it is stored: backslashes become slashes, a trailing "/" is
// added when missing.
std::string NormalizeFolder(const std::string& folder);

// A leading "resources/" or "resources\" (letter case exact) is replaced by
// the resources folder; then every backslash becomes a slash.
std::string ExpandResourcesPrefix(const std::string& path);
// The inverse, for paths written into saved data: a leading resources folder
// (without its trailing separator) becomes "resources"; then every backslash
// becomes a slash.
std::string CollapseResourcesPrefix(const std::string& path);

// The folder ResolveResourcePath looks in first, on the calling thread only:
// the main thread and the map preloader each have their own. Stored expanded.
void SetResourceSearchFolder(const std::string& folder);
std::string GetResourceSearchFolder();
// The path to open for a path written in data: the search folder joined
// with the expanded path when that file opens (pack or disk), else the
// expanded path.
std::string ResolveResourcePath(const std::string& path);

// folder + "/" + name, without doubling a separator; an empty name gives the
// folder, an empty folder the name.
std::string JoinPath(const std::string& folder, const std::string& name);
// "." and ".." elements resolved, backslashes turned into slashes.
std::string ResolveDots(const std::string& path);
// The folder joined with the pattern "*".
std::string AppendWildcard(const std::string& folder);

// Calls action for every file of the folder (through the pack-aware search;
// names starting with "." and hidden entries skipped), and with recursive for
// the files of its subfolders, in the order the search reports them. The
// result is false when any action returned false (the walk goes on; folders
// met after a failure are skipped). With a non-empty log prefix each file
// whose action succeeded is logged as prefix + " " + path. An empty or
// missing folder gives true without calling the action.
// Each real folder is walked once (FolderWalk).
bool ForEachFile(const std::string& folder, bool recursive, const std::string& logPrefix,
    const std::function<bool(const std::string& path)>& action);

// A text that is the same for every name of one file or folder: its device
// and inode (links followed) when the file system knows it, else the name
// with its dots resolved (a file of the resource pack).
std::string FileIdentity(const std::string& path);

// The folders one walk has entered: each real folder (device and inode, links
// followed) is entered once, so a link back to a folder already entered, or
// a loop of links, costs nothing. A folder the file system does not know (a
// folder of the resource pack) is entered once by its name.
class FolderWalk {
public:
    // True the first time the folder is met.
    bool Enter(const std::string& folder);

private:
    std::set<std::pair<uint64_t, uint64_t>> seen_;
    std::set<std::string> names_;
};

// A name that can only ever mean a file or folder directly inside the folder
// it is joined to: not empty, not "." or "..", no "/", "\\" or ":" (a drive
// on the system the data may come from), no control characters.
bool IsBareFileName(const std::string& name);
// The name a broken file of the player's is kept under: path + ".broken",
// or, when that is taken, path + ".broken.2", ".broken.3"... so that an
// earlier copy is never replaced.
std::string UnusedBrokenName(const std::string& path);

// The folders the running game reads from: the resources folder and the save
// folder. While the list is empty (tools, tests) every path may be read;
// once the program sets it, a read of a path outside every listed folder is
// refused with a warning naming the path and the data file that asked (see
// DataFileScope). Paths are compared after "." and ".." are resolved, so
// "resources/../../x" and absolute paths elsewhere are caught.
void SetReadFolders(const std::vector<std::string>& folders);
void AddReadFolder(const std::string& folder);
std::vector<std::string> GetReadFolders();
// Whether the path lies inside one of the read folders (always true while
// there are none). With warn, a refusal is logged.
bool ReadAllowed(const std::string& path, bool warn = true);

// Names the data file whose paths this thread opens for as long as it lives
// (a map, a sound list, a fonts list), so that a refused path says who asked.
class DataFileScope {
public:
    explicit DataFileScope(const std::string& file);
    ~DataFileScope();
    DataFileScope(const DataFileScope&) = delete;
    DataFileScope& operator=(const DataFileScope&) = delete;

private:
    std::string previous_;
};
// The innermost data file of this thread, empty when none.
std::string CurrentDataFile();
