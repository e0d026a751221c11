/*
 * Turns an XML effect document into a tree of folders, emitters and layers, and converts between
 * bytes and base64 text. Control runs from ReadParticleFile through ReadFolder, which calls itself
 * for nested folders, down to ReadEmitter, ReadLayer and ReadFrame. The readers report through an
 * error string that doubles as their status: empty means good, and the first message stays. A
 * fault in the folder structure fails the whole file, while a fault inside an emitter is kept in
 * that emitter's entry and reading goes on.
 */
#include "platform/particles/ParticleFile.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace particles {

namespace {

// Reads the attributes of one element strictly: a present attribute must be
// exactly one value of its kind and inside its range; the first problem is
// kept as the error.
class AttributeReader {
public:
    // Holds only references, so the element and the string must outlive the reader. The string
    // must be empty at the start, or every read falls back.
    AttributeReader(const tinyxml2::XMLElement* element, std::string& error)
        : element_(element), error_(error)
    {
    }

    // Readers built on the same string share this state: once a reader for a child element fails,
    // the parent's reader is not Ok either.
    bool Ok() const { return error_.empty(); }

    // Answers the fallback when the attribute is absent or an earlier error stands, so callers can
    // read a run of attributes and test Ok() once at the end. The fallback itself is not checked
    // against lo and hi.
    double Number(const char* name, double fallback, double lo, double hi)
    {
        const char* text = element_->Attribute(name);
        if (!text || !Ok())
            return fallback;
        double value = 0;
        const char* end = text + std::strlen(text);
        const char* begin = text;
        // std::from_chars takes no leading plus, so it is stepped over here to let "+5" read as 5.
        if (begin != end && *begin == '+')
            ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, value);
        // Requiring ptr to reach the end refuses trailing text such as "12px". from_chars also
        // parses "inf" and "nan"; without the finite test a NaN would pass the range check below,
        // because both comparisons are false for it.
        if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(value)) {
            Fail(name, "is not a number");
            return fallback;
        }
        if (value < lo || value > hi) {
            Fail(name, "is out of range");
            return fallback;
        }
        return value;
    }

    float Float(const char* name, double fallback, double lo, double hi)
    {
        return float(Number(name, fallback, lo, hi));
    }

    bool Flag(const char* name, bool fallback)
    {
        const char* text = element_->Attribute(name);
        if (!text || !Ok())
            return fallback;
        if (std::strcmp(text, "0") == 0)
            return false;
        if (std::strcmp(text, "1") == 0)
            return true;
        Fail(name, "must be 0 or 1");
        return fallback;
    }

    // Tests presence only; an empty or malformed value is caught when the attribute is read. Also
    // answers false when an earlier error stands.
    bool Required(const char* name)
    {
        if (Ok() && !element_->Attribute(name))
            Fail(name, "is missing");
        return Ok();
    }

    void Fail(const char* name, const char* what)
    {
        if (Ok())
            error_ = std::string("<") + element_->Name() + "> attribute \"" + name + "\" " + what;
    }

    void FailElement(const std::string& what)
    {
        if (Ok())
            error_ = std::string("<") + element_->Name() + "> " + what;
    }

private:
    const tinyxml2::XMLElement* element_;
    std::string& error_;
};

// Answers 0 to 15, or -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseRgb(const char* text, ColourKey& key)
{
    // Exactly six characters are needed, which also keeps the indexing below inside the text; a
    // leading '#' makes it seven and is refused.
    if (!text || std::strlen(text) != 6)
        return false;
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        int hi = HexDigit(text[2 * i]);
        int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // Two digits make 0 to 255, scaled to 0 to 1: "ff8000" gives 1, 128/255 (about 0.502) and
        // 0. The key is written only after all three channels parsed.
        channels[i] = float(hi * 16 + lo) / 255.0f;
    }
    key.r = channels[0];
    key.g = channels[1];
    key.b = channels[2];
    return true;
}

bool ReadFrame(const tinyxml2::XMLElement* e, LayerDef& layer, std::string& error)
{
    AttributeReader attrs(e, error);
    if (!attrs.Required("width") || !attrs.Required("height"))
        return false;
    double width = attrs.Number("width", 1, 1, kMaxFrameSide);
    double height = attrs.Number("height", 1, 1, kMaxFrameSide);
    // Refuses sizes such as 2.5, so the casts to int below lose nothing.
    if (attrs.Ok() && (width != std::floor(width) || height != std::floor(height)))
        attrs.FailElement("size must be whole pixels");
    if (!attrs.Ok())
        return false;
    FrameDef frame;
    frame.width = int(width);
    frame.height = int(height);
    const char* text = e->GetText();
    if (!text || !DecodeBase64(text, frame.bytes)) {
        attrs.FailElement("holds no valid base64 image");
        return false;
    }
    // Text of nothing but whitespace decodes successfully to zero bytes, so emptiness needs its
    // own test.
    if (frame.bytes.empty()) {
        attrs.FailElement("holds no image");
        return false;
    }
    layer.frames.push_back(std::move(frame));
    return true;
}

