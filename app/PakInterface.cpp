#include "app/PakInterface.h"

#include "app/ParseUtils.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

PakInterface* g_activeReader = nullptr;

// The reader every wrapper uses while the program runs; built before main().
PakInterface g_programReader;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) { return a.size() == b.size() && StartsWithIgnoreCase(a, b); }

// Backslashes become slashes; "." and ".." elements are resolved (a ".."
// that has nothing to cancel is kept in a relative path and dropped at the
// root of an absolute one); repeated and trailing separators go.
std::string ResolveDotsSlashes(const std::string& name)
{
    std::string path = ResolveDots(name);
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string CurrentWorkFolder()
{
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec)
        return {};
    return ResolveDotsSlashes(cwd.string());
}

uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// out[i] = src[i] ^ key[i], many bytes at a time.
void XorBytes(uint8_t* out, const uint8_t* src, const uint8_t* key, size_t n)
{
    typedef uint8_t Block __attribute__((vector_size(32)));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        Block a, b;
        std::memcpy(&a, src + i, 32);
        std::memcpy(&b, key + i, 32);
        a ^= b;
        std::memcpy(out + i, &a, 32);
    }
    for (; i < n; ++i)
        out[i] = uint8_t(src[i] ^ key[i]);
}

// A search: over the pack entries when any match, else over the real folder.
class PakSearch : public FileIterator {
public:
    using FileIterator::FileIterator;
    bool packSearch = false;
    std::string prefix;      // normalised pattern before the "*"
    std::string rest;        // after it
    size_t folderLength = 0; // the prefix's folder part, cut from reported names

    bool Matches(const std::string& key) const
    {
        if (!StartsWith(key, prefix))
            return false;
        if (rest.empty() || rest == ".*")
            return true;
        return key.size() >= prefix.size() + rest.size() && EndsWith(key, rest);
    }
};

// The pattern for a real folder search, its folder found ignoring letter
// case when it does not exist as written.
// Empty when the folder does not exist: the folder listing of a search would
// otherwise fall back to an ancestor folder and a walk would never end.
std::string DiskSearchPattern(const std::string& pattern)
{
    std::string p = pattern;
    std::replace(p.begin(), p.end(), '\\', '/');
    size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return p;
    std::string folder = p.substr(0, slash);
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return p;
    std::string found = FindPathIgnoreCase(folder);
    if (found.empty() || !fs::is_directory(found, ec))
        return {};
    return found + p.substr(slash);
}

} // namespace

// ---------------------------------------------------------------------------
// Disk access

namespace {

// A folder's entries by their lower-case names, as listed when the folder
// was last changed at the time given. Data probes for files that do not
// exist (a picture's variants, say) by the hundred while a level loads; each
// would otherwise list its whole folder again.
struct FolderListing {
    fs::file_time_type changed;
    std::unordered_map<std::string, std::string> byLowerName; // the first entry of each name
};

std::mutex g_listingsMutex;
std::unordered_map<std::string, FolderListing> g_listings;
constexpr size_t kMaxListings = 4096;

// The entry of the folder whose name equals the given one ignoring letter
// case (the first one listed), or empty. A listing is kept only for a folder
// last changed a while before it was listed: the file system's time stamps
// are coarse, so a folder changed just now could change again under the
// same stamp, and such a folder is listed afresh each time.
std::string MatchInFolder(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    const fs::file_time_type changed = fs::last_write_time(folder, ec);
    const bool keep = !ec && fs::file_time_type::clock::now() - changed > std::chrono::seconds(2);
    const std::string key = fs::absolute(folder, ec).string();
    if (keep) {
        std::lock_guard<std::mutex> lock(g_listingsMutex);
        auto listing = g_listings.find(key);
        if (listing != g_listings.end() && listing->second.changed == changed) {
            auto entry = listing->second.byLowerName.find(ToLowerCopy(name));
            return entry == listing->second.byLowerName.end() ? std::string() : entry->second;
        }
    }
    FolderListing listing { changed, {} };
    std::string match;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string leaf = it->path().filename().string();
        if (match.empty() && EqualsIgnoreCase(leaf, name))
            match = leaf;
        if (!keep) {
            if (!match.empty())
                break;
            continue;
        }
        listing.byLowerName.emplace(ToLowerCopy(leaf), std::move(leaf));
    }
    if (keep && !ec) {
        std::lock_guard<std::mutex> lock(g_listingsMutex);
        if (g_listings.size() >= kMaxListings)
            g_listings.clear();
        g_listings[key] = std::move(listing);
    }
    return match;
}

} // namespace

