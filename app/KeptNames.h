#pragma once

#include <cstddef>
#include <string>

// The bound on what one table keeps of the names scripts and data files hand
// it, entry by entry (the commands running under their ids, a level's looped
// sounds, diary pages, inventory entries, running effects): at most so many
// entries, holding at most so many bytes together. A table asks before it
// keeps one more; past either figure the new entry is refused, with the
// warning "<what>: ... refused: <name>" once until the table has taken an
// entry again. Real data stays far below both figures; a script
// handing in one new name after another reaches them and goes no further.
//
// The table counts for itself (its own size, the bytes of its names): the
// limit keeps nothing but its figures and whether it has warned.
class KeptNamesLimit {
public:
    KeptNamesLimit(std::string what, std::size_t maxCount, std::size_t maxBytes)
        : what_(std::move(what)), maxCount_(maxCount), maxBytes_(maxBytes)
    {
    }

    // Whether a table holding `count` entries of `bytes` bytes may keep one
    // more of `adding` bytes, named `name` in the warning. The extra figures
    // widen the bound for a table that keeps what data lists besides (the
    // page file's own pages).
    bool Admits(std::size_t count, std::size_t bytes, std::size_t adding, const std::string& name,
        std::size_t extraCount = 0, std::size_t extraBytes = 0);

    std::size_t MaxCount() const { return maxCount_; }
    std::size_t MaxBytes() const { return maxBytes_; }

private:
    std::string what_;
    std::size_t maxCount_;
    std::size_t maxBytes_;
    bool warned_ = false;
};

// The bytes of the names a table keeps, as KeptNamesLimit::Admits counts them.
template <class Names>
std::size_t NameBytes(const Names& names)
{
    std::size_t bytes = 0;
    for (const std::string& name : names)
        bytes += name.size();
    return bytes;
}
