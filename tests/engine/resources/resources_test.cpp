/*
 * Exercises resource lookup and loading against real files in a temporary directory: which names
 * are accepted, which of several candidate files is picked, and what gets loaded from it. Lookups
 * go through two process-wide roots, searched in order, and the loaders cache successes and
 * failures alike by name. Many tests therefore ask twice and count the captured log lines, since a
 * failure should be reported once and then answered silently. Tests that rewrite a file under the
 * same name have to clear the cache before asking again. SVGs also get a separate check by file
 * path, which returns its complaint as text instead of logging it.
 */
#include "engine/resources/resources.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/store/temp_dir.hpp"

namespace {
namespace fs = std::filesystem;
namespace res = eng::res;

// The explicit length 16 keeps the zero bytes of the size field. Built from the literal alone, the
// string would stop after five bytes.
const std::string kWav = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
const std::string kOgg = "OggS\x00\x02";

// Builds the first 29 bytes of a PNG: signature, IHDR length and tag (16 bytes), big-endian width
// and height (8), then five bytes of format fields. No checksum or pixel data follows, so a sprite
// that loads from this can only have taken its size from the header.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    // Most significant byte first, as PNG stores integers: 70000 is 0x00011170 and is appended as
    // 00 01 11 70.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    // The length is given because three of these bytes are zero and would otherwise end the string
    // early.
    return s + std::string("\x08\x06\x00\x00\x00", 5);
}

// Gives each test two empty roots, with src searched before gen, and puts the earlier roots back
// afterwards. The roots are global state, so leaving them changed would leak into other tests in
// the same process. Member order matters: src and gen are built from tmp, so tmp has to be
// declared first, which also means it is destroyed after them.
class ResourcesTest : public ::testing::Test {
  protected:
    test::TempDir tmp;
    fs::path src = tmp / "assets", gen = tmp / "generated";
    // Read while the fixture is being constructed, before SetUp replaces the roots, so it holds
    // what TearDown must restore.
    std::vector<fs::path> previous = res::roots();

    void SetUp() override {
        fs::create_directories(src);
        fs::create_directories(gen);
        res::setRoots({src, gen});
    }
    void TearDown() override { res::setRoots(previous); }
};

