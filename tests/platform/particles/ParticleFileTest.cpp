/*
 * Checks how effect files are opened, browsed and loaded, using XML text put together by the fx
 * helpers. Faults in the file's structure make opening fail with handle 0, while a fault inside an
 * emitter shows up when that emitter is loaded and leaves its neighbours usable. An open file has
 * a current folder, which SetFolder changes and which FindFirst, FindNext and LoadEmitter work in.
 * Failures leave their reason in LastError, which the tests search for a telling fragment. The
 * Base64 coder that carries frame data is tested by itself at the end.
 */
#include "platform/particles/ParticleFile.h"
#include "platform/particles/ParticleRuntime.h"
#include "tests/platform/particles/EffectText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using particles::FolderEntry;
using particles::ParticleRuntime;

// A layer without faults, so that a failing case fails for the one thing it breaks.
const std::string kGoodLayer = fx::Layer("rate=\"10\" life=\"500\"");

TEST(ParticleFileTest, RejectsWhatIsNoEffectFile)
{
    struct Case {
        std::string text;
        std::string reason;
    };
    // Names are checked because paths are built from them: a slash separates folders and \"..\"
    // means the parent, so neither can name an entry. Two entries of the same kind may not share a
    // name within a folder.
    const Case cases[] = {
        {"", "empty"},
        {"not xml at all <", "not XML"},
        {"<particles><emitter name=\"a\"", "not XML"},
        {"<effects/>", "root"},
        {"<particles version=\"2\"/>", "version"},
        {fx::File("<folder>" + fx::Emitter("a", "duration=\"1\"", kGoodLayer) + "</folder>"), "name"},
        {fx::File("<emitter name=\"a/b\" duration=\"1\">" + kGoodLayer + "</emitter>"), "name"},
        {fx::File("<folder name=\"..\"/>"), "name"},
        {fx::File(fx::Emitter("a", "duration=\"1\"", kGoodLayer) + fx::Emitter("a", "duration=\"2\"", kGoodLayer)),
         "two emitters"},
        {fx::File("<folder name=\"f\"/><folder name=\"f\"/>"), "two folders"},
    };
    for (const Case& c : cases) {
        // A fresh runtime for each case, so an error text left by an earlier case cannot satisfy
        // the check.
        ParticleRuntime rt;
        EXPECT_EQ(fx::Open(rt, c.text), 0) << c.text;
        EXPECT_NE(rt.LastError().find(c.reason), std::string::npos) << c.text << " -> " << rt.LastError();
    }
    ParticleRuntime rt;
    // A null buffer is refused even when the length claims there is data.
    EXPECT_EQ(rt.OpenFile(nullptr, 10), 0);
}

