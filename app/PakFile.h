#pragma once

#include "app/PakInterface.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Pack-aware file access. Loaders read through the resource stream
// (OpenResource, ResourceExists in app/ResourceStream.h); the handle-style
// wrappers below are thin calls onto the same stream, kept for callers that
// want a C-stdio shape. An open goes to the active resource pack reader
// (PakInterface::Instance) and, without one, to the disk. A name is served
// from the pack when the pack holds it and from disk otherwise; "\" counts
// as a separator and loose files are found whatever the letter case of the
// name. Any thread may call them; a handle or a search belongs to one thread
// at a time.

// Modes "r", "rb", "rt" read from the pack first; other modes use the disk.
// Null when the file cannot be opened.
PakFile* PakOpen(const std::string& name, const std::string& mode);
int PakClose(PakFile* file);
// origin: SEEK_SET, SEEK_CUR, SEEK_END; 0 on success.
int PakSeek(PakFile* file, int64_t offset, int origin);
int64_t PakTell(PakFile* file);
// Whole items read (a trailing part item is consumed but not counted).
size_t PakRead(void* buffer, size_t itemSize, size_t itemCount, PakFile* file);

// A search for a pattern such as "folder/*" or "folder/*.xml": the pack's
// entries when any match (every file below the folder, named relative to it,
// e.g. "sub/b.xml"), else the real folder: its matching files, then its
// subfolders. Null when nothing matches. Close every non-null result.
FileIterator* PakFindFirst(const std::string& pattern);
// Moves on; whether an entry is current.
bool PakFindNext(FileIterator* iterator);
void PakFindClose(FileIterator* iterator);

// The largest file read whole, by kind; each far beyond any file of its
// kind the game has (a larger one is hostile or broken, and parsing it
// would take the memory of the machine).
constexpr uint64_t kMaxWholeFileBytes = 256ull << 20; // extras copied for the player
constexpr uint64_t kMaxXmlFileBytes = 16ull << 20;    // maps, lists, texts, settings
constexpr uint64_t kMaxScriptFileBytes = 4ull << 20;  // one script file
constexpr uint64_t kMaxPlayerFileBytes = 8ull << 20;  // the players file, a saved game

// The one way a file of the game or the player is read: the whole file
// into content, at once. False (content empty) when it cannot be opened or
// read; an empty file is read as empty content. What is not a regular file
// (a folder, a FIFO, a device, a link to one), a file beyond maxBytes and a
// file the memory cannot hold are refused with a warning naming the file.
bool ReadWholeFile(const std::string& path, std::string& content, uint64_t maxBytes = kMaxWholeFileBytes);
// The same from disk only, never from the resource pack: the players file,
// saved games and anything else of the save folder.
bool ReadWholeDiskFile(const std::string& path, std::string& content, uint64_t maxBytes = kMaxPlayerFileBytes);

// Loads an XML document: reads the whole resource and parses it from
// memory (the XML library's one way in). Returns the parse result: XML_ERROR_FILE_NOT_FOUND when the file
// cannot be opened, XML_ERROR_EMPTY_DOCUMENT (with a warning in the game
// log) for an empty file, else what the parser reports. Callers log their
// own message for other failures.
tinyxml2::XMLError LoadXmlDocument(tinyxml2::XMLDocument& document, const std::string& path);
// The same from disk only (see ReadWholeDiskFile), with its limit.
tinyxml2::XMLError LoadXmlDiskDocument(tinyxml2::XMLDocument& document, const std::string& path);
// Parses bytes already read (ReadWholeDiskFile) as LoadXmlDocument parses a
// file's: the same results and warnings.
tinyxml2::XMLError ParseXmlBytes(tinyxml2::XMLDocument& document, const std::string& path, const std::string& content);
// The same as LoadXmlDocument, true when the document parsed.
bool LoadXmlFile(tinyxml2::XMLDocument& document, const std::string& path);

// Why a document did not load, for the line after the loader's own failure
// message: "XML parse error: <path> line <n>: <the parser's message>" when it
// does not parse, "File not found or unreadable: <path>" when it could not be
// read. Empty when it loaded, and for an empty file (reported as it is read).
std::string XmlLoadFailure(const tinyxml2::XMLDocument& document, const std::string& path);
// Logs XmlLoadFailure as a warning when there is one. With parseErrorsOnly a
// file that could not be read is left unsaid (optional files).
void WarnXmlLoadFailure(const tinyxml2::XMLDocument& document, const std::string& path, bool parseErrorsOnly = false);
