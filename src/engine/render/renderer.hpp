#pragma once
// Draws the canvases' graphics (ui::drawList order) with SDL_RenderGeometry: textured quads with
// vertex colours, so position, rotation, non-uniform scale, tint and alpha come out exact.
//
// Sprites: SVG files are rasterised at the size the screen needs (native size × the largest
// on-screen scale the sprite is drawn at this frame, rounded up to a power of 1.25, at most
// 2048 px), PNG files at their own size; textures are cached per sprite and size. Texts use the
// system's DejaVu Sans through fontconfig, rasterised at their on-screen pixel size. A sprite
// that cannot be drawn logs one line and shows a soft magenta quad.
//
// Consecutive quads of one texture go out in one call; buffers are reused, so a steady scene
// allocates nothing per frame.
//
// Fill is what a machine without a GPU pays for, so (with fill saving on, the default) quads
// whose texels are all opaque go out without blending, quads that later opaque ones hide are
// left out or cut (scissored) to what still shows, and a frame identical to the picture already
// in the target (headless) or on screen (a window) is not drawn again. Opacity is found in the
// pixels when a texture is made: the largest fully opaque rectangle of each texture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/math.hpp"
#include "engine/core/sprite.hpp"

struct SDL_Texture;

namespace eng {
class Object;
}

namespace eng::render {

class Platform;
class RenderTexture;

struct FrameStats {
    int drawCalls = 0;  // SDL_RenderGeometry calls
    int quads = 0;
    int rasterised = 0;  // sprite textures the pass rasterised itself
    int madeAhead = 0;   // sprite textures the pass took from pictures rasterised before it
    int texturedByPass = 0;  // ... of those, the ones it made textures of itself (no upload room for them)
    int texts = 0;       // text textures the pass rasterised itself
    int textsAhead = 0;  // text textures the pass took from texts rasterised before it
    int opaque = 0;      // quads drawn without blending
    int hidden = 0;      // quads left out: later opaque quads cover them
    int cut = 0;         // quads drawn only where later opaque quads leave them showing
    int exact = 0;       // quads drawn texel for pixel, sampled nearest
    int copied = 0;      // software renderer: quads drawn by a copy sampled at their size
    int copiesMade = 0;  // ... copies sampled during the pass (the rest were drawn the same before)
    long long fill = 0;  // pixels of the drawn quads' bounding boxes inside the target (and cuts)
    int kept = 0;        // quads left out: nothing they reach changed since the frame held
    // Pixels of the output repainted (its 32-pixel tiles whose picture can have changed since
    // the frame it held; all of it when drawn in full).
    long long repainted = 0;
    bool unchanged = false;  // the target or the screen already showed this frame: nothing drawn
    bool blitted = false;    // a window's kept frame went to the screen by a framebuffer blit
    int blits = 0;           // opaque quads (or their pieces) copied by a framebuffer blit, not drawn
};

class Renderer : public System {
  public:
    // Registers the alpha sampler for hit tests. Draws nothing while the platform is closed;
    // after a reopen it remakes its textures.
    explicit Renderer(Platform& platform);
    // The renderer of the running game (the last one made); null when there is none.
    static Renderer* current();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Frame loop phase 8. With a window: every frame that differs from the one on screen (or
    // after the window was uncovered or resized), presented; an unchanged frame presents
    // nothing and the window keeps its picture. Headless: only frames whose picture was asked
    // for; the picture stays in the target.
    void render() override;
    void shutdown() override;

    void requestFrame() { requested_ = true; }
    // Draws the scene as it is now into the output, without presenting (nothing when the output
    // already holds exactly that picture and fill saving is on).
    void drawFrame();
    // Draws the scene as it is now and writes it as a PNG; false (one log line) on failure.
    bool screenshot(const std::string& pngPath);
    // The picture of this step's frame goes to `pngPath`: render() draws it once, reads it back
    // and a worker writes the file while the game goes on. Several paths in one step share it.
    void requestScreenshot(const std::string& pngPath);
    // Returns when every requested picture is on disk or has logged its failure.
    void waitForScreenshots();
    // The output's pixels, RGBA, rows top first.
    bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);

    // What the main camera sees (its canvases; overlay canvases are not in its view) drawn into
    // a w × h picture; the camera's view keeps its height and takes its width from w / h.
    // Null (one log line) when the target cannot be made.
    std::unique_ptr<RenderTexture> renderCamera(int width, int height);
    bool renderCamera(RenderTexture& target);

