/*
 * Hands out the folder of generated puzzles, either the shared one named in the environment or a
 * temporary one that it fills by running the tool.
 */
#include "tests/tools/GeneratedPuzzles.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace test {

const PuzzleFolder* GeneratedPuzzles()
{
    // The initialiser runs once per process, and a null result is kept as well: later calls do not
    // try the tool again.
    static const std::unique_ptr<PuzzleFolder> folder = []() -> std::unique_ptr<PuzzleFolder> {
        if (const char* shared = std::getenv("TV_GENERATED_PUZZLES"); shared && *shared) {
            // The fixture leaves its stamp only once the tool succeeded.
            if (!std::filesystem::exists(std::string(shared) + "/.complete"))
                return nullptr;
            // Without an owner the shared folder stays on disk; the temporary one below is removed
            // with the static object.
            return std::make_unique<PuzzleFolder>(shared, nullptr);
        }
        auto dir = std::make_unique<TempDir>();
        const std::string command
            = std::string(TV_BINARY_DIR) + "/tools/mkminigames " + dir->str() + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return nullptr;
        std::string path = dir->str();
        return std::make_unique<PuzzleFolder>(path, std::move(dir));
    }();
    return folder.get();
}

} // namespace test