namespace {

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string FindPathIgnoreCase(const std::string& path)
{
    if (path.empty())
        return {};
    if (PathExists(path))
        return path;
    // Most names asked for lie in a folder that exists as written (a
    // picture's variants probed by the hundred while a level loads): only
    // the last part needs matching.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash + 1 < path.size()) {
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        const std::string leaf = path.substr(slash + 1);
        if (leaf != "." && leaf != ".." && IsFolder(folder)) {
            const std::string match = MatchInFolder(fs::path(folder), leaf);
            if (match.empty())
                return {};
            return folder.back() == '/' ? folder + match : folder + "/" + match;
        }
    }
    bool absolute = path[0] == '/';
    std::string current = absolute ? "/" : "";
    size_t pos = absolute ? 1 : 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        std::string joined = current.empty() ? part : (current.back() == '/' ? current + part : current + "/" + part);
        if (part == "." || part == ".." || PathExists(joined)) {
            current = joined;
            continue;
        }
        std::string match = MatchInFolder(current.empty() ? fs::path(".") : fs::path(current), part);
        if (match.empty())
            return {};
        current = current.empty() ? match : (current.back() == '/' ? current + match : current + "/" + match);
    }
    return current;
}

namespace {

// Opens a file for reading only when it is a regular file: a folder would
// "open" and report an absurd length, a pipe or a device would block or
// never end. The file is opened without waiting (a FIFO would wait for a
// writer) and checked on the open descriptor, so nothing can be swapped in
// between; then it is read as usual. Null when it is not (with a warning)
// or cannot be opened (errno tells why).
std::FILE* OpenRegularFile(const std::string& path, const std::string& mode)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        LogWarning("Not a regular file, not read: " + path);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode.c_str());
    if (!file)
        close(fd);
    return file;
}

} // namespace

std::FILE* OpenDiskFile(const std::string& name, const std::string& mode)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string lowerMode = ToLowerCopy(mode);
    const bool readOnly = !lowerMode.empty() && lowerMode[0] == 'r' && lowerMode.find('+') == std::string::npos;
    if (readOnly && !ReadAllowed(path))
        return nullptr;
    std::FILE* file = readOnly ? OpenRegularFile(path, lowerMode) : std::fopen(path.c_str(), lowerMode.c_str());
    if (!file && errno == ENOENT && !lowerMode.empty() && lowerMode[0] == 'r') {
        std::string found = FindPathIgnoreCase(path);
        if (!found.empty() && found != path)
            file = readOnly ? OpenRegularFile(found, lowerMode) : std::fopen(found.c_str(), lowerMode.c_str());
    }
    return file;
}

// ---------------------------------------------------------------------------
// PakInterface

PakInterface* PakInterface::Instance() { return g_activeReader; }

PakInterface* PakInterface::SetInstance(PakInterface* reader)
{
    PakInterface* previous = g_activeReader;
    g_activeReader = reader;
    return previous;
}

PakInterface::PakInterface()
{
    SetPassword(kDefaultPassword);
    workFolder_ = CurrentWorkFolder();
    if (!g_activeReader)
        g_activeReader = this;
}

PakInterface::~PakInterface()
{
    if (g_activeReader == this)
        g_activeReader = nullptr;
}

void PakInterface::SetPassword(const std::string& password) { password_ = password; }

std::string PakInterface::NormalizeIn(const std::string& name, const std::string& workFolder) const
{
    std::string path = ResolveDotsSlashes(name);
    if (!workFolder.empty() && path.size() > workFolder.size() && path[workFolder.size()] == '/'
        && StartsWithIgnoreCase(path, workFolder))
        path.erase(0, workFolder.size() + 1);
    return path;
}

std::string PakInterface::NormalizeName(const std::string& name) const { return ToLowerCopy(NormalizeIn(name, workFolder_)); }

const PakEntry* PakInterface::FindEntry(const std::string& name) const
{
    if (entries_.empty())
        return nullptr;
    auto it = entries_.find(NormalizeName(name));
    return it == entries_.end() ? nullptr : &it->second;
}