    // The last pass (frame, screenshot or capture).
    const FrameStats& stats() const { return stats_; }
    // Pictures drawn by render() so far.
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    // Frames render() found unchanged and did not draw again.
    std::uint64_t framesReused() const { return framesReused_; }
    // On by default. Off: every quad blended and every frame drawn in full (benchmarks pair the
    // two; the pictures are the same).
    void setFillSaving(bool on);
    bool fillSaving() const;
    // With fill saving, a partly transparent picture hides what lies under every block of its
    // opaque texels (on OpenGL), not only under its one largest opaque rectangle: on. Off is
    // fill saving as it was before, for benchmark pairs; the pictures are the same.
    void setOpaqueInteriors(bool on);
    // The software renderer draws quads that lie square on the screen by copies of their
    // pictures sampled at their on-screen size (as OpenGL samples them) and kept while they are
    // drawn the same: on. Off draws them through SDL's own scaled copies and triangles as
    // before, for benchmark pairs; switching frees the copies.
    void setSoftwareCopies(bool on);
    // A window keeps its frame in a texture and shows it by a framebuffer blit where SDL's
    // desktop OpenGL renderer allows it, so every frame is kept and repaints only what changed:
    // on. Off shows it by SDL's own copy (a draw), and keeps it only for small repaints, as
    // before, for benchmark pairs.
    void setFrameBlit(bool on);
    // Opaque pictures drawn texel for pixel are copied into the output (the window, its kept
    // frame or the headless target) by a framebuffer blit, where SDL's desktop OpenGL renderer
    // allows it: on. Off draws them, for benchmark pairs; the pictures are the same.
    void setOpaqueBlit(bool on);
    // The next pass draws in full even if nothing changed.
    void invalidate();
    // Drops every texture (they are remade as they are drawn) and every picture made ahead; the
    // worker making them is stopped and joined.
    void clearCaches();

    // Pictures rasterised ahead of their first draw (a scene's while the scene before it runs,
    // or while a background load holds it; the sizes a scale tween will take a sprite through):
    // scene files still to be read for them, and pictures the worker has not finished.
    int picturesInFlight() const;
    // Of those, the pictures and texts the worker has not finished (what a frame can wait for).
    int picturesBeingMade() const;
    // The game will show `sprite` (a sprite's resource name) on `where` before long, drawn simple
    // in an upright rectangle of `size` canvas units in `where`'s space (the sprite's native size
    // when zero): its picture is made ahead at the size step that draw will need, as long as
    // `where` lives (every step a scale tween takes it through, while one does), for a minute at
    // most. Only a draw needing exactly that step takes it, so a wrong guess changes no picture.
    // A name that is no sprite, or one of a kind not made ahead, is passed over without a word.
    void announce(const Object& where, const std::string& sprite, Vec2 size = {});
    // What the scenes the running one leads to will show has changed (a choice stored for
    // them): their files are read again for it.
    void readAheadAgain();
    // Holds the worker that makes them: nothing new starts (a draw that needs one makes it
    // itself). For tests that need an order of events.
    void holdPictureWorker(bool hold);
    Platform& platform() const { return platform_; }

    struct Impl;

  private:
    friend class RenderTexture;
    // False when the platform is closed; adopts a reopened platform's new renderer.
    bool inSync();
    // inSync() after making a deferred drawing target: for passes that draw.
    bool ready();
    // What an unchanged frame may keep: nothing (draw anyway), the picture held in the target
    // (headless, or a window before presenting), or the one on screen (a window).
    enum class Reuse { None, Held, Shown };
    enum class Outcome { NotDrawn, Drawn, Unchanged };
    Outcome pass(Reuse reuse);
    Platform& platform_;
    std::unique_ptr<Impl> impl_;
    FrameStats stats_;
    bool requested_ = false;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t framesReused_ = 0;
    std::vector<std::string> shotPaths_;
};

// Renderer::announce on the running game's renderer; nothing when there is none.
void announce(const Object& where, const std::string& sprite, Vec2 size = {});
// announce() for the picture `shown`'s image will draw showing `sprite` (in its rectangle, or at
// the sprite's own size with `ownSize`) once `scaled` (`shown` or one of its parents) has the
// local scale `to`, the rest as it is now. Said on `scaled`'s parent, whose scale does not move
// with it; nothing when `scaled` has none. A scale of nothing asks for the picture of no size
// (the first frame of a pop-in).
void announceScaled(const Object& shown, const std::string& sprite, const Object& scaled, Vec3 to,
                    bool ownSize = false);
// Renderer::readAheadAgain on the running game's renderer; nothing when there is none.
void readAheadAgain();

// Writes RGBA pixels (rows top first) as a PNG, atomically (a partial file never stays under
// `path`); false with one log line on failure.
bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height);

// A picture the renderer draws into, readable on the CPU and usable as a sprite. It goes blank
// (not valid) when its renderer or the platform's renderer goes away first.
class RenderTexture {
  public:
    // The sprite is registered under `spriteName` (a unique one when empty).
    RenderTexture(Renderer& renderer, int width, int height, std::string spriteName = "");
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    bool valid() const;
    int width() const { return w_; }
    int height() const { return h_; }
    // RGBA rows top first, as of the last renderCamera.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    SDL_Texture* texture() const { return texture_; }
    // Shows the texture; native size w × h canvas units.
    const Sprite& sprite() const { return sprite_; }

  private:
    friend class Renderer;
    void updateSprite();
    void orphan();
    Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int w_, h_;
    unsigned generation_ = 0;
    std::string name_;
    std::vector<std::uint8_t> pixels_;
    Sprite sprite_;
};

}  // namespace eng::render