// Plants real files where the bad names would lead, so that a refusal can't be confused with a
// plain miss. For example, "../x" would reach tmp/x.txt and "a//b" would reach a/b.txt inside the
// root. The second shows that the spelling itself is refused, even when the target would be
// allowed.
TEST_F(ResourcesTest, NamesThatLeaveTheRootAreRefused) {
    test::writeFile(tmp / "x.txt", "outside");
    test::writeFile(tmp / "outside" / "secret.txt", "outside");
    fs::create_directories(src / "a");
    // Both links have harmless names, so these two cases can only be caught by resolving where the
    // path really ends: one goes through a linked folder, the other is a linked file.
    fs::create_symlink(tmp / "outside", src / "escape");
    fs::create_symlink(tmp / "outside" / "secret.txt", src / "link.txt");
    // A file really called ~.txt exists, so "~" is refused for its name and not because nothing is
    // there.
    test::writeFile(src / "~.txt", "tilde");
    test::writeFile(src / "a" / "b.txt", "fine");

    const std::string names[] = {
        (tmp / "x").string(),
        "..",
        "../x",
        "a/../../x",
        "a/../b",
        "a/./b",
        "./a/b",
        "a//b",
        "a/b/",
        "~",
        "~/x",
        "",
        "a\\b",
        std::string("a/b\0.txt", 8),
        "escape/secret",
        "link",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        eng::log::Capture capture;
        EXPECT_FALSE(res::find(name, {".txt"}));
        // Asserted rather than expected, because the next lines index the first log line.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].rfind("resource path refused: ", 0), 0u);
        // The name with an embedded zero byte must not carry that byte into the log.
        EXPECT_EQ(capture.lines()[0].find('\0'), std::string::npos);

        capture.clear();
        EXPECT_EQ(res::text(name), nullptr);
        EXPECT_EQ(res::text(name), nullptr);
        EXPECT_EQ(capture.lines().size(), 1u);  // once per name, then cached
    }
    // A link that stays inside the root is fine.
    fs::create_symlink(src / "a" / "b.txt", src / "alias.txt");
    eng::log::Capture capture;
    ASSERT_TRUE(res::text("alias"));
    EXPECT_EQ(*res::text("alias"), "fine");
    EXPECT_EQ(*res::text("a/b"), "fine");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ResourcesTest, FirstRootWinsThenFirstExtension) {
    test::writeFile(src / "data.csv", "source csv");
    test::writeFile(gen / "data.txt", "generated txt");
    test::writeFile(src / "both.json", "json");
    test::writeFile(src / "both.txt", "txt");
    test::writeFile(gen / "only" / "here.txt", "generated only");
    fs::create_directories(src / "dir.txt");  // a folder with a file's name is not a file
    test::writeFile(gen / "dir.txt", "the file");
    test::writeFile(src / "README", "as is");

    EXPECT_EQ(*res::text("data"), "source csv");
    EXPECT_EQ(*res::text("both"), "txt");
    EXPECT_EQ(*res::text("only/here"), "generated only");
    EXPECT_EQ(*res::text("dir"), "the file");
    // Here the caller's order decides, so .json wins although text() picks .txt for the same name.
    EXPECT_EQ(res::find("both", {"json", "txt"}), src / "both.json");  // dot optional
    // With no extensions given, the name is matched exactly as written.
    EXPECT_EQ(res::find("README", {}), src / "README");

    eng::log::Capture capture;
    EXPECT_FALSE(res::find("missing", {".txt"}));
    EXPECT_TRUE(capture.lines().empty());  // a plain query does not log
    // Unlike find, a loader reports a missing name, and the second call is answered from the
    // remembered failure without another line.
    EXPECT_EQ(res::text("missing"), nullptr);
    EXPECT_EQ(res::text("missing"), nullptr);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("missing"));
}

// One file is kept per stem. The a.ogg in src hides a.wav in gen because the root decides first;
// c.wav beats c.ogg within src because .wav comes first in the requested extensions. The hidden
// file, the .txt file and the folder named sub.wav are left out silently, while the link leading
// outside is left out with a log line.
TEST_F(ResourcesTest, ListFolderMergesRootsSortedByName) {
    for (const char* f : {"b.wav", "a.ogg", "c.ogg", "c.wav", ".hidden.wav", "notes.txt"})
        test::writeFile(src / "AudioClip" / f, kWav);
    fs::create_directories(src / "AudioClip" / "sub.wav");
    test::writeFile(gen / "AudioClip" / "a.wav", kWav);
    test::writeFile(gen / "AudioClip" / "d.wav", kWav);
    test::writeFile(tmp / "outside.wav", kWav);
    fs::create_symlink(tmp / "outside.wav", src / "AudioClip" / "e.wav");

    eng::log::Capture capture;
    auto files = res::listFolder("AudioClip", {".wav", ".ogg"});
    const std::vector<fs::path> expected = {src / "AudioClip/a.ogg", src / "AudioClip/b.wav",
                                            src / "AudioClip/c.wav", gen / "AudioClip/d.wav"};
    EXPECT_EQ(files, expected);
    EXPECT_EQ(capture.count("resource path refused: AudioClip/e.wav"), 1u);

    capture.clear();
    EXPECT_TRUE(res::listFolder("Nothing", {".wav"}).empty());
    EXPECT_TRUE(capture.lines().empty());
    // This path would land on a folder that is itself a root's content, yet the ".." is enough to
    // refuse it.
    EXPECT_TRUE(res::listFolder("../generated/AudioClip", {".wav"}).empty());
    EXPECT_EQ(capture.count("resource path refused"), 1u);
}