bool PakInterface::AddPakFile(const std::string& path)
{
    error_.clear();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    std::unique_ptr<Platform::MappedFile> mapping = Platform::MapReadOnly(path);
    if (!mapping)
        return false;

    workFolder_ = CurrentWorkFolder();
    Pack pack;
    pack.keyLength = password_.size();
    if (pack.keyLength) {
        size_t repeats = (4096 + pack.keyLength - 1) / pack.keyLength;
        pack.blockLength = repeats * pack.keyLength;
        pack.keyStream.resize(pack.blockLength + pack.keyLength);
        for (size_t i = 0; i < pack.keyStream.size(); ++i)
            pack.keyStream[i] = uint8_t(password_[i % pack.keyLength]);
    }
    pack.mapping = std::move(mapping);
    const uint64_t fileSize = pack.mapping->Size();
    const size_t packIndex = packs_.size();

    // The directory is read with the same unscrambling as any data, bounded
    // by the file: a corrupt pack never reads outside its mapping.
    uint64_t cursor = 0;
    auto readPlain = [&](void* out, size_t n) {
        if (n > fileSize || cursor > fileSize - n)
            return false;
        Unscramble(pack, int64_t(cursor), static_cast<uint8_t*>(out), n);
        cursor += n;
        return true;
    };
    auto refuse = [&]() {
        error_ = kErrorText;
        return false;
    };

    uint8_t header[8];
    if (!readPlain(header, sizeof header))
        return false;
    if (ReadLe32(header) != kMagic || ReadLe32(header + 4) != kVersion)
        return refuse();

    // Names beginning with "resources\" belong to the folder holding the pack.
    std::string packFolder = ResolveDotsSlashes(fs::absolute(fs::path(path), ec).parent_path().string());
    std::vector<PakEntry> records;
    int64_t running = 0;
    for (;;) {
        uint8_t flags = 0;
        if (!readPlain(&flags, 1) || (flags & 0x80))
            break;
        uint8_t nameLength = 0;
        std::string stored;
        uint8_t sizeBytes[4];
        PakEntry entry;
        if (!readPlain(&nameLength, 1))
            return refuse();
        stored.resize(nameLength);
        if (!readPlain(stored.data(), nameLength) || !readPlain(sizeBytes, 4) || !readPlain(entry.fileTime, 8))
            return refuse();
        int32_t size = int32_t(ReadLe32(sizeBytes));
        if (size < 0)
            return refuse();
        entry.pack = packIndex;
        entry.storedName = stored;
        entry.start = running;
        entry.size = size;
        running += size;
        // The pack serves only the resources folder it lies in: a name that
        // is absolute, climbs out with "..", or is not under "resources\"
        // could stand in for any file of the machine (the players file, a
        // saved game), so it is left out.
        std::string dotted = ResolveDotsSlashes(stored);
        if (!StartsWithIgnoreCase(dotted, "resources/") || dotted.size() <= 10) {
            LogWarning("Pack entry outside the resources folder ignored: " + stored + " in " + path);
            continue;
        }
        dotted = packFolder + "/" + dotted.substr(10);
        entry.name = NormalizeIn(dotted, workFolder_);
        records.push_back(std::move(entry));
    }
    const uint64_t directoryEnd = cursor;
    if (uint64_t(running) > fileSize - directoryEnd)
        return refuse();

    PakEntry self;
    self.pack = packIndex;
    self.storedName = path;
    self.name = NormalizeIn(path, workFolder_);
    self.start = 0;
    self.size = int64_t(fileSize);

    packs_.push_back(std::move(pack));
    std::string selfKey = ToLowerCopy(self.name);
    entries_[selfKey] = std::move(self);
    for (PakEntry& entry : records) {
        entry.start += int64_t(directoryEnd);
        std::string key = ToLowerCopy(entry.name);
        entries_[key] = std::move(entry);
    }
    return true;
}

void PakInterface::Unscramble(const Pack& pack, int64_t offset, uint8_t* out, size_t n) const
{
    const uint8_t* src = pack.mapping->Data() + offset;
    if (pack.keyLength == 0) {
        std::memcpy(out, src, n);
        return;
    }
    const uint8_t* key = pack.keyStream.data() + size_t(uint64_t(offset) % pack.keyLength);
    while (n >= pack.blockLength) {
        XorBytes(out, src, key, pack.blockLength);
        out += pack.blockLength;
        src += pack.blockLength;
        n -= pack.blockLength;
    }
    XorBytes(out, src, key, n);
}

void PakInterface::ReadEntry(const PakEntry& entry, int64_t offset, uint8_t* out, size_t n) const
{
    Unscramble(packs_[entry.pack], entry.start + offset, out, n);
}

std::unique_ptr<ResourceStream> PakInterface::OpenStream(const std::string& name, const std::string& mode) const
{
    std::string lowerMode = ToLowerCopy(mode);
    if (lowerMode == "r" || lowerMode == "rb" || lowerMode == "rt") {
        if (const PakEntry* entry = FindEntry(name)) {
            std::unique_ptr<ResourceStream> stream(new ResourceStream);
            stream->reader_ = this;
            stream->entry_ = entry;
            return stream;
        }
    }
    return OpenDiskStream(name, mode);
}