TEST(ParticleFileTest, AnInvalidEmitterIsListedButDoesNotLoad)
{
    struct Case {
        std::string emitterAttrs;
        std::string layers;
        std::string reason;
    };
    // Layers that bring their own content replace the default frame. The colour and alpha cases
    // add this one, so that a missing frame is not a second fault.
    const std::string frame = fx::Frame();
    // Each row breaks one rule. Numbers must be finite and use up the whole text: 1e400 overflows
    // a double and \"nan\" parses, yet both count as not a number, as does \"12abc\" with its
    // trailing letters.
    const Case cases[] = {
        {"", kGoodLayer, "\"duration\" is missing"},
        {"duration=\"0\"", kGoodLayer, "\"duration\" is out of range"},
        {"duration=\"1e400\"", kGoodLayer, "\"duration\" is not a number"},
        {"duration=\"100\" loop=\"yes\"", kGoodLayer, "\"loop\" must be 0 or 1"},
        {"duration=\"100\" step=\"0\"", kGoodLayer, "\"step\" is out of range"},
        {"duration=\"100\"", "", "no layer"},
        {"duration=\"100\"", fx::Layer("rate=\"12abc\" life=\"5\""), "\"rate\" is not a number"},
        {"duration=\"100\"", fx::Layer("rate=\"nan\" life=\"5\""), "\"rate\" is not a number"},
        {"duration=\"100\"", fx::Layer("rate=\"-1\" life=\"5\""), "\"rate\" is out of range"},
        {"duration=\"100\"", fx::Layer("rate=\"1\""), "\"life\" is missing"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\" size_var=\"2\""), "\"size_var\" is out of range"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\" max=\"0\""), "\"max\" is out of range"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", ""), "no frame"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", fx::Frame(0, 4)), "\"width\" is out of range"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", fx::Frame(4, 4) + fx::Frame(2, 9000)),
         "\"height\" is out of range"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", "<frame width=\"4.5\" height=\"4\">AAAA</frame>"),
         "whole pixels"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", "<frame width=\"4\">AAAA</frame>"),
         "\"height\" is missing"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", fx::Frame(4, 4, "A*AA")), "base64"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", fx::Frame(4, 4, "")), "base64"},
        {"duration=\"100\"",
         fx::Layer("rate=\"1\" life=\"5\"", "<colour at=\"0.5\" rgb=\"ffffff\"/><colour at=\"0.2\" rgb=\"000000\"/>" + frame),
         "goes backwards"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", "<colour at=\"0\" rgb=\"fffff\"/>" + frame),
         "six hex digits"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", "<alpha at=\"0\"/>" + frame), "\"value\" is missing"},
        {"duration=\"100\"", fx::Layer("rate=\"1\" life=\"5\"", "<alpha at=\"2\" value=\"1\"/>" + frame),
         "\"at\" is out of range"},
    };
    for (const Case& c : cases) {
        ParticleRuntime rt;
        // The broken emitter comes first, so FindFirst must list it, and the good one after it
        // shows that the fault does not spread.
        std::string text = fx::File(fx::Emitter("bad", c.emitterAttrs, c.layers) +
                                    fx::Emitter("good", "duration=\"100\"", kGoodLayer));
        particles::FileHandle file = fx::Open(rt, text);
        ASSERT_NE(file, 0) << text << " -> " << rt.LastError();
        FolderEntry entry;
        ASSERT_TRUE(rt.FindFirst(file, entry));
        EXPECT_EQ(entry.name, "bad");
        EXPECT_EQ(rt.LoadEmitter(file, "bad"), 0) << text;
        EXPECT_NE(rt.LastError().find(c.reason), std::string::npos) << text << " -> " << rt.LastError();
        EXPECT_NE(rt.LoadEmitter(file, "good"), 0) << text;
    }
}

