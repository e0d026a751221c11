// Authors particle effect files (platform/particles/FORMAT.md).
//
//   mkparticles demo <folder>        writes the demo game's effects into <folder>
//   mkparticles embed <in> <out>     copies the effect file <in> to <out>, replacing
//                                    every <frame src="picture.png"/> by the
//                                    picture itself (path relative to <in>)
//
// Every file written is read back with the particle runtime; a file with an
// emitter that does not load is reported and the tool exits with 1.

#include "platform/particles/ParticleFile.h"
#include "platform/particles/ParticleRuntime.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Pictures ----

struct Picture {
    // The pixel buffer holds width * height * 4 bytes, red, green, blue and opacity for each
    // pixel, with no padding between rows. EncodePng cuts its rows by that rule, so the sizes and
    // the buffer have to change together.
    int width = 0, height = 0;
    std::vector<unsigned char> rgba; // top row first
};

// A white picture whose opacity is coverage(dx, dy), with dx, dy the offset
// from the centre in units of the half size (-1 .. 1).
Picture Draw(int size, const std::function<float(float, float)>& coverage)
{
    Picture p;
    p.width = p.height = size;
    p.rgba.resize(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The half pixel samples each pixel at its centre, which keeps the picture symmetric:
            // with size 32, x = 0 gives -0.96875 and x = 31 gives 0.96875.
            float dx = (x + 0.5f) / (size * 0.5f) - 1.0f;
            float dy = (y + 0.5f) / (size * 0.5f) - 1.0f;
            // Shapes may return more than 1. At the star's innermost pixels core and rays add up
            // to about 1.35, which unclamped would round to 343 and wrap to 87 in a byte, leaving
            // a dim hole in the middle.
            float a = std::clamp(coverage(dx, dy), 0.0f, 1.0f);
            unsigned char* px = &p.rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            // The colour stays white where the opacity is 0 too, so blending neighbouring pixels
            // mixes no dark colour into the soft edges.
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<unsigned char>(std::lround(a * 255.0f));
        }
    }
    return p;
}

// Opacity falls with the square of the distance to the rim: 1 at the centre, 0.25 halfway, 0 at
// the rim. The test for r >= 1 is needed because squaring would turn the negative values of the
// corners positive again.
Picture SoftDot()
{
    return Draw(32, [](float dx, float dy) {
        float r = std::sqrt(dx * dx + dy * dy);
        return r >= 1.0f ? 0.0f : std::pow(1.0f - r, 2.0f);
    });
}

Picture Star()
{
    return Draw(32, [](float dx, float dy) {
        float r = std::sqrt(dx * dx + dy * dy);
        if (r >= 1.0f)
            return 0.0f;
        // The max has to come before the power: a negative base with the exponent 1.5 gives NaN,
        // which the clamp in Draw would let through.
        float core = std::pow(std::max(0.0f, 1.0f - r * 3.0f), 1.5f);
        // Taking the larger of the two rays, not their sum, keeps their crossing from being
        // counted twice.
        float rays = std::max(std::max(0.0f, 1.0f - std::fabs(dx) * 14.0f), std::max(0.0f, 1.0f - std::fabs(dy) * 14.0f));
        return core + rays * (1.0f - r);
    });
}

// The band peaks at radius 0.8 and reaches 0 at 0.65 and 0.95, so the whole ring fits inside the
// picture. Halfway out, at 0.725, d is 0.5 and the opacity 0.25.
Picture Ring()
{
    return Draw(64, [](float dx, float dy) {
        float r = std::sqrt(dx * dx + dy * dy);
        float d = std::fabs(r - 0.8f) / 0.15f;
        return d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
    });
}

