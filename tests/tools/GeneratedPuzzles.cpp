#include "tests/tools/GeneratedPuzzles.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace test {

const TempDir* GeneratedPuzzles()
{
    static const std::unique_ptr<TempDir> folder = [] {
        auto dir = std::make_unique<TempDir>();
        const std::string command
            = std::string(TV_BINARY_DIR) + "/tools/mkminigames " + dir->str() + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::move(dir) : nullptr;
    }();
    return folder.get();
}

} // namespace test