bool ReadLayer(const tinyxml2::XMLElement* e, LayerDef& layer, std::string& error)
{
    AttributeReader a(e, error);
    if (!a.Required("rate") || !a.Required("life"))
        return false;
    layer.rate = a.Number("rate", 0, 0, kMaxRate);
    layer.life = a.Float("life", 1000, 1, kMaxLife);
    layer.lifeVar = a.Float("life_var", 0, 0, kMaxLife);
    layer.speed = a.Float("speed", 0, -1e6, 1e6);
    layer.speedVar = a.Float("speed_var", 0, 0, 1e6);
    layer.angle = a.Float("angle", 0, -3600, 3600);
    layer.spread = a.Float("spread", 0, 0, 360);
    layer.gravityX = a.Float("gravity_x", 0, -1e6, 1e6);
    layer.gravityY = a.Float("gravity_y", 0, -1e6, 1e6);
    layer.size = a.Float("size", 16, 0, 1e5);
    // Defaults to the size read just before, so a layer without size_end keeps one size; this line
    // must stay after that one.
    layer.sizeEnd = a.Float("size_end", layer.size, 0, 1e5);
    layer.sizeVar = a.Float("size_var", 0, 0, 1);
    layer.rotation = a.Float("rotation", 0, -3600, 3600);
    layer.rotationVar = a.Float("rotation_var", 0, 0, 3600);
    layer.spin = a.Float("spin", 0, -1e5, 1e5);
    layer.spinVar = a.Float("spin_var", 0, 0, 1e5);
    layer.frameFps = a.Float("frame_fps", 0, 0, 1000);
    layer.additive = a.Flag("additive", false);
    // The default capacity covers the particles alive at once when each lives the longest time,
    // plus one. With rate 50, life 1000 and life_var 500 that is 50 * 1500 / 1000 = 75, then 76.
    // Rate 0 gives 1, the lowest value allowed, and the upper limit caps large results.
    double longest = double(layer.life) + double(layer.lifeVar);
    double needed = std::ceil(layer.rate * longest / 1000.0) + 1.0;
    double capacity = a.Number("max", std::min(needed, double(kMaxParticlesPerLayer)), 1,
                               kMaxParticlesPerLayer);
    layer.capacity = int(capacity);
    if (!a.Ok())
        return false;

    // Children are taken in document order, which fixes the order of frames and keys; elements
    // with other names are skipped.
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        if (std::strcmp(name, "frame") == 0) {
            if (layer.frames.size() >= size_t(kMaxFrames)) {
                a.FailElement("has too many frames");
                return false;
            }
            if (!ReadFrame(c, layer, error))
                return false;
        } else if (std::strcmp(name, "colour") == 0 || std::strcmp(name, "alpha") == 0) {
            bool colour = name[0] == 'c';
            size_t keys = colour ? layer.colours.size() : layer.alphas.size();
            if (keys >= size_t(kMaxKeys)) {
                a.FailElement("has too many keys");
                return false;
            }
            AttributeReader k(c, error);
            if (!k.Required("at"))
                return false;
            float at = k.Float("at", 0, 0, 1);
            // The first key is compared with 0, which its range already guarantees. Later keys may
            // repeat a position but not go back: 0, 0.5, 0.5 passes, 0.5 then 0.3 fails.
            float previous = colour ? (keys ? layer.colours.back().at : 0.0f)
                                    : (keys ? layer.alphas.back().at : 0.0f);
            if (k.Ok() && at < previous)
                k.Fail("at", "goes backwards");
            if (colour) {
                ColourKey key;
                key.at = at;
                if (k.Ok() && !ParseRgb(c->Attribute("rgb"), key))
                    k.Fail("rgb", "must be six hex digits");
                // The key is stored even if its colour failed to parse; the Ok() test below then
                // fails the layer, and ReadFolder drops the emitter holding it.
                layer.colours.push_back(key);
            } else {
                if (!k.Required("value"))
                    return false;
                layer.alphas.push_back(AlphaKey{at, k.Float("value", 1, 0, 1)});
            }
            if (!k.Ok())
                return false;
        }
    }
    if (layer.frames.empty()) {
        a.FailElement("has no frame");
        return false;
    }
    return true;
}

// Answers an empty string on success, else the message. On failure def may be partly filled and
// must not be used.
std::string ReadEmitter(const tinyxml2::XMLElement* e, EmitterDef& def)
{
    std::string error;
    AttributeReader a(e, error);
    if (!a.Required("duration"))
        return error;
    def.duration = a.Number("duration", 1000, 1, kMaxDuration);
    def.loop = a.Flag("loop", false);
    def.interpolation = a.Flag("interpolation", true);
    def.step = a.Number("step", 1000.0 / 60.0, 1, 1000);
    def.positionMode = a.Flag("position_mode", false);
    def.directionMode = a.Flag("direction_mode", false);
    if (!a.Ok())
        return error;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement("layer"); c;
         c = c->NextSiblingElement("layer")) {
        if (def.layers.size() >= size_t(kMaxLayers)) {
            a.FailElement("has too many layers");
            return error;
        }
        // The layer is filled in place. The reference stays valid because no other layer is added
        // while ReadLayer runs.
        def.layers.emplace_back();
        if (!ReadLayer(c, def.layers.back(), error))
            return error;
    }
    if (def.layers.empty())
        a.FailElement("has no layer");
    return error;
}

