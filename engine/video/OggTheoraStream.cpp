/*
 * Turns the bytes of an Ogg file into numbered Theora pictures. Opening or rewinding first frees
 * the old decoder state, then picks one Theora stream among the logical streams, reads its three
 * headers and creates the decoder. After that data is pulled on demand: blocks from the source
 * enter the Ogg sync layer, come out as pages, and the packets they complete wait in a queue with
 * their frame numbers already assigned. Asking for the next frame number and decoding share that
 * queue, so looking ahead loses nothing. A fatal error closes the whole stream but keeps its
 * message.
 */
#include "engine/video/OggTheoraStream.h"

#include "engine/video/VideoFiles.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>
#include <deque>

// pos_ never passes the end, so the subtraction cannot wrap. With 10 bytes held and pos_ at 8, a
// request for 4 copies 2, and the next call returns 0, which the stream takes as the end.
size_t MemoryVideoSource::Read(uint8_t* buffer, size_t size)
{
    size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

// Owns a copy of the packet's bytes, because libogg's packet points into stream memory that later
// calls on the stream may reuse.
struct OggTheoraStream::Queued {
    std::string bytes;
    int64_t frame = 0;
    bool bos = false;
    bool eos = false;
    int64_t packetNo = 0;
};

// The C structures in here have no destructors, so dropping a State does not free what they hold;
// ResetDecoder has to run first. The three flags record which structures were initialised and need
// clearing.
struct OggTheoraStream::State {
    std::deque<Queued> queue; // picture packets taken from complete pages
    ogg_sync_state sync {};
    ogg_stream_state stream {};
    ogg_page page {};
    ogg_packet packet {};
    th_info info {};
    th_comment comment {};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    bool syncInit = false;
    bool streamInit = false;
    bool infoInit = false;
};

OggTheoraStream::OggTheoraStream() = default;

OggTheoraStream::~OggTheoraStream()
{
    Close();
}

// Works at any stage of a half-finished header read: each piece is freed only if its pointer or
// flag is set, and is then marked as gone. The State object itself stays, for ReadHeaders to
// reuse.
void OggTheoraStream::ResetDecoder()
{
    hasPicture_ = false;
    // The planes point into the decoder's own buffers, so they are dropped before the decoder is
    // freed.
    picture_ = VideoPicture();
    frameNumber_ = -1;
    lastQueuedFrame_ = -1;
    if (!state_)
        return;
    State& s = *state_;
    s.queue.clear();
    if (s.decoder)
        th_decode_free(s.decoder);
    s.decoder = nullptr;
    if (s.setup)
        th_setup_free(s.setup);
    s.setup = nullptr;
    if (s.infoInit) {
        th_info_clear(&s.info);
        th_comment_clear(&s.comment);
    }
    s.infoInit = false;
    if (s.streamInit)
        ogg_stream_clear(&s.stream);
    s.streamInit = false;
    if (s.syncInit)
        ogg_sync_clear(&s.sync);
    s.syncInit = false;
}

void OggTheoraStream::Close()
{
    ResetDecoder();
    state_.reset();
    source_.reset();
}

// The message survives because Close leaves error_ alone. Close also destroys the State, so a
// caller's reference to it is dead afterwards.
bool OggTheoraStream::Fail(const std::string& message)
{
    error_ = message;
    Close();
    return false;
}

bool OggTheoraStream::Open(std::unique_ptr<VideoByteSource> source)
{
    Close();
    error_.clear();
    if (!source)
        return false;
    source_ = std::move(source);
    return ReadHeaders();
}

// Keeps the source and rebuilds everything else. A failure drops the source too, so a later Rewind
// returns false at once.
bool OggTheoraStream::Rewind()
{
    if (!source_)
        return false;
    if (!source_->Rewind())
        return Fail("cannot rewind ogg-file");
    return ReadHeaders();
}

// False means either no buffer or no more bytes. New data may move the memory s.page points into,
// so a page must be used up before the next block is read.
bool OggTheoraStream::ReadBlock()
{
    char* buffer = ogg_sync_buffer(&state_->sync, long(kReadBlock));
    if (!buffer)
        return false;
    size_t n = source_->Read(reinterpret_cast<uint8_t*>(buffer), kReadBlock);
    ogg_sync_wrote(&state_->sync, long(n));
    return n > 0;
}

bool OggTheoraStream::ReadHeaders()
{
    ResetDecoder();
    if (!state_)
        state_ = std::make_unique<State>();
    State& s = *state_;
    ogg_sync_init(&s.sync);
    s.syncInit = true;
    th_info_init(&s.info);
    th_comment_init(&s.comment);
    s.infoInit = true;

    // Beginning-of-stream pages: adopt the first logical stream whose first
    // packet is a Theora header.
    int headers = 0;
    bool pendingPage = false;
    for (;;) {
        int got = ogg_sync_pageout(&s.sync, &s.page);
        // A negative answer means bytes were skipped to find a page boundary, so the search simply
        // goes on.
        if (got < 0)
            continue;
        if (got == 0) {
            if (!ReadBlock())
                return Fail(s.streamInit ? "eof searched. terminate..." : "eof searched, terminate...");
            continue;
        }
        // Ogg puts the beginning pages of multiplexed streams ahead of their other pages, so the
        // first ordinary page ends the search. It has already left the sync layer and is kept for
        // the header loop.
        if (!ogg_page_bos(&s.page)) {
            pendingPage = true;
            break;
        }
        ogg_stream_state test;
        if (ogg_stream_init(&test, ogg_page_serialno(&s.page)) != 0)
            return Fail("error during ogg_stream_init");
        ogg_packet packet;
        if (!s.streamInit && ogg_stream_pagein(&test, &s.page) == 0 && ogg_stream_packetout(&test, &packet) == 1
            && th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) > 0) {
            // The struct copy hands the buffers of test over to s.stream, so test must not be
            // cleared on this branch.
            s.stream = test;
            s.streamInit = true;
            headers = 1;
        } else {
            ogg_stream_clear(&test);
        }
    }
    if (!s.streamInit)
        return Fail("eof searched, terminate...");

    // The remaining two headers.
    const int serial = s.stream.serialno;
    int64_t pageGranule = -1;
    // Packets already in the stream are drained before another page is taken in, and a block is
    // read only when no page is pending. Pages of other streams are dropped.
    while (headers < 3) {
        int got = ogg_stream_packetout(&s.stream, &s.packet);
        if (got < 0)
            return Fail("error during ogg_stream_packetout");
        if (got > 0) {
            if (th_decode_headerin(&s.info, &s.comment, &s.setup, &s.packet) <= 0)
                return Fail("error during theora_decode_header (corrupt stream)");
            ++headers;
            continue;
        }
        if (pendingPage) {
            pendingPage = false;
            if (ogg_page_serialno(&s.page) == serial) {
                if (ogg_stream_pagein(&s.stream, &s.page) != 0)
                    return Fail("error during ogg_stream_pagein");
                pageGranule = ogg_page_granulepos(&s.page);
            }
            continue;
        }
        int page = ogg_sync_pageout(&s.sync, &s.page);
        if (page > 0)
            pendingPage = true;
        else if (page == 0 && !ReadBlock())
            return Fail("eof searched. terminate...");
    }
    // A page read past the last header may carry the first pictures; the
    // last header's page may carry some too. Their numbers come from the
    // granule position of the last page taken in, once the decoder exists.
    if (pendingPage && ogg_page_serialno(&s.page) == serial && ogg_stream_pagein(&s.stream, &s.page) == 0)
        pageGranule = ogg_page_granulepos(&s.page);

    const th_info& info = s.info;
    if (info.fps_numerator == 0 || info.fps_denominator == 0)
        return Fail("frame rate of 0");
    // A rate of 30000/1001 gives 1001000000 / 30000 = 33366 microseconds, truncated. Rates above a
    // million frames per second would give 0 and are refused.
    int64_t duration = int64_t(1000000) * info.fps_denominator / info.fps_numerator;
    if (duration < 1)
        return Fail("frame rate too high");
    // Theora codes frames in multiples of 16, so the frame may be a little larger than the picture
    // limit. The last two tests keep the visible rectangle inside the frame.
    if (info.pic_width == 0 || info.pic_height == 0 || info.pic_width > uint32_t(kMaxPictureSize)
        || info.pic_height > uint32_t(kMaxPictureSize) || info.frame_width > uint32_t(kMaxPictureSize) + 16
        || info.frame_height > uint32_t(kMaxPictureSize) + 16 || info.pic_x + info.pic_width > info.frame_width
        || info.pic_y + info.pic_height > info.frame_height)
        return Fail("unsupported picture size");
    s.decoder = th_decode_alloc(&s.info, s.setup);
    if (!s.decoder)
        return Fail("error during theora_decode_header (corrupt stream)");
    // The setup data is needed only to create the decoder. The null keeps ResetDecoder from
    // freeing it again.
    th_setup_free(s.setup);
    s.setup = nullptr;
    TakePackets(pageGranule);

    width_ = int(info.pic_width);
    height_ = int(info.pic_height);
    fpsNumerator_ = info.fps_numerator;
    fpsDenominator_ = info.fps_denominator;
    frameDurationUs_ = duration;
    picture_.picX = int(info.pic_x);
    picture_.picY = int(info.pic_y);
    picture_.width = width_;
    picture_.height = height_;
    // A shift of 1 halves the chroma size: 4:4:4 gives 0 and 0, 4:2:2 gives 1 and 0, 4:2:0 gives 1
    // and 1.
    picture_.chromaShiftX = info.pixel_fmt == TH_PF_444 ? 0 : 1;
    picture_.chromaShiftY = info.pixel_fmt == TH_PF_420 ? 1 : 0;
    return true;
}