TEST_F(ResourcesTest, LoadsAreCachedUntilCleared) {
    test::writeFile(src / "data.txt", "one");
    auto first = res::text("data");
    test::writeFile(src / "data.txt", "two");
    // Compares the pointers, not the text: the second call must hand back the same object although
    // the file now says "two".
    EXPECT_EQ(res::text("data"), first);
    res::clearCache();
    EXPECT_EQ(*res::text("data"), "two");
    // Nothing clears the cache explicitly here, so setRoots has to drop it; otherwise the "two"
    // loaded from src would still be returned.
    res::setRoots({gen});
    eng::log::Capture capture;
    EXPECT_EQ(res::text("data"), nullptr);  // new roots, nothing stale
}

// A broken file is reported with its full path, so that the author of the data can find it, and
// the failed parse is cached like a successful one.
TEST_F(ResourcesTest, JsonParseErrorsNameTheFileOnce) {
    test::writeFile(src / "prefabs" / "star.json", R"({"name": "star", "points": [1, 2]})");
    test::writeFile(src / "prefabs" / "broken.json", R"({"name": "broken", )");
    auto star = res::json("prefabs/star");
    ASSERT_TRUE(star);
    EXPECT_EQ((*star)["points"][1], 2);

    eng::log::Capture capture;
    EXPECT_EQ(res::json("prefabs/broken"), nullptr);
    EXPECT_EQ(res::json("prefabs/broken"), nullptr);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains((src / "prefabs" / "broken.json").string()));
    EXPECT_TRUE(capture.contains("parse error"));
}

TEST_F(ResourcesTest, SvgSpriteReadsSizePivotAndBorders) {
    // Cases that don't load leave the size, pivot and border fields out. They are then zero and
    // are not compared, because the loop moves on once the sprite is null.
    struct Case {
        const char* what;
        std::string svg;
        bool loads;
        size_t logLines;
        float w, h, pivotX, pivotY, border[4];
    };
    const std::string ns = R"( xmlns="http://www.w3.org/2000/svg")";
    // A missing or unusable size makes the sprite fail to load, whereas a bad pivot or border
    // costs one log line and falls back to the centre or to no border. In "borders wider than the
    // sprite", 6 + 6 = 12 exceeds the size of 10, so all four borders become 0.
    const Case cases[] = {
        {"plain",
         "<svg" + ns + " width=\"64\" height=\"32\"><rect/></svg>",
         true,
         0,
         64,
         32,
         0.5f,
         0.5f,
         {0, 0, 0, 0}},
        {"prolog, px, single quotes, pivot, borders",
         "<?xml version='1.0'?>\n<!-- made by hand -->\n<!DOCTYPE svg [ <!ENTITY a 'b'> ]>\n"
         "<svg" +
             ns +
             "\n width='120px' height = \"40.5\" data-pivot=\"0.25 1\""
             " data-border=\"4, 2 ,4 2\" viewBox=\"0 0 120 40.5\"/>",
         true,
         0,
         120,
         40.5f,
         0.25f,
         1,
         {4, 2, 4, 2}},
        {"bad pivot keeps the centre",
         "<svg width=\"10\" height=\"10\" data-pivot=\"left\"/>",
         true,
         1,
         10,
         10,
         0.5f,
         0.5f,
         {0, 0, 0, 0}},
        {"borders wider than the sprite",
         "<svg width=\"10\" height=\"10\" data-border=\"6 0 6 0\"/>",
         true,
         1,
         10,
         10,
         0.5f,
         0.5f,
         {0, 0, 0, 0}},
        {"three borders",
         "<svg width=\"10\" height=\"10\" data-border=\"1 1 1\"/>",
         true,
         1,
         10,
         10,
         0.5f,
         0.5f,
         {0, 0, 0, 0}},
        {"no width", "<svg height=\"10\"/>", false, 1},
        {"percent width", "<svg width=\"50%\" height=\"10\"/>", false, 1},
        {"zero height", "<svg width=\"5\" height=\"0\"/>", false, 1},
        {"not svg", "<html width=\"5\" height=\"5\"/>", false, 1},
        {"unterminated tag", "<svg width=\"5\" height=\"5\"", false, 1},
        {"unquoted attribute", "<svg width=5 height=5/>", false, 1},
        {"empty file", "", false, 1},
        {"binary", std::string("\x89\x00<\xff\x01>", 6), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reuses the name Sprite/s, so without this the first result would be returned
        // for all the later ones.
        res::clearCache();
        test::writeFile(src / "Sprite" / "s.svg", c.svg);
        eng::log::Capture capture;
        auto s = res::sprite("Sprite/s");
        EXPECT_EQ(capture.lines().size(), c.logLines);
        // Stops the test on a mismatch, so the field checks below don't dereference a null sprite.
        ASSERT_EQ(s != nullptr, c.loads);
        if (!s) {
            EXPECT_TRUE(capture.contains((src / "Sprite" / "s.svg").string()));
            continue;
        }
        EXPECT_EQ(s->name, "Sprite/s");
        EXPECT_EQ(s->file, src / "Sprite" / "s.svg");
        EXPECT_EQ(s->width, c.w);
        EXPECT_EQ(s->height, c.h);
        EXPECT_EQ(s->pivotX, c.pivotX);
        EXPECT_EQ(s->pivotY, c.pivotY);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s->border[i], c.border[i]) << i;
    }
}

