#include "platform/audio/Audio.h"

#include <SDL.h>
#include <ogg/ogg.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Layout: every stream has a ring of decoded frames (at most two channels,
// at the file's rate). A decoding thread keeps the ring of each playing
// stream filled to the read-ahead; the device callback mixes from the rings.
// A stream's decoder and ring exist only while it plays or is paused: a
// stopped stream (stopped, or played to its end) gives them back and keeps
// its file and its position, and the next play opens the decoder again
// (a game registers many sounds and plays few of them at a time).
// Locks: a stream's `io` mutex guards its decoder and file; the library's
// `mutex` guards everything else. When both are needed, `io` comes first.

namespace audio {
namespace {

thread_local int t_error = 0;

bool Fail(int code)
{
    t_error = code;
    return false;
}

bool Succeed()
{
    t_error = kOk;
    return true;
}

constexpr uint32_t kChunkFrames = 4096;
constexpr uint32_t kMixBlock = 1024;

// Source frame numbering of a stretch of the ring: the ring frame with the
// running number `ringStart` is source frame `sourceFrame`; the following
// ones count on until the next segment.
struct Segment {
    uint64_t ringStart;
    int64_t sourceFrame;
};

struct Stream {
    // File and decoder (guarded by io).
    std::mutex io;
    FileCallbacks callbacks{};
    void* user = nullptr;
    uint64_t fileLength = 0;
    uint64_t filePos = 0;
    bool fileMoved = false; // the length callback moved the read position
    bool fileClosed = false; // the stream was closed: the file is gone
    SNDFILE* sf = nullptr; // the decoder, open only while the stream is not stopped
    std::vector<float> decodeBuffer;

    // Everything below is guarded by the library mutex.
    bool decoderOpen = false; // sf is set (written with io held as well)
    int fileChannels = 1;
    int channels = 1; // channels kept in the ring (1 or 2)
    uint32_t rate = 44100;
    int64_t lengthFrames = -1; // -1: unknown
    int state = kStopped;
    bool loop = false;

    float volume = 1.0f;
    bool sliding = false;
    float slideFrom = 0, slideTo = 0;
    uint64_t slideDone = 0, slideTotal = 0;
    bool slideStops = false;

    // Ring of decoded frames.
    std::vector<float> ring;
    uint64_t capacity = 0;   // frames
    uint64_t readCount = 0;  // running numbers of frames taken ...
    uint64_t writeCount = 0; // ... and put
    std::deque<Segment> segments;
    int64_t nextAppendFrame = 0; // source frame the next put continues
    uint64_t target = 0;         // read-ahead in frames

    // Decoder bookkeeping.
    int64_t decodeFrame = 0; // source frame the decoder reads next
    bool decodeEnd = false;  // the decoder met the end (no loop)
    bool wrapPending = false;
    uint32_t generation = 0; // bumped by every seek; stale reads are dropped

    // Mixer state.
    bool primed = false;
    bool haveNext = false;
    bool holding = false; // `next` repeats the last frame of the stream
    float cur[2] = {0, 0};
    float next[2] = {0, 0};
    double frac = 0;
    int64_t position = 0; // source frame now playing
    bool ended = false;

    uint64_t Fill() const { return writeCount - readCount; }
};

struct Library {
    std::mutex mutex;
    bool started = false;
    bool offline = false;
    uint32_t rate = 44100;
    int channels = 2;
    int readAheadMs = 200;
    Handle nextHandle = 1;
    std::map<Handle, std::shared_ptr<Stream>> streams;

