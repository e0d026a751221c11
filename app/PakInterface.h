#pragma once

#include "app/Platform.h"
#include "app/ResourceStream.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One file inside a resource pack.
struct PakEntry {
    size_t pack = 0;          // index into the reader's packs
    std::string storedName;   // the name exactly as the pack's directory holds it
    std::string name;         // normalised like the key, letter case kept
    uint8_t fileTime[8] = {}; // kept, never interpreted
    int64_t start = 0;        // absolute offset of the first byte in the pack file
    int64_t size = 0;
};

// The handle of the pack-aware operations: an open resource stream, owned by
// the caller until closed (Close deletes it).
using PakFile = ResourceStream;

// The operations every file access of the game goes through.
class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;

    // Modes "r", "rb" and "rt" (any letter case) look in the packs first;
    // every other mode, and every name the packs do not hold, opens on disk.
    virtual PakFile* Open(const std::string& name, const std::string& mode) = 0;
    virtual int Close(PakFile* file) = 0;
    // origin: SEEK_SET, SEEK_CUR or SEEK_END. A pack file clamps the
    // position to 0 ... size and answers 0.
    virtual int Seek(PakFile* file, int64_t offset, int origin) = 0;
    virtual int64_t Tell(PakFile* file) = 0;
    // Whole items read; a trailing part item is copied and consumed but not
    // counted. An item size of 0 reads nothing.
    virtual size_t Read(void* buffer, size_t itemSize, size_t itemCount, PakFile* file) = 0;
    // Next byte 0-255 (carriage returns skipped in a pack file), or -1 (EOF).
    virtual int GetChar(PakFile* file) = 0;
    virtual int UngetChar(int byte, PakFile* file) = 0;
    // Like fgets; null at the end with nothing read.
    virtual char* GetLine(char* buffer, int bufferSize, PakFile* file) = 0;
    virtual bool AtEnd(PakFile* file) = 0;
    // A search positioned on its first entry, or null when nothing matches.
    virtual FileIterator* FindFirst(const std::string& pattern) = 0;
    // Whether an entry is current after moving on.
    virtual bool FindNext(FileIterator* iterator) = 0;
    // Deletes the iterator.
    virtual bool FindClose(FileIterator* iterator) = 0;
};

// Reads "resources.pak": the whole resources tree in one file, every byte
// XOR-ed with the password. The directory is read once by AddPakFile; after
// that the reader is read-only and serves any number of threads without a
// lock.
//
// Names are looked up in a normalised form: "." and ".." resolved,
// backslashes turned into slashes, the working folder removed from the front
// and ASCII letters lower-cased. A directory name starting with "resources\"
// stands for the folder that holds the pack, so a pack works wherever its
// resources folder lies (for the usual <working folder>/resources/ this is
// the plain name relative to the working folder).
class PakInterface : public PakInterfaceBase {
public:
    static constexpr uint32_t kMagic = 0xBAC04AC0u;
    static constexpr uint32_t kVersion = 0;
    static constexpr const char* kDefaultPassword = "GreyOtterHarborLamp";
    // The password of the program's own "resources.pak".
    static constexpr const char* kResourcesPassword = "mossbright";
    static constexpr const char* kErrorText = "Invalid File or Invalid Password!";

    // The active reader (the one every wrapper of PakFile.h uses), or null.
    static PakInterface* Instance();
    // Makes another reader active (tests); returns the previous one.
    static PakInterface* SetInstance(PakInterface* reader);

    // The first reader constructed makes itself the active one.
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Used for the packs added afterwards. An empty password leaves the bytes
    // as they are.
    void SetPassword(const std::string& password);
    const std::string& Password() const { return password_; }

    // False for a missing or unreadable file, and (with the error text) for
    // a wrong header or a directory that does not fit the file; such a pack
    // adds no entry.
    bool AddPakFile(const std::string& path);
    const std::string& GetError() const { return error_; }

    // The normalised lookup key of a name (see above).
    std::string NormalizeName(const std::string& name) const;
    // The entry of a name, or null.
    const PakEntry* FindEntry(const std::string& name) const;
    size_t EntryCount() const { return entries_.size(); }

    // The stream behind Open: the pack entry for the reading modes when the
    // pack holds the name, else the disk file; null when neither opens.
    std::unique_ptr<ResourceStream> OpenStream(const std::string& name, const std::string& mode) const;

    PakFile* Open(const std::string& name, const std::string& mode) override;
    int Close(PakFile* file) override;
    int Seek(PakFile* file, int64_t offset, int origin) override;
    int64_t Tell(PakFile* file) override;
    size_t Read(void* buffer, size_t itemSize, size_t itemCount, PakFile* file) override;
    int GetChar(PakFile* file) override;
    int UngetChar(int byte, PakFile* file) override;
    char* GetLine(char* buffer, int bufferSize, PakFile* file) override;
    bool AtEnd(PakFile* file) override;
    FileIterator* FindFirst(const std::string& pattern) override;
    bool FindNext(FileIterator* iterator) override;
    bool FindClose(FileIterator* iterator) override;

private:
    friend class ResourceStream;

    struct Pack {
        std::unique_ptr<Platform::MappedFile> mapping;
        // The password repeated so that any phase of it can be applied to a
        // whole block at once (the block length is a multiple of the
        // password length).
        std::vector<uint8_t> keyStream;
        size_t keyLength = 0;
        size_t blockLength = 0;
    };

    // Copies n bytes of a pack from absolute offset, unscrambled.
    void Unscramble(const Pack& pack, int64_t offset, uint8_t* out, size_t n) const;
    // Copies n bytes of an entry from offset (within the entry), unscrambled.
    void ReadEntry(const PakEntry& entry, int64_t offset, uint8_t* out, size_t n) const;
    std::string NormalizeIn(const std::string& name, const std::string& workFolder) const;
    bool FindFrom(FileIterator* iterator, std::map<std::string, PakEntry>::const_iterator from);

    std::vector<Pack> packs_;
    std::map<std::string, PakEntry> entries_;
    std::string password_;
    std::string error_;
    std::string workFolder_; // normalised, without a trailing slash
};

// Opens a file on disk the way data files name them: backslashes count as
// separators, and a name not found with its exact letter case is looked up
// ignoring case. Null when it cannot be opened.
std::FILE* OpenDiskFile(const std::string& name, const std::string& mode);

// The existing path that matches the given one when letter case is ignored
// (the exact path when it exists), or empty.
std::string FindPathIgnoreCase(const std::string& path);

// The pattern of a real folder search, its folder found ignoring letter case
// when it does not exist as written; empty when the folder does not exist.
std::string PakDiskSearchPattern(const std::string& pattern);
