#pragma once
// What code will show in a scene that the scene's file cannot tell, said before the scene opens
// so the renderer can make it ahead (while the scene before runs, on its picture worker): the
// strings code gives a text, copies code makes of an object, sprites code gives an image, and
// objects code scales to their parent. Only a hint: a guess that turns out wrong costs nothing
// but the work, every frame is still what the draw would make. Main thread.
//
// Paths are object names from the scene's root object down, as in the file ("Canvas/game/x").
#include <cstdint>
#include <string>
#include <vector>

namespace eng::render::ahead {

// Objects carrying a component of this type are scaled by their code to cover their parent's
// rectangle (stretched), whatever scale the file gives them.
void fitsParent(const std::string& componentType);

// Code will set the text of the object at `path` to one of `strings`.
void texts(const std::string& scene, const std::string& path, std::vector<std::string> strings);

// Code will copy the object at `path` under the object at `under` (at scale 1 there); the
// copies' texts will show `strings`, their images `sprites`.
void copies(const std::string& scene, const std::string& path, const std::string& under,
            std::vector<std::string> strings, std::vector<std::string> sprites);

// Code will give the image of the object at `path` one of `sprites` (drawn in its rectangle), or
// with `asChildren`, give it children showing them at their native size.
void sprites(const std::string& scene, const std::string& path, std::vector<std::string> sprites,
             bool asChildren = false);

// Code may open the scene soon (its file may not name it): read it ahead with what was said.
void soon(const std::string& scene);

// Drops everything said about the scene.
void forget(const std::string& scene);

namespace detail {
struct Expected {
    enum Kind { Texts, Copies, Sprites, Children } kind = Texts;
    std::string path, under;
    std::vector<std::string> strings, sprites;
};
// What was said about a scene (null: nothing).
const std::vector<Expected>* expected(const std::string& scene);
bool fitsParent(const std::string& componentType);
// Scenes something was said about since the last call, oldest first.
std::vector<std::string> takeChanged();
}  // namespace detail

}  // namespace eng::render::ahead
