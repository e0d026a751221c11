#pragma once
// The puzzle files tools/mkminigames writes into an empty folder, made once
// and shared by the tests that only read them (the tool takes long under
// the sanitizers). Under ctest one run of the tool serves every test: the
// fixture "tools_generate_puzzles" writes the folder and names it in
// TV_GENERATED_PUZZLES; a test program started by hand runs the tool itself,
// once.
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>

namespace test {

class PuzzleFolder {
public:
    PuzzleFolder(std::string path, std::unique_ptr<TempDir> owned) : path_(std::move(path)), owned_(std::move(owned)) {}
    const std::string& str() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<TempDir> owned_;
};

// The folder of the tool's one run, or null when the tool failed.
const PuzzleFolder* GeneratedPuzzles();

} // namespace test