    SDL_AudioDeviceID device = 0;
    std::thread decoder;
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool quit = false;
    bool wakeRequested = false; // a call gave the decoding thread work
};

Library& Lib()
{
    static Library* lib = new Library; // lives for the whole process
    return *lib;
}

// ---------------------------------------------------------------- file I/O

sf_count_t VioLength(void* user)
{
    return sf_count_t(static_cast<Stream*>(user)->fileLength);
}

sf_count_t VioSeek(sf_count_t offset, int whence, void* user)
{
    Stream* s = static_cast<Stream*>(user);
    int64_t base = whence == SEEK_CUR ? int64_t(s->filePos)
                   : whence == SEEK_END ? int64_t(s->fileLength)
                                        : 0;
    int64_t pos = base + offset;
    if (pos < 0)
        return -1;
    if (!s->callbacks.seek(uint64_t(pos), s->user))
        return -1;
    s->filePos = uint64_t(pos);
    s->fileMoved = false;
    return pos;
}

sf_count_t VioRead(void* ptr, sf_count_t count, void* user)
{
    Stream* s = static_cast<Stream*>(user);
    if (count <= 0)
        return 0;
    if (s->fileMoved) {
        if (!s->callbacks.seek(s->filePos, s->user))
            return 0;
        s->fileMoved = false;
    }
    sf_count_t total = 0;
    auto* out = static_cast<unsigned char*>(ptr);
    while (total < count) {
        uint32_t want = uint32_t(std::min<sf_count_t>(count - total, 1 << 30));
        uint32_t got = s->callbacks.read(out + total, want, s->user);
        if (got == 0)
            break;
        got = std::min(got, want);
        total += got;
        if (got < want)
            break;
    }
    s->filePos += uint64_t(total);
    return total;
}

sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t VioTell(void* user) { return sf_count_t(static_cast<Stream*>(user)->filePos); }

SF_VIRTUAL_IO g_vio = {VioLength, VioSeek, VioRead, VioWrite, VioTell};

// ---------------------------------------------------------------- Ogg Vorbis headers

// The decoding library keeps the Vorbis decoder's set-up block for good
// whenever an Ogg Vorbis file's headers turn out incomplete or damaged (a
// few kilobytes per refused file). Such a file is refused before the library
// sees it: the first logical stream's first three packets, read through the
// Ogg layer (which drops any page whose checksum fails), must be the
// identification header with sane values, a comment header whose lengths
// fit and the set-up header. (The set-up header's own contents are left to
// the library: damage to it fails the page checksum first.)
enum class OggHeaders { NotVorbis, Whole, Broken };

uint32_t ReadLE32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool IsVorbisHeader(const ogg_packet& packet, int type)
{
    return packet.bytes >= 7 && packet.packet[0] == type && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
}

bool IdentificationHeaderOk(const ogg_packet& packet)
{
    if (packet.bytes < 30)
        return false;
    const unsigned char* p = packet.packet;
    int small = p[28] & 15, large = p[28] >> 4;
    return ReadLE32(p + 7) == 0 && p[11] > 0 && ReadLE32(p + 12) > 0 && small >= 6 && large <= 13 && small <= large
        && (p[29] & 1) != 0;
}

bool CommentHeaderOk(const ogg_packet& packet)
{
    const unsigned char* p = packet.packet;
    const uint64_t size = uint64_t(packet.bytes);
    uint64_t at = 7;
    auto text = [&] {
        if (at + 4 > size)
            return false;
        uint64_t length = ReadLE32(p + at);
        at += 4;
        if (length > size - at)
            return false;
        at += length;
        return true;
    };
    if (!text() || at + 4 > size)
        return false;
    uint64_t count = ReadLE32(p + at);
    at += 4;
    if (count > (size - at) / 4)
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (!text())
            return false;
    return at < size && (p[at] & 1) != 0;
}

OggHeaders CheckOggVorbisHeaders(Stream& s)
{
    // Headers beyond this size (a comment header holding a picture) are left
    // to the library.
    constexpr uint64_t kMaxHeaderBytes = uint64_t(16) << 20;
    char magic[4] = {};
    s.filePos = 0;
    s.fileMoved = true;
    bool ogg = VioRead(magic, 4, &s) == 4 && std::memcmp(magic, "OggS", 4) == 0;
    s.filePos = 0;
    s.fileMoved = true;
    if (!ogg)
        return OggHeaders::NotVorbis;

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream {};
    bool streamStarted = false;
    int headers = 0;
    uint64_t bytesRead = 0;
    OggHeaders result = OggHeaders::Broken;
    bool done = false;
    while (!done) {
        ogg_page page;
        int got = ogg_sync_pageout(&sync, &page);
        if (got == 0) {
            if (bytesRead >= kMaxHeaderBytes) {
                result = OggHeaders::NotVorbis;
                break;
            }
            char* buffer = ogg_sync_buffer(&sync, 4096);
            sf_count_t read = buffer ? VioRead(buffer, 4096, &s) : 0;
            if (read <= 0)
                break; // the file ends inside the headers
            ogg_sync_wrote(&sync, long(read));
            bytesRead += uint64_t(read);
            continue;
        }
        if (got < 0)
            continue; // bytes skipped: the packet they belonged to shows a hole
        if (!streamStarted) {
            if (!ogg_page_bos(&page)) {
                result = OggHeaders::NotVorbis;
                break;
            }
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamStarted = true;
        }
        if (ogg_page_serialno(&page) != stream.serialno)
            continue;
        if (ogg_stream_pagein(&stream, &page) != 0)
            break;
        ogg_packet packet;
        int out;
        while (!done && (out = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (out < 0) {
                done = true; // a hole among the headers
                break;
            }
            bool ok = false;
            if (headers == 0) {
                if (!IsVorbisHeader(packet, 1)) {
                    result = OggHeaders::NotVorbis;
                    done = true;
                    break;
                }
                ok = IdentificationHeaderOk(packet);
            } else if (headers == 1) {
                ok = IsVorbisHeader(packet, 3) && CommentHeaderOk(packet);
            } else {
                ok = IsVorbisHeader(packet, 5);
            }
            if (!ok) {
                done = true;
                break;
            }
            if (++headers == 3) {
                result = OggHeaders::Whole;
                done = true;
            }
        }
        if (ogg_page_eos(&page) && !done)
            break;
    }
    if (streamStarted)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    s.filePos = 0;
    s.fileMoved = true;
    return result;
}

// ---------------------------------------------------------------- decoder

// Opens the decoder on the file from its start. Needs io held.
bool OpenDecoderLocked(Stream& s, SF_INFO& info)
{
    if (s.sf)
        return true;
    if (s.fileClosed)
        return false;
    s.filePos = 0;
    s.fileMoved = true;
    info = SF_INFO {};
    s.sf = sf_open_virtual(&g_vio, SFM_READ, &info, &s);
    std::lock_guard<std::mutex> lock(Lib().mutex);
    s.decoderOpen = s.sf != nullptr;
    return s.sf != nullptr;
}

// Closes the decoder. Needs io held and the library mutex free.
void CloseDecoderLocked(Stream& s)
{
    if (!s.sf)
        return;
    sf_close(s.sf);
    s.sf = nullptr;
    std::lock_guard<std::mutex> lock(Lib().mutex);
    s.decoderOpen = false;
}

bool OpenDecoderLocked(Stream& s)
{
    SF_INFO info;
    return OpenDecoderLocked(s, info);
}

// ---------------------------------------------------------------- decoding

// Forgets what was decoded ahead: the ring empties and a read under way
// is stale. Needs the library mutex held.
void DropDecoded(Stream& s)
{
    s.generation++;
    s.readCount = s.writeCount = 0;
    s.segments.clear();
    s.decodeEnd = false;
    s.wrapPending = false;
    s.primed = false;
    s.haveNext = false;
    s.holding = false;
}

// Drops the ring and moves the decoder to `frame`. Needs io held and the
// library mutex free.
bool SeekLocked(Stream& s, int64_t frame)
{
    {
        std::lock_guard<std::mutex> lock(Lib().mutex);
        DropDecoded(s);
        s.nextAppendFrame = frame;
        s.frac = 0;
        s.position = frame;
        s.ended = false;
    }
    if (!s.sf && !OpenDecoderLocked(s))
        return false;
    if (sf_seek(s.sf, frame, SEEK_SET) < 0) {
        std::lock_guard<std::mutex> lock(Lib().mutex);
        s.decodeEnd = true;
        return false;
    }
    std::lock_guard<std::mutex> lock(Lib().mutex);
    s.decodeFrame = frame;
    return true;
}

// Decodes into the ring until it holds the read-ahead (or `limit` frames
// were added) or the file ends. Needs io held and the library mutex free.
void FillLocked(Stream& s, uint64_t limit = UINT64_MAX)
{
    Library& lib = Lib();
    if (!s.sf)
        return;
    uint64_t added = 0;
    bool wrappedEmpty = false;
    while (added < limit) {
        uint32_t generation;
        uint64_t want;
        bool wrap;
        {
            std::lock_guard<std::mutex> lock(lib.mutex);
            if (s.decodeEnd || s.ring.empty())
                return;
            // Topped up, a ring is filled whole (the read-ahead and a
            // chunk): the more it holds, the later it needs the next.
            uint64_t fill = s.Fill();
            if (fill >= s.capacity)
                return;
            want = std::min<uint64_t>({s.capacity - fill, kChunkFrames, limit - added});
            generation = s.generation;
            wrap = s.wrapPending;
            s.wrapPending = false;
            if (wrap && !s.loop) {
                s.decodeEnd = true; // looping ended before the wrap
                return;
            }
        }
        if (want == 0)
            return;
        if (wrap) {
            if (sf_seek(s.sf, 0, SEEK_SET) < 0) {
                std::lock_guard<std::mutex> lock(lib.mutex);
                s.decodeEnd = true;
                return;
            }
            std::lock_guard<std::mutex> lock(lib.mutex);
            s.decodeFrame = 0;
        }
        s.decodeBuffer.resize(size_t(want) * size_t(s.fileChannels));
        sf_count_t got = sf_readf_float(s.sf, s.decodeBuffer.data(), sf_count_t(want));
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (generation != s.generation)
            continue; // a seek came in between; the read is stale
        if (got <= 0) {
            // End of the file: start over when looping, unless the last
            // round produced nothing (an empty file would spin forever).
            if (s.loop && !wrappedEmpty) {
                s.wrapPending = true;
                wrappedEmpty = true;
            } else {
                s.decodeEnd = true;
                if (s.lengthFrames < 0 || s.decodeFrame < s.lengthFrames)
                    s.lengthFrames = s.decodeFrame; // the header promised more
            }
            continue;
        }
        wrappedEmpty = false;
        if (s.segments.empty() || s.nextAppendFrame != s.decodeFrame)
            s.segments.push_back({s.writeCount, s.decodeFrame});
        for (sf_count_t i = 0; i < got; ++i) {
            float* dst = &s.ring[size_t((s.writeCount % s.capacity) * uint64_t(s.channels))];
            const float* src = &s.decodeBuffer[size_t(i) * size_t(s.fileChannels)];
            dst[0] = src[0];
            if (s.channels == 2)
                dst[1] = src[1];
            s.writeCount++;
        }
        s.decodeFrame += got;
        s.nextAppendFrame = s.decodeFrame;
        added += uint64_t(got);
    }
}

// ---------------------------------------------------------------- mixing

// Takes the next frame out of the ring. Library mutex held.
bool PopFrame(Stream& s, float* frame, int64_t* index)
{
    if (s.readCount == s.writeCount)
        return false;
    while (s.segments.size() > 1 && s.segments[1].ringStart <= s.readCount)
        s.segments.pop_front();
    const Segment& seg = s.segments.front();
    *index = seg.sourceFrame + int64_t(s.readCount - seg.ringStart);
    const float* src = &s.ring[size_t((s.readCount % s.capacity) * uint64_t(s.channels))];
    frame[0] = src[0];
    frame[1] = s.channels == 2 ? src[1] : src[0];
    s.readCount++;
    return true;
}

void EndStream(Stream& s)
{
    s.state = kStopped;
    s.ended = true;
    s.primed = false;
    s.haveNext = false;
    s.holding = false;
    s.sliding = false;
    s.slideStops = false;
    if (s.lengthFrames >= 0)
        s.position = s.lengthFrames;
}

// The ring has nothing to give: the stream ended, or the decoder is behind
// (the stream then waits, silent).
void Starve(Stream& s)
{
    if (s.decodeEnd && !s.wrapPending)
        EndStream(s);
}

float StepVolume(Stream& s)
{
    if (!s.sliding)
        return s.volume;
    s.slideDone++;
    if (s.slideDone >= s.slideTotal) {
        s.volume = s.slideTo;
        s.sliding = false;
        return s.volume;
    }
    s.volume = s.slideFrom + (s.slideTo - s.slideFrom) * float(double(s.slideDone) / double(s.slideTotal));
    return s.volume;
}

void MixStream(Stream& s, float* out, uint32_t frames, int outChannels, uint32_t outRate)
{
    const double step = double(s.rate) / double(outRate);
    for (uint32_t i = 0; i < frames; ++i) {
        if (s.state != kPlaying)
            return;
        if (!s.primed) {
            int64_t index;
            if (!PopFrame(s, s.cur, &index)) {
                Starve(s);
                return;
            }
            s.position = index;
            s.primed = true;
            s.haveNext = false;
            s.frac = 0;
        }
        while (s.frac >= 1.0) {
            if (s.holding) {
                EndStream(s);
                return;
            }
            if (s.haveNext) {
                s.cur[0] = s.next[0];
                s.cur[1] = s.next[1];
                s.haveNext = false;
                s.position++;
            } else {
                int64_t index;
                if (!PopFrame(s, s.cur, &index)) {
                    Starve(s);
                    return;
                }
                s.position = index;
            }
            s.frac -= 1.0;
        }
        float left = s.cur[0], right = s.cur[1];
        if (s.frac > 0) {
            if (!s.haveNext) {
                int64_t index;
                if (PopFrame(s, s.next, &index)) {
                    s.haveNext = true;
                } else if (s.decodeEnd && !s.wrapPending) {
                    // Past the last frame there is nothing to lean towards:
                    // hold it until the stream ends.
                    s.next[0] = s.cur[0];
                    s.next[1] = s.cur[1];
                    s.haveNext = true;
                    s.holding = true;
                } else {
                    return; // the decoder is behind
                }
            }
            float f = float(s.frac);
            left += (s.next[0] - left) * f;
            right += (s.next[1] - right) * f;
        }
        float volume = StepVolume(s);
        if (outChannels == 2) {
            out[2 * i] += left * volume;
            out[2 * i + 1] += right * volume;
        } else {
            out[i] += (s.channels == 2 ? 0.5f * (left + right) : left) * volume;
        }
        s.frac += step;
        if (!s.sliding && s.slideStops) {
            s.slideStops = false;
            s.state = kStopped;
            return;
        }
    }
}

void MixLocked(float* out, uint32_t frames)
{
    Library& lib = Lib();
    std::fill(out, out + size_t(frames) * size_t(lib.channels), 0.0f);
    for (auto& entry : lib.streams)
        if (entry.second->state == kPlaying)
            MixStream(*entry.second, out, frames, lib.channels, lib.rate);
    for (size_t i = 0, n = size_t(frames) * size_t(lib.channels); i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void DeviceCallback(void*, Uint8* bytes, int length)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    uint32_t frames = uint32_t(length) / uint32_t(sizeof(float) * size_t(lib.channels));
    MixLocked(reinterpret_cast<float*>(bytes), frames);
}

std::vector<std::shared_ptr<Stream>> StreamsToFill()
{
    Library& lib = Lib();
    std::vector<std::shared_ptr<Stream>> list;
    std::lock_guard<std::mutex> lock(lib.mutex);
    for (auto& entry : lib.streams) {
        Stream& s = *entry.second;
        if (s.state == kPlaying && !s.decodeEnd && s.Fill() < s.target)
            list.push_back(entry.second);
    }
    return list;
}

// Stopped streams that still hold a decoder.
std::vector<std::shared_ptr<Stream>> IdleDecoders()
{
    Library& lib = Lib();
    std::vector<std::shared_ptr<Stream>> list;
    std::lock_guard<std::mutex> lock(lib.mutex);
    for (auto& entry : lib.streams)
        if (entry.second->state == kStopped && entry.second->decoderOpen)
            list.push_back(entry.second);
    return list;
}

// Gives back the decoder and the ring of every stopped stream; the file and
// the position stay.
void CloseIdleDecoders()
{
    Library& lib = Lib();
    for (auto& stream : IdleDecoders()) {
        Stream& s = *stream;
        std::lock_guard<std::mutex> io(s.io);
        {
            std::lock_guard<std::mutex> lock(lib.mutex);
            if (s.state != kStopped || !s.decoderOpen)
                continue;
            // The frame the mixer is past counts as played: the next play
            // goes on after it.
            if (s.primed)
                s.position += int64_t(s.frac);
            if (s.lengthFrames >= 0)
                s.position = std::min(s.position, s.lengthFrames);
            DropDecoded(s);
            std::vector<float>().swap(s.ring);
        }
        CloseDecoderLocked(s);
        std::vector<float>().swap(s.decodeBuffer);
    }
}

// Tops up the ring of every playing stream that is short of its read-ahead,
// and closes the decoders of the stopped ones.
void FillStreams()
{
    for (auto& stream : StreamsToFill()) {
        std::lock_guard<std::mutex> io(stream->io);
        FillLocked(*stream);
    }
    CloseIdleDecoders();
}

// Whether the decoding thread has something to look after: a stream that
// plays (its ring is topped up), or a stopped one that still holds a
// decoder (given back). When it looks next: once the first ring to run
// down holds three quarters of the read-ahead (it is topped up then, with
// as much time to spare as ever), or a quarter of the read-ahead on while
// a decoder waits to be given back; the thread wakes no more often than it
// must (each wake costs a few hundred microseconds on a busy machine).
bool DecoderHasWork(int& pollMs)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const int tick = std::clamp(lib.readAheadMs / 4, 2, 50);
    pollMs = std::max(lib.readAheadMs, 2);
    bool work = false;
    for (const auto& entry : lib.streams) {
        const Stream& s = *entry.second;
        if (s.state == kStopped && s.decoderOpen) {
            pollMs = std::min(pollMs, tick);
            work = true;
        } else if (s.state == kPlaying) {
            work = true;
            if (s.decodeEnd || s.rate == 0)
                continue;
            const uint64_t low = s.target - s.target / 4;
            const uint64_t fill = s.Fill();
            // A ring the last fill left low has no more to come yet (its
            // decoder is gone, the file read short): looked at every tick.
            const int ms = fill > low ? int(std::min<uint64_t>((fill - low) * 1000 / s.rate, 1000)) : tick;
            pollMs = std::min(pollMs, std::max(ms, 2));
        }
    }
    return work;
}

void DecoderThread()
{
    Library& lib = Lib();
    for (;;) {
        FillStreams();
        int pollMs = 5;
        const bool work = DecoderHasWork(pollMs);
        std::unique_lock<std::mutex> lock(lib.wakeMutex);
        auto woken = [&] { return lib.quit || lib.wakeRequested; };
        // Nothing to look after: asleep until a call gives it work.
        if (work)
            lib.wake.wait_for(lock, std::chrono::milliseconds(pollMs), woken);
        else
            lib.wake.wait(lock, woken);
        if (lib.quit)
            return;
        lib.wakeRequested = false;
    }
}

void WakeDecoder()
{
    Library& lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.wakeMutex);
        lib.wakeRequested = true;
    }
    lib.wake.notify_one();
}

void CloseStreamFile(Stream& s)
{
    if (s.sf) {
        sf_close(s.sf);
        s.sf = nullptr;
        s.decoderOpen = false;
    }
    if (s.callbacks.close) {
        s.callbacks.close(s.user);
        s.callbacks.close = nullptr;
    }
    s.fileClosed = true;
}

// Looks a stream up for a call that changes it: its place in the list, or
// null with the error set. Library mutex held.
std::shared_ptr<Stream>* LookupEntry(Handle handle)
{
    Library& lib = Lib();
    if (!lib.started) {
        Fail(kErrNotStarted);
        return nullptr;
    }
    auto it = lib.streams.find(handle);
    if (it == lib.streams.end()) {
        Fail(kErrHandle);
        return nullptr;
    }
    return &it->second;
}

using Entry = std::shared_ptr<Stream>;

// The preamble of every call on one stream: with the library mutex held,
// `body` runs on the handle's place in the list and its answer is the
// call's; a handle that is not live answers `failed` (the look-up set the
// error).
template <class Result, class Body>
Result WithStream(Handle handle, Result failed, Body&& body)
{
    std::lock_guard<std::mutex> lock(Lib().mutex);
    Entry* entry = LookupEntry(handle);
    return entry ? Result(body(*entry)) : failed;
}

// A field of the stream, read under the library mutex.
template <class T>
T ReadField(Handle handle, T failed, T Stream::*field)
{
    return WithStream(handle, failed, [field](Entry& s) {
        Succeed();
        return (*s).*field;
    });
}

// stdio file callbacks for OpenStreamFile.
void StdClose(void* user) { std::fclose(static_cast<FILE*>(user)); }
uint64_t StdLength(void* user)
{
    FILE* f = static_cast<FILE*>(user);
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    long n = std::ftell(f);
    return n < 0 ? 0 : uint64_t(n);
}
uint32_t StdRead(void* buffer, uint32_t length, void* user)
{
    return uint32_t(std::fread(buffer, 1, length, static_cast<FILE*>(user)));
}
bool StdSeek(uint64_t offset, void* user)
{
    return std::fseek(static_cast<FILE*>(user), long(offset), SEEK_SET) == 0;
}

} // namespace