TEST_F(ResourcesTest, PngSpriteSizeComesFromItsHeader) {
    // 70000 doesn't fit in 16 bits, so reading only the low two bytes of the height would give
    // 4464 and fail.
    test::writeFile(src / "big.png", pngHeader(300, 70000));
    // Twenty bytes end right after the width, leaving the height missing.
    test::writeFile(src / "short.png", pngHeader(3, 3).substr(0, 20));
    test::writeFile(src / "fake.png", "GIF89a and then some more bytes");
    test::writeFile(src / "both.png", pngHeader(1, 1));
    test::writeFile(src / "both.svg", "<svg width=\"8\" height=\"9\"/>");

    auto big = res::sprite("big");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 300);
    EXPECT_EQ(big->height, 70000);
    EXPECT_EQ(big->pivotX, 0.5f);
    EXPECT_EQ(res::sprite("both")->width, 8);  // .svg before .png

    eng::log::Capture capture;
    EXPECT_EQ(res::sprite("short"), nullptr);
    EXPECT_EQ(res::sprite("fake"), nullptr);
    EXPECT_EQ(res::sprite("fake"), nullptr);
    // Three calls but two lines: one for each bad file, with the repeat of "fake" answered from
    // the cache.
    EXPECT_EQ(capture.lines().size(), 2u);
}