Picture Puff()
{
    return Draw(64, [](float dx, float dy) {
        float r = std::sqrt(dx * dx + dy * dy);
        if (r >= 1.0f)
            return 0.0f;
        // A lumpy cloud: a soft disc modulated by a few fixed waves.
        float angle = std::atan2(dy, dx);
        // The outline's radius varies between 0.7 and 1.0 at most, so the cut at r >= 1 never
        // shows. The factors of the angle must stay whole numbers, or the waves would not meet
        // where atan2 jumps from pi to -pi.
        float lumps = 0.85f + 0.1f * std::sin(angle * 5.0f) + 0.05f * std::sin(angle * 11.0f + 1.3f);
        // The edge fades over the last 0.35 before the outline: with lumps at 0.85 the cloud is
        // full up to r = 0.5 and gone at 0.85.
        float edge = std::clamp((lumps - r) / 0.35f, 0.0f, 1.0f);
        return edge * 0.8f;
    });
}

// PNG stores its numbers highest byte first, whatever the machine's own order: 32 becomes 00 00 00
// 20.
void PutBigEndian(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// Appends one PNG chunk: length, four-letter type, data, checksum. The length counts the data
// alone, while the checksum covers type and data, which is why start is taken after the length is
// written. With empty data, as for IEND, the checksum covers just the type.
void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    PutBigEndian(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, uInt(out.size() - start));
    PutBigEndian(out, uint32_t(crc));
}