// ==================================================================== device

int LastError() { return t_error; }

bool StartDevice(int device, uint32_t rate, uint32_t flags, void* window)
{
    Library& lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (lib.started)
            return Fail(kErrAlreadyStarted);
    }
    if (device != -1 || rate == 0 || rate > 384000)
        return Fail(kErrParam);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Fail(kErrNoDevice);
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_F32SYS;
    want.channels = (flags & kMono) ? 1 : 2;
    want.samples = 1024;
    want.callback = DeviceCallback;
    SDL_AudioSpec have{};
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        lib.rate = rate;
        lib.channels = want.channels;
        lib.offline = false;
    }
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Fail(kErrNoDevice);
    }
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        lib.device = id;
        lib.started = true;
    }
    {
        std::lock_guard<std::mutex> lock(lib.wakeMutex);
        lib.quit = false;
        lib.wakeRequested = false;
    }
    lib.decoder = std::thread(DecoderThread);
    SDL_PauseAudioDevice(id, 0);
    return Succeed();
}

bool StartOffline(uint32_t rate, uint32_t flags)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.started)
        return Fail(kErrAlreadyStarted);
    if (rate == 0 || rate > 384000)
        return Fail(kErrParam);
    lib.rate = rate;
    lib.channels = (flags & kMono) ? 1 : 2;
    lib.offline = true;
    lib.started = true;
    return Succeed();
}

