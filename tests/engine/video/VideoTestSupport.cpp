/*
 * Gives the video tests their clips, either as fixture bytes and copies or altered at packet level
 * with libogg. RewritePackets splits a stream into packets, lets a callback change them and muxes
 * them into new pages, so the page checksums fit the edited bytes. PatchIdentHeader relies on it
 * to change one header field without breaking the page around it.
 */
#include "tests/engine/video/VideoTestSupport.h"

#include "tests/support/TestSupport.h"

#include <ogg/ogg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vt {

std::string Fixture(const std::string& name)
{
    std::string bytes = test::ReadFile(test::DataPath("video/" + name));
    // A failed expectation marks the test but does not stop it; the caller still gets the empty
    // string.
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::string RewritePackets(const std::string& ogg, const std::function<void(int, std::string&)>& edit)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into one buffer, and ogg_sync_wrote must then say how many bytes were
    // filled before pages can be taken out.
    char* buffer = ogg_sync_buffer(&sync, long(ogg.size()));
    std::memcpy(buffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, long(ogg.size()));

    struct Packet {
        // An owned copy, since libogg's packet pointer refers to stream memory that later pages
        // may overwrite.
        std::string bytes;
        ogg_int64_t granule;
        bool bos, eos;
    };
    std::vector<Packet> packets;
    ogg_stream_state in;
    bool started = false;
    ogg_page page;
    // Ends at the first result other than 1: 0 means that no complete page is left, -1 that bytes
    // had to be skipped.
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            ogg_stream_init(&in, ogg_page_serialno(&page));
            started = true;
        }
        // The first page fixes the serial number; pages of other streams, such as interleaved
        // audio, are dropped.
        if (ogg_page_serialno(&page) != in.serialno)
            continue;
        ogg_stream_pagein(&in, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&in, &packet) == 1)
            packets.push_back({ std::string(reinterpret_cast<char*>(packet.packet), size_t(packet.bytes)),
                packet.granulepos, packet.b_o_s != 0, packet.e_o_s != 0 });
    }
    ogg_sync_clear(&sync);
    // Without a page the input stream was never initialised, so it must not be cleared either.
    if (!started)
        return {};

    ogg_stream_state out;
    // The serial number is carried over, so this must come before the input stream is cleared.
    ogg_stream_init(&out, in.serialno);
    ogg_stream_clear(&in);
    std::string result;
    auto take = [&result](const ogg_page& p) {
        result.append(reinterpret_cast<const char*>(p.header), size_t(p.header_len));
        result.append(reinterpret_cast<const char*>(p.body), size_t(p.body_len));
    };
    for (size_t i = 0; i < packets.size(); ++i) {
        Packet& p = packets[i];
        // The edit runs before the pointer and length are taken, because it may resize the string
        // and move its data.
        edit(int(i), p.bytes);
        ogg_packet packet {};
        packet.packet = reinterpret_cast<unsigned char*>(p.bytes.data());
        packet.bytes = long(p.bytes.size());
        packet.b_o_s = p.bos;
        packet.e_o_s = p.eos;
        packet.granulepos = p.granule;
        packet.packetno = ogg_int64_t(i);
        ogg_stream_packetin(&out, &packet);
        ogg_page page;
        // A flush forces a page out after each header, while pageout waits until enough data has
        // gathered.
        if (i < 3) {
            while (ogg_stream_flush(&out, &page))
                take(page);
        } else {
            while (ogg_stream_pageout(&out, &page))
                take(page);
        }
    }
    ogg_page last;
    // Pageout may still hold back a partly filled page; without this flush the last packets would
    // be lost.
    while (ogg_stream_flush(&out, &last))
        take(last);
    ogg_stream_clear(&out);
    return result;
}

std::string PatchIdentHeader(const std::string& ogg, int offset, int bytes, uint32_t value)
{
    return RewritePackets(ogg, [&](int index, std::string& packet) {
        if (index != 0)
            return;
        // Highest byte first: value 320 (0x000140) in 3 bytes is shifted by 16, 8 and 0, giving
        // 00, 01, 40. An offset past the end of the packet makes at() throw.
        for (int i = 0; i < bytes; ++i)
            packet.at(size_t(offset + i)) = char((value >> (8 * (bytes - 1 - i))) & 0xff);
    });
}

std::string CopyFixture(const std::string& name, const std::string& folder, const std::string& as)
{
    std::string to = folder + "/" + as;
    // Overwrites an earlier copy of that name; a missing source throws, as no error code is
    // passed.
    std::filesystem::copy_file(test::DataPath("video/" + name), to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

} // namespace vt