void OggTheoraStream::TakePackets(int64_t pageGranule)
{
    State& s = *state_;
    const size_t first = s.queue.size();
    for (;;) {
        int got = ogg_stream_packetout(&s.stream, &s.packet);
        if (got == 0)
            break;
        if (got < 0)
            continue; // a gap in the data: go on with the next packet
        Queued q;
        q.bytes.assign(reinterpret_cast<const char*>(s.packet.packet), size_t(std::max<long>(0, s.packet.bytes)));
        q.bos = s.packet.b_o_s != 0;
        q.eos = s.packet.e_o_s != 0;
        q.packetNo = s.packet.packetno;
        s.queue.push_back(std::move(q));
    }
    const size_t taken = s.queue.size() - first;
    if (taken == 0)
        return;
    // The page's granule position is the last completed packet's; the ones
    // before it on the page are counted back from it. Without one (or with
    // one that goes backwards) the pictures simply follow on.
    int64_t last = lastQueuedFrame_ + int64_t(taken);
    if (pageGranule >= 0 && s.decoder) {
        const int64_t marked = th_granule_frame(s.decoder, pageGranule);
        if (marked >= last)
            last = marked;
    }
    // With lastQueuedFrame_ at 4 and three packets taken, last starts at 7 and the frames are 5,
    // 6, 7. A page marked 9 makes them 7, 8, 9 instead.
    for (size_t i = 0; i < taken; ++i)
        s.queue[first + i].frame = last - int64_t(taken - 1 - i);
    lastQueuedFrame_ = last;
}