TEST(ParticleFileTest, FoldersAreWalkedLikeTheLoaderDoes)
{
    const std::string e = "duration=\"100\"";
    // Emitter a2 follows folder b inside a, and \"last\" follows an unknown element. The first
    // tests coming back to a half-listed folder, the second that unknown elements are passed over.
    std::string text = fx::File(fx::Emitter("top", e, kGoodLayer) +
                                "<folder name=\"a\">" + fx::Emitter("a1", e, kGoodLayer) +
                                "<folder name=\"b\">" + fx::Emitter("b1", e, kGoodLayer) + "</folder>" +
                                fx::Emitter("a2", e, kGoodLayer) + "</folder>" +
                                "<unknown/>" + fx::Emitter("last", e, kGoodLayer));
    ParticleRuntime rt;
    particles::FileHandle file = fx::Open(rt, text);
    ASSERT_NE(file, 0) << rt.LastError();

    // Depth first, entering each folder while its parent is being listed.
    std::vector<std::string> loaded;
    // A std::function, because the lambda has to call itself.
    std::function<void()> walk = [&] {
        FolderEntry entry;
        // The nested walk starts listings of its own on the same file handle. After the return
        // through \"..\", FindNext must go on where this folder's listing stood; otherwise a2 and
        // \"last\" would be lost or entries repeated.
        for (bool more = rt.FindFirst(file, entry, particles::kListAll); more; more = rt.FindNext(file, entry)) {
            if (entry.isEmitter) {
                if (rt.LoadEmitter(file, entry.name))
                    loaded.push_back(entry.name);
            } else {
                // ASSERT returns from this level of the walk alone; the levels above go on, and
                // the final comparison shows the gap.
                ASSERT_TRUE(rt.SetFolder(file, entry.name));
                walk();
                ASSERT_TRUE(rt.SetFolder(file, ".."));
            }
        }
    };
    ASSERT_TRUE(rt.SetFolder(file, ""));
    walk();
    EXPECT_EQ(loaded, (std::vector<std::string>{"top", "a1", "b1", "a2", "last"}));

    // Filters, paths and failures.
    FolderEntry entry;
    // The walk went up as often as down, so this lists the root again, where a is the single
    // folder.
    ASSERT_TRUE(rt.FindFirst(file, entry, particles::kListFolders));
    EXPECT_EQ(entry.name, "a");
    EXPECT_FALSE(entry.isEmitter);
    EXPECT_FALSE(rt.FindNext(file, entry));
    EXPECT_TRUE(rt.SetFolder(file, "a/b"));
    EXPECT_NE(rt.LoadEmitter(file, "b1"), 0);
    // Names are looked up in the current folder, not in its parents.
    EXPECT_EQ(rt.LoadEmitter(file, "top"), 0);
    EXPECT_FALSE(rt.SetFolder(file, "nowhere"));
    EXPECT_NE(rt.LoadEmitter(file, "b1"), 0) << "a failed change keeps the folder";
    // The leading slash starts from the root; the current folder is still a/b, which holds no
    // folder named a.
    EXPECT_TRUE(rt.SetFolder(file, "/a"));
    EXPECT_NE(rt.LoadEmitter(file, "a2"), 0);
    EXPECT_TRUE(rt.SetFolder(file, ".."));
    // The step before reached the root, which has no parent. The failure leaves the root current,
    // so \"last\" can be loaded below.
    EXPECT_FALSE(rt.SetFolder(file, ".."));
    EXPECT_FALSE(rt.SetFolder(file, "top")) << "an emitter is no folder";

    // Emitters outlive their file.
    particles::EmitterHandle kept = rt.LoadEmitter(file, "last");
    rt.CloseFile(file);
    EXPECT_FALSE(rt.FindFirst(file, entry));
    EXPECT_EQ(rt.LoadEmitter(file, "last"), 0);
    // The emitter runs for 100 ms, so after 10 ms it must still be alive without its file.
    EXPECT_TRUE(rt.Update(kept, 10));
    EXPECT_EQ(rt.StaticAtlasCount(file), 0);
}

TEST(ParticleFileTest, Base64RoundTripsAndRejectsDamage)
{
    std::vector<unsigned char> bytes;
    // Lengths 0 to 6 cover each remainder by three, and so each amount of padding, at least twice.
    for (int n = 0; n < 7; ++n) {
        std::vector<unsigned char> data;
        // Values from 250 up to 255 have the top bit set, which catches bytes handled as signed.
        for (int i = 0; i < n; ++i)
            data.push_back(static_cast<unsigned char>(250 + i));
        std::string text = particles::EncodeBase64(data.data(), data.size());
        EXPECT_TRUE(particles::DecodeBase64(text, bytes)) << text;
        // The same vector serves every round, so decoding must replace its content rather than
        // append.
        EXPECT_EQ(bytes, data);
    }
    // White space is skipped wherever it stands; what remains is QUJD.
    EXPECT_TRUE(particles::DecodeBase64(" QU\nJD ", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ABC");
    // In turn: missing padding, padding one short, data after padding, a lone character holding 6
    // bits and thus no full byte, a character outside the alphabet, and padding without data.
    for (const char* bad : {"QUJ", "QQ=", "QQ==QQ==", "Q===", "QU*D", "="})
        EXPECT_FALSE(particles::DecodeBase64(bad, bytes)) << bad;
}

} // namespace