// A clip loaded by name keeps its whole resource path as its name, while clips from a folder are
// named by stem alone. The folder's list merges both roots, is sorted by name, and leaves out a
// file whose content isn't audio.
TEST_F(ResourcesTest, ClipsAreCheckedAndFoldersNamedByStem) {
    test::writeFile(src / "AudioClip" / "pop.wav", kWav);
    test::writeFile(src / "AudioClip" / "fizz.ogg", kOgg);
    test::writeFile(src / "AudioClip" / "broken.wav", "not audio at all");
    test::writeFile(gen / "AudioClip" / "bubble.wav", kWav);

    auto pop = res::clip("AudioClip/pop");
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->name, "AudioClip/pop");
    EXPECT_EQ(pop->file, src / "AudioClip" / "pop.wav");

    eng::log::Capture capture;
    EXPECT_EQ(res::clip("AudioClip/broken"), nullptr);
    EXPECT_EQ(capture.lines().size(), 1u);

    // Cleared so that the count below covers the folder load only; broken.wav is reported again
    // there, separately from the direct load above.
    capture.clear();
    auto clips = res::clipsInFolder("AudioClip");
    std::vector<std::string> names;
    for (auto& c : clips) names.push_back(c->name);
    EXPECT_EQ(names, (std::vector<std::string>{"bubble", "fizz", "pop"}));
    EXPECT_EQ(clips[0]->file, gen / "AudioClip" / "bubble.wav");
    EXPECT_EQ(capture.count("broken.wav"), 1u);
    // The same pointer comes back, and the line count below stays at one, so the folder wasn't
    // checked a second time.
    EXPECT_EQ(res::clipsInFolder("AudioClip")[1], clips[1]);  // cached
    EXPECT_EQ(capture.lines().size(), 1u);

    capture.clear();
    EXPECT_TRUE(res::clipsInFolder("NoSuchFolder").empty());
    EXPECT_TRUE(res::clipsInFolder("NoSuchFolder").empty());
    // A missing folder is reported once by this loader, whereas listFolder returns an empty list
    // for one without logging.
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(ResourcesTest, SvgProblemNamesWhatTheRasteriserWouldSkip) {
    // Must pass with no complaint, including the <text> inside a comment, which a plain text
    // search would flag. The svg delimiter is needed because the url(#g1)" in the fill contains
    // the sequence that ends an undelimited raw string.
    const std::string fine = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80" viewBox="0 0 100 80">
  <!-- a <text> in a comment is not drawn anyway -->
  <defs>
    <linearGradient id="g1" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#fc0"/></linearGradient>
    <radialGradient id="g2"><stop offset="1" style="stop-color:#f60"/></radialGradient>
  </defs>
  <g transform="translate(10 10) rotate(5)" opacity="0.8">
    <path d="M0 0 L10 10 Z" fill="url(#g1)"/>
    <rect x="1" y="1" width="5" height="5" style="fill:#fff;stroke:#000"/>
    <circle cx="5" cy="5" r="3" fill="url(#g2)"/><ellipse/><line/><polyline/><polygon/>
  </g>
</svg>
)svg";
    struct Case {
        const char* what;
        std::string svg;
        std::vector<std::string> mentions;  // empty: no problem
    };
    const Case cases[] = {
        {"drawable", fine, {}},
        {"text", "<svg width=\"1\" height=\"1\">\n<text>Hi</text></svg>", {"line 2", "<text>"}},
        {"prefixed text", "<svg:svg width=\"1\" height=\"1\"><svg:text/></svg:svg>", {"<text>"}},
        {"use", "<svg width=\"1\" height=\"1\"><use href=\"#a\"/></svg>", {"<use>"}},
        {"image", "<svg width=\"1\" height=\"1\"><image href=\"a.png\"/></svg>", {"<image>"}},
        {"style block",
         "<svg width=\"1\" height=\"1\"><style>rect{fill:red}</style></svg>",
         {"<style>"}},
        {"filter", "<svg width=\"1\" height=\"1\"><filter id=\"f\"/></svg>", {"<filter>"}},
        {"mask", "<svg width=\"1\" height=\"1\"><mask id=\"m\"/></svg>", {"<mask>"}},
        {"pattern", "<svg width=\"1\" height=\"1\"><pattern id=\"p\"/></svg>", {"<pattern>"}},
        {"class", "<svg width=\"1\" height=\"1\"><rect class=\"a\"/></svg>", {"class"}},
        {"no width", "<svg height=\"1\"/>", {"width"}},
        {"no height", "<svg width=\"1px\"/>", {"height"}},
        {"em width", "<svg width=\"2em\" height=\"1\"/>", {"width", "2em"}},
        {"several",
         "<svg width=\"1\" height=\"1\">\n<text/>\n<text/>\n<g class=\"x\"><use/></g></svg>",
         {"line 2: <text>", "line 4: class", "line 4: <use>"}},
        {"not svg", "<html/>", {"<html>"}},
        {"broken markup", "<svg width=\"1\" height=\"1\"><rect x=\"1/></svg>", {"line 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lies outside both roots: the checker takes a file path directly and doesn't go through
        // resource lookup.
        fs::path file = tmp / "check.svg";
        test::writeFile(file, c.svg);
        std::string problem = res::svgProblem(file);
        if (c.mentions.empty()) {
            EXPECT_EQ(problem, "");
        }
        for (const auto& m : c.mentions) EXPECT_NE(problem.find(m), std::string::npos) << problem;
    }
    // One report per kind, however often it occurs.
    test::writeFile(tmp / "many.svg", "<svg width=\"1\" height=\"1\"><text/><text/><text/></svg>");
    std::string many = res::svgProblem(tmp / "many.svg");
    // The first and last occurrence being at the same position means <text> isn't repeated in the
    // report, though the file has three.
    EXPECT_EQ(many.find("<text>"), many.rfind("<text>"));
    EXPECT_NE(res::svgProblem(tmp / "missing.svg"), "");
}

// The SVG reader behind the game trusts its input; what it cannot read safely never reaches it,
// and the checker says so too.
TEST_F(ResourcesTest, SvgsTheReaderCannotTakeSafelyAreRefusedByTheGameAndTheChecker) {
    // Wraps markup in a root element with a valid size by default, so a case's own flaw is the
    // only thing to complain about.
    auto svg = [](const std::string& inner, const std::string& size = R"(width="10" height="10")") {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" + inner + "</svg>";
    };
    // The mention has to appear both in the log line from loading and in the checker's report,
    // which keeps the two in agreement.
    struct Case {
        const char* what;
        std::string svg;
        const char* mention;
    };
    const Case cases[] = {
        {"an absurd gradient stop",
         svg(R"(<defs><linearGradient id="g"><stop offset="101e300%" stop-color="#fff"/>)"
             R"~(</linearGradient></defs><rect width="10" height="10" fill="url(#g)"/>)~"),
         "101e300"},
        {"a path past any size", svg(R"(<path d="M0 0L1e39 0L5 5Z"/>)"), "1e39"},
        {"a number too big for a float", svg(R"(<circle r="3" cx="1e400"/>)"), "1e400"},
        {"a huge transform", svg(R"~(<g transform="scale(9e9)"><rect width="1" height="1"/></g>)~"),
         "9e9"},
        {"a document far past the picture cap", svg("", R"(width="1e7" height="10")"), "width"},
        {"an element left open", svg("<g><rect width=\"1\" height=\"1\"/>"), "does not close <g>"},
        {"an end tag of another element", svg("</g>"), "does not close <svg>"},
        {"a document cut short", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"><g>)",
         "never closed"},
        {"an end tag after the root", svg("") + "</g>", "after the root"},
        {"markup after the root", svg("") + "<rect/>", "after the root"},
        {"a control byte", svg(std::string("<rect width=\"1\x01\" height=\"1\"/>")), "control"},
        {"a style sheet", svg("<style>rect{fill:red}</style>"), "<style>"},
        {"elements nested too deep",
         svg([] {
             // The hundred opening tags are matched by a hundred closing ones, so depth is the
             // only possible complaint and not an unclosed element.
             std::string deep;
             for (int i = 0; i < 100; ++i) deep += "<g>";
             for (int i = 0; i < 100; ++i) deep += "</g>";
             return deep;
         }()),
         "too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file name is the same for each case, and a cached failure would be silent, breaking
        // the count of one log line.
        res::clearCache();
        test::writeFile(src / "Sprite" / "bad.svg", c.svg);
        eng::log::Capture logs;
        EXPECT_EQ(res::sprite("Sprite/bad"), nullptr);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find(c.mention), std::string::npos) << logs.lines()[0];
        std::string problem = res::svgProblem(src / "Sprite" / "bad.svg");
        EXPECT_NE(problem.find(c.mention), std::string::npos) << problem;
    }
    // Colours, references and our art's ordinary numbers are fine.
    res::clearCache();
    // Number-like text that must not trip the size limits. The colour #8e8e8e contains 8e8 and the
    // reference g1e9 contains 1e9, but neither is a number here. The path uses SVG's run-together
    // form: "M0-1.5e2l3.25.5z" moves to (0, -150), then draws a line by (3.25, 0.5).
    test::writeFile(src / "Sprite" / "good.svg",
                    svg(R"~(<g transform="translate(-2.5e1 .5) rotate(-45)"><path d="M0-1.5e2l3.25.5z" )~"
                        R"~(fill="#8e8e8e" stroke="url(#g1e9)" stroke-width="2"/></g>)~"));
    EXPECT_NE(res::sprite("Sprite/good"), nullptr);
    EXPECT_EQ(res::svgProblem(src / "Sprite" / "good.svg"), "");
}

}  // namespace