bool Shutdown()
{
    Library& lib = Lib();
    SDL_AudioDeviceID device;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.started)
            return Fail(kErrNotStarted);
        device = lib.device;
        lib.device = 0;
    }
    if (device) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (lib.decoder.joinable()) {
        {
            std::lock_guard<std::mutex> lock(lib.wakeMutex);
            lib.quit = true;
        }
        lib.wake.notify_all();
        lib.decoder.join();
    }
    std::map<Handle, std::shared_ptr<Stream>> streams;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        streams.swap(lib.streams);
        lib.started = false;
        lib.offline = false;
    }
    for (auto& entry : streams) {
        std::lock_guard<std::mutex> io(entry.second->io);
        CloseStreamFile(*entry.second);
    }
    return Succeed();
}

bool IsStarted()
{
    std::lock_guard<std::mutex> lock(Lib().mutex);
    return Lib().started;
}

uint32_t OutputRate()
{
    std::lock_guard<std::mutex> lock(Lib().mutex);
    return Lib().rate;
}

int OutputChannels()
{
    std::lock_guard<std::mutex> lock(Lib().mutex);
    return Lib().channels;
}

bool SetSpatialFactors(float, float, float)
{
    std::lock_guard<std::mutex> lock(Lib().mutex);
    return Lib().started ? Succeed() : Fail(kErrNotStarted);
}

