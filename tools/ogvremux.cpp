// Rewrites the Theora stream of an Ogg file packet by packet, keeping each
// picture's frame number in the granule positions. Used to make the video
// test fixtures:
//   ogvremux [--repeat N,N,...] [--drop-empty] in.ogv out.ogv
// --repeat N inserts an empty packet (the picture repeated) after picture
//   packet N (counted from 0 in the input); a number given twice repeats
//   twice. The pictures after it move on by one frame each time.
// --drop-empty leaves out the empty packets of repeated pictures, as some
//   muxers do: the frame numbers of the pictures kept do not change, so the
//   granule positions jump where a repeat was. A page ends before every
//   jump, so the pictures a page completes are consecutive.
// Only the first logical stream is kept.

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Packet {
    std::string bytes;
    bool header = false;
    bool key = false;
    long long frame = 0; // pictures only
};

int Usage()
{
    std::cerr << "usage: ogvremux [--repeat N,N,...] [--drop-empty] in.ogv out.ogv\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<long long, int> repeats;
    bool dropEmpty = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--drop-empty") {
            dropEmpty = true;
        } else if (arg == "--repeat" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ','))
                ++repeats[std::atoll(item.c_str())];
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (files.size() != 2)
        return Usage();

    std::ifstream in(files[0], std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::cerr << "ogvremux: cannot read " << files[0] << "\n";
        return 1;
    }

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(data.size()));
    std::memcpy(buffer, data.data(), data.size());
    ogg_sync_wrote(&sync, long(data.size()));

    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    std::vector<Packet> packets;
    ogg_stream_state stream;
    bool started = false;
    int serial = 0;
    ogg_page page;
    long long lastFrame = -1;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            serial = ogg_page_serialno(&page);
            ogg_stream_init(&stream, serial);
            started = true;
        }
        if (ogg_page_serialno(&page) != serial)
            continue;
        ogg_stream_pagein(&stream, &page);
        const size_t first = packets.size();
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            Packet p;
            p.bytes.assign(reinterpret_cast<const char*>(packet.packet), size_t(packet.bytes));
            p.header = packet.bytes > 0 && (packet.packet[0] & 0x80);
            if (p.header && th_decode_headerin(&info, &comment, &setup, &packet) < 0) {
                std::cerr << "ogvremux: " << files[0] << " has no Theora stream first\n";
                return 1;
            }
            p.key = !p.header && th_packet_iskeyframe(&packet) == 1;
            packets.push_back(std::move(p));
        }
        // The page's granule position numbers its last picture; the others
        // on the page count back from it.
        size_t pictures = 0;
        for (size_t i = first; i < packets.size(); ++i)
            pictures += packets[i].header ? 0 : 1;
        long long last = lastFrame + (long long)pictures;
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        if (pictures > 0 && granule > 0) {
            const int shift = info.keyframe_granule_shift;
            const bool fromOne = info.version_major > 3
                || (info.version_major == 3 && (info.version_minor > 2 || (info.version_minor == 2 && info.version_subminor >= 1)));
            last = (granule >> shift) + (granule & ((ogg_int64_t(1) << shift) - 1)) - (fromOne ? 1 : 0);
        }
        long long frame = last - (long long)pictures;
        for (size_t i = first; i < packets.size(); ++i)
            if (!packets[i].header)
                packets[i].frame = ++frame;
        if (pictures > 0)
            lastFrame = last;
    }
    ogg_sync_clear(&sync);
    if (started)
        ogg_stream_clear(&stream);
    if (!started || packets.size() < 3) {
        std::cerr << "ogvremux: " << files[0] << " holds no stream\n";
        return 1;
    }
    if (setup)
        th_setup_free(setup);

    // Repeats first (they renumber what follows), then the drop.
    std::vector<Packet> edited;
    long long shiftBy = 0;
    long long picture = 0;
    for (Packet& p : packets) {
        if (p.header) {
            edited.push_back(p);
            continue;
        }
        p.frame += shiftBy;
        edited.push_back(p);
        auto found = repeats.find(picture++);
        if (found != repeats.end()) {
            for (int r = 0; r < found->second; ++r) {
                Packet empty;
                empty.frame = p.frame + r + 1;
                edited.push_back(empty);
            }
            shiftBy += found->second;
        }
    }
    if (dropEmpty) {
        std::vector<Packet> kept;
        for (Packet& p : edited)
            if (p.header || !p.bytes.empty())
                kept.push_back(std::move(p));
        edited.swap(kept);
    }

    const int shift = info.keyframe_granule_shift;
    const bool fromOne = info.version_major > 3
        || (info.version_major == 3 && (info.version_minor > 2 || (info.version_minor == 2 && info.version_subminor >= 1)));
    ogg_stream_state out;
    ogg_stream_init(&out, serial);
    std::string result;
    auto take = [&result](const ogg_page& p) {
        result.append(reinterpret_cast<const char*>(p.header), size_t(p.header_len));
        result.append(reinterpret_cast<const char*>(p.body), size_t(p.body_len));
    };
    long long keyFrame = 0;
    for (size_t i = 0; i < edited.size(); ++i) {
        Packet& p = edited[i];
        ogg_packet packet {};
        packet.packet = reinterpret_cast<unsigned char*>(p.bytes.data());
        packet.bytes = long(p.bytes.size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == edited.size();
        packet.packetno = ogg_int64_t(i);
        if (p.header) {
            packet.granulepos = 0;
        } else {
            if (p.key)
                keyFrame = p.frame;
            if (p.frame - keyFrame >= (1LL << shift)) {
                std::cerr << "ogvremux: picture " << p.frame << " is too far from its key frame for a granule shift of "
                          << shift << "\n";
                return 1;
            }
            packet.granulepos = ((keyFrame + (fromOne ? 1 : 0)) << shift) | (p.frame - keyFrame);
        }
        ogg_stream_packetin(&out, &packet);
        // Headers on pages of their own; a page ends before a jump of the
        // frame numbers.
        const bool jump = !p.header && i + 1 < edited.size() && edited[i + 1].frame != p.frame + 1;
        ogg_page o;
        if (p.header || jump) {
            while (ogg_stream_flush(&out, &o))
                take(o);
        } else {
            while (ogg_stream_pageout(&out, &o))
                take(o);
        }
    }
    ogg_page o;
    while (ogg_stream_flush(&out, &o))
        take(o);
    ogg_stream_clear(&out);
    th_info_clear(&info);
    th_comment_clear(&comment);

    std::ofstream file(files[1], std::ios::binary | std::ios::trunc);
    file.write(result.data(), std::streamsize(result.size()));
    if (!file) {
        std::cerr << "ogvremux: cannot write " << files[1] << "\n";
        return 1;
    }
    return 0;
}
