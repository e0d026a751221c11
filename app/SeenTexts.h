#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>

// Tells whether a text was seen before, so a warning about it comes once.
// Only a hash of each text is kept, never the text: a node shown one huge
// text after another, or a script asking for one new name after another,
// keeps a few bytes for each. After `kLimit` distinct
// texts the memory starts over, and a text seen before then may be told as
// new once more.
class SeenTexts {
public:
    static constexpr std::size_t kLimit = 4096;

    // True the first time the text is seen.
    bool FirstTime(const std::wstring& text) { return FirstHash(std::hash<std::wstring> {}(text)); }
    bool FirstTime(const std::string& text) { return FirstHash(std::hash<std::string> {}(text)); }

    std::size_t Count() const { return hashes_.size(); }

private:
    bool FirstHash(std::size_t hash)
    {
        if (hashes_.count(hash))
            return false;
        if (hashes_.size() >= kLimit)
            hashes_.clear();
        hashes_.insert(hash);
        return true;
    }

    std::unordered_set<std::size_t> hashes_;
};
