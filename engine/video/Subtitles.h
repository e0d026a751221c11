#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Timed subtitles of a video, read from the ".srt" file next to it: cues of a
// timing line ("00:00:01,500 --> 00:00:04,000") followed by text lines up to
// a blank line. Times are kept in microseconds.
struct SubtitleCue {
    int number = 0;
    int64_t start = 0; // microseconds
    int64_t end = 0;   // microseconds
    std::vector<std::wstring> lines;
};

// Cues by number: 1, 2, 3 ... in the order their timing lines appear in the
// file (the numbers written in the file are not used).
using SubtitleTable = std::map<int, SubtitleCue>;

// Lines of this many bytes or more end the reading (the cues before stay).
constexpr size_t kSubtitleLineLimit = 1023;

// Reads a timing line: hours, any one character, minutes, any one
// character, seconds, any one character, milliseconds, " --> " and the same
// four numbers for the end. Whitespace before each number and around the
// arrow is skipped; anything after the last number is ignored. The times are
// in milliseconds.
bool ParseSubtitleTimingLine(std::string_view line, int64_t& startMs, int64_t& endMs);

// Fills the table (emptied first) from the file's text; LF, CR LF and CR
// line ends are read alike. True when at least one cue was read.
bool ParseSubtitles(std::string_view text, SubtitleTable& table);

// Reads the file through the pack-aware file access; false when it does not
// open, is empty, cannot be read or holds no cue.
bool LoadSubtitles(const std::string& path, SubtitleTable& table);

// The lines (joined by a line feed) of the highest-numbered cue with
// start <= time <= end; empty when no cue covers the time.
std::wstring GetSubtitleText(const SubtitleTable& table, int64_t timeUs);

// When the text next changes after `timeUs`: the end of the first cue (by
// number) that covers the time; else the start of the cue after the first
// cue that ends at or before the time when that next cue starts at or after
// it; else -1.
int64_t GetNextSubtitleChange(const SubtitleTable& table, int64_t timeUs);