std::vector<unsigned char> EncodePng(const Picture& p)
{
    std::vector<unsigned char> raw;
    size_t row = size_t(p.width) * 4;
    // PNG expects a filter byte in front of every row. A row of a 32 pixel picture thus takes 1 +
    // 128 bytes, and the whole picture 4128 before packing.
    for (int y = 0; y < p.height; ++y) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), p.rgba.begin() + long(y * row), p.rgba.begin() + long((y + 1) * row));
    }
    // compressBound gives the largest size the packed data can have. compress2 then replaces
    // packedSize with the size really used, and the buffer is cut to it so that no unused tail
    // ends up in the IDAT chunk.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
    packed.resize(packedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    PutBigEndian(header, uint32_t(p.width));
    PutBigEndian(header, uint32_t(p.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    // The order matters: a PNG file starts with IHDR and ends with IEND.
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

// Builds the same form of frame that EmbedFrames produces: the size as attributes and the PNG file
// as base64 text.
std::string FrameXml(const Picture& p)
{
    std::vector<unsigned char> png = EncodePng(p);
    return "<frame width=\"" + std::to_string(p.width) + "\" height=\"" + std::to_string(p.height) + "\">" +
           particles::EncodeBase64(png.data(), png.size()) + "</frame>";
}

// ---- Checking and writing ----

bool Check(const std::string& text, const std::string& what)
{
    // Loads the text as a game would, in a runtime of its own, and tries each emitter it finds. It
    // goes on after a failure so that one run reports all the broken emitters.
    particles::ParticleRuntime rt;
    particles::FileHandle file = rt.OpenFile(text.data(), text.size());
    if (!file) {
        std::cerr << what << ": " << rt.LastError() << "\n";
        return false;
    }
    bool ok = true;
    int loaded = 0;
    // A std::function, because the lambda must call itself by name to go down into subfolders.
    // Each call has its own entry, so an inner walk does not overwrite the outer one's.
    std::function<void()> walk = [&] {
        particles::FolderEntry entry;
        for (bool more = rt.FindFirst(file, entry); more; more = rt.FindNext(file, entry)) {
            if (entry.isEmitter) {
                if (rt.LoadEmitter(file, entry.name)) {
                    ++loaded;
                } else {
                    std::cerr << what << ": " << rt.LastError() << "\n";
                    ok = false;
                }
            } else if (rt.SetFolder(file, entry.name)) {
                walk();
                // The current folder belongs to the open file, not to the walk, so it is set back
                // before FindNext carries on with the outer folder.
                rt.SetFolder(file, "..");
            }
        }
    };
    walk();
    // A file that opens but holds no emitter also counts as a failure, since it would show
    // nothing.
    if (ok && loaded == 0) {
        std::cerr << what << ": no emitter\n";
        ok = false;
    }
    return ok;
}

bool WriteChecked(const fs::path& path, const std::string& text)
{
    // The check comes before the file is opened, so a rejected text leaves an existing file at
    // that path untouched.
    if (!Check(text, path.string()))
        return false;
    // Binary mode keeps the line ends as they are, so the file's length agrees with the byte count
    // reported below.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // This also catches a file that could not be opened: the stream is then already in a failed
    // state and the output above did nothing.
    if (!out) {
        std::cerr << path.string() << ": cannot write\n";
        return false;
    }
    std::cout << "wrote " << path.string() << " (" << text.size() << " bytes)\n";
    return true;
}

// ---- The demo's effects ----

std::string Effect(const std::string& name, const std::string& emitterAttrs, const std::string& layers)
{
    // The parts are joined as they are, without escaping, so callers must pass text that is
    // already valid XML. The same holds for Layer.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<particles version=\"1\">\n<emitter name=\"" + name +
           "\" " + emitterAttrs + ">\n" + layers + "</emitter>\n</particles>\n";
}

std::string Layer(const std::string& attrs, const std::string& keys, const std::string& frame)
{
    return "<layer " + attrs + ">\n" + keys + frame + "\n</layer>\n";
}

int Demo(const fs::path& folder)
{
    std::error_code ec;
    // With the error code no exception is thrown for a folder that can't be made; the failure
    // shows when WriteChecked can't open its files.
    fs::create_directories(folder, ec);
    // Each picture is drawn and encoded once, then copied into every layer that uses it, so each
    // effect file stands on its own.
    const std::string dot = FrameXml(SoftDot());
    const std::string star = FrameXml(Star());
    const std::string ring = FrameXml(Ring());
    const std::string puff = FrameXml(Puff());
    const std::string fadeInOut =
        "<alpha at=\"0\" value=\"0\"/><alpha at=\"0.2\" value=\"1\"/><alpha at=\"1\" value=\"0\"/>\n";
    const std::string fadeOut = "<alpha at=\"0\" value=\"1\"/><alpha at=\"1\" value=\"0\"/>\n";
    const std::string gold = "<colour at=\"0\" rgb=\"fff6c8\"/><colour at=\"1\" rgb=\"ffb040\"/>\n";

    struct File {
        const char* name;
        std::string text;
    };
    // An entry here is all a new effect needs: the loop below checks and writes it. File and
    // emitter share their name. Burst and flash leave out loop because they are one-shot effects;
    // steam is the one effect that is not additive.
    const File files[] = {
        // Idle hint: stars twinkling over the hinted object.
        {"sparkle.xml",
         Effect("sparkle", "duration=\"1000\" loop=\"1\"",
                Layer("rate=\"30\" life=\"650\" life_var=\"200\" speed=\"12\" speed_var=\"8\" spread=\"360\" "
                      "size=\"26\" size_end=\"4\" size_var=\"0.3\" rotation_var=\"45\" spin=\"120\" spin_var=\"60\" "
                      "additive=\"1\"",
                      gold + fadeInOut, star) +
                    Layer("rate=\"15\" life=\"500\" life_var=\"100\" spread=\"360\" size=\"16\" size_end=\"30\" "
                          "additive=\"1\"",
                          "<colour at=\"0\" rgb=\"ffe8a0\"/><alpha at=\"0\" value=\"0.5\"/><alpha at=\"1\" value=\"0\"/>\n",
                          dot))},
        // Hovered object: soft motes rising.
        {"hover.xml",
         Effect("hover", "duration=\"1000\" loop=\"1\"",
                Layer("rate=\"25\" life=\"900\" life_var=\"200\" speed=\"10\" speed_var=\"6\" spread=\"360\" "
                      "gravity_y=\"-25\" size=\"18\" size_end=\"4\" size_var=\"0.3\" additive=\"1\"",
                      "<colour at=\"0\" rgb=\"d8ecff\"/><colour at=\"1\" rgb=\"80b0ff\"/>\n" + fadeInOut, dot))},
        // Trail of a flying item or hint.
        {"trail.xml",
         Effect("trail", "duration=\"1000\" loop=\"1\"",
                Layer("rate=\"90\" life=\"450\" life_var=\"120\" speed=\"18\" speed_var=\"12\" spread=\"360\" "
                      "size=\"18\" size_end=\"2\" size_var=\"0.25\" rotation_var=\"45\" spin=\"200\" spin_var=\"100\" "
                      "additive=\"1\"",
                      gold + fadeOut, star) +
                    Layer("rate=\"60\" life=\"300\" life_var=\"60\" spread=\"360\" speed=\"5\" size=\"22\" "
                          "size_end=\"6\" additive=\"1\"",
                          "<colour at=\"0\" rgb=\"fff0c0\"/><alpha at=\"0\" value=\"0.6\"/><alpha at=\"1\" value=\"0\"/>\n",
                          dot))},
        // One-shot burst: an object found, an entry completed, a hint arriving.
        {"burst.xml",
         Effect("burst", "duration=\"120\"",
                Layer("rate=\"400\" life=\"700\" life_var=\"200\" speed=\"130\" speed_var=\"60\" spread=\"360\" "
                      "gravity_y=\"80\" size=\"20\" size_end=\"3\" size_var=\"0.3\" rotation_var=\"45\" "
                      "spin=\"240\" spin_var=\"120\" additive=\"1\"",
                      gold + fadeOut, star) +
                    Layer("rate=\"20\" life=\"450\" size=\"12\" size_end=\"110\" additive=\"1\"",
                          "<colour at=\"0\" rgb=\"fff4d0\"/><alpha at=\"0\" value=\"0.8\"/><alpha at=\"1\" value=\"0\"/>\n",
                          ring))},
        // A short glow where the hint leaves its button.
        {"flash.xml",
         Effect("flash", "duration=\"150\"",
                Layer("rate=\"40\" life=\"500\" life_var=\"80\" spread=\"360\" size=\"24\" size_end=\"90\" "
                      "additive=\"1\"",
                      "<colour at=\"0\" rgb=\"fff8e0\"/><alpha at=\"0\" value=\"0.9\"/><alpha at=\"1\" value=\"0\"/>\n",
                      dot) +
                    Layer("rate=\"80\" life=\"500\" life_var=\"150\" speed=\"60\" speed_var=\"30\" spread=\"360\" "
                          "size=\"16\" size_end=\"2\" spin=\"180\" additive=\"1\"",
                          gold + fadeOut, star))},
        // A highlighted object: slow glow dots over it.
        {"highlight.xml",
         Effect("highlight", "duration=\"1000\" loop=\"1\"",
                Layer("rate=\"40\" life=\"900\" life_var=\"250\" speed=\"6\" speed_var=\"4\" spread=\"360\" "
                      "size=\"14\" size_end=\"22\" size_var=\"0.3\" additive=\"1\"",
                      "<colour at=\"0\" rgb=\"ffffff\"/><colour at=\"1\" rgb=\"a0d0ff\"/>"
                      "<alpha at=\"0\" value=\"0\"/><alpha at=\"0.3\" value=\"0.8\"/><alpha at=\"1\" value=\"0\"/>\n",
                      dot))},
        // Steam from a pipe or valve, rising.
        {"steam.xml",
         Effect("steam", "duration=\"1000\" loop=\"1\"",
                Layer("rate=\"25\" life=\"1500\" life_var=\"300\" speed=\"60\" speed_var=\"20\" angle=\"-90\" "
                      "spread=\"30\" gravity_y=\"-10\" size=\"20\" size_end=\"80\" size_var=\"0.2\" "
                      "rotation_var=\"180\" spin=\"20\" spin_var=\"20\"",
                      "<colour at=\"0\" rgb=\"f0f0f0\"/>"
                      "<alpha at=\"0\" value=\"0\"/><alpha at=\"0.15\" value=\"0.5\"/><alpha at=\"1\" value=\"0\"/>\n",
                      puff))},
        // Dust drifting in a beam of light.
        {"dust.xml",
         Effect("dust", "duration=\"1000\" loop=\"1\"",
                Layer("rate=\"6\" life=\"4000\" life_var=\"1000\" speed=\"8\" speed_var=\"4\" spread=\"360\" "
                      "size=\"5\" size_var=\"0.4\" additive=\"1\"",
                      "<colour at=\"0\" rgb=\"fff0c8\"/>"
                      "<alpha at=\"0\" value=\"0\"/><alpha at=\"0.3\" value=\"0.6\"/><alpha at=\"1\" value=\"0\"/>\n",
                      dot))},
    };
    bool ok = true;
    for (const File& f : files)
        ok = WriteChecked(folder / f.name, f.text) && ok;
    return ok ? 0 : 1;
}

// ---- Embedding pictures into a hand-written file ----

// Width and height from a PNG file's header.
bool PngSize(const std::vector<unsigned char>& png, int& width, int& height)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of length, 4 of type, 4 each
    // for width and height. The size test must come first, as the other tests read those bytes.
    if (png.size() < 24 || !std::equal(kSignature, kSignature + 8, png.begin()) ||
        std::string(png.begin() + 12, png.begin() + 16) != "IHDR")
        return false;
    auto big = [&](size_t at) {
        return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) |
               uint32_t(png[at + 3]);
    };
    uint32_t w = big(16), h = big(20);
    // The limits are tested while the values are unsigned; turned into int first, a huge size
    // could become negative and pass as small.
    if (w == 0 || h == 0 || w > uint32_t(particles::kMaxFrameSide) || h > uint32_t(particles::kMaxFrameSide))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool ReadBytes(const fs::path& path, std::vector<unsigned char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Replaces the pictures in the tree below element in place. A bad picture is reported and skipped,
// so one run names all of them, and the result tells the caller not to use the tree.
bool EmbedFrames(tinyxml2::XMLElement* element, const fs::path& base)
{
    bool ok = true;
    for (tinyxml2::XMLElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        // A frame without src takes the other branch and keeps the picture it already holds, so a
        // file with some pictures already embedded can be processed again.
        if (std::string(c->Name()) == "frame" && c->Attribute("src")) {
            fs::path picture = base / c->Attribute("src");
            std::vector<unsigned char> bytes;
            int w = 0, h = 0;
            if (!ReadBytes(picture, bytes) || !PngSize(bytes, w, h)) {
                std::cerr << picture.string() << ": not a readable PNG file\n";
                ok = false;
                continue;
            }
            // The size comes from the PNG header and replaces any width or height written by hand,
            // so the attributes can't disagree with the picture.
            c->DeleteAttribute("src");
            c->SetAttribute("width", w);
            c->SetAttribute("height", h);
            c->SetText(particles::EncodeBase64(bytes.data(), bytes.size()).c_str());
        } else {
            // As in Demo, the call comes first so that an earlier failure does not stop the
            // search.
            ok = EmbedFrames(c, base) && ok;
        }
    }
    return ok;
}

int Embed(const fs::path& in, const fs::path& out)
{
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(in.string().c_str()) != tinyxml2::XML_SUCCESS) {
        std::cerr << in.string() << ": " << doc.ErrorStr() << "\n";
        return 1;
    }
    // Any picture that failed ends the run here, before the output file is touched.
    if (!doc.RootElement() || !EmbedFrames(doc.RootElement(), in.parent_path()))
        return 1;
    // The document is printed to memory, so WriteChecked can test the exact text that will be
    // written. The input has been read completely by then, so both paths may name the same file.
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return WriteChecked(out, printer.CStr()) ? 0 : 1;
}

int Usage()
{
    std::cerr << "usage: mkparticles demo <folder>\n"
                 "       mkparticles embed <in.xml> <out.xml>\n";
    // Exit code 2 marks a wrong call, apart from the 1 that Demo and Embed return when their work
    // fails.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program's name too, so 3 means the command and one path. A known command
    // with the wrong number of paths falls through to Usage.
    if (argc == 3 && std::string(argv[1]) == "demo")
        return Demo(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "embed")
        return Embed(argv[2], argv[3]);
    return Usage();
}
