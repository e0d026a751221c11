// Writes the demo's last video, played over the ending (video/ending.ogv): six
// seconds at 25 pictures a second, 512 x 288. Dawn comes up over the
// valley's hills, the sun rises and the keeper walks in from the left with
// the lantern. Beside it: its sound track (video/ending.ogg, a chord that
// swells and fades) and its subtitles (video/ending.srt).
// Usage: mkendingvideo <resources folder>

#include <ogg/ogg.h>
#include <sndfile.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Theora codes frames in 16 x 16 blocks: 512 is 32 blocks and 288 is 18, so picture and frame can
// share one size with no cropped border. Both must also stay even for the half-size colour planes.
constexpr int kWidth = 512;
constexpr int kHeight = 288;
constexpr int kRate = 25;
// The sound's length is derived from this count too, 150 / 25 = 6 seconds, so both tracks change
// together.
constexpr int kPictures = 6 * kRate;
constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 255 and stay fractional until Luma, Cb and Cr round them.
struct Rgb {
    double r, g, b;
};

// The clamp keeps a mix between its two colours, so callers may pass a t beyond 1, as the sky does
// below row 200.
Rgb Mix(Rgb p, Rgb q, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return { p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t };
}

// Eases in and out, with no speed at either end: 0.25 gives about 0.16 and 0.5 gives 0.5. From t =
// 1 on the result is exactly 1, which the keeper's walk relies on.
double Smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The picture at time t (seconds), pixel centre (x, y).
Rgb PixelAt(double t, double x, double y)
{
    // Full dawn is reached at 5 seconds, so sky, sun and hills hold still for the last one.
    const double dawn = Smooth(t / 5.0);
    // Sky: night blue at the top to a warm glow at the horizon, warming as
    // the dawn comes.
    const Rgb top = Mix({ 18, 24, 60 }, { 70, 110, 170 }, dawn);
    const Rgb horizon = Mix({ 70, 50, 90 }, { 250, 180, 110 }, dawn);
    Rgb colour = Mix(top, horizon, y / 200.0);
    // The sun rises behind the far hill.
    const double sunX = 330, sunY = 230 - 110 * dawn, sunR = 34;
    const double sunD = std::hypot(x - sunX, y - sunY);
    // The layers are painted back to front, each replacing or tinting the colour so far, so their
    // order decides what hides what. The halo scales with dawn: absent at the start, and half
    // strength at the sun's edge at full dawn.
    if (sunD < sunR)
        colour = Mix(colour, { 255, 236, 170 }, 1.0);
    else
        colour = Mix(colour, { 255, 220, 150 }, 0.5 * std::exp(-(sunD - sunR) / 30.0) * dawn);
    // Far hill, then the near hill.
    const double far = 205 + 18 * std::sin(x / 70.0 + 1.0) + 8 * std::sin(x / 23.0);
    // y grows downward, so a greater y lies below the ridge line.
    if (y > far)
        colour = Mix({ 40, 50, 80 }, { 90, 110, 120 }, dawn);
    const double nearHill = 240 + 14 * std::sin(x / 95.0 + 2.5);
    if (y > nearHill)
        colour = Mix({ 30, 45, 40 }, { 70, 120, 70 }, dawn);
    // The keeper: a cloaked figure walking in from the left, lantern held
    // out in front.
    const double walk = Smooth(t / 4.5);
    // The walk goes from x = -30, where even the cloak's 18 pixel half width is out of sight, to x
    // = 200 at 4.5 seconds. The 2 pixel bob stops there, when walk is exactly 1.
    const double kx = -30 + 230 * walk, ky = 236 + 2 * std::sin(t * 8.0) * (walk < 1.0 ? 1.0 : 0.0);
    const double bodyTop = ky - 44, bodyBottom = ky + 6;
    if (y > bodyTop + 10 && y < bodyBottom) {
        const double half = 6 + (y - bodyTop - 10) * 0.3;
        if (std::fabs(x - kx) < half)
            colour = { 24, 20, 30 };
    }
    if (std::hypot(x - kx, y - (bodyTop + 6)) < 7.5)
        colour = { 24, 20, 30 };
    // The lantern and its glow.
    const double lx = kx + 16, ly = ky - 16;
    // Comes last so that the glow also tints the keeper and the hills.
    const double lanternD = std::hypot(x - lx, y - ly);
    if (lanternD < 4.5)
        colour = { 255, 230, 140 };
    else
        colour = Mix(colour, { 255, 200, 110 }, 0.6 * std::exp(-lanternD / 14.0));
    return colour;
}

// BT.601 studio range.
uint8_t Luma(const Rgb& c) { return uint8_t(std::lround(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0)); }
// The three weights add up to zero in both Cb and Cr, so any grey gives the neutral 128.
uint8_t Cb(const Rgb& c) { return uint8_t(std::lround(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0)); }
uint8_t Cr(const Rgb& c) { return uint8_t(std::lround(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0)); }

// Without flush, only pages that libogg considers full enough are written; with it, whatever is
// waiting goes out. A page points into the stream's own memory, so it is written before the next
// one is asked for.
bool WritePages(ogg_stream_state& stream, std::ofstream& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
    return bool(out);
}