void ApplySpatial() { Succeed(); }

bool SetOption(Option option, int value)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (option != kOptionReadAheadMs || value < 10 || value > 5000)
        return Fail(kErrParam);
    lib.readAheadMs = value;
    return Succeed();
}

int GetOption(Option option)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (option != kOptionReadAheadMs) {
        Fail(kErrParam);
        return -1;
    }
    Succeed();
    return lib.readAheadMs;
}

// =================================================================== streams

Handle OpenStream(const FileCallbacks& callbacks, void* user)
{
    Library& lib = Lib();
    if (!callbacks.close || !callbacks.length || !callbacks.read || !callbacks.seek) {
        if (callbacks.close)
            callbacks.close(user);
        Fail(kErrParam);
        return 0;
    }
    int readAheadMs;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.started) {
            callbacks.close(user);
            Fail(kErrNotStarted);
            return 0;
        }
        readAheadMs = lib.readAheadMs;
    }
    auto stream = std::make_shared<Stream>();
    Stream& s = *stream;
    s.callbacks = callbacks;
    s.user = user;
    s.fileLength = callbacks.length(user);
    s.fileMoved = true;
    if (s.fileLength == 0) {
        CloseStreamFile(s);
        Fail(kErrFormat);
        return 0;
    }
    if (CheckOggVorbisHeaders(s) == OggHeaders::Broken) {
        CloseStreamFile(s);
        Fail(kErrFormat);
        return 0;
    }
    SF_INFO info{};
    if (!OpenDecoderLocked(s, info) || info.channels <= 0 || info.samplerate <= 0 || info.samplerate > 768000) {
        CloseStreamFile(s);
        Fail(kErrFormat);
        return 0;
    }
    s.fileChannels = info.channels;
    s.channels = info.channels >= 2 ? 2 : 1;
    s.rate = uint32_t(info.samplerate);
    s.lengthFrames = (info.frames >= 0 && info.frames < (int64_t(1) << 40)) ? int64_t(info.frames) : -1;
    s.target = std::max<uint64_t>(uint64_t(readAheadMs) * s.rate / 1000, 1024);
    s.capacity = s.target + kChunkFrames; // the ring itself comes with the first play
    // So does the decoder: a stream that never plays holds none.
    CloseDecoderLocked(s);

    std::lock_guard<std::mutex> lock(lib.mutex);
    if (!lib.started) {
        CloseStreamFile(s);
        Fail(kErrNotStarted);
        return 0;
    }
    Handle handle = lib.nextHandle++;
    if (lib.nextHandle == 0)
        lib.nextHandle = 1;
    lib.streams[handle] = stream;
    Succeed();
    return handle;
}

