// Feeds arbitrary bytes to the subtitle reader as a subtitle file, then walks
// the cues the way a playing video asks for them.

#include "engine/video/Subtitles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubtitleTable table;
    if (!ParseSubtitles(std::string_view(reinterpret_cast<const char*>(data), size), table))
        return 0;
    // From the first cue's start, follow the reported changes (bounded: cue
    // ends may repeat the current time).
    int64_t time = table.begin()->second.start;
    for (int step = 0; step < 64; ++step) {
        (void)GetSubtitleText(table, time);
        int64_t next = GetNextSubtitleChange(table, time);
        if (next < 0)
            break;
        time = next > time ? next : time + 1000;
    }
    for (const auto& [number, cue] : table) {
        (void)GetSubtitleText(table, cue.start);
        (void)GetNextSubtitleChange(table, cue.end);
    }
    return 0;
}
