// The installed assets are minified: every one must read back as what its author wrote (the same
// JSON value, the same pixels at the sizes the game draws them).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assetmin/minify.hpp"
#include "engine/resources/json_read.hpp"

namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged, since binary mode turns off newline translation. A file that cannot
// be opened gives an empty string and no error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Walks subfolders too. extension() is just the part from the last dot, so a file ending in
// .sprite.json counts as ".json". The order of the result is whatever the file system gives, and
// callers assert that it is not empty so that a loop over nothing cannot pass.
std::vector<fs::path> assetsEndingIn(const std::string& ext) {
    std::vector<fs::path> out;
    for (auto& e : fs::recursive_directory_iterator(SS_ASSETS_DIR))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
    return out;
}

// RGBA pixels of an SVG drawn at w x h, the way the sprite loader draws it.
std::vector<Uint8> draw(const std::string& svg, int w, int h) {
    // The stream reads straight from svg without copying it, so the string has to outlive the
    // load.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, w, h);
    // The loader leaves the stream open. The surface has its own pixels by now, so closing comes
    // before the null check and covers both outcomes.
    SDL_RWclose(rw);
    if (!raw) return {};
    // A fixed byte order lets two drawings be compared byte by byte, whatever format the loader
    // chose.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    std::vector<Uint8> px;
    if (!rgba) return px;
    px.reserve(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4 + 2);
    // The low bytes of width and height lead the buffer, so pictures with equally many pixels but
    // another shape differ: 2x8 and 4x4 both hold 64 pixel bytes.
    px.push_back(static_cast<Uint8>(rgba->w & 0xff));
    px.push_back(static_cast<Uint8>(rgba->h & 0xff));
    for (int y = 0; y < rgba->h; ++y) {
        // A row can be padded up to pitch. Copying just w * 4 bytes keeps padding, whose content
        // means nothing, out of the comparison.
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        px.insert(px.end(), row, row + static_cast<ptrdiff_t>(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return px;
}

TEST(AssetMinTest, EveryJsonFileReadsBackAsTheSameValue) {
    const auto files = assetsEndingIn(".json");
    ASSERT_FALSE(files.empty());
    size_t before = 0, after = 0;
    for (const auto& f : files) {
        const std::string text = slurp(f);
        std::string error;
        auto small = assetmin::minifyJson(text, error);
        ASSERT_TRUE(small) << f << ": " << error;
        auto a = eng::readJson(text, error), b = eng::readJson(*small, error);
        ASSERT_TRUE(a && b) << f << ": " << error;
        EXPECT_EQ(*a, *b) << f;
        before += text.size();
        after += small->size();
    }
    // Compared over the whole folder, because a single file that is already compact has nothing to
    // lose.
    EXPECT_LT(after, before);
}

TEST(AssetMinTest, JsonThatDoesNotReadIsLeftAlone) {
    // In turn: an object cut short, a comment after the value, a byte that is not valid UTF-8, and
    // no text at all.
    for (const char* bad : {"{\"a\": 1", "{\"a\": 1} // note", "[\"\xff\"]", ""}) {
        std::string error;
        EXPECT_FALSE(assetmin::minifyJson(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(AssetMinTest, EverySpriteDrawsTheSamePixels) {
    const auto files = assetsEndingIn(".svg");
    ASSERT_FALSE(files.empty());
    size_t before = 0, after = 0;
    for (const auto& f : files) {
        const std::string text = slurp(f);
        const std::string small = assetmin::minifySvg(text);
        before += text.size();
        after += small.size();
        for (int size : {0, 173, 512}) {  // 0: the drawing's own size
            const auto want = draw(text, size, size);
            // draw gives an empty vector on failure, so without this check two failed drawings
            // would compare as equal.
            ASSERT_FALSE(want.empty()) << f << ": " << IMG_GetError();
            EXPECT_TRUE(want == draw(small, size, size)) << f << " at " << size;
        }
    }
    EXPECT_LT(after, before);
}

TEST(AssetMinTest, SvgKeepsWhatIsMeant) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<svg>\n  <!-- a note -->\n  <rect x=\"1\"\n        y=\"2\" />\n</svg>\n", "<svg><rect x=\"1\" y=\"2\"/></svg>"},
        {"<?xml version=\"1.0\"?>\n<svg>\t<g >  </g></svg>", "<?xml version=\"1.0\"?><svg><g></g></svg>"},
        // Quoted values are kept as written, '>' and spaces in them too.
        {"<svg><path d=\"M 0 0   L 1 1\" title='a > b'/></svg>", "<svg><path d=\"M 0 0   L 1 1\" title='a > b'/></svg>"},
        {"<svg><style><![CDATA[ rect { fill: red } ]]></style></svg>", "<svg><style><![CDATA[ rect { fill: red } ]]></style></svg>"},
        // Drawn whitespace, or a document that does not end where it should: as it is.
        {"<svg> <text> a  b </text> </svg>", "<svg> <text> a  b </text> </svg>"},
        {"<svg><!-- never closed <rect/></svg>", "<svg><!-- never closed <rect/></svg>"},
        {"<svg><rect x=\"1/></svg>", "<svg><rect x=\"1/></svg>"},
    };
    // minifySvg has no way to report an error: input it cannot follow to the end comes back whole.
    // In the first case the comment and the whitespace between tags go, the line break between
    // attributes becomes one space, and the space before "/>" is dropped.
    for (const auto& c : cases) EXPECT_EQ(assetmin::minifySvg(c.in), c.out) << c.in;
}

}  // namespace
