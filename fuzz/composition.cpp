// Composed sprites: one composition file, and the same bytes as a packed folder, read and, when
// they pass, drawn small over two real layers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/sprite.hpp"
#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"
#include "fuzz_support.hpp"

namespace {
const char* kLayer =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" viewBox=\"0 0 20 10\">"
    "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" fill=\"#e8453c\"/></svg>";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    const auto assets = fuzzing::scratch() / "assets";
    eng::res::setRoots({assets});
    fuzzing::writeFile(assets / "Sprite/diff/objects/apple.svg", kLayer);
    fuzzing::writeFile(assets / "Sprite/diff/bg/beach.svg", kLayer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto assets = fuzzing::scratch() / "assets";
    fuzzing::writeFile(assets / "Sprite/f.sprite.json", fuzzing::text(data, size));
    fuzzing::writeFile(assets / "Sprite/p.sprites.json", fuzzing::text(data, size));
    eng::res::clearCache();
    eng::render::clearLayerCache();
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    for (const char* name : {"Sprite/f", "Sprite/p/p00_120-340", "Sprite/p/a"}) {
        eng::Sprite s = eng::Sprite::load(name);
        if (!s) continue;
        // Small pictures keep the runs fast; reading does not depend on the size.
        const float scale = std::min(1.0f, 48.0f / std::max(s.width(), s.height()));
        (void)eng::render::pixelsOf(s, scale, px, w, h);
    }
    return 0;
}