bool WriteVideo(const std::string& path)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = kWidth;
    info.frame_height = kHeight;
    info.pic_width = kWidth;
    info.pic_height = kHeight;
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.fps_numerator = kRate;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    // With a target bitrate of 0, this quality (on a scale of 0 to 63) steers the encoder.
    info.quality = 40;
    info.target_bitrate = 0;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder)
        return false;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7e5d);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    // Once ok turns false, the later stages are skipped but control still reaches the clean-up at
    // the end.
    bool ok = bool(out);
    // The first header goes alone on the first page.
    bool first = true;
    while (ok && th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first)
            ok = WritePages(stream, out, true);
        first = false;
    }
    // The remaining headers must end their page here, because the video data has to begin on a
    // fresh one.
    ok = ok && WritePages(stream, out, true);
    th_comment_clear(&comment);

    std::vector<uint8_t> y(size_t(kWidth) * kHeight), cb(size_t(kWidth / 2) * (kHeight / 2)), cr(cb.size());
    // Holds the whole picture, not one row, so the colour planes can average unrounded values.
    std::vector<Rgb> row(size_t(kWidth) * kHeight);
    for (int n = 0; ok && n < kPictures; ++n) {
        const double t = double(n) / kRate;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px) {
                row[size_t(py) * kWidth + px] = PixelAt(t, px + 0.5, py + 0.5);
                y[size_t(py) * kWidth + px] = Luma(row[size_t(py) * kWidth + px]);
            }
        for (int py = 0; py < kHeight / 2; ++py)
            for (int px = 0; px < kWidth / 2; ++px) {
                Rgb sum { 0, 0, 0 };
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // Each colour sample averages a 2 x 2 block: px = 10, py = 3 takes columns
                        // 20 and 21 of rows 6 and 7.
                        const Rgb& c = row[size_t(py * 2 + dy) * kWidth + px * 2 + dx];
                        sum = { sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4 };
                    }
                cb[size_t(py) * (kWidth / 2) + px] = Cb(sum);
                cr[size_t(py) * (kWidth / 2) + px] = Cr(sum);
            }
        th_ycbcr_buffer buffer;
        buffer[0] = { kWidth, kHeight, kWidth, y.data() };
        buffer[1] = { kWidth / 2, kHeight / 2, kWidth / 2, cb.data() };
        buffer[2] = { kWidth / 2, kHeight / 2, kWidth / 2, cr.data() };
        ok = th_encode_ycbcr_in(encoder, buffer) == 0;
        // The encoder must be emptied of packets before it takes the next picture. The flag on
        // picture 149 marks the end of the stream.
        while (ok && th_encode_packetout(encoder, n == kPictures - 1, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            ok = WritePages(stream, out, false);
        }
    }
    ok = ok && WritePages(stream, out, true);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return ok && bool(out.flush());
}

// A soft chord (C, E, G, with the octave coming in) that swells with the
// dawn and fades at the end.
bool WriteSound(const std::string& path)
{
    constexpr int kSoundRate = 22050;
    const double length = double(kPictures) / kRate;
    std::vector<float> samples(size_t(length * kSoundRate));
    const double notes[] = { 261.63, 329.63, 392.0, 523.25 };
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kSoundRate;
        // Rises over the first two seconds and falls over the last one: 0.5 at both t = 1 and t =
        // 5.5.
        const double swell = std::min(1.0, t / 2.0) * std::min(1.0, (length - t) / 1.0);
        double value = 0;
        for (int k = 0; k < 4; ++k) {
            // The octave enters between 2 and 3.5 seconds; the other notes sound throughout.
            const double in = k == 3 ? std::clamp((t - 2.0) / 1.5, 0.0, 1.0) : 1.0;
            value += in * std::sin(2 * kPi * notes[k] * t) * (1.0 + 0.1 * std::sin(2 * kPi * 0.5 * t + k));
        }
        // Four notes at up to 1.1 each peak below 0.07 * 4.4 = 0.308, well inside the range of -1
        // to 1.
        samples[i] = float(0.07 * swell * value);
    }
    SF_INFO info {};
    info.samplerate = kSoundRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    double quality = 0.3;
    // Has to be set before the first samples are written.
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const bool ok = sf_writef_float(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    // sf_close stands first so that the file is closed even when the write fell short.
    return sf_close(file) == 0 && ok;
}

bool WriteSubtitles(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "1\n00:00:00,400 --> 00:00:02,600\nThe lantern's light led you home.\n\n"
        << "2\n00:00:03,000 --> 00:00:05,700\nAt dawn the keeper of the valley\nwalks the hills again.\n";
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkendingvideo <resources folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/video";
    std::filesystem::create_directories(folder);
    bool ok = true;
    // The three writers share one signature, which lets them sit in one list. A failure doesn't
    // stop the loop, so the remaining files are still written.
    for (const auto& [name, write] : { std::pair { "ending.ogv", &WriteVideo }, std::pair { "ending.ogg", &WriteSound },
             std::pair { "ending.srt", &WriteSubtitles } })
        if (!write(folder + "/" + name)) {
            std::fprintf(stderr, "mkendingvideo: cannot write %s/%s\n", folder.c_str(), name);
            ok = false;
        }
    return ok ? 0 : 1;
}