Handle OpenStreamFile(const char* path)
{
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        Fail(kErrFile);
        return 0;
    }
    return OpenStream({StdClose, StdLength, StdRead, StdSeek}, f);
}

bool CloseStream(Handle handle)
{
    const Entry stream = WithStream(handle, Entry(), [handle](Entry& entry) {
        Entry taken = std::move(entry);
        Lib().streams.erase(handle);
        return taken;
    });
    if (!stream)
        return false;
    std::lock_guard<std::mutex> io(stream->io);
    CloseStreamFile(*stream);
    return Succeed();
}

bool Play(Handle handle, bool restart)
{
    Library& lib = Lib();
    const Entry stream = WithStream(handle, Entry(), [](Entry& entry) { return entry; });
    if (!stream)
        return false;
    Stream& s = *stream;
    // The decoder is the stream's (io first): it may have been given back
    // since the stream stopped.
    std::lock_guard<std::mutex> io(s.io);
    bool seek = restart;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!restart) {
            if (s.state == kPlaying)
                return Succeed();
            if (s.state == kPaused) {
                s.state = kPlaying;
                return Succeed();
            }
            seek = s.ended;
        }
        if (s.ring.empty())
            s.ring.assign(size_t(s.capacity) * size_t(s.channels), 0.0f);
    }
    int64_t from = 0;
    if (!s.sf) {
        // Stopped earlier: on from the frame it stopped at.
        if (!OpenDecoderLocked(s))
            return Fail(kErrFile);
        if (!seek) {
            std::lock_guard<std::mutex> lock(lib.mutex);
            from = s.position;
            seek = true;
        }
    }
    if (seek && !SeekLocked(s, from))
        return Fail(kErrFile);
    // Decode a little at once so the sound starts with the next mix.
    FillLocked(s, kChunkFrames);
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        s.state = kPlaying;
        s.ended = false;
    }
    WakeDecoder();
    return Succeed();
}

