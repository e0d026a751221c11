/*
 * Changes the player's files on disk and reports failure through return values. Renaming and
 * removing call the test hook first, then act. Keeping a copy of broken bytes ends in the same
 * size-checked write as other content, so bytes over the limit are refused there too.
 */
#include "app/PlayerFiles.h"

#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/TestHook.h"

#include <filesystem>
#include <system_error>

namespace {

TestHook<const char*, const std::string&> g_fileCallHook;

} // namespace

void SetFileCallHook(FileCallHook hook) { g_fileCallHook.Set(std::move(hook)); }

void BeforeFileCall(const char* call, const std::string& path) { g_fileCallHook(call, path); }

bool RenamePlayerFile(const std::string& from, const std::string& to, std::string* reason)
{
    BeforeFileCall("rename", from);
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec && reason)
        *reason = ec.message();
    return !ec;
}

bool RemovePlayerFile(const std::string& path)
{
    BeforeFileCall("remove", path);
    std::error_code ec;
    // Also false when there was nothing to remove, so false alone does not mean an error.
    return std::filesystem::remove(path, ec);
}

bool WritePlayerFile(const std::string& path, const std::string& content, std::string* reason)
{
    if (content.size() > kMaxPlayerFileBytes) {
        const std::string why = "it would take " + std::to_string(content.size()) + " bytes, more than the "
            + std::to_string(kMaxPlayerFileBytes) + " the game reads back";
        LogWarning("Not written: " + path + " (" + why + "); the old file is kept");
        if (reason)
            *reason = why;
        return false;
    }
    return Platform::WriteFileAtomic(path, content, reason);
}

bool KeepCopyOnce(const std::string& path, const std::string& bytes, std::string& kept, bool& earlier,
    std::string* reason)
{
    earlier = false;
    std::error_code ec;
    std::string candidate = path + ".broken";
    // The entry itself is examined, not a link's target, so a dangling link also counts as a taken
    // name. With .broken and .broken.2 holding other bytes, the loop ends at .broken.3.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n) {
        std::string held;
        // Sizes are compared first, so a copy of another length is never read.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(candidate, ec))
            && std::filesystem::file_size(candidate, ec) == bytes.size() && !ec
            && ReadWholeDiskFile(candidate, held, bytes.size()) && held == bytes) {
            kept = candidate;
            earlier = true;
            return true;
        }
        candidate = path + ".broken." + std::to_string(n);
    }
    // Set before the write, so kept names the intended copy even when writing fails.
    kept = candidate;
    return WritePlayerFile(candidate, bytes, reason);
}

