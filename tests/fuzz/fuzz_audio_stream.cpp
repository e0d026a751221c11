// Opens arbitrary bytes as a sound stream and, when the decoder accepts
// them, plays, seeks and mixes a little of it.
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Bytes {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos = 0;
    bool closed = false;
};

void Close(void* user) { static_cast<Bytes*>(user)->closed = true; }
uint64_t Length(void* user)
{
    auto* b = static_cast<Bytes*>(user);
    b->pos = b->size;
    return b->size;
}
uint32_t Read(void* buffer, uint32_t length, void* user)
{
    auto* b = static_cast<Bytes*>(user);
    uint64_t n = std::min<uint64_t>(length, b->size - std::min(b->pos, b->size));
    if (n)
        std::memcpy(buffer, b->data + b->pos, size_t(n));
    b->pos += n;
    return uint32_t(n);
}
bool Seek(uint64_t offset, void* user)
{
    auto* b = static_cast<Bytes*>(user);
    if (offset > b->size)
        return false;
    b->pos = offset;
    return true;
}

} // namespace

// The system's decoder libraries leak on some broken files; those leaks are
// theirs, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis.so\nleak:libsndfile.so\nleak:libogg.so\nleak:libFLAC.so\nleak:libmpg123.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = audio::StartOffline(44100, 0);
    (void)started;
    Bytes bytes {data, size};
    audio::Handle h = audio::OpenStream({Close, Length, Read, Seek}, &bytes);
    if (h) {
        std::vector<float> out(2 * 2048);
        int64_t length = audio::GetLength(h);
        audio::SetLoop(h, size % 2 == 0);
        audio::Play(h, true);
        audio::MixOffline(out.data(), 2048);
        if (length > 0)
            audio::SetPosition(h, length / 2);
        audio::MixOffline(out.data(), 2048);
        audio::CloseStream(h);
    }
    if (!bytes.closed)
        __builtin_trap(); // every stream closes its file, refused or not
    return 0;
}