bool Pause(Handle handle)
{
    return WithStream(handle, false, [](Entry& s) {
        if (s->state != kPlaying)
            return Fail(kErrNotPlaying);
        s->state = kPaused;
        return Succeed();
    });
}

bool Stop(Handle handle)
{
    const bool live = WithStream(handle, false, [](Entry& s) {
        s->state = kStopped;
        s->sliding = false;
        s->slideStops = false;
        return true;
    });
    if (!live)
        return false;
    // Its decoder goes back.
    WakeDecoder();
    return Succeed();
}

int GetActivity(Handle handle) { return ReadField(handle, int(kStopped), &Stream::state); }

bool SetVolume(Handle handle, float volume)
{
    return WithStream(handle, false, [volume](Entry& s) {
        if (volume != volume)
            return Fail(kErrParam);
        s->volume = std::clamp(volume, 0.0f, 1.0f);
        s->sliding = false;
        s->slideStops = false;
        return Succeed();
    });
}

float GetVolume(Handle handle) { return ReadField(handle, -1.0f, &Stream::volume); }

bool SlideVolume(Handle handle, float target, uint32_t ms)
{
    return WithStream(handle, false, [target, ms](Entry& s) {
        bool stops = target == kFadeOutAndStop;
        if (target != target || (target < 0 && !stops))
            return Fail(kErrParam);
        float to = stops ? 0.0f : std::min(target, 1.0f);
        uint64_t frames = uint64_t(ms) * Lib().rate / 1000;
        if (frames == 0) {
            s->volume = to;
            s->sliding = false;
            s->slideStops = false;
            if (stops)
                s->state = kStopped;
            return Succeed();
        }
        s->sliding = true;
        s->slideFrom = s->volume;
        s->slideTo = to;
        s->slideDone = 0;
        s->slideTotal = frames;
        s->slideStops = stops;
        return Succeed();
    });
}

