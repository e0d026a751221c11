#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The files of the player's (the players file, saved games, the copies kept
// of broken ones): how they are written, renamed and removed, one limit for
// writing and reading them, and a seam where tests stop at every call that
// changes one.

// The same as ReadWholeDiskFile (app/PakFile.h), but a file beyond maxBytes
// gives its first maxBytes bytes (with a warning naming the file) instead
// of nothing; fileBytes gets the file's whole size. For a file whose parts
// are worth having when it is too large.
bool ReadDiskFileHead(const std::string& path, std::string& content, uint64_t maxBytes, uint64_t& fileBytes);

// The one way a file of the player's is written, through
// Platform::WriteFileAtomic: never larger than kMaxPlayerFileBytes, what its
// reader takes, so the game never writes a file it cannot read back. A
// larger content is not written: false with a warning naming the file and
// the reason; the old file stays as it was.
bool WritePlayerFile(const std::string& path, const std::string& content, std::string* reason = nullptr);

// Renames and removes a file of the player's (a save moved into place, an
// unfinished one dropped). False with the system's words in reason.
bool RenamePlayerFile(const std::string& from, const std::string& to, std::string* reason = nullptr);
bool RemovePlayerFile(const std::string& path);

// Keeps bytes read from a file of the player's that the game could not take
// whole, for a human to rescue: written as path + ".broken", or ".broken.2"
// and so on beside the copies kept before, never over one. A copy that
// holds the same bytes already is not made again (earlier = true). kept
// gets the copy's name.
bool KeepCopyOnce(const std::string& path, const std::string& bytes, std::string& kept, bool& earlier,
    std::string* reason = nullptr);

// Tests only: runs before every call that changes a file through the
// helpers above and Platform::WriteFileAtomic (creating, writing and
// renaming its temporary file; renaming; removing), on the thread making it,
// with the call's name and the file. The call waits until it returns, so
// what the hook finds on the disk is what a kill just before that call
// would leave.
using FileCallHook = std::function<void(const char* call, const std::string& path)>;
void SetFileCallHook(FileCallHook hook);
// Called by the writers before each such call; one atomic load unhooked.
void BeforeFileCall(const char* call, const std::string& path);
