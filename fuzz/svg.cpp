// Sprites: our SVG scan, and whatever it lets through drawn by the image reader behind it.
#include <SDL.h>

#include <algorithm>

#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    eng::res::setRoots({fuzzing::scratch() / "assets"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzzing::scratch() / "assets" / "Sprite" / "f.svg";
    fuzzing::writeFile(file, fuzzing::text(data, size));
    eng::res::clearCache();
    (void)eng::res::svgProblem(file);
    auto info = eng::res::sprite("Sprite/f");
    if (!info) return 0;
    // Small pictures keep the runs fast; the reader's parsing does not depend on the size.
    const float scale = std::min(1.0f, 64.0f / std::max(info->width, info->height));
    std::string svgText, error;
    if (SDL_Surface* s = eng::render::detail::rasterise(*info, svgText, scale, error)) SDL_FreeSurface(s);
    return 0;
}