PakFile* PakInterface::Open(const std::string& name, const std::string& mode) { return OpenStream(name, mode).release(); }

int PakInterface::Close(PakFile* file)
{
    delete file;
    return 0;
}

int PakInterface::Seek(PakFile* file, int64_t offset, int origin) { return file && file->Seek(offset, origin) ? 0 : -1; }

int64_t PakInterface::Tell(PakFile* file) { return file ? file->Tell() : -1; }

size_t PakInterface::Read(void* buffer, size_t itemSize, size_t itemCount, PakFile* file)
{
    return file ? ReadItems(*file, buffer, itemSize, itemCount) : 0;
}

// The line operations of a pack file skip carriage returns: text mode is not
// simulated for packed files.
int PakInterface::GetChar(PakFile* file)
{
    if (!file)
        return EOF;
    if (std::FILE* disk = file->DiskFile())
        return std::fgetc(disk);
    uint8_t byte;
    while (file->Read(&byte, 1) == 1)
        if (byte != '\r')
            return byte;
    return EOF;
}

int PakInterface::UngetChar(int byte, PakFile* file)
{
    if (!file)
        return EOF;
    if (std::FILE* disk = file->DiskFile())
        return std::ungetc(byte, disk);
    file->Seek(-1, SEEK_CUR); // clamps at the start
    return byte;
}

char* PakInterface::GetLine(char* buffer, int bufferSize, PakFile* file)
{
    if (!file || !buffer || bufferSize <= 0)
        return nullptr;
    if (std::FILE* disk = file->DiskFile())
        return std::fgets(buffer, bufferSize, disk);
    int copied = 0;
    uint8_t byte;
    while (copied < bufferSize - 1 && file->Read(&byte, 1) == 1) {
        if (byte == '\r')
            continue;
        buffer[copied++] = char(byte);
        if (byte == '\n')
            break;
    }
    buffer[copied] = '\0';
    if (copied == 0 && file->AtEnd())
        return nullptr;
    return buffer;
}

bool PakInterface::AtEnd(PakFile* file) { return !file || file->AtEnd(); }

bool PakInterface::FindFrom(FileIterator* iterator, std::map<std::string, PakEntry>::const_iterator from)
{
    PakSearch* search = static_cast<PakSearch*>(iterator);
    for (auto it = from; it != entries_.end() && StartsWith(it->first, search->prefix); ++it) {
        if (!search->Matches(it->first))
            continue;
        // Reported relative to the searched folder, so a walk over a packed
        // tree reaches the files of its subfolders ("sub/b.xml").
        search->currentName = it->second.name.substr(std::min(search->folderLength, it->second.name.size()));
        search->isDirectory = search->hidden = search->system = search->readOnly = false;
        search->valid = true;
        search->lastMatch = it->first;
        return true;
    }
    search->currentName.clear();
    search->lastMatch.clear();
    search->valid = false;
    return false;
}

FileIterator* PakInterface::FindFirst(const std::string& pattern)
{
    PakSearch* search = new PakSearch(pattern);
    std::string key = NormalizeName(pattern);
    size_t star = key.find('*');
    if (star != std::string::npos && !entries_.empty()) {
        search->prefix = key.substr(0, star);
        search->rest = key.substr(star + 1);
        size_t slash = search->prefix.rfind('/');
        search->folderLength = slash == std::string::npos ? 0 : slash + 1;
        search->packSearch = true;
        if (FindFrom(search, entries_.lower_bound(search->prefix)))
            return search;
        search->packSearch = false;
    }
    search->pattern = DiskSearchPattern(pattern);
    if (search->pattern.empty()) {
        delete search;
        return nullptr;
    }
    search->Start();
    if (!search->valid) {
        delete search;
        return nullptr;
    }
    return search;
}

bool PakInterface::FindNext(FileIterator* iterator)
{
    if (!iterator)
        return false;
    PakSearch* search = dynamic_cast<PakSearch*>(iterator);
    if (search && search->packSearch) {
        if (!FindFrom(search, entries_.upper_bound(search->lastMatch)))
            search->phase = 2; // the real folder is not searched as well
        return search->valid;
    }
    return iterator->Next();
}

bool PakInterface::FindClose(FileIterator* iterator)
{
    delete iterator;
    return true;
}

std::string PakDiskSearchPattern(const std::string& pattern) { return DiskSearchPattern(pattern); }