// Keeps a name usable as a single component of a path separated by slashes.
bool ValidName(const char* name)
{
    if (!name || !*name)
        return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strchr(name, '/') == nullptr;
}

bool ReadFolder(const tinyxml2::XMLElement* element, FolderDef& folder, std::string& error)
{
    for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* kind = c->Name();
        bool isFolder = std::strcmp(kind, "folder") == 0;
        bool isEmitter = std::strcmp(kind, "emitter") == 0;
        if (!isFolder && !isEmitter)
            continue;
        const char* name = c->Attribute("name");
        if (!ValidName(name)) {
            error = std::string("<") + kind + "> needs a name without '/'";
            return false;
        }
        // Names must be unique per kind: a folder and an emitter may share one, two folders may
        // not. Emitters that failed to read still occupy their name.
        for (const FolderDef::Entry& other : folder.entries) {
            if (other.isEmitter == isEmitter && other.name == name) {
                error = std::string("two ") + kind + "s named \"" + name + "\" in one folder";
                return false;
            }
        }
        FolderDef::Entry entry;
        entry.isEmitter = isEmitter;
        entry.name = name;
        if (isFolder) {
            entry.folder = std::make_unique<FolderDef>();
            entry.folder->name = name;
            // The raw parent pointer stays valid when the entry is moved or the vector grows,
            // because the child folder lives on the heap and only the pointer to it moves.
            entry.folder->parent = &folder;
            if (!ReadFolder(c, *entry.folder, error))
                return false;
        } else {
            auto def = std::make_shared<EmitterDef>();
            def->name = name;
            // A bad emitter does not stop the file: its entry keeps the name and the message, and
            // emitter is not set.
            entry.error = ReadEmitter(c, *def);
            if (entry.error.empty())
                entry.emitter = std::move(def);
        }
        folder.entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace

// Answers null with a message in error on failure. A non-null tree can still hold entries with
// errors of their own, so callers must check each emitter entry.
std::unique_ptr<FolderDef> ReadParticleFile(const void* data, size_t size, std::string& error)
{
    error.clear();
    if (!data || size == 0) {
        error = "empty effect file";
        return nullptr;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(static_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) {
        error = std::string("not XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "");
        return nullptr;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "particles") != 0) {
        error = "the root element is not <particles>";
        return nullptr;
    }
    // A missing version is accepted and read like version 1.
    const char* version = root->Attribute("version");
    if (version && std::strcmp(version, "1") != 0) {
        error = std::string("unsupported version ") + version;
        return nullptr;
    }
    auto top = std::make_unique<FolderDef>();
    if (!ReadFolder(root, *top, error))
        return nullptr;
    return top;
}

namespace {

// Answers the digit's value, 0 to 63, or -1 for a character outside the standard alphabet.
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// On false, out may hold the bytes decoded before the fault. Empty text is valid and gives no
// bytes.
bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out)
{
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Whitespace is skipped wherever it stands, so text wrapped and indented inside the XML
        // decodes as one run.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding)
            return false; // data after padding
        int v = Base64Value(c);
        if (v < 0)
            return false;
        bits = (bits << 6) | uint32_t(v);
        // Four digits of 6 bits fill three bytes: "TWFu" has the values 19, 22, 5 and 46, which
        // give 77, 97 and 110.
        if (++count == 4) {
            out.push_back(static_cast<unsigned char>(bits >> 16));
            out.push_back(static_cast<unsigned char>(bits >> 8));
            out.push_back(static_cast<unsigned char>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 0)
        return padding == 0;
    // A single leftover digit carries only 6 bits, too few for a byte. Padding must complete the
    // group of four, so "TQ==" passes and "TQ" does not.
    if (count == 1 || count + padding != 4)
        return false;
    // Two digits hold 12 bits, of which the low 4 are dropped; three hold 18 and drop 2. For
    // "TQ==", 19 * 64 + 16 = 1232, and shifted right by 4 that is 77.
    if (count == 2) {
        out.push_back(static_cast<unsigned char>(bits >> 4));
    } else {
        out.push_back(static_cast<unsigned char>(bits >> 10));
        out.push_back(static_cast<unsigned char>(bits >> 2));
    }
    return true;
}

std::string EncodeBase64(const unsigned char* data, size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes yields four characters, so this is the exact length: 4
    // bytes give 8.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // Missing bytes of the last group count as zero bits, and '=' replaces the digits that
        // would hold nothing else. The single byte 77 becomes "TQ==", which DecodeBase64 turns
        // back into 77.
        uint32_t v = uint32_t(data[i]) << 16;
        if (i + 1 < size)
            v |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < size)
            v |= data[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < size ? kAlphabet[v & 63] : '=');
    }
    return out;
}

} // namespace particles