bool IsSliding(Handle handle) { return ReadField(handle, false, &Stream::sliding); }

bool SetLoop(Handle handle, bool loop)
{
    return WithStream(handle, false, [loop](Entry& s) {
        s->loop = loop;
        // A decoder that already met the end starts over when looping begins.
        if (loop && s->decodeEnd && !s->ended) {
            s->decodeEnd = false;
            s->wrapPending = true;
        }
        return Succeed();
    });
}

bool GetLoop(Handle handle) { return ReadField(handle, false, &Stream::loop); }

int64_t GetLength(Handle handle)
{
    return WithStream(handle, int64_t(-1), [](Entry& s) -> int64_t {
        if (s->lengthFrames < 0) {
            Fail(kErrUnavailable);
            return -1;
        }
        Succeed();
        return s->lengthFrames * s->fileChannels * 2;
    });
}

int64_t GetPosition(Handle handle)
{
    return WithStream(handle, int64_t(-1), [](Entry& s) {
        Succeed();
        // The frame now playing counts as played once the mixer is past it.
        int64_t frame = s->position + (s->primed ? int64_t(s->frac) : 0);
        if (s->lengthFrames >= 0)
            frame = std::min(frame, s->lengthFrames);
        return frame * s->fileChannels * 2;
    });
}

bool SetPosition(Handle handle, int64_t bytes)
{
    Library& lib = Lib();
    int64_t frame = -1;
    bool outside = false;
    const Entry stream = WithStream(handle, Entry(), [&](Entry& entry) {
        frame = bytes < 0 ? -1 : bytes / (int64_t(entry->fileChannels) * 2);
        outside = frame < 0 || (entry->lengthFrames >= 0 && frame > entry->lengthFrames);
        return entry;
    });
    if (!stream)
        return false;
    if (outside)
        return Fail(kErrPosition);
    Stream& s = *stream;
    std::lock_guard<std::mutex> io(s.io);
    if (!SeekLocked(s, frame))
        return Fail(kErrPosition);
    bool playing;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        playing = s.state == kPlaying;
    }
    if (playing)
        FillLocked(s, kChunkFrames);
    // A stopped stream's decoder, opened for the seek, goes back.
    WakeDecoder();
    return Succeed();
}

double BytesToSeconds(Handle handle, int64_t bytes)
{
    return WithStream(handle, -1.0, [bytes](Entry& s) {
        Succeed();
        return double(bytes) / (double(s->fileChannels) * 2.0) / double(s->rate);
    });
}

int64_t SecondsToBytes(Handle handle, double seconds)
{
    return WithStream(handle, int64_t(-1), [seconds](Entry& s) -> int64_t {
        if (seconds != seconds || seconds < 0 || seconds > 1e9) {
            Fail(kErrParam);
            return -1;
        }
        Succeed();
        return int64_t(seconds * double(s->rate)) * s->fileChannels * 2;
    });
}

int OpenDecoderCount()
{
    std::lock_guard<std::mutex> lock(Lib().mutex);
    int count = 0;
    for (const auto& entry : Lib().streams)
        count += entry.second->decoderOpen ? 1 : 0;
    return count;
}

bool MixOffline(float* out, uint32_t frames)
{
    Library& lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.started)
            return Fail(kErrNotStarted);
        if (!lib.offline || !out)
            return Fail(kErrUnavailable);
    }
    while (frames > 0) {
        uint32_t n = std::min(frames, kMixBlock);
        FillStreams();
        std::lock_guard<std::mutex> lock(lib.mutex);
        MixLocked(out, n);
        out += size_t(n) * size_t(lib.channels);
        frames -= n;
    }
    return Succeed();
}

} // namespace audio
