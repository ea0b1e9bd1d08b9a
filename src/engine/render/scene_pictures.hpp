#pragma once
// What a scene will draw, read from its file before it opens: the sprites its objects and the
// prefabs it names show, each at the pixels per canvas unit it is first drawn at, and the scenes
// it can lead to. An estimate from the file (scales, sizes, anchors, backdrops' cover): a sprite
// the estimate gets wrong is only drawn the slow way, never wrongly. Main thread (resources).
#include <memory>
#include <string>
#include <vector>

namespace eng::res {
struct SpriteInfo;
}

namespace eng::render::detail {

struct WantedPicture {
    std::shared_ptr<const res::SpriteInfo> info;
    float need = 0;  // target pixels per sprite unit
};

// A text at the key the draw will ask for (see TextKey); with an outline, the outline's too.
struct WantedText {
    std::string text;
    int px = 0, outline = 0, wrap = 0, align = 1;
    bool bold = true;
};

struct ScenePictures {
    std::vector<WantedPicture> pictures;  // plain SVG and PNG sprites (composed ones said by code), each size once
    std::vector<WantedText> texts;        // each key once
    std::vector<std::string> leadsTo;     // other scenes of the build list the file names
};

// The sprite of that name when it is one the renderer rasterises by itself (plain SVG or PNG);
// null, silently, for a missing one or any other.
std::shared_ptr<const res::SpriteInfo> drawnSprite(const std::string& name);

// Silent: a missing file, sprite or prefab is left out (the scene's own load reports it). What
// code said about the scene (render/ahead.hpp) is added at the objects it names.
// `outW` × `outH` is the drawing target, `screenW` × `screenH` the screen canvases lay out for.
ScenePictures scenePictures(const std::string& scene, int outW, int outH, int screenW, int screenH);

}  // namespace eng::render::detail