bool OggTheoraStream::FillQueue()
{
    State& s = *state_;
    const int serial = s.stream.serialno;
    // A page may complete no packet or belong to another stream, so reading goes on until
    // something is queued. A queue that already holds packets causes no read.
    while (s.queue.empty()) {
        int page = ogg_sync_pageout(&s.sync, &s.page);
        if (page > 0) {
            if (ogg_page_serialno(&s.page) == serial && ogg_stream_pagein(&s.stream, &s.page) == 0)
                TakePackets(ogg_page_granulepos(&s.page));
            continue;
        }
        if (page < 0)
            continue;
        if (!ReadBlock())
            return false;
    }
    return true;
}

int64_t OggTheoraStream::NextFrameNumber()
{
    if (!source_ || !state_ || !state_->decoder || !FillQueue())
        return -1;
    return state_->queue.front().frame;
}

OggTheoraStream::Result OggTheoraStream::DecodeFrame()
{
    if (!source_ || !state_ || !state_->decoder || !FillQueue())
        return Result::End;
    State& s = *state_;
    Queued q = std::move(s.queue.front());
    s.queue.pop_front();
    ogg_packet packet {};
    // The packet only points at the bytes, so q has to outlive the decode call.
    packet.packet = reinterpret_cast<unsigned char*>(q.bytes.data());
    packet.bytes = long(q.bytes.size());
    packet.b_o_s = q.bos;
    packet.e_o_s = q.eos;
    packet.granulepos = -1;
    packet.packetno = q.packetNo;

    int result = th_decode_packetin(s.decoder, &packet, nullptr);
    // TH_DUPFRAME marks a repeat of the previous picture; it still counts as a frame with its own
    // number.
    if (result != 0 && result != TH_DUPFRAME) {
        Fail("error during theora_decode_packetin...");
        return Result::Error;
    }
    th_ycbcr_buffer buffer;
    if (th_decode_ycbcr_out(s.decoder, buffer) != 0) {
        Fail("error during theora_decode_YUVout...");
        return Result::Error;
    }
    // Only pointers are copied. The pixels stay in the decoder's buffers, valid until the next
    // packet is decoded or the decoder is freed.
    for (int i = 0; i < 3; ++i) {
        picture_.planes[i].data = buffer[i].data;
        picture_.planes[i].stride = buffer[i].stride;
        picture_.planes[i].width = buffer[i].width;
        picture_.planes[i].height = buffer[i].height;
    }
    hasPicture_ = true;
    frameNumber_ = q.frame;
    return Result::Frame;
}
