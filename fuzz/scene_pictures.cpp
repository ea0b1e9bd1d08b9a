// Scene files as the renderer reads them ahead of the switch: the sprites they will show, at
// which sizes, and the scenes they lead to. Their prefabs and sprites are the real ones.
#include "engine/core/scenes.hpp"
#include "engine/render/scene_pictures.hpp"
#include "engine/resources/resources.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quiet();
    eng::res::setRoots({fuzzing::scratch(), SS_ASSETS_DIR});
    eng::scenes::setBuildList({});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::writeFile(fuzzing::scratch() / "scenes" / "Fuzz.json", fuzzing::text(data, size));
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}})
        eng::render::detail::scenePictures("Fuzz", w, h, w, h);
    return 0;
}
