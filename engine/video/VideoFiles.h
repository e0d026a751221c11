#pragma once

#include <string>

// File access of the video player and its companions (alpha video, subtitles,
// sound track): every file goes through the pack-aware file access.

// True when the file opens for reading.
bool VideoFileOpens(const std::string& path);

// Reads the whole file; false when it does not open or cannot be read.
bool ReadVideoCompanionFile(const std::string& path, std::string& content);

// The companions of a video are found by its path up to the last "." of its
// file name (the base); a file name without "." has none (empty names).
std::string VideoCompanionBase(const std::string& path);
