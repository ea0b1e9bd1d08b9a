#include "engine/render/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/scenes.hpp"
#include "engine/render/ahead.hpp"
#include "engine/render/batching.hpp"
#include "engine/render/coverage.hpp"
#include "engine/render/frame_copy.hpp"
#include "engine/render/opaque_blit.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/picture_worker.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/png_writer.hpp"
#include "engine/render/resample.hpp"
#include "engine/render/scene_pictures.hpp"
#include "engine/render/sprites.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/render/warm.hpp"
#include "engine/resources/resources.hpp"
#include "engine/ui/particles.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"

namespace eng::render {

namespace {

constexpr float kBucketBase = 1.25f;
constexpr int kMinBucket = -20;
constexpr float kMaxTexturePx = detail::kMaxPicturePx;
constexpr size_t kLevelsPerSprite = 3;
constexpr std::uint64_t kSweepEvery = 256;
constexpr std::uint64_t kMaxAge = 600;  // passes a texture may go unused before it is freed
const SDL_Color kPlaceholder{255, 115, 215, 255};
// Pictures made ahead: textures are made from them after a frame while its drawing and the
// textures stay under this (the rest of the 60 fps frame is the game's logic and a margin), at
// a cost learnt as they are made; at most this many wait, made or not.
constexpr double kUploadRoom = 0.011;
constexpr std::int64_t kLearnUploadPixels = 128 * 128;  // what makes a texture's cost per pixel
constexpr std::int64_t kMaxAheadPixels = 48 << 20;
// Sizes made ahead for one growing picture, from the largest down.
constexpr int kMaxReachBuckets = 24;
// Passes a picture made ahead is kept after its scene stopped wanting it.
constexpr std::uint64_t kAheadGrace = 120;
// Passes an announced picture is kept asked for.
constexpr std::uint64_t kAnnouncedPasses = 3600;
// Frames after a switch before the files of the scenes after it are read: at the latest, and at
// the earliest when the frames leave room for one.
constexpr std::uint64_t kWalkDelay = 30;
constexpr std::uint64_t kFirstWalk = 3;

// Local units → target pixels, y down.
struct Map {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    float scaleX() const { return std::sqrt(a * a + b * b); }
    float scaleY() const { return std::sqrt(c * c + d * d); }
};

struct View {
    int tw = 0, th = 0;
    float camX = 0, camY = 0, viewW = 1, viewH = 1;
    float overlayX = 1, overlayY = 1;  // target pixels per screen pixel
    bool overlays = true;
};

Map compose(const View& v, bool overlay, const Affine& w) {
    float pa, pd, ptx, pty;
    if (overlay) {
        pa = v.overlayX;
        pd = -v.overlayY;
        ptx = 0;
        pty = static_cast<float>(v.th);
    } else {
        pa = static_cast<float>(v.tw) / v.viewW;
        pd = -static_cast<float>(v.th) / v.viewH;
        ptx = static_cast<float>(v.tw) * 0.5f - v.camX * pa;
        pty = static_cast<float>(v.th) * 0.5f - v.camY * pd;
    }
    return {pa * w.a, pd * w.b, pa * w.c, pd * w.d, pa * w.tx + ptx, pd * w.ty + pty};
}

Uint8 channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
SDL_Color toSdl(const Color& c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

int bucketFor(float scale) {
    if (!(scale > 0)) return kMinBucket;
    float k = std::ceil(std::log(scale) / std::log(kBucketBase) - 1e-4f);
    // Far past the texture cap either way; kept in range for the conversion.
    return static_cast<int>(std::clamp(k, static_cast<float>(kMinBucket), 1000.0f));
}

// Logs a bad enumeration value once per value.
void logOnce(const std::string& what) {
    static std::set<std::string> seen;
    if (seen.insert(what).second) log::write(what);
}

ImageType imageType(const Image& img) {
    if (img.type == "simple") return ImageType::Simple;
    if (img.type == "sliced") return ImageType::Sliced;
    if (img.type == "tiled") return ImageType::Tiled;
    if (img.type == "filled") return ImageType::Filled;
    logOnce("image type \"" + img.type +
            "\" unknown (simple, sliced, tiled, filled); drawn simple");
    return ImageType::Simple;
}

bool isScalable(const res::SpriteInfo& info) {
    return info.file.extension() == ".svg" || info.file.extension() == ".SVG" || info.composed != nullptr;
}

// A composition the worker can draw: every layer an SVG file (SDL_image's PNG reader is not for
// two threads at once).
bool composable(const res::SpriteInfo& info) {
    for (const auto& l : info.composed->layers) {
        auto layer = res::sprite(l.sprite);
        if (layer && !layer->composed && layer->file.extension() != ".svg") return false;
    }
    return true;
}

// The share of the texture the picture fills: the rasteriser keeps the aspect and rounds up.
void pictureShare(const res::SpriteInfo& info, bool svg, int w, int h, float& u, float& v) {
    u = v = 1;
    if (!svg || w <= 0 || h <= 0) return;
    float k = std::min(static_cast<float>(w) / info.width, static_cast<float>(h) / info.height);
    u = std::min(1.0f, info.width * k / static_cast<float>(w));
    v = std::min(1.0f, info.height * k / static_cast<float>(h));
}

bool fillVertical(const Image& img) {
    if (img.fillMethod == "vertical") return true;
    if (img.fillMethod != "horizontal")
        logOnce("image fill method \"" + img.fillMethod +
                "\" unknown (horizontal, vertical); filled horizontally");
    return false;
}

// The picture's texels, rows packed; empty when they cannot be read directly.
void keepPixels(SDL_Surface* surf, std::vector<std::uint8_t>& px) {
    px.clear();
    if (!surf || surf->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(surf)) return;
    const size_t row = static_cast<size_t>(surf->w) * 4;
    px.resize(row * static_cast<size_t>(surf->h));
    for (int y = 0; y < surf->h; ++y)
        std::memcpy(px.data() + row * static_cast<size_t>(y),
                    static_cast<const std::uint8_t*>(surf->pixels) + static_cast<std::ptrdiff_t>(y) * surf->pitch, row);
}

}  // namespace

// ------------------------------------------------------------------------------ the machinery

struct Renderer::Impl {
    struct Level {
        int bucket = 0;
        SDL_Texture* tex = nullptr;
        float uMax = 1, vMax = 1;  // the picture's share of the texture
        std::uint64_t lastUsed = 0;
        bool owned = true;  // false: a render texture's, not ours to free
        PixelRect opaque;   // texels with alpha 255 (empty: none known)
        AlphaBlocks blocks;  // where it shows anything at all
        int texW = 0, texH = 0;
        unsigned blitName = 0;  // its OpenGL name when it can be copied by a blit (opaque_blit.hpp)
        // The software renderer keeps the picture: it samples its own copies of it (see
        // `copies`). `runtime` points at a run-time sprite's instead.
        std::vector<std::uint8_t> px;
        const std::uint8_t* runtime = nullptr;
        int pxW = 0, pxH = 0;
        std::uint64_t content = 0;  // names the picture in `copies`
        const std::uint8_t* pixels() const { return runtime ? runtime : px.empty() ? nullptr : px.data(); }
        std::uint64_t wantedEpoch = 0;  // a scene ahead wants it: kept however long unused
        std::uint64_t readEpoch = 0;  // made ahead for the running scene's file
    };
    struct SpriteTex {
        Sprite hold;  // keeps the info (our key) alive
        std::string svg;
        bool failed = false;
        std::uint64_t runtimeVersion = 0;
        std::vector<Level> levels;
        float need = 0;
        std::uint64_t needPass = 0, lastUsed = 0;
        Level* chosen = nullptr;
        std::uint64_t chosenPass = 0;
    };
    // A picture rasterised before its first draw (a scene's, ahead of it; the sizes a growing
    // sprite will pass). Only a draw that needs exactly its size takes it, so what is shown is
    // what the draw would have rasterised itself.
    struct Ahead {
        std::shared_ptr<const res::SpriteInfo> info;
        int bucket = 0;
        std::shared_ptr<detail::PictureJob> job;  // null once the texture is made
        SDL_Texture* tex = nullptr;
        float uMax = 1, vMax = 1;
        PixelRect opaque;
        AlphaBlocks blocks;
        int texW = 0, texH = 0;
        unsigned blitName = 0;
        std::vector<std::uint8_t> px;  // the software renderer's copy of the picture
        std::int64_t pixels = 0;
        std::vector<std::string> notes;  // lines its making left for the draw that takes it
        std::uint64_t epoch = 0;       // the last scene change after which it was wanted
        std::uint64_t wantedPass = 0;  // the last pass that wanted it
        std::uint64_t readEpoch = 0;   // the running scene's file wants it
    };
    // Texels the software renderer samples its copies from.
    struct Texels {
        const std::uint8_t* px = nullptr;  // RGBA, rows of w × 4 bytes
        int w = 0, h = 0;
        std::uint64_t content = 0;  // names the picture in `copies`
        bool usable() const { return px && w > 0 && h > 0; }
    };
    // A picture the game said it will show on an object.
    struct Announced {
        Ref<Object> where;
        std::shared_ptr<const res::SpriteInfo> info;
        Vec2 size;
        std::uint64_t until = 0;  // the last pass it is asked for
    };
    struct Run {
        SpriteTex* sprite;  // null: texture below (text) or none (solid)
        SDL_Texture* texture;
        int v0, vn, i0, in;
        Level* level = nullptr;  // the sprite's texture, once resolved
        Texels text;             // a text's, on the software renderer
    };
    // What fill saving decided for one quad.
    struct Plan {
        bool hidden = false, opaque = false, nearest = false, copy = false;
        int cut0 = 0, cutN = 0;  // its pieces in `cuts`
    };
    // One SDL_RenderGeometry call of fill saving.
    struct Cmd {
        SDL_Texture* texture;
        int v0, vn;
        bool blend, nearest;
        int cut;  // index in `cuts`, or -1
        Texels copy;        // the software renderer copies the quad from these (see `copies`)
        bool solid = false;  // ... or fills a rectangle of its colour
        // Copied by a blit: the texels `from` of the texture named `blitName` to the pixels from
        // (`x`, `y`); drawn (the quad, unblended, nearest) where the target takes no blit.
        unsigned blitName = 0;
        PixelRect from;
        int x = 0, y = 0;
    };
    // A software quad's picture sampled at its size on the screen, copied one to one each frame
    // it is drawn the same.
    struct Copy {
        std::uint64_t content = 0;
        float key[16]{};  // the quad's corners and texture coordinates
        PixelRect rect;   // the target pixels it holds
        std::size_t hash = 0;
        SDL_Texture* tex = nullptr;
        int texW = 0, texH = 0;
        bool opaque = false;
        std::uint64_t used = 0;
    };

    SDL_Renderer* sdl;
    std::unordered_map<const res::SpriteInfo*, std::unique_ptr<SpriteTex>> sprites;
    detail::Warmer warmer;  // before `texts`, which hands it textures until it goes
    detail::TextCache texts;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    std::vector<Run> runs;
    std::vector<LocalQuad> scratch;
    std::set<RenderTexture*> targets;
    std::uint64_t pass = 0;
    unsigned deviceResets = 0;
    unsigned generation = 0;
    FrameStats* stats = nullptr;
    View view;
    bool tile = false;  // the software renderer
    bool copying = true;  // ... draws square quads by copies made at their size
    std::uint64_t nextContent = 0;
    bool saving = true;
    // Fill saving's buffers, reused.
    Coverage cover;
    std::vector<Plan> plans;
    std::vector<PixelRect> cuts, pieces, cells;
    bool interiors = true;  // partly opaque pictures hide what lies under their opaque blocks
    std::vector<Cmd> cmds, pending;
    std::vector<SDL_Vertex> out, joined;
    Batches batches;
    std::vector<int> pattern;
    std::vector<SDL_Texture*> sharp;  // textures switched to nearest sampling this pass
    std::vector<Copy> copies, spare;   // spare: textures no copy holds, to be reused
    std::vector<int> copyIndex;        // open addressing into `copies` (index + 1; 0 empty)
    long long copyPixels = 0;          // of all their textures
    // What the output must repaint when it still holds the last frame drawn into it.
    Damage damage;
    std::vector<PixelRect> damaged;  // its tiles as rectangles
    std::vector<SDL_Rect> fills;
    bool keeps = false;  // the output keeps its pixels between frames (headless)
    // A window's back buffer is undefined after a present: there a frame whose repaint is small
    // enough is kept in this texture and presented by one copy. `frameHeld`: it holds the frame
    // the damage was last taken against.
    SDL_Texture* frameTex = nullptr;
    int frameW = 0, frameH = 0;
    bool frameHeld = false;
    bool frameFailed = false;
    // Shows the kept frame by a framebuffer blit where it can (`blitFrame`).
    detail::FrameCopy frameCopy;
    bool blitFrame = true;
    // Opaque quads drawn texel for pixel are copied by a blit where the output allows it
    // (`blitOpaque`); `blitting` this pass, into the window's own framebuffer or not.
    detail::OpaqueBlit blitter;
    bool blitChecked = false;
    bool blitOpaque = true;
    bool blitting = false, blitWindow = false;
    // Smaller pieces are drawn with the rest (a blit ends SDL's queue, and its calls are what
    // small pictures pay for); pictures with too few opaque texels are not made for blits.
    static constexpr long long kMinBlitPixels = 32 * 32;
    // Keeping the frame pays when at most this share of it is repainted: SDL's copy costs about
    // 40 % of a changing frame drawn in full on llvmpipe; the blit and the software renderer's
    // copy next to nothing, so with those the frame is always kept.
    static constexpr double kKeepShareGl = 0.5;
    std::uint64_t damageEpoch = ~std::uint64_t{0}, damageFreed = 0;
    // Textures freed or changed in place: a new one may take a freed one's address, so tiles
    // are known unchanged only while this stays.
    std::uint64_t freed = 0;
    // The last frame drawn into the output, to know an unchanged one.
    std::vector<SDL_Vertex> lastVerts;
    std::vector<std::pair<SDL_Texture*, int>> lastRuns, curRuns;
    SDL_Color lastBg{0, 0, 0, 0};
    int lastW = -1, lastH = -1;
    std::uint64_t epoch = 0, lastEpoch = ~std::uint64_t{0};
    bool held = false;   // the output holds that frame
    bool shown = false;  // the screen shows it
    PngWriter shots;
    static constexpr float kSoftwareTile = 256;
    static constexpr int kCutTile = 32;
    static constexpr size_t kMaxCuts = 96;
    static constexpr long long kMinCutSaving = 128 * 128;  // pixels worth a few more calls
    static constexpr long long kMinContentArea = 96 * 96;  // smaller quads are drawn whole
    static constexpr int kOpaqueCell = 16;  // the grid a partly opaque picture hides things on

    std::unordered_map<const res::SpriteInfo*, std::vector<Ahead>> ahead;
    std::int64_t aheadPixels = 0;
    int aheadInFlight = 0;  // entries whose texture is not made yet
    double uploadSecondsPerPixel = 4e-9;  // learnt: what making a texture costs this machine
    detail::PictureWorker worker;
    std::string trackedScene, trackedBackground;
    std::vector<std::string> walks;  // scenes whose files are still to be read, one a frame
    std::vector<std::string> walked;
    std::vector<std::string> leads;  // the scenes the active one leads to
    std::uint64_t sceneEpoch = 1;  // goes up with every scene change
    bool sweepAfterWalks = false;
    bool switchedThisPass = false;
    std::uint64_t ticks = 0, switchTick = 0;  // frames seen by track()
    double lastFrameSeconds = 1;  // the last frame's drawing and textures
    double walkSeconds = 0.002;   // learnt: what reading a scene's file costs
    std::vector<Announced> announced;
    // Levels the running scene wants that were freed: asked ahead again by the next track().
    std::vector<std::pair<std::shared_ptr<const res::SpriteInfo>, int>> askAgain;
    bool reaching = false;  // some scale tween is running this pass
    std::vector<const Object*> tweened;  // the objects it moves, sorted
    std::vector<float> reachKs;  // a scaling text's steps, reused

    explicit Impl(SDL_Renderer* r) : sdl(r), texts(r) {
        texts.warmWith(&warmer);
        verts.reserve(4096);
        indices.reserve(6144);
        runs.reserve(512);
        tweened.reserve(64);
        scratch.reserve(64);
    }
    // Textures changed behind the vertices' back: no frame may count as unchanged.
    void forget() {
        ++epoch;
        held = shown = false;
    }

    void dropFrame() {
        frameCopy.release();
        if (frameTex) SDL_DestroyTexture(frameTex);
        frameTex = nullptr;
        frameW = frameH = 0;
        frameHeld = false;
    }

    void clear() {
        forget();
        dropFrame();
        blitter.release();
        blitChecked = false;
        for (auto& [info, s] : sprites)
            for (auto& l : s->levels)
                if (l.tex && l.owned) SDL_DestroyTexture(l.tex);
        sprites.clear();
        texts.clear();
        dropAhead(true);
        destroyCopies(true);
        warmer.reset(true);
    }

    // The platform was reopened: its old renderer took every texture with it.
    void adopt(SDL_Renderer* r) {
        forget();
        frameTex = nullptr;  // went with the old renderer
        frameHeld = frameFailed = false;
        frameCopy.forget();
        blitter.forget();
        blitChecked = false;
        sprites.clear();
        dropAhead(false);
        destroyCopies(false);
        warmer.reset(false);
        texts.reset(r);
        sdl = r;
        std::set<RenderTexture*> gone;
        gone.swap(targets);
        for (RenderTexture* t : gone) t->orphan();
    }

    // ---------------------------------------------------------------------------- emitting

    void begin(SpriteTex* sprite, SDL_Texture* texture) {
        if (!runs.empty()) {
            Run& last = runs.back();
            if (last.sprite == sprite && last.texture == texture) return;
        }
        runs.push_back({sprite, texture, static_cast<int>(verts.size()), 0,
                        static_cast<int>(indices.size()), 0});
    }

    // Corners in order (x0, y0), (x1, y0), (x1, y1), (x0, y1) with sprite coordinates (v up).
    void quad(const Map& m, const Vec2 p[4], const Vec2 uv[4], SDL_Color color, SpriteTex* sprite,
              SDL_Texture* tex) {
        Vec2 s[4];
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int i = 0; i < 4; ++i) {
            s[i] = m.apply(p[i].x, p[i].y);
            minX = std::min(minX, s[i].x);
            maxX = std::max(maxX, s[i].x);
            minY = std::min(minY, s[i].y);
            maxY = std::max(maxY, s[i].y);
        }
        // Written so that a non-finite transform is culled too.
        if (!(maxX >= 0 && maxY >= 0 && minX <= static_cast<float>(view.tw) &&
              minY <= static_cast<float>(view.th)))
            return;
        begin(sprite, tex);
        bool split = tile;
        if (tile) {
            const bool square = (s[0].y == s[1].y && s[1].x == s[2].x) || (s[0].x == s[1].x && s[1].y == s[2].y);
            if (copying && (nearlySquare(s) || tex || sprite)) {
                // Sampled by us and copied one to one (`copies`): drawn whole, any way turned.
                split = false;
            } else {
                // SDL's software renderer draws a quad that lies square on the screen as a plain
                // copy, losing a quarter turn or a mirror: nudge one corner so it takes the
                // triangle path whenever the picture is turned that way.
                const bool upright = s[1].x > s[0].x && s[0].y == s[1].y && s[3].y < s[0].y;
                if (square && !upright) s[1].x += 0.01f;
            }
        }
        // SDL's software rasteriser misdraws big textured triangles (a wedge of the picture
        // lands in the wrong place): there, large quads go out as a grid of small ones.
        float span = std::max(maxX - minX, maxY - minY);
        if (split && span > kSoftwareTile) {
            int n = static_cast<int>(std::min(8.0f, std::ceil(span / kSoftwareTile)));
            auto lerp4 = [n](const Vec2 c[4], int i, int j) {
                float a = static_cast<float>(i) / n, b = static_cast<float>(j) / n;
                Vec2 bottom = c[0] * (1 - a) + c[1] * a, top = c[3] * (1 - a) + c[2] * a;
                return bottom * (1 - b) + top * b;
            };
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    Run& r = runs.back();
                    int b0 = static_cast<int>(verts.size()) - r.v0;
                    const int ci[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                    for (auto& c : ci) {
                        Vec2 ps = lerp4(s, c[0], c[1]), pu = lerp4(uv, c[0], c[1]);
                        verts.push_back({{ps.x, ps.y}, color, {pu.x, 1 - pu.y}});
                    }
                    const int order[6] = {0, 1, 2, 0, 2, 3};
                    for (int k : order) indices.push_back(b0 + k);
                    r.vn += 4;
                    r.in += 6;
                }
            ++stats->quads;
            return;
        }
        Run& run = runs.back();
        int base = static_cast<int>(verts.size()) - run.v0;
        for (int i = 0; i < 4; ++i)
            verts.push_back({{s[i].x, s[i].y}, color, {uv[i].x, 1 - uv[i].y}});
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order) indices.push_back(base + k);
        run.vn += 4;
        run.in += 6;
        ++stats->quads;
    }

    // The quad's edges run along the screen's axes, either way round.
    template <class P>
    static bool squareOnScreen(const P* s) {
        return (s[0].y == s[1].y && s[1].x == s[2].x && s[2].y == s[3].y && s[3].x == s[0].x) ||
               (s[0].x == s[1].x && s[1].y == s[2].y && s[2].x == s[3].x && s[3].y == s[0].y);
    }

    // The same within a thousandth of a pixel: a quarter turn's sine and cosine are not exact
    // in floats, and no rasteriser can tell.
    template <class P>
    static bool nearlySquare(const P* s) {
        auto same = [](float a, float b) { return std::fabs(a - b) <= 1e-3f; };
        return (same(s[0].y, s[1].y) && same(s[1].x, s[2].x) && same(s[2].y, s[3].y) && same(s[3].x, s[0].x)) ||
               (same(s[0].x, s[1].x) && same(s[1].y, s[2].y) && same(s[2].x, s[3].x) && same(s[3].y, s[0].y));
    }

    void rectQuad(const Map& m, const LocalQuad& q, SDL_Color color, SpriteTex* sprite,
                  SDL_Texture* tex) {
        const Vec2 p[4] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
        const Vec2 uv[4] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
        quad(m, p, uv, color, sprite, tex);
    }

    // The cache entry of a sprite, noting the scale (pixels per canvas unit) it is drawn at.
    SpriteTex* use(const Sprite& sprite, float scale) {
        const res::SpriteInfo* info = sprite.info();
        auto it = sprites.find(info);
        if (it == sprites.end()) {
            auto entry = std::make_unique<SpriteTex>();
            entry->hold = sprite;
            entry->levels.reserve(kLevelsPerSprite);
            if (!(info->width > 0 && info->height > 0)) {
                entry->failed = true;
                log::write("sprite " + info->name + ": no native size; drawn as a placeholder");
            }
            it = sprites.emplace(info, std::move(entry)).first;
        }
        SpriteTex& s = *it->second;
        if (s.needPass != pass) {
            s.needPass = pass;
            s.need = 0;
        }
        s.need = std::max(s.need, scale);
        s.lastUsed = pass;
        return &s;
    }

    // ------------------------------------------------------------------ pictures made ahead

    // Stops the worker first, so nothing it holds outlives what it was given.
    void dropAhead(bool destroyTextures) {
        worker.stop();
        for (auto& [info, list] : ahead)
            for (Ahead& a : list)
                if (a.tex && destroyTextures) {
                    warmer.drop(a.tex);
                    SDL_DestroyTexture(a.tex);
                }
        ahead.clear();
        aheadPixels = 0;
        aheadInFlight = 0;
        walks.clear();
        walked.clear();
        leads.clear();
        announced.clear();
        askAgain.clear();
        trackedScene.clear();
        trackedBackground.clear();
    }

    void forget(std::vector<Ahead>& list, size_t i, bool destroyTexture) {
        Ahead& a = list[i];
        if (a.job) {
            detail::PictureWorker::drop(*a.job);
            --aheadInFlight;
        }
        if (a.tex && destroyTexture) {
            warmer.drop(a.tex);
            SDL_DestroyTexture(a.tex);
        }
        aheadPixels -= a.pixels;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }

    Ahead* findAhead(const res::SpriteInfo* info, int bucket) {
        auto it = ahead.find(info);
        if (it == ahead.end()) return nullptr;
        for (Ahead& a : it->second)
            if (a.bucket == bucket) return &a;
        return nullptr;
    }

    // Asks for the sprite's picture at `bucket`, unless the cache would serve that draw now.
    // `read`: the running scene's file wants it.
    void requestAhead(const std::shared_ptr<const res::SpriteInfo>& info, int bucket, bool urgent,
                      bool read = false) {
        if (!sdl) return;
        if (auto it = sprites.find(info.get()); it != sprites.end()) {
            SpriteTex& s = *it->second;
            if (s.failed) return;
            for (auto& l : s.levels)
                if (l.tex && l.bucket >= bucket && l.bucket <= bucket + 3) {
                    l.wantedEpoch = sceneEpoch;
                    return;
                }
        }
        queueAhead(info, bucket, urgent, read);
    }

    // The picture at `bucket` made ahead, whatever the cache holds now.
    void queueAhead(const std::shared_ptr<const res::SpriteInfo>& info, int bucket, bool urgent, bool read) {
        if (!sdl) return;
        if (auto it = sprites.find(info.get()); it != sprites.end() && it->second->failed) return;
        if (Ahead* a = findAhead(info.get(), bucket)) {
            a->epoch = sceneEpoch;
            a->wantedPass = pass;
            if (read) a->readEpoch = sceneEpoch;
            return;
        }
        if (info->composed && !composable(*info)) return;
        const bool svg = isScalable(*info);
        const float cap = kMaxTexturePx / std::max(info->width, info->height);
        const float scale = svg ? std::min(std::pow(kBucketBase, static_cast<float>(bucket)), cap) : 1.0f;
        auto job = std::make_shared<detail::PictureJob>(info, scale);
        const std::int64_t px = job->pixels();
        if (aheadPixels + px > kMaxAheadPixels) return;
        job->bgraForBlits = blitTextures();
        Ahead a;
        a.info = info;
        a.bucket = bucket;
        a.job = job;
        a.pixels = px;
        a.epoch = sceneEpoch;
        a.wantedPass = pass;
        if (read) a.readEpoch = sceneEpoch;
        ahead[info.get()].push_back(std::move(a));
        aheadPixels += px;
        ++aheadInFlight;
        worker.submit(std::move(job), urgent);
    }

    int bucketOf(const res::SpriteInfo& info, float need) const {
        if (!isScalable(info)) return 0;
        return bucketFor(std::min(need, kMaxTexturePx / std::max(info.width, info.height)));
    }

    // The sizes a picture passes through while scale tweens take it from `lo` to `hi` pixels per
    // unit, the nearest first.
    void requestReach(const std::shared_ptr<const res::SpriteInfo>& sprite, float lo, float hi) {
        const res::SpriteInfo& info = *sprite;
        if (!isScalable(info) || info.composed || detail::isRuntime(&info)) return;
        if (!(info.width > 0 && info.height > 0)) return;
        int top = bucketOf(info, hi), bottom = std::max(bucketOf(info, lo), top - kMaxReachBuckets + 1);
        if (top == bottom) return;
        // A way through steps the cache lacks makes textures of them, which may push out the ones
        // that serve the other steps now: then every step is made, even one served now.
        bool makes = false;
        const auto it = sprites.find(&info);
        for (int k = top; k >= bottom && !makes; --k) {
            bool served = findAhead(&info, k) != nullptr;
            if (it != sprites.end())
                for (const Level& l : it->second->levels) served = served || (l.tex && l.bucket >= k && l.bucket <= k + 3);
            makes = !served;
        }
        // Urgent jobs are taken newest first: the far end goes in first, and none starts before
        // the nearest is in.
        if (!makes) {
            for (int k = top; k >= bottom; --k) requestAhead(sprite, k, true);
            return;
        }
        detail::PictureWorker::Batch batch(worker);
        for (int k = top; k >= bottom; --k) queueAhead(sprite, k, true, false);
    }

    // Where the announced pictures' objects are now: the size steps their draws will need.
    void requestAnnounced() {
        for (size_t i = announced.size(); i-- > 0;) {
            Announced& a = announced[i];
            const Object* o = a.where.get();
            if (!o || pass > a.until) {
                announced.erase(announced.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            const Canvas* canvas = nullptr;
            for (const Object* p = o; p && !canvas; p = p->parent())
                if (auto* c = p->getComponent<Canvas>(); c && c->isRoot()) canvas = c;
            if (!canvas) continue;
            const bool overlay = canvas->overlay();
            if (overlay && !view.overlays) continue;
            const res::SpriteInfo& info = *a.info;
            const Vec2 size = a.size.x > 0 && a.size.y > 0 ? a.size : Vec2{info.width, info.height};
            auto needAt = [&](const Map& m) {
                return std::max(m.scaleX() * size.x / info.width, m.scaleY() * size.y / info.height);
            };
            Object& obj = const_cast<Object&>(*o);
            Map lo, hi;
            if (reaching && reachOf(obj, overlay, lo, hi))
                requestReach(a.info, needAt(lo), needAt(hi));
            requestAhead(a.info, bucketOf(info, needAt(compose(view, overlay, obj.transform().worldMatrix()))), false);
        }
    }

    // Once a frame, on the draw thread: a new scene, or one being read in the background, has
    // its file read (one a frame) and its pictures and those of the scenes it leads to queued.
    void track() {
        // What serves their draws now may be gone by then.
        for (auto& [info, bucket] : askAgain) queueAhead(info, bucket, false, true);
        askAgain.clear();
        // Where the last pass drew (a headless run draws only the frames it keeps).
        if (!announced.empty() && view.tw > 0) {
            tweens::scaleTweened(tweened);
            reaching = !tweened.empty();
            requestAnnounced();
        }
        switchedThisPass = false;
        const std::string& active = scenes::activeName();
        if (active != trackedScene) {
            trackedScene = active;
            ++sceneEpoch;
            walks.assign(1, active);
            walked.clear();
            sweepAfterWalks = true;
            switchedThisPass = true;
        }
        // Scenes code said something new about: read again (or first), before the others.
        for (std::string& changed : ahead::detail::takeChanged()) {
            std::erase(walked, changed);
            std::erase(walks, changed);
            walks.insert(walks.begin(), std::move(changed));
        }
        const std::string& background = scenes::backgroundLoad();
        if (background != trackedBackground) {
            trackedBackground = background;
            if (!background.empty()) walks.insert(walks.begin(), background);
        }
        // A scene's first frames are its busiest (the switch, its pop-ins, whose sizes the worker
        // makes): the files of the scenes after it are read once the frames leave room for
        // them, or from half a second on.
        ++ticks;
        if (switchedThisPass) switchTick = ticks;
        const bool room = ticks >= switchTick + kFirstWalk && lastFrameSeconds + walkSeconds < kUploadRoom;
        if (!room && ticks < switchTick + kWalkDelay && (walks.empty() || walks.front() != trackedBackground))
            return;
        if (walks.empty()) {
            if (sweepAfterWalks) sweepAhead(kAheadGrace);
            sweepAfterWalks = false;
            return;
        }
        std::string name = std::move(walks.front());
        walks.erase(walks.begin());
        if (name.empty() || std::find(walked.begin(), walked.end(), name) != walked.end()) return;
        walked.push_back(name);
        const Uint64 t0 = SDL_GetPerformanceCounter();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl, &w, &h);
        detail::ScenePictures sp = detail::scenePictures(name, w, h, screen::width(), screen::height());
        for (const detail::WantedPicture& p : sp.pictures)
            requestAhead(p.info, bucketOf(*p.info, p.need), false, name == trackedScene);
        for (const detail::WantedText& t : sp.texts)
            texts.want(detail::textKeyOf(t), pass, sceneEpoch, worker, false);
        if (name == trackedScene) {
            leads = sp.leadsTo;
            for (std::string& next : sp.leadsTo) walks.push_back(std::move(next));
        }
        const double took = static_cast<double>(SDL_GetPerformanceCounter() - t0) /
                            static_cast<double>(SDL_GetPerformanceFrequency());
        walkSeconds = 0.5 * walkSeconds + 0.5 * took;
    }

    // Pictures no scene ahead wants any more.
    void sweepAhead(std::uint64_t grace) {
        for (auto it = ahead.begin(); it != ahead.end();) {
            auto& list = it->second;
            for (size_t i = list.size(); i-- > 0;)
                if (list[i].epoch < sceneEpoch && list[i].wantedPass + grace < pass) forget(list, i, true);
            if (list.empty())
                it = ahead.erase(it);
            else
                ++it;
        }
    }

    // After a frame whose drawing took `spent` seconds: textures from finished pictures while
    // the frame has room for them (a picture the frame has no room for is made by the draw that
    // needs it); on the web, the jobs themselves, a slice.
    void upload(double spent) {
        worker.post();
        if (!detail::PictureWorker::threaded()) worker.runFor(0.004);
        if (!sdl) {
            lastFrameSeconds = spent;
            return;
        }
        spent += texts.upload(kUploadRoom - spent);
        lastFrameSeconds = spent;
        const double tick = static_cast<double>(SDL_GetPerformanceFrequency());
        bool room = aheadInFlight > 0;
        for (auto it = ahead.begin(); room && it != ahead.end(); ++it)
            for (Ahead& a : it->second) {
                if (!a.job || a.job->state != detail::PictureJob::Done || !a.job->surface) continue;
                if (spent + static_cast<double>(a.pixels) * uploadSecondsPerPixel + warmer.pendingSeconds() > kUploadRoom) {
                    room = false;
                    break;
                }
                const Uint64 t0 = SDL_GetPerformanceCounter();
                if (makeAheadTexture(a)) warmer.add(a.tex);
                const double took = static_cast<double>(SDL_GetPerformanceCounter() - t0) / tick;
                spent += took;
                lastFrameSeconds = spent;
                // A small texture's cost is the call's, not its pixels': learnt from one of those, the
                // rate priced every bigger picture out of the room for good.
                if (a.pixels >= kLearnUploadPixels)
                    uploadSecondsPerPixel = 0.7 * uploadSecondsPerPixel + 0.3 * took / static_cast<double>(a.pixels);
            }
        // The software renderer draws by its own copies: nothing to pay ahead there.
        if (tile)
            warmer.reset(true);
        else
            spent += warmer.run(sdl);
        lastFrameSeconds = spent;
    }

    // The job is done and has a surface.
    bool makeAheadTexture(Ahead& a) {
        SDL_Surface* surf = a.job->surface;
        a.tex = textureFrom(surf, a.job->opaque, a.blitName, a.job->bgra);
        a.job->bgra = false;  // textureFrom gave a surface it could not use back as RGBA
        if (!a.tex) return false;
        pictureShare(*a.info, isScalable(*a.info), surf->w, surf->h, a.uMax, a.vMax);
        a.texW = surf->w;
        a.texH = surf->h;
        a.opaque = a.job->opaque;
        a.blocks = std::move(a.job->blocks);
        if (tile) keepPixels(surf, a.px);
        a.notes = std::move(a.job->notes);
        a.job.reset();
        --aheadInFlight;
        return true;
    }

    // A draw needs the sprite at `bucket` and the cache has nothing for it: the picture made
    // ahead, if there is one. Null with `none` set when there is none (the draw rasterises);
    // null without it when the sprite cannot be drawn (logged, as the draw would have).
    Level* takeAhead(SpriteTex& s, int bucket, bool& none) {
        none = true;
        auto it = ahead.find(s.hold.info());
        if (it == ahead.end()) return nullptr;
        auto& list = it->second;
        size_t i = 0;
        while (i < list.size() && list[i].bucket != bucket) ++i;
        if (i == list.size()) return nullptr;
        Ahead& a = list[i];
        bool here = false;
        const bool textured = a.tex != nullptr;
        if (!a.tex) {
            here = worker.finish(*a.job);
            // Left to a stalled lane: the draw makes it, and the lane's picture is for nobody.
            if (a.job->state != detail::PictureJob::Done) {
                forget(list, i, true);
                return nullptr;
            }
            if (!a.job->surface) {
                none = false;
                const std::string why = a.job->error;
                forget(list, i, true);
                fail(s, "cannot draw " + s.hold.info()->file.filename().string() + " (" + why + ")");
                return nullptr;
            }
            if (!makeAheadTexture(a)) {
                none = false;
                forget(list, i, true);
                fail(s, std::string("cannot make a texture: ") + SDL_GetError());
                return nullptr;
            }
        }
        none = false;
        // What the draw would have logged making it.
        for (const std::string& line : a.notes) log::write(line);
        Level* l = takeLevel(s);
        l->bucket = bucket;
        l->tex = a.tex;
        l->uMax = a.uMax;
        l->vMax = a.vMax;
        l->texW = a.texW;
        l->texH = a.texH;
        l->blitName = a.blitName;
        l->opaque = a.opaque;
        l->blocks = std::move(a.blocks);
        l->px = std::move(a.px);
        l->pxW = a.texW;
        l->pxH = a.texH;
        l->content = ++nextContent;
        l->readEpoch = a.readEpoch;
        a.tex = nullptr;  // the level owns it now
        forget(list, i, false);
        if (list.empty()) ahead.erase(it);
        if (here)
            ++stats->rasterised;
        else
            ++stats->madeAhead;
        if (!here && !textured) ++stats->texturedByPass;
        return l;
    }

    // --------------------------------------------------------------------------- textures

    // `opaque`: its fully opaque texels; a big enough rectangle of them makes it a texture that
    // can be copied by a blit, named in `blitName` (0 otherwise).
    // `bgra`: the picture worker swapped red and blue for such a texture already; otherwise they
    // are swapped here, in place (the surface is not read for its colours after).
    SDL_Texture* textureFrom(SDL_Surface* surface, const PixelRect& opaque, unsigned& blitName, bool bgra = false) {
        blitName = 0;
        SDL_Texture* t = nullptr;
        if (opaque.area() >= detail::kMinBlitTexels && surface->format->format == SDL_PIXELFORMAT_RGBA32 &&
            blitTextures()) {
            if (!bgra) detail::swapRedBlue(surface);
            bgra = true;
            t = blitter.texture(surface, blitName);
        }
        if (!t && bgra) detail::swapRedBlue(surface);  // back to what SDL is told it is
        if (!t) t = SDL_CreateTextureFromSurface(sdl, surface);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    // Whether pictures with enough opaque texels become textures for blits.
    bool blitTextures() {
        if (tile || !sdl) return false;
        if (!blitChecked) {
            blitChecked = true;
            blitter.adopt(sdl);
        }
        return blitter.usable();
    }

    void fail(SpriteTex& s, const std::string& why) {
        s.failed = true;
        log::write("sprite " + s.hold.name() + ": " + why + "; drawn as a placeholder");
    }

    Level* takeLevel(SpriteTex& s) {
        if (s.levels.size() < kLevelsPerSprite) {
            s.levels.push_back({});
            return &s.levels.back();
        }
        auto oldest = std::min_element(
            s.levels.begin(), s.levels.end(),
            [](const Level& a, const Level& b) { return a.lastUsed < b.lastUsed; });
        askAgainLater(s, *oldest);
        if (oldest->tex && oldest->owned) {
            SDL_DestroyTexture(oldest->tex);
            ++freed;
        }
        *oldest = {};
        return &*oldest;
    }

    // A level freed that the running scene wants (its file or its code said so) may well be
    // drawn again (the next potato's stack, a bun back on the shelf after another one grew):
    // asked ahead again, so that draw finds it made, as it would have made it itself.
    void askAgainLater(const SpriteTex& s, const Level& l) {
        if (!l.tex || !l.owned || !s.hold) return;
        if (l.readEpoch == sceneEpoch || l.wantedEpoch == sceneEpoch) askAgain.emplace_back(s.hold.shared(), l.bucket);
    }

    // A run-time picture's pixels, for the software renderer's copies.
    void keepRuntime(Level& l, const detail::RuntimeView& rv) const {
        const bool whole = rv.rgba && rv.rgba->size() == static_cast<size_t>(rv.w) * rv.h * 4;
        l.runtime = tile && whole ? rv.rgba->data() : nullptr;
        l.pxW = rv.w;
        l.pxH = rv.h;
        // Versions are unique across run-time pictures; the top bit keeps them apart from ours.
        l.content = (std::uint64_t{1} << 63) | rv.version;
    }

    Level* resolveRuntime(SpriteTex& s) {
        detail::RuntimeView rv;
        if (!detail::runtimeView(s.hold.info(), rv)) {
            fail(s, "run-time picture released");
            return nullptr;
        }
        if (rv.texture) {
            // Drawn into by someone else: nothing of ours to keep.
            if (s.levels.empty()) s.levels.push_back({});
            Level& l = s.levels[0];
            if (l.tex && l.owned) {
                SDL_DestroyTexture(l.tex);
                ++freed;
            }
            l = {0, rv.texture, 1, 1, pass, false};
            s.runtimeVersion = rv.version;
            keepRuntime(l, rv);
            return &l;
        }
        if (s.levels.empty() || s.runtimeVersion != rv.version) {
            if (s.levels.empty()) s.levels.push_back({});
            Level& l = s.levels[0];
            if (!l.owned) l = {};
            if (!l.tex) {
                l.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                          rv.w, rv.h);
                if (!l.tex) {
                    fail(s, std::string("cannot make a texture: ") + SDL_GetError());
                    return nullptr;
                }
                SDL_SetTextureBlendMode(l.tex, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(l.tex, SDL_ScaleModeLinear);
            }
            SDL_UpdateTexture(l.tex, nullptr, rv.rgba->data(), rv.w * 4);
            ++freed;
            s.runtimeVersion = rv.version;
            ++stats->rasterised;
        }
        keepRuntime(s.levels[0], rv);
        s.levels[0].lastUsed = pass;
        return &s.levels[0];
    }

    Level* resolve(SpriteTex& s) {
        if (s.chosenPass == pass) return s.chosen;
        s.chosenPass = pass;
        s.chosen = nullptr;
        if (s.failed) return nullptr;
        const res::SpriteInfo& info = *s.hold.info();
        if (detail::isRuntime(&info)) return s.chosen = resolveRuntime(s);
        // Composed sprites are drawn at any size, like SVG.
        bool svg = isScalable(info);
        float cap = kMaxTexturePx / std::max(info.width, info.height);
        int k = svg ? bucketFor(std::min(s.need, cap)) : 0;
        // A texture up to twice the size needed is fine; a smaller one would blur.
        Level* best = nullptr;
        for (auto& l : s.levels)
            if (l.tex && l.bucket >= k && l.bucket <= k + 3 && (!best || l.bucket < best->bucket))
                best = &l;
        if (!best) {
            bool none = true;
            best = takeAhead(s, k, none);
            if (!none && !best) return nullptr;
        }
        if (!best) {
            float scale = svg ? std::min(std::pow(kBucketBase, static_cast<float>(k)), cap) : 1.0f;
            std::string error;
            SDL_Surface* surf = detail::rasterise(info, s.svg, scale, error);
            if (!surf) {
                fail(s, "cannot draw " + info.file.filename().string() + " (" + error + ")");
                return nullptr;
            }
            PixelRect opaque;
            AlphaBlocks blocks;
            if (surf->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_MUSTLOCK(surf)) {
                const auto* px = static_cast<const std::uint8_t*>(surf->pixels);
                opaque = opaqueRect(px, surf->w, surf->h, surf->pitch);
                blocks.build(px, surf->w, surf->h, surf->pitch);
            }
            unsigned blitName = 0;
            SDL_Texture* tex = textureFrom(surf, opaque, blitName);
            if (!tex) {
                SDL_FreeSurface(surf);
                fail(s, std::string("cannot make a texture: ") + SDL_GetError());
                return nullptr;
            }
            best = takeLevel(s);
            best->bucket = k;
            best->tex = tex;
            best->texW = surf->w;
            best->texH = surf->h;
            best->blitName = blitName;
            best->opaque = opaque;
            best->blocks = std::move(blocks);
            pictureShare(info, svg, surf->w, surf->h, best->uMax, best->vMax);
            if (tile) {
                keepPixels(surf, best->px);
                best->pxW = surf->w;
                best->pxH = surf->h;
                best->content = ++nextContent;
            }
            SDL_FreeSurface(surf);
            ++stats->rasterised;
        }
        best->lastUsed = pass;
        return s.chosen = best;
    }

    void sweep() {
        for (auto it = sprites.begin(); it != sprites.end();) {
            SpriteTex& s = *it->second;
            for (auto& l : s.levels)
                if (l.tex && l.lastUsed + kMaxAge < pass && l.wantedEpoch != sceneEpoch) {
                    askAgainLater(s, l);
                    if (l.owned) {
                        SDL_DestroyTexture(l.tex);
                        ++freed;
                    }
                    l = {};
                }
            std::erase_if(s.levels, [](const Level& l) { return !l.tex; });
            if (s.levels.empty() && s.lastUsed + kMaxAge < pass)
                it = sprites.erase(it);
            else
                ++it;
        }
        texts.sweep(pass, kMaxAge, sceneEpoch);
    }

    // -------------------------------------------------------------------------- graphics

    // The maps of a graphic with its (and its parents') scale tweens at their smallest and
    // largest; false when no scale tween moves it.
    bool reachOf(Object& o, bool overlay, Map& lo, Map& hi) {
        bool moved = false;
        for (const Object* p = &o; p && !moved; p = p->parent())
            moved = std::binary_search(tweened.begin(), tweened.end(), p);
        if (!moved) return false;
        Affine ml, mh;
        ml.sz = mh.sz = 1;
        bool any = false;
        for (Object* p = &o; p; p = p->parent()) {
            const Transform& t = p->transform();
            Vec3 sl = t.localScale(), sh = sl, l, h;
            if (tweens::scaleReach(*p, l, h)) {
                any = true;
                auto least = [](float a, float b) { return a * b <= 0 ? 0.0f : std::min(std::abs(a), std::abs(b)); };
                auto most = [](float a, float b) { return std::max(std::abs(a), std::abs(b)); };
                sl = {least(l.x, h.x), least(l.y, h.y), 1};
                sh = {most(l.x, h.x), most(l.y, h.y), 1};
            }
            const float r = t.localEulerAngles().z * kDeg2Rad;
            const float cs = std::cos(r), sn = std::sin(r);
            const Vec3 pos = t.localPosition();
            auto local = [&](Vec3 sc) {
                Affine a;
                a.a = cs * sc.x;
                a.b = sn * sc.x;
                a.c = -sn * sc.y;
                a.d = cs * sc.y;
                a.tx = pos.x;
                a.ty = pos.y;
                return a;
            };
            ml = local(sl) * ml;
            mh = local(sh) * mh;
        }
        if (!any) return false;
        lo = compose(view, overlay, ml);
        hi = compose(view, overlay, mh);
        return true;
    }

    void image(Image& img, const Map& m, const RectTransform& rt, Object& o, bool overlay) {
        Color tint = img.color;
        if (tint.a <= 0) return;
        Rect r = rt.rect();
        if (r.width <= 0 || r.height <= 0) return;
        SDL_Color col = toSdl(tint);
        scratch.clear();
        if (!img.sprite) {
            imageQuads({r}, scratch);
            for (auto& q : scratch) rectQuad(m, q, col, nullptr, nullptr);
            return;
        }
        const res::SpriteInfo& info = *img.sprite.info();
        ImageShape shape;
        shape.rect = r;
        shape.pivot = rt.pivot;
        shape.nativeW = info.width;
        shape.nativeH = info.height;
        std::copy(std::begin(info.border), std::end(info.border), shape.border);
        shape.type = imageType(img);
        shape.preserveAspect = img.preserveAspect;
        shape.fillAmount = img.fillAmount;
        if (shape.type == ImageType::Filled) {
            shape.fillVertical = fillVertical(img);
            shape.fillOrigin = img.fillOrigin;
        }
        const bool stretched = (shape.type == ImageType::Simple || shape.type == ImageType::Filled) &&
                               info.width > 0 && info.height > 0;
        const Rect shown = stretched && shape.preserveAspect ? fitAspect(r, info.width, info.height, rt.pivot) : r;
        auto needAt = [&](const Map& mm) {
            float sx = mm.scaleX(), sy = mm.scaleY();
            if (!stretched) return std::max(sx, sy);
            return std::max(sx * shown.width / info.width, sy * shown.height / info.height);
        };
        float need = needAt(m);
        Map lo, hi;
        if (reaching && reachOf(o, overlay, lo, hi)) requestReach(img.sprite.shared(), needAt(lo), needAt(hi));
        if (shape.type == ImageType::Sliced && info.width > 0 && info.height > 0 && need > 0) {
            // The texture will have at least `need` pixels per unit: half of one of those is
            // at least half a texel.
            shape.insetU = 0.5f / (info.width * need);
            shape.insetV = 0.5f / (info.height * need);
        }
        imageQuads(shape, scratch);
        if (scratch.empty()) return;
        SpriteTex* s = use(img.sprite, need);
        if (s->failed) col = {kPlaceholder.r, kPlaceholder.g, kPlaceholder.b, col.a};
        for (auto& q : scratch) rectQuad(m, q, col, s->failed ? nullptr : s, nullptr);
    }

    // The key of a text drawn at `sx`, `sy` pixels per unit; false when it draws nothing.
    static bool textKey(const Text& t, const Rect& r, float sx, float sy, detail::TextKey& key, int& outlinePx) {
        if (sx <= 0 || sy <= 0) return false;
        key.text = t.text;
        // Clamped before converting: scene data can ask for any size.
        key.px = static_cast<int>(
            std::lround(std::clamp(static_cast<float>(t.fontSize) * sy, 0.0f, 1000.0f)));
        key.bold = t.bold;
        key.align = t.alignment == "left" ? 0 : t.alignment == "right" ? 2 : 1;
        key.wrap = r.width > 0 ? static_cast<int>(std::floor(std::min(r.width * sx, 1.0e6f))) : 0;
        key.outline = 0;
        bool outlined = t.outlineColor.a > 0 && t.outlineWidth > 0;
        outlinePx =
            outlined ? std::max(1, static_cast<int>(std::lround(std::min(t.outlineWidth * sy, 100.0f))))
                     : 0;
        return true;
    }

    // The keys a text passes through while scale tweens take it from `lo` to `hi` (the maps at
    // either end), asked of the worker: a press's shrink, a count's pop. Each key holds over an
    // interval of the way; every interval between the points where the size, the wrap width or
    // the outline steps is asked for, and a margin past either end.
    void requestTextReach(const Text& t, const Rect& r, const Map& lo, const Map& hi) {
        const float x0 = lo.scaleX(), y0 = lo.scaleY(), dx = hi.scaleX() - x0, dy = hi.scaleY() - y0;
        const float size = static_cast<float>(t.fontSize), wide = std::max(r.width, 0.0f);
        const float outline = t.outlineColor.a > 0 && t.outlineWidth > 0 ? t.outlineWidth : 0.0f;
        const float span = std::max({std::abs(dx) * wide, std::abs(dy) * size, 1e-6f});
        if (span < 0.5f || span > 2000) return;  // no step, or a tween far past any text
        reachKs.clear();
        // The reach of an overshooting ease is found by sampling it, and falls short by a few
        // hundredths of the change: a tenth past either end (a pixel at least).
        const float margin = std::max(1 / span, 0.1f);
        reachKs.push_back(-margin);
        reachKs.push_back(1 + margin);
        // Where `v0 + dv k` crosses `n + at` for whole n.
        auto crossings = [&](float v0, float dv, float at) {
            if (!(std::abs(dv) > 1e-9f)) return;
            const float a = v0 - dv * margin, b = v0 + dv * (1 + margin);
            for (float n = std::ceil(std::min(a, b) - at); n + at <= std::max(a, b) && reachKs.size() < 4096; ++n)
                reachKs.push_back((n + at - v0) / dv);
        };
        crossings(wide * x0, wide * dx, 0);
        crossings(size * y0, size * dy, 0.5f);
        if (outline > 0) crossings(outline * y0, outline * dy, 0.5f);
        std::sort(reachKs.begin(), reachKs.end());
        for (size_t i = 0; i + 1 < reachKs.size(); ++i) {
            const float k0 = reachKs[i], k1 = reachKs[i + 1];
            // Inside the interval, and on its edges' either side (rounding at the step itself).
            for (float k : {(k0 + k1) / 2, k0 + (k1 - k0) * 0.02f, k1 - (k1 - k0) * 0.02f}) {
                detail::TextKey key;
                int outlinePx = 0;
                if (!textKey(t, r, x0 + dx * k, y0 + dy * k, key, outlinePx)) continue;
                texts.want(key, pass, sceneEpoch, worker, true);
                if (outlinePx > 0) {
                    key.outline = outlinePx;
                    texts.want(key, pass, sceneEpoch, worker, true);
                }
            }
        }
    }

    void text(Text& t, const Map& m, const RectTransform& rt, Object& o, bool overlay) {
        if (t.text.empty() || t.color.a <= 0) return;
        Rect r = rt.rect();
        float sx = m.scaleX(), sy = m.scaleY();
        detail::TextKey key;
        int outlinePx = 0;
        if (!textKey(t, r, sx, sy, key, outlinePx)) return;
        Map lo, hi;
        if (reaching && reachOf(o, overlay, lo, hi)) requestTextReach(t, r, lo, hi);
        detail::TextTexture fill = texts.get(key, pass, stats->texts, stats->textsAhead, worker);
        if (!fill.texture) return;
        detail::TextTexture edge;
        if (outlinePx > 0) {
            key.outline = outlinePx;
            edge = texts.get(key, pass, stats->texts, stats->textsAhead, worker);
        }
        float off = edge.texture ? static_cast<float>(outlinePx) : 0.0f;
        float bw = static_cast<float>(edge.texture ? edge.w : fill.w) / sx;
        float bh = static_cast<float>(edge.texture ? edge.h : fill.h) / sy;
        float x = key.align == 0   ? r.x
                  : key.align == 2 ? r.x + r.width - bw
                                   : r.x + (r.width - bw) / 2;
        float y = r.y + (r.height - bh) / 2;
        if (edge.texture) {
            Color oc = t.outlineColor;
            oc.a *= t.color.a;
            rectQuad(m, {x, y, x + bw, y + bh, 0, 0, 1, 1}, toSdl(oc), nullptr, edge.texture);
            noteText(edge);
        }
        float fx = x + off / sx, fy = y + off / sy;
        rectQuad(m,
                 {fx, fy, fx + static_cast<float>(fill.w) / sx,
                  fy + static_cast<float>(fill.h) / sy, 0, 0, 1, 1},
                 toSdl(t.color), nullptr, fill.texture);
        noteText(fill);
    }

    // The text's texels on the run its quad went into (none when it was off the target).
    void noteText(const detail::TextTexture& t) {
        if (!t.pixels || runs.empty()) return;
        Run& r = runs.back();
        if (!r.sprite && r.texture == t.texture) r.text = {t.pixels, t.w, t.h, t.content};
    }

    void particles(ParticleSystem& ps, const Map& m) {
        if (ps.particleCount() == 0 || ps.color.a <= 0) return;
        const res::SpriteInfo* info = ps.sprite.info();
        float aspect = info && info->width > 0 ? info->height / info->width : 1.0f;
        float biggest = 0;
        for (auto& p : ps.particles()) biggest = std::max(biggest, p.size);
        SpriteTex* s = nullptr;
        if (ps.sprite) {
            const float perSize = std::max(m.scaleX(), m.scaleY()) / std::max(info->width, 1e-3f);
            s = use(ps.sprite, perSize * biggest);
            // Particles change size as they live: the steps between are made ahead.
            requestReach(ps.sprite.shared(), perSize * std::min(ps.startSize, ps.endSize),
                         perSize * std::max(ps.startSize, ps.endSize));
        }
        bool failed = s && s->failed;
        const Color& tint = ps.color;
        static const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (auto& p : ps.particles()) {
            if (p.size <= 0 || p.color.a <= 0) continue;
            float hw = p.size / 2, hh = p.size * aspect / 2;
            float cs = std::cos(p.rotation * kDeg2Rad), sn = std::sin(p.rotation * kDeg2Rad);
            auto corner = [&](float x, float y) {
                return Vec2{p.position.x + x * cs - y * sn, p.position.y + x * sn + y * cs};
            };
            const Vec2 pts[4] = {corner(-hw, -hh), corner(hw, -hh), corner(hw, hh),
                                 corner(-hw, hh)};
            SDL_Color c = toSdl(
                {p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a});
            if (failed) c = {kPlaceholder.r, kPlaceholder.g, kPlaceholder.b, c.a};
            quad(m, pts, uv, c, failed ? nullptr : s, nullptr);
        }
    }

    // ----------------------------------------------------------------------------- passes

    // Builds the frame's quads; false when nothing needs drawing because the output (`reuse`
    // Held) or the screen (Shown) already has this very frame.
    bool draw(const View& v, Renderer::Reuse reuse) {
        view = v;
        ++pass;
        if (sdl) tweens::scaleTweened(tweened);
        reaching = sdl && !tweened.empty();
        verts.clear();
        indices.clear();
        runs.clear();
        const Camera* cam = Camera::main();
        Color bg = cam->backgroundColor;
        const SDL_Color clearColor{channel(bg.r), channel(bg.g), channel(bg.b), channel(bg.a)};
        if (!saving) {
            SDL_SetRenderDrawColor(sdl, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
            SDL_RenderClear(sdl);
        }
        for (const ui::DrawItem& item : ui::drawList()) {
            bool overlay = item.canvas && item.canvas->overlay();
            if (overlay && !view.overlays) continue;
            Graphic* g = item.graphic;
            Object& o = g->object();
            Map m = compose(view, overlay, o.transform().worldMatrix());
            if (auto* img = dynamic_cast<Image*>(g)) {
                if (auto* rt = g->rectTransform()) image(*img, m, *rt, o, overlay);
            } else if (auto* t = dynamic_cast<Text*>(g)) {
                if (auto* rt = g->rectTransform()) text(*t, m, *rt, o, overlay);
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(g)) {
                particles(*ps, m);
            }
        }
        resolveAll();
        bool drew = true;
        if (!saving) {
            held = shown = false;
            damage.drop();
            frameHeld = false;
            submitPlain();
        } else if (reuse == Renderer::Reuse::None) {
            // Another target: what the output holds stays as it was.
            submitSaving(clearColor, false);
        } else {
            bool same = remember(clearColor);
            if (same && (reuse == Renderer::Reuse::Held ? held : shown)) {
                stats->unchanged = true;
                drew = false;
            } else {
                if (!same) shown = false;
                submitSaving(clearColor, true);
                held = true;
            }
        }
        if (pass % kSweepEvery == 0) sweep();
        return drew;
    }

    void clearTarget(SDL_Color c) {
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
        SDL_RenderClear(sdl);
    }

    // Compares this frame with the last one drawn into the output and keeps it in its place;
    // true when they are the same picture.
    bool remember(SDL_Color bg) {
        curRuns.clear();
        for (const Run& r : runs) curRuns.emplace_back(r.texture, r.vn);
        bool same = stats->rasterised == 0 && stats->madeAhead == 0 && stats->texts == 0 && stats->textsAhead == 0 && epoch == lastEpoch && view.tw == lastW &&
                    view.th == lastH && std::memcmp(&bg, &lastBg, sizeof bg) == 0 &&
                    curRuns == lastRuns && verts.size() == lastVerts.size() &&
                    (verts.empty() ||
                     std::memcmp(verts.data(), lastVerts.data(), verts.size() * sizeof(SDL_Vertex)) == 0);
        if (!same) {
            lastVerts.assign(verts.begin(), verts.end());
            lastRuns.swap(curRuns);
            lastBg = bg;
            lastW = view.tw;
            lastH = view.th;
            lastEpoch = epoch;
            held = false;
        }
        return same;
    }

    void resolveAll() {
        for (Run& run : runs) {
            if (!run.sprite) continue;
            Level* l = resolve(*run.sprite);
            if (!l) {
                // Found broken just now: this frame shows the placeholder too.
                for (int i = run.v0; i < run.v0 + run.vn; ++i) {
                    verts[i].color = {kPlaceholder.r, kPlaceholder.g, kPlaceholder.b,
                                      verts[i].color.a};
                }
                run.texture = nullptr;
                run.sprite = nullptr;
                continue;
            }
            run.texture = l->tex;
            run.level = l;
            if (l->uMax != 1 || l->vMax != 1)
                for (int i = run.v0; i < run.v0 + run.vn; ++i) {
                    verts[i].tex_coord.x *= l->uMax;
                    verts[i].tex_coord.y *= l->vMax;
                }
        }
    }

    // The extent of the quad's corners.
    struct Extent {
        float x0, y0, x1, y1;
    };
    static Extent extentOf(const SDL_Vertex* v) {
        Extent e{v[0].position.x, v[0].position.y, v[0].position.x, v[0].position.y};
        for (int i = 1; i < 4; ++i) {
            e.x0 = std::min(e.x0, v[i].position.x);
            e.x1 = std::max(e.x1, v[i].position.x);
            e.y0 = std::min(e.y0, v[i].position.y);
            e.y1 = std::max(e.y1, v[i].position.y);
        }
        return e;
    }

    // The quad's bounding box in whole pixels inside the target.
    PixelRect box(const SDL_Vertex* v) const {
        const Extent e = extentOf(v);
        auto px = [](float f, int hi) {
            return static_cast<int>(std::clamp(f, 0.0f, static_cast<float>(hi)));
        };
        return {px(std::floor(e.x0), view.tw), px(std::floor(e.y0), view.th),
                px(std::ceil(e.x1), view.tw), px(std::ceil(e.y1), view.th)};
    }

    // ------------------------------------------------------- the software renderer's copies

    static constexpr std::uint64_t kCopyKeep = 2;     // passes a copy may go undrawn
    static constexpr std::uint64_t kSpareKeep = 120;  // passes a spare texture is kept
    static constexpr long long kMaxCopyPixels = 16ll << 20;
    static constexpr int kCopyGrain = 64;  // texture sizes round up to this, for reuse

    // Whether the software renderer draws the quad by a copy made at its size: square on the
    // screen, in one colour, from a picture whose texels it keeps, or a solid colour.
    bool copied(const SDL_Vertex* v, const Run& r) const {
        if (!tile || !copying) return false;
        const SDL_FPoint p[4] = {v[0].position, v[1].position, v[2].position, v[3].position};
        for (int i = 1; i < 4; ++i)
            if (std::memcmp(&v[i].color, &v[0].color, sizeof(SDL_Color)) != 0) return false;
        // A turned picture is sampled into its bounding box, transparent around it; a turned
        // solid colour keeps SDL's triangles.
        if (!r.texture) return !r.sprite && nearlySquare(p);
        return texelsOf(r).usable();
    }

    static Texels texelsOf(const Run& r) {
        if (r.level) return {r.level->pixels(), r.level->pxW, r.level->pxH, r.level->content};
        return r.text;
    }

    // The pixels a copied quad fills.
    PixelRect copyRect(const SDL_Vertex* v) const {
        const Extent e = extentOf(v);
        return pixelsInside(e.x0, e.y0, e.x1, e.y1, {0, 0, view.tw, view.th});
    }

    void destroyCopies(bool destroyTextures) {
        if (destroyTextures) {
            for (Copy& c : copies)
                if (c.tex) SDL_DestroyTexture(c.tex);
            for (Copy& c : spare)
                if (c.tex) SDL_DestroyTexture(c.tex);
        }
        copies.clear();
        spare.clear();
        std::fill(copyIndex.begin(), copyIndex.end(), 0);
        copyPixels = 0;
    }

    void indexCopies() {
        size_t want = 64;
        while (want < copies.size() * 2) want *= 2;
        if (copyIndex.size() < want) copyIndex.resize(want);
        std::fill(copyIndex.begin(), copyIndex.end(), 0);
        const size_t mask = copyIndex.size() - 1;
        for (size_t i = 0; i < copies.size(); ++i) {
            size_t at = copies[i].hash & mask;
            while (copyIndex[at]) at = (at + 1) & mask;
            copyIndex[at] = static_cast<int>(i) + 1;
        }
    }

    // Once a pass: copies not drawn lately give their textures up for reuse.
    void sweepCopies() {
        bool moved = false;
        for (size_t i = copies.size(); i-- > 0;) {
            if (copies[i].used + kCopyKeep >= pass) continue;
            copies[i].content = 0;
            copies[i].used = pass;
            spare.push_back(copies[i]);
            copies[i] = copies.back();
            copies.pop_back();
            moved = true;
        }
        if (moved) indexCopies();
        for (size_t i = spare.size(); i-- > 0;)
            if (spare[i].used + kSpareKeep < pass) dropSpare(i);
    }

    void dropSpare(size_t i) {
        SDL_DestroyTexture(spare[i].tex);
        copyPixels -= static_cast<long long>(spare[i].texW) * spare[i].texH;
        spare[i] = spare.back();
        spare.pop_back();
    }

    // The copy of a quad's picture over `rect`, made now if this quad was not drawn so lately.
    // Null when no texture can be had (logged by SDL's error, the quad is then drawn as before).
    Copy* copyFor(const SDL_Vertex* v, const Texels& l, PixelRect rect) {
        Copy key;
        key.content = l.content;
        for (int i = 0; i < 4; ++i) {
            key.key[i * 4] = v[i].position.x;
            key.key[i * 4 + 1] = v[i].position.y;
            key.key[i * 4 + 2] = v[i].tex_coord.x;
            key.key[i * 4 + 3] = v[i].tex_coord.y;
        }
        key.rect = rect;
        std::size_t h = std::hash<std::uint64_t>{}(l.content);
        for (float f : key.key) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
        for (int c : {rect.x0, rect.y0, rect.x1, rect.y1}) h = (h ^ static_cast<std::uint32_t>(c)) * 1099511628211ull;
        key.hash = h;
        if (copyIndex.empty()) indexCopies();
        const size_t mask = copyIndex.size() - 1;
        for (size_t at = h & mask; copyIndex[at]; at = (at + 1) & mask) {
            Copy& c = copies[static_cast<size_t>(copyIndex[at] - 1)];
            if (c.hash == h && c.content == key.content && c.rect == rect &&
                std::memcmp(c.key, key.key, sizeof key.key) == 0) {
                c.used = pass;
                return &c;
            }
        }
        // A spare texture that fits, the smallest; else a new one.
        const int w = rect.x1 - rect.x0, hgt = rect.y1 - rect.y0;
        size_t best = spare.size();
        for (size_t i = 0; i < spare.size(); ++i)
            if (spare[i].texW >= w && spare[i].texH >= hgt &&
                (best == spare.size() ||
                 static_cast<long long>(spare[i].texW) * spare[i].texH <
                     static_cast<long long>(spare[best].texW) * spare[best].texH))
                best = i;
        if (best < spare.size() &&
            static_cast<long long>(spare[best].texW) * spare[best].texH > 4ll * std::max(w * hgt, kCopyGrain * kCopyGrain))
            best = spare.size();  // far too big: it would keep the memory of a larger picture
        if (best < spare.size()) {
            key.tex = spare[best].tex;
            key.texW = spare[best].texW;
            key.texH = spare[best].texH;
            spare[best] = spare.back();
            spare.pop_back();
        } else {
            const int tw = (w + kCopyGrain - 1) / kCopyGrain * kCopyGrain;
            const int th = (hgt + kCopyGrain - 1) / kCopyGrain * kCopyGrain;
            // Room is made from the spares first, then from the copies least lately drawn.
            while (copyPixels + static_cast<long long>(tw) * th > kMaxCopyPixels && !spare.empty())
                dropSpare(spare.size() - 1);
            key.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, tw, th);
            if (!key.tex) return nullptr;
            key.texW = tw;
            key.texH = th;
            copyPixels += static_cast<long long>(tw) * th;
        }
        void* px = nullptr;
        int pitch = 0;
        SDL_Rect area{0, 0, w, hgt};
        TexelMap map;
        const float p0[2] = {v[0].position.x, v[0].position.y}, p1[2] = {v[1].position.x, v[1].position.y},
                    p3[2] = {v[3].position.x, v[3].position.y};
        const float t0[2] = {v[0].tex_coord.x, v[0].tex_coord.y}, t1[2] = {v[1].tex_coord.x, v[1].tex_coord.y},
                    t3[2] = {v[3].tex_coord.x, v[3].tex_coord.y};
        if (!texelMap(p0, p1, p3, t0, t1, t3, l.w, l.h, map) ||
            SDL_LockTexture(key.tex, &area, &px, &pitch) != 0) {
            key.content = 0;
            key.used = pass;
            spare.push_back(key);
            return nullptr;
        }
        // A turned quad: only the pixels whose centres fall on its picture.
        const SDL_FPoint corners[4] = {v[0].position, v[1].position, v[2].position, v[3].position};
        double within[4] = {1e30, 1e30, -1e30, -1e30};
        for (int i = 0; i < 4; ++i) {
            within[0] = std::min(within[0], static_cast<double>(v[i].tex_coord.x) * l.w);
            within[1] = std::min(within[1], static_cast<double>(v[i].tex_coord.y) * l.h);
            within[2] = std::max(within[2], static_cast<double>(v[i].tex_coord.x) * l.w);
            within[3] = std::max(within[3], static_cast<double>(v[i].tex_coord.y) * l.h);
        }
        key.opaque = resample(l.px, l.w, l.h, l.w * 4, map, rect, static_cast<std::uint8_t*>(px), pitch,
                              nearlySquare(corners) ? nullptr : within);
        SDL_UnlockTexture(key.tex);
        key.used = pass;
        copies.push_back(key);
        if (copies.size() * 2 > copyIndex.size()) {
            indexCopies();
        } else {
            size_t at = h & mask;
            while (copyIndex[at]) at = (at + 1) & mask;
            copyIndex[at] = static_cast<int>(copies.size());
        }
        ++stats->copiesMade;
        return &copies.back();
    }

    // Draws a copied quad (or the part of it in `piece`).
    bool drawCopy(const Cmd& c, const SDL_Vertex* v) {
        const PixelRect all = copyRect(v);
        PixelRect part = all;
        if (c.cut >= 0) {
            const PixelRect& p = cuts[c.cut];
            part = {std::max(all.x0, p.x0), std::max(all.y0, p.y0), std::min(all.x1, p.x1), std::min(all.y1, p.y1)};
        }
        if (part.empty()) return true;
        const SDL_Color col = v[0].color;
        const SDL_Rect dst{part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0};
        if (c.solid) {
            SDL_SetRenderDrawColor(sdl, col.r, col.g, col.b, col.a);
            SDL_SetRenderDrawBlendMode(sdl, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderFillRect(sdl, &dst);
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
            return true;
        }
        Copy* cp = copyFor(v, c.copy, all);
        if (!cp) return false;
        SDL_SetTextureColorMod(cp->tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(cp->tex, col.a);
        // Opaque everywhere: blending would give the same pixels at several times the cost.
        SDL_SetTextureBlendMode(cp->tex, cp->opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        const SDL_Rect src{part.x0 - all.x0, part.y0 - all.y0, dst.w, dst.h};
        SDL_RenderCopy(sdl, cp->tex, &src, &dst);
        return true;
    }

    void submitPlain() {
        if (tile && copying) {
            // Every quad blended and drawn, but the same way as with fill saving.
            beginQueue();
            cuts.clear();
            for (const Run& r : runs)
                for (int q = 0; q < r.vn; q += 4) {
                    const SDL_Vertex* v = &verts[r.v0 + q];
                    stats->fill += box(v).area();
                    queue(r, v, copied(v, r), true, false, -1, -1);
                }
            finishQueue();
            runCmds();
            return;
        }
        for (const Run& run : runs) {
            if (run.in == 0) continue;
            SDL_RenderGeometry(sdl, run.texture, verts.data() + run.v0, run.vn,
                               indices.data() + run.i0, run.in);
            ++stats->drawCalls;
            for (int q = 0; q < run.vn; q += 4) stats->fill += box(&verts[run.v0 + q]).area();
        }
    }

    // Where the quad is an upright rectangle of fully opaque texels (or a solid colour) at full
    // alpha: the pixels it alone decides, and whether all of it is opaque. Empty otherwise.
    // `exact`: drawn the way OpenGL draws it (the software renderer's copies are).
    PixelRect opaquePart(const SDL_Vertex* v, const Run& run, bool exact, bool& whole) const {
        whole = false;
        for (int i = 0; i < 4; ++i)
            if (v[i].color.a != 255) return {};
        // The corners' order is the quad's own: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
        const SDL_FPoint &p0 = v[0].position, &p1 = v[1].position, &p2 = v[2].position,
                         &p3 = v[3].position;
        if (!(p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x)) return {};
        if (!(p0.x != p1.x && p1.y != p2.y)) return {};
        // Texel margins: linear filtering reaches half a texel out; SDL's software renderer
        // copies upright quads through a rounded source rectangle.
        const float texMargin = exact ? 1.0f : 2.0f;
        // Screen spans (x along p0 → p1, y along p1 → p2) that show opaque texels only.
        float xa = p0.x, xb = p1.x, ya = p1.y, yb = p2.y;
        if (run.texture) {
            if (!run.level || run.level->opaque.empty()) return {};
            const Level& l = *run.level;
            // One axis: -1 no opaque texels, 0 some, 1 all of them.
            auto span = [&](float s0, float s1, float t0, float t1, int lo, int hi, int size,
                            float& outA, float& outB) {
                t0 *= static_cast<float>(size);
                t1 *= static_cast<float>(size);
                if (!(t0 != t1)) return -1;
                const float a = lo == 0 ? -1e30f : static_cast<float>(lo) + texMargin;
                const float b = hi == size ? 1e30f : static_cast<float>(hi) - texMargin;
                const float tmin = std::min(t0, t1), tmax = std::max(t0, t1);
                const float ca = std::max(a, tmin), cb = std::min(b, tmax);
                if (!(ca < cb)) return -1;
                outA = s0 + (ca - t0) * (s1 - s0) / (t1 - t0);
                outB = s0 + (cb - t0) * (s1 - s0) / (t1 - t0);
                return ca == tmin && cb == tmax ? 1 : 0;
            };
            int wx = span(p0.x, p1.x, v[0].tex_coord.x, v[1].tex_coord.x, l.opaque.x0,
                          l.opaque.x1, l.texW, xa, xb);
            if (wx < 0) return {};
            int wy = span(p1.y, p2.y, v[1].tex_coord.y, v[2].tex_coord.y, l.opaque.y0,
                          l.opaque.y1, l.texH, ya, yb);
            if (wy < 0) return {};
            whole = wx == 1 && wy == 1;
        } else {
            whole = true;
        }
        return uprightPixels(xa, xb, ya, yb, exact);
    }

    // The pixels an upright rectangle between xa and xb, ya and yb (either way round) fills.
    static PixelRect uprightPixels(float xa, float xb, float ya, float yb, bool exact) {
        if (xa > xb) std::swap(xa, xb);
        if (ya > yb) std::swap(ya, yb);
        // Corners on whole pixels cover exactly the pixels between them, the software tiles'
        // seams included.
        auto onPixel = [](float f) { return std::fabs(f - std::round(f)) < 1e-4f; };
        if (onPixel(xa) && onPixel(xb) && onPixel(ya) && onPixel(yb)) {
            auto px = [](float f) { return static_cast<int>(std::clamp(std::round(f), -1.0f, 65536.0f)); };
            return {px(xa), px(ya), px(xb), px(yb)};
        }
        // Otherwise pixels whose centres lie inside, with room for the rasteriser's rounding
        // (the software renderer truncates an upright quad's corners to whole pixels).
        const float e = exact ? 1.0f / 64 : 2.0f;
        auto lo = [](float f) { return static_cast<int>(std::clamp(std::ceil(f), -1.0f, 65536.0f)); };
        auto hi = [](float f) { return static_cast<int>(std::clamp(std::floor(f), -1.0f, 65536.0f)) + 1; };
        return {lo(xa + e - 0.5f), lo(ya + e - 0.5f), hi(xb - e - 0.5f), hi(yb - e - 0.5f)};
    }

    // An upright quad showing its texels one to one, each pixel centre on a texel centre:
    // linear filtering gives the texel itself there, and nearest sampling costs llvmpipe about
    // half as much.
    static bool oneToOne(const SDL_Vertex* v, int texW, int texH) {
        const SDL_FPoint &p0 = v[0].position, &p1 = v[1].position, &p2 = v[2].position,
                         &p3 = v[3].position;
        if (!(p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x)) return false;
        if (v[0].tex_coord.y != v[1].tex_coord.y || v[1].tex_coord.x != v[2].tex_coord.x ||
            v[2].tex_coord.y != v[3].tex_coord.y || v[3].tex_coord.x != v[0].tex_coord.x)
            return false;
        auto axis = [](float s0, float s1, float u0, float u1, int size) {
            const double t0 = static_cast<double>(u0) * size, t1 = static_cast<double>(u1) * size;
            const double ds = static_cast<double>(s1) - s0, dt = t1 - t0;
            constexpr double kSlack = 1e-4;
            if (!(std::fabs(std::fabs(ds) - std::fabs(dt)) <= kSlack) || std::fabs(ds) < 0.5)
                return false;
            // Texel t's centre is t + 0.5: t0 - s0 (same direction) or t0 + s0 (mirrored) whole.
            const double off = (ds > 0) == (dt > 0) ? t0 - s0 : t0 + s0;
            return std::fabs(off - std::round(off)) <= kSlack;
        };
        return axis(p0.x, p1.x, v[0].tex_coord.x, v[1].tex_coord.x, texW) &&
               axis(p1.y, p2.y, v[1].tex_coord.y, v[2].tex_coord.y, texH);
    }

    // Whether a screen tile shows any texel of a quad's picture that is not fully transparent:
    // the tile mapped back into the texture (the quad is a parallelogram), a texel wider for
    // filtering. Without what it needs (no texture, a tiny or flat quad) every tile shows.
    struct ContentTest {
        const Level* level = nullptr;
        float ox = 0, oy = 0, ixx = 0, ixy = 0, iyx = 0, iyy = 0;  // screen → (s, t)
        float t0x = 0, t0y = 0, tux = 0, tuy = 0, tvx = 0, tvy = 0;  // (s, t) → texels
        PixelRect bounds;

        ContentTest(const SDL_Vertex* v, const Level* l, PixelRect reach) {
            if (!l || !l->blocks.built() || reach.area() < kMinContentArea) return;
            const float ax = v[1].position.x - v[0].position.x, ay = v[1].position.y - v[0].position.y;
            const float bx = v[3].position.x - v[0].position.x, by = v[3].position.y - v[0].position.y;
            const float det = ax * by - ay * bx;
            if (!(std::fabs(det) > 1e-3f)) return;
            ox = v[0].position.x;
            oy = v[0].position.y;
            ixx = by / det;
            ixy = -bx / det;
            iyx = -ay / det;
            iyy = ax / det;
            const float w = static_cast<float>(l->texW), h = static_cast<float>(l->texH);
            t0x = v[0].tex_coord.x * w;
            t0y = v[0].tex_coord.y * h;
            tux = (v[1].tex_coord.x - v[0].tex_coord.x) * w;
            tuy = (v[1].tex_coord.y - v[0].tex_coord.y) * h;
            tvx = (v[3].tex_coord.x - v[0].tex_coord.x) * w;
            tvy = (v[3].tex_coord.y - v[0].tex_coord.y) * h;
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            for (int i = 0; i < 4; ++i) {
                lo[0] = std::min(lo[0], v[i].tex_coord.x * w);
                hi[0] = std::max(hi[0], v[i].tex_coord.x * w);
                lo[1] = std::min(lo[1], v[i].tex_coord.y * h);
                hi[1] = std::max(hi[1], v[i].tex_coord.y * h);
            }
            bounds = texels(lo[0], lo[1], hi[0], hi[1]);
            level = l;
        }
        static PixelRect texels(float x0, float y0, float x1, float y1) {
            auto i = [](float f) { return static_cast<int>(std::clamp(f, -1.0f, 65536.0f)); };
            // A texel more each way: linear filtering reaches into the neighbours.
            return {i(std::floor(x0)) - 1, i(std::floor(y0)) - 1, i(std::ceil(x1)) + 1,
                    i(std::ceil(y1)) + 1};
        }
        bool shows(PixelRect t) const {
            if (!level) return true;
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            const float xs[2] = {static_cast<float>(t.x0), static_cast<float>(t.x1)};
            const float ys[2] = {static_cast<float>(t.y0), static_cast<float>(t.y1)};
            for (float x : xs)
                for (float y : ys) {
                    const float dx = x - ox, dy = y - oy;
                    const float s = ixx * dx + ixy * dy, u = iyx * dx + iyy * dy;
                    const float tx = t0x + s * tux + u * tvx, ty = t0y + s * tuy + u * tvy;
                    lo[0] = std::min(lo[0], tx);
                    hi[0] = std::max(hi[0], tx);
                    lo[1] = std::min(lo[1], ty);
                    hi[1] = std::max(hi[1], ty);
                }
            PixelRect r = texels(lo[0], lo[1], hi[0], hi[1]);
            r = {std::max(r.x0, bounds.x0), std::max(r.y0, bounds.y0), std::min(r.x1, bounds.x1),
                 std::min(r.y1, bounds.y1)};
            return level->blocks.any(r);
        }
    };

    static bool upright(const SDL_Vertex* v) {
        return v[0].position.y == v[1].position.y && v[1].position.x == v[2].position.x &&
               v[2].position.y == v[3].position.y && v[3].position.x == v[0].position.x;
    }

    // The pixels a quad may touch: its box and a pixel past it, two for SDL's own software
    // copies and triangles.
    PixelRect reachOf(const SDL_Vertex* v, const Run& r) const {
        const int reach = tile && !copied(v, r) ? 2 : 1;
        PixelRect b = box(v);
        return {b.x0 - reach, b.y0 - reach, b.x1 + reach, b.y1 + reach};
    }

    // Finds the tiles of the output whose picture can differ from the one it holds: every quad
    // reaching a tile, in draw order, with its texture, and the clear colour. The texture's
    // address stands for its content while no texture was freed or changed in place since the
    // held frame. Sets `damage`; false when everything is to be repainted.
    bool findDamage(SDL_Color bg) {
        const std::uint64_t freedNow = freed + texts.freed();
        const bool all = epoch != damageEpoch || freedNow != damageFreed;
        damageEpoch = epoch;
        damageFreed = freedNow;
        std::uint32_t clear = 0;
        std::memcpy(&clear, &bg, sizeof clear);
        damage.begin(view.tw, view.th, Damage::fold(0x736e61636bull, clear));
        static_assert(sizeof(SDL_Vertex) * 4 == 10 * sizeof(std::uint64_t));
        std::uint64_t words[10];
        for (const Run& r : runs)
            for (int q = 0; q < r.vn; q += 4) {
                const SDL_Vertex* v = &verts[r.v0 + q];
                std::memcpy(words, v, sizeof words);
                std::uint64_t h = reinterpret_cast<std::uintptr_t>(r.texture);
                for (std::uint64_t w : words) h = Damage::fold(h, w);
                damage.add(reachOf(v, r), h);
            }
        damage.finish(all);
        if (tile && !damage.everything()) {
            // The software renderer resamples a clipped plain copy: one drawn at all is drawn
            // whole, so all it reaches is repainted, and what that reaches in turn.
            for (bool grew = true; grew;) {
                grew = false;
                for (const Run& r : runs)
                    for (int q = 0; q < r.vn; q += 4) {
                        const SDL_Vertex* v = &verts[r.v0 + q];
                        if (!plainCopy(v, r)) continue;
                        const PixelRect reach = reachOf(v, r);
                        if (damage.any(reach) && damage.spread(reach)) grew = true;
                    }
            }
        }
        damage.rects(damaged);
        return !damage.everything();
    }

    // SDL's software renderer draws an upright textured quad as a copy of a rectangle: a plain
    // scaled copy when its texture runs the way of the screen (from the first corner to the
    // third, as our triangles share them), otherwise one scaled into a picture of its own and
    // then copied flipped one to one. A clip rectangle resamples only the first kind.
    // (Our own copies, `copied`, are cut exactly.)
    bool plainCopy(const SDL_Vertex* v, const Run& r) const {
        return tile && r.texture && upright(v) && v[2].tex_coord.x > v[0].tex_coord.x &&
               v[2].tex_coord.y > v[0].tex_coord.y && !copied(v, r);
    }

    // Decides, back to front, how each quad goes out (see submitSaving). With `partial` only
    // the damaged tiles are drawn; false when that takes too many pieces for some quad.
    bool planQuads(bool hide, bool partial) {
        const int quads = static_cast<int>(verts.size() / 4);
        plans.assign(static_cast<size_t>(quads), Plan{});
        cuts.clear();
        cover.reset(view.tw, view.th);
        if (tile) sweepCopies();
        stats->hidden = stats->cut = stats->kept = 0;
        // Back to front: what a quad hides is known once everything drawn after it is.
        for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
            for (int q = r->vn - 4; q >= 0; q -= 4) {
                const SDL_Vertex* v = &verts[r->v0 + q];
                Plan& plan = plans[(r->v0 + q) / 4];
                // Copied quads cover what OpenGL's do; SDL's own copies and triangles may reach
                // a pixel further.
                plan.copy = copied(v, *r);
                const bool exact = !tile || plan.copy;
                const PixelRect reachBox = reachOf(v, *r);
                if (partial && !damage.any(reachBox)) {
                    // What it drew last frame is still there.
                    plan.hidden = true;
                    ++stats->kept;
                    continue;
                }
                if (hide && cover.covered(reachBox)) {
                    plan.hidden = true;
                    ++stats->hidden;
                    continue;
                }
                // Scissoring leaves the pixels it keeps exactly as they were, and so does a part
                // of one of our copies; SDL's software renderer resamples a clipped plain copy of
                // its own, so there other upright quads are hidden whole or not at all (its big
                // quads come as tiles, each on its own). Repainting, a plain copy is drawn whole
                // (all it reaches is repainted), and its other upright copies are only cut to the
                // tiles repainted: their whole pixels need not be the ones our corners make them
                // decide.
                // Tiles where the picture is wholly transparent are left out too: blending
                // nothing changes nothing.
                const bool square = upright(v);
                const bool whole = !partial || damage.all(reachBox);
                if (hide && (exact || !square)) {
                    ContentTest content(v, r->level, reachBox);
                    auto shows = [&](PixelRect t) { return content.shows(t); };
                    if (whole) {
                        cover.pieces(reachBox, kCutTile, pieces, kMaxCuts, shows);
                    } else if (!cover.exactPieces(reachBox, kCutTile, pieces, kMaxCuts, true,
                                                  [&](PixelRect t) { return damage.any(t) && shows(t); })) {
                        return false;
                    }
                    if (pieces.empty()) {
                        plan.hidden = true;
                        ++stats->hidden;
                        continue;
                    }
                    long long left = 0;
                    for (const PixelRect& p : pieces) left += p.area();
                    PixelRect inside{std::max(reachBox.x0, 0), std::max(reachBox.y0, 0),
                                     std::min(reachBox.x1, view.tw), std::min(reachBox.y1, view.th)};
                    if (!whole || inside.area() - left >= kMinCutSaving) {
                        plan.cut0 = static_cast<int>(cuts.size());
                        plan.cutN = static_cast<int>(pieces.size());
                        cuts.insert(cuts.end(), pieces.begin(), pieces.end());
                        ++stats->cut;
                    }
                } else if (!whole && !plainCopy(v, *r)) {
                    // Nothing may be left out here, but only the damaged tiles are drawn.
                    if (!cover.exactPieces(reachBox, kCutTile, pieces, kMaxCuts, false,
                                           [&](PixelRect t) { return damage.any(t); }))
                        return false;
                    plan.cut0 = static_cast<int>(cuts.size());
                    plan.cutN = static_cast<int>(pieces.size());
                    cuts.insert(cuts.end(), pieces.begin(), pieces.end());
                    ++stats->cut;
                }
                if (hide && !exact && square && !ContentTest(v, r->level, reachBox).shows(reachBox)) {
                    plan.hidden = true;
                    ++stats->hidden;
                    continue;
                }
                bool opaqueAll = false;
                PixelRect mine = opaquePart(v, *r, exact, opaqueAll);
                plan.opaque = opaqueAll;
                if (!tile && r->texture) {
                    int tw = 0, th = 0;
                    if (r->level) {
                        tw = r->level->texW;
                        th = r->level->texH;
                    } else if (!r->sprite) {
                        SDL_QueryTexture(r->texture, nullptr, nullptr, &tw, &th);
                    }
                    plan.nearest = tw > 0 && th > 0 && oneToOne(v, tw, th);
                }
                if (!mine.empty()) cover.mark(mine);
                if (!opaqueAll && !tile && interiors) markOpaqueCells(v, *r);
            }
        }
        return true;
    }

    // Upright with the picture upright in it: texture x along the screen's x, y along y.
    static bool axisUpright(const SDL_Vertex* v) {
        return upright(v) && v[0].tex_coord.y == v[1].tex_coord.y && v[1].tex_coord.x == v[2].tex_coord.x &&
               v[2].tex_coord.y == v[3].tex_coord.y && v[3].tex_coord.x == v[0].tex_coord.x;
    }

    // A partly transparent picture decides the pixels whose sampled texels are all opaque, not
    // only those of its largest opaque rectangle: they hide what lies under them too.
    void markOpaqueCells(const SDL_Vertex* v, const Run& r) {
        if (!r.level || !r.level->blocks.anyOpaque() || box(v).area() < kMinContentArea) return;
        for (int i = 0; i < 4; ++i)
            if (v[i].color.a != 255) return;
        if (!axisUpright(v)) return;
        const float w = static_cast<float>(r.level->texW), h = static_cast<float>(r.level->texH);
        const AxisMap x{v[0].position.x, v[1].position.x, v[0].tex_coord.x * w, v[1].tex_coord.x * w};
        const AxisMap y{v[1].position.y, v[2].position.y, v[1].tex_coord.y * h, v[2].tex_coord.y * h};
        PixelRect inside = uprightPixels(x.s0, x.s1, y.s0, y.s1, true);
        inside = {std::max(inside.x0, 0), std::max(inside.y0, 0), std::min(inside.x1, view.tw),
                  std::min(inside.y1, view.th)};
        opaqueCells(r.level->blocks, x, y, inside, kOpaqueCell, 1.0f, cells);
        for (const PixelRect& c : cells) cover.mark(c);
    }

    // `output`: the pass draws into the output (not a render texture); where the output keeps
    // its pixels, only what changed since the frame it holds is repainted.
    void submitSaving(SDL_Color bg, bool output) {
        // The software renderer's blended copy keeps the target's alpha: pixels another quad
        // would have touched first are only the same when the background is opaque.
        const bool hide = !tile || bg.a == 255;
        bool partial = false, intoFrame = false;
        if (output) {
            partial = findDamage(bg);
            if (!keeps) {
                // A window: the repaint goes into the frame kept in a texture (filled in full first
                // if it does not hold the last frame); shown by SDL's copy, only a small one, a big
                // one straight to the screen.
                const double share = partial ? static_cast<double>(damage.pixels()) /
                                                   (static_cast<double>(view.tw) * view.th)
                                             : 1.0;
                intoFrame = frameTarget() && (tile || frameCopy.ready() || share <= kKeepShareGl);
                if (!intoFrame || !frameHeld) partial = false;
                frameHeld = false;
                if (intoFrame) {
                    SDL_SetRenderTarget(sdl, frameTex);
                    frameCopy.begin(sdl);
                }
            }
        }
        // The window's own framebuffer (or the pbuffer), or the kept frame where it is BGRA as the
        // pictures are; a render texture or SDL's copied frame draws them.
        blitting = blitOpaque && output && blitter.usable() && (!intoFrame || frameCopy.ready());
        blitWindow = !intoFrame;
        if (partial && !planQuads(hide, true)) partial = false;
        if (!partial) planQuads(hide, false);
        stats->repainted = partial ? damage.pixels() : static_cast<long long>(view.tw) * view.th;
        if (!partial) {
            // Opaque pictures over every pixel leave nothing of the clear to see. (The software
            // renderer's blended copies keep the target's alpha, so there it is always cleared.)
            if (tile || !cover.covered({0, 0, view.tw, view.th})) clearTarget(bg);
        } else {
            std::erase_if(damaged, [&](const PixelRect& d) { return !tile && cover.covered(d); });
            if (!damaged.empty()) {
                fills.clear();
                for (const PixelRect& d : damaged) fills.push_back({d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0});
                SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(sdl, bg.r, bg.g, bg.b, bg.a);
                SDL_RenderFillRects(sdl, fills.data(), static_cast<int>(fills.size()));
                SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
            }
        }
        // Front to back again, in calls.
        beginQueue();
        for (const Run& r : runs) {
            for (int q = 0; q < r.vn; q += 4) {
                const Plan& plan = plans[(r.v0 + q) / 4];
                if (plan.hidden) continue;
                const bool blend = !plan.opaque;
                const bool nearest = plan.nearest;
                if (plan.opaque) ++stats->opaque;
                if (plan.nearest) ++stats->exact;
                const SDL_Vertex* v = &verts[r.v0 + q];
                const PixelRect b = box(v);
                if (plan.cutN > 0) {
                    for (int c = plan.cut0; c < plan.cut0 + plan.cutN; ++c) {
                        const PixelRect& p = cuts[c];
                        stats->fill += PixelRect{std::max(b.x0, p.x0), std::max(b.y0, p.y0),
                                                 std::min(b.x1, p.x1), std::min(b.y1, p.y1)}
                                           .area();
                    }
                } else {
                    stats->fill += b.area();
                }
                queue(r, v, plan.copy, blend, nearest, plan.cut0, plan.cutN > 0 ? plan.cutN : -1);
            }
        }
        finishQueue();
        runCmds();
        if (intoFrame) {
            frameCopy.end(sdl);
            SDL_SetRenderTarget(sdl, nullptr);
            stats->blitted = frameCopy.ready();
            if (stats->blitted)
                frameCopy.present(sdl);
            else
                SDL_RenderCopy(sdl, frameTex, nullptr, nullptr);
            frameHeld = true;
        }
    }

    // Adds a quad to the calls: once per piece in `cuts` (`cutN` of them from `cut0`; -1 whole).
    void queue(const Run& r, const SDL_Vertex* v, bool copy, bool blend, bool nearest, int cut0, int cutN) {
        const int at = static_cast<int>(out.size());
        out.insert(out.end(), v, v + 4);
        const Texels level = copy && r.texture ? texelsOf(r) : Texels{};
        const bool solid = copy && !r.texture;
        if (copy) ++stats->copied;
        if (tile && !copy) {
            // Square on the screen and turned, but not copied: the triangle path keeps the turn
            // (see `quad`).
            SDL_Vertex* o = &out[at];
            const SDL_FPoint p[4] = {o[0].position, o[1].position, o[2].position, o[3].position};
            const bool upright = p[1].x > p[0].x && p[0].y == p[1].y && p[3].y < p[0].y;
            if (copying && squareOnScreen(p) && !upright) o[1].position.x += 0.01f;
        }
        const PixelRect reach = reachOf(&out[at], r);
        // Texture addresses are aligned: the low bits hold the modes, and the state is never 0.
        const std::uint64_t state = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(r.texture)) << 3) |
                                    4u | (blend ? 2u : 0u) | (nearest ? 1u : 0u);
        if (nearest && !blend && !tile && !copy && blitting && r.level && r.level->blitName &&
            queueBlit(r, v, cut0, cutN))
            return;
        if (cutN > 0 && nearest && !tile && !copy && oneColour(v)) {
            // Sampled texel for pixel: each piece can be its own quad, cut at whole pixels, and
            // they all go out in one call.
            out.resize(static_cast<size_t>(at));
            for (int c = cut0; c < cut0 + cutN; ++c) {
                const PixelRect p{std::max(reach.x0, cuts[c].x0), std::max(reach.y0, cuts[c].y0),
                                  std::min(reach.x1, cuts[c].x1), std::min(reach.y1, cuts[c].y1)};
                const int piece = static_cast<int>(out.size());
                if (!pieceOf(v, cuts[c])) continue;
                pending.push_back({r.texture, piece, 4, blend, nearest, -1, level, solid});
                batches.add(state, p, true);
            }
            return;
        }
        if (cutN > 0) {
            // Scissored: each piece reaches only its own pixels, and goes out on its own.
            for (int c = cut0; c < cut0 + cutN; ++c) {
                const PixelRect& p = cuts[c];
                pending.push_back({r.texture, at, 4, blend, nearest, c, level, solid});
                batches.add(0, {std::max(reach.x0, p.x0), std::max(reach.y0, p.y0), std::min(reach.x1, p.x1),
                                std::min(reach.y1, p.y1)},
                            false);
            }
            return;
        }
        pending.push_back({r.texture, at, 4, blend, nearest, -1, level, solid});
        // SDL's software renderer turns runs of quads into copies by pairs of triangles: there
        // only the last call is joined, as always.
        batches.add(state, reach, !copy, !tile);
    }

    // An opaque quad sampled texel for pixel, queued as blits (each piece of its cut on its own):
    // false, nothing queued, when it is white at full alpha but mirrored, reaches past its
    // picture, has an edge on a pixel centre (where the rasteriser's rule decides), or is small.
    bool queueBlit(const Run& r, const SDL_Vertex* v, int cut0, int cutN) {
        for (int i = 0; i < 4; ++i)
            if (v[i].color.r != 255 || v[i].color.g != 255 || v[i].color.b != 255 || v[i].color.a != 255)
                return false;
        const Level& l = *r.level;
        // Upright (planQuads made sure), its texture running the way of the screen on both axes.
        const float ax = v[0].position.x, bx = v[1].position.x, ay = v[1].position.y, by = v[2].position.y;
        const float ua = v[0].tex_coord.x, ub = v[1].tex_coord.x, va = v[1].tex_coord.y, vb = v[2].tex_coord.y;
        if (!(ax != bx && ay != by) || (bx > ax) != (ub > ua) || (by > ay) != (vb > va)) return false;
        // The pixels whose centres lie inside, [first, end) on each axis.
        auto edge = [](float e, int& px) {
            const double f = static_cast<double>(e) - 0.5;
            if (std::fabs(f - std::round(f)) < 1.0 / 128 || std::fabs(f) > 1e6) return false;
            px = static_cast<int>(std::ceil(f));
            return true;
        };
        const float left = std::min(ax, bx), top = std::min(ay, by);
        PixelRect pix;
        if (!edge(left, pix.x0) || !edge(std::max(ax, bx), pix.x1) || !edge(top, pix.y0) ||
            !edge(std::max(ay, by), pix.y1))
            return false;
        // Pixel p shows texel p + d (the quad is one to one, pixel centres on texel centres).
        const double uLeft = bx > ax ? ua : ub, vTop = by > ay ? va : vb;
        const int dx = static_cast<int>(std::lround(uLeft * l.texW - left));
        const int dy = static_cast<int>(std::lround(vTop * l.texH - top));
        if (pix.x0 + dx < 0 || pix.y0 + dy < 0 || pix.x1 + dx > l.texW || pix.y1 + dy > l.texH) return false;
        pix = {std::max(pix.x0, 0), std::max(pix.y0, 0), std::min(pix.x1, view.tw), std::min(pix.y1, view.th)};
        if (pix.area() < kMinBlitPixels) return false;
        const int n = cutN > 0 ? cutN : 1;
        for (int c = 0; c < n; ++c) {
            const PixelRect p = cutN > 0 ? PixelRect{std::max(pix.x0, cuts[c + cut0].x0), std::max(pix.y0, cuts[c + cut0].y0),
                                                     std::min(pix.x1, cuts[c + cut0].x1), std::min(pix.y1, cuts[c + cut0].y1)}
                                         : pix;
            if (p.empty()) continue;
            // The quad over just these pixels, drawn as it would have been where no blit is taken.
            const int at = static_cast<int>(out.size());
            if (!pieceOf(v, p)) continue;
            Cmd cmd{r.texture, at, 4, false, true, -1, Texels{}, false};
            cmd.blitName = l.blitName;
            cmd.from = {p.x0 + dx, p.y0 + dy, p.x1 + dx, p.y1 + dy};
            cmd.x = p.x0;
            cmd.y = p.y0;
            pending.push_back(cmd);
            batches.add(0, p, false);
        }
        return true;
    }

    static bool oneColour(const SDL_Vertex* v) {
        for (int i = 1; i < 4; ++i)
            if (std::memcmp(&v[i].color, &v[0].color, sizeof(SDL_Color)) != 0) return false;
        return true;
    }

    // Appends the part of an upright quad inside `piece` (whole pixels) as a quad of its own:
    // the same corners in the same order, moved onto the piece's edges, with the texture
    // coordinates found there. False (nothing appended) when no area is left.
    bool pieceOf(const SDL_Vertex* v, const PixelRect& piece) {
        const double x0 = v[0].position.x, x1 = v[1].position.x, y1 = v[1].position.y, y2 = v[2].position.y;
        const double lo = std::max<double>(std::min(x0, x1), piece.x0), hi = std::min<double>(std::max(x0, x1), piece.x1);
        const double bottom = std::max<double>(std::min(y1, y2), piece.y0), top = std::min<double>(std::max(y1, y2), piece.y1);
        if (!(lo < hi && bottom < top)) return false;
        const double du = (static_cast<double>(v[1].tex_coord.x) - v[0].tex_coord.x) / (x1 - x0);
        const double dv = (static_cast<double>(v[2].tex_coord.y) - v[1].tex_coord.y) / (y2 - y1);
        for (int i = 0; i < 4; ++i) {
            SDL_Vertex c = v[i];
            const double x = std::clamp<double>(c.position.x, lo, hi), y = std::clamp<double>(c.position.y, bottom, top);
            c.position = {static_cast<float>(x), static_cast<float>(y)};
            c.tex_coord = {static_cast<float>(v[0].tex_coord.x + (x - x0) * du),
                           static_cast<float>(v[1].tex_coord.y + (y - y1) * dv)};
            out.push_back(c);
        }
        return true;
    }

    void beginQueue() {
        pending.clear();
        out.clear();
        batches.clear();
    }

    // The queued quads as calls, each call's quads one after the other in `out`.
    void finishQueue() {
        cmds.clear();
        joined.clear();
        for (int c = 0; c < batches.calls(); ++c) {
            Cmd cmd = pending[static_cast<size_t>(batches.first(c))];
            cmd.v0 = static_cast<int>(joined.size());
            cmd.vn = 4 * batches.size(c);
            for (int q = batches.first(c); q >= 0; q = batches.next(q)) {
                const SDL_Vertex* v = &out[static_cast<size_t>(pending[static_cast<size_t>(q)].v0)];
                joined.insert(joined.end(), v, v + 4);
            }
            cmds.push_back(cmd);
        }
        out.swap(joined);
    }

    void runCmds() {
        int most = 0;
        for (const Cmd& c : cmds) most = std::max(most, c.vn);
        for (int k = static_cast<int>(pattern.size()) / 6 * 4; k < most; k += 4)
            for (int i : {0, 1, 2, 0, 2, 3}) pattern.push_back(k + i);
        int clipped = -1;
        sharp.clear();
        bool blits = false;  // the blitter's copies are open
        for (const Cmd& c : cmds) {
            if (c.blitName) {
                if (!blits) blits = blitter.begin(blitWindow, view.th);
                if (blits) {
                    blitter.copy(c.blitName, c.from, c.x, c.y);
                    ++stats->blits;
                    continue;
                }
            } else if (blits) {
                blitter.end();
                blits = false;
            }
            if (c.copy.px || c.solid) {
                // Cut by hand: a clip rectangle would only cut it again.
                if (clipped >= 0) SDL_RenderSetClipRect(sdl, nullptr);
                clipped = -1;
                if (drawCopy(c, out.data() + c.v0)) continue;
            }
            if (c.texture) {
                // The filter is the texture's, set at once rather than queued with the call.
                SDL_ScaleMode mode = SDL_ScaleModeLinear;
                SDL_GetTextureScaleMode(c.texture, &mode);
                const SDL_ScaleMode want = c.nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
                if (mode != want) {
                    SDL_RenderFlush(sdl);
                    SDL_SetTextureScaleMode(c.texture, want);
                    if (c.nearest) sharp.push_back(c.texture);
                }
            }
            if (c.cut != clipped) {
                if (c.cut < 0) {
                    SDL_RenderSetClipRect(sdl, nullptr);
                } else {
                    const PixelRect& p = cuts[c.cut];
                    SDL_Rect rect{p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0};
                    SDL_RenderSetClipRect(sdl, &rect);
                }
                clipped = c.cut;
            }
            if (!c.blend) {
                if (c.texture)
                    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
                else
                    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            }
            SDL_RenderGeometry(sdl, c.texture, out.data() + c.v0, c.vn, pattern.data(),
                               c.vn / 4 * 6);
            ++stats->drawCalls;
            // A call keeps the mode it was queued with; everything else expects blending.
            if (!c.blend) {
                if (c.texture)
                    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                else
                    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
            }
        }
        if (blits) blitter.end();
        if (clipped >= 0) SDL_RenderSetClipRect(sdl, nullptr);
        if (!sharp.empty()) {
            SDL_RenderFlush(sdl);
            for (SDL_Texture* t : sharp) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
    }

    // The window's frame texture at the output's size; false when it cannot be made.
    bool frameTarget() {
        if (frameTex && frameW == view.tw && frameH == view.th) return true;
        if (frameFailed) return false;
        dropFrame();
        frameTex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, view.tw, view.th);
        if (!frameTex) {
            logOnce(std::string("renderer: no texture to keep the frame in (every frame drawn in full): ") +
                    SDL_GetError());
            frameW = frameH = 0;
            frameFailed = true;
            return false;
        }
        frameW = view.tw;
        frameH = view.th;
        SDL_SetTextureBlendMode(frameTex, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(frameTex, SDL_ScaleModeNearest);
        if (blitFrame) frameCopy.adopt(sdl, frameTex, view.tw, view.th);
        return true;
    }
};

// --------------------------------------------------------------------------------- Renderer

namespace {
Renderer* g_current = nullptr;
}

Renderer* Renderer::current() { return g_current; }

Renderer::Renderer(Platform& platform) : platform_(platform) {
    g_current = this;
    impl_ = std::make_unique<Impl>(platform.renderer());
    impl_->tile = platform.software();
    impl_->texts.keepPixels(impl_->tile);
    impl_->stats = &stats_;
    impl_->deviceResets = platform.deviceResets();
    impl_->generation = platform.generation();
    installAlphaSampler();
}

Renderer::~Renderer() {
    if (g_current == this) g_current = nullptr;
    if (!inSync()) {
        impl_->adopt(nullptr);
        return;
    }
    std::set<RenderTexture*> left;
    left.swap(impl_->targets);
    for (RenderTexture* t : left) {
        if (t->texture_) SDL_DestroyTexture(t->texture_);
        t->orphan();
    }
    impl_->clear();
}

bool Renderer::inSync() {
    if (!platform_.isOpen() || !platform_.realized()) {
        if (impl_->sdl) impl_->adopt(nullptr);
        return false;
    }
    if (platform_.generation() != impl_->generation || !impl_->sdl) {
        impl_->generation = platform_.generation();
        impl_->deviceResets = platform_.deviceResets();
        impl_->tile = platform_.software();
        impl_->texts.keepPixels(impl_->tile);
        impl_->adopt(platform_.renderer());
    }
    return true;
}

bool Renderer::ready() {
    platform_.realize();
    return inSync();
}

void Renderer::shutdown() {
    waitForScreenshots();
    clearCaches();
}

void Renderer::clearCaches() {
    if (inSync())
        impl_->clear();
    else
        impl_->adopt(nullptr);
}

int Renderer::picturesInFlight() const { return static_cast<int>(impl_->walks.size()) + picturesBeingMade(); }

int Renderer::picturesBeingMade() const {
    int n = impl_->texts.inFlight();
    for (auto& [info, list] : impl_->ahead)
        for (auto& a : list) n += a.job && a.job->state != detail::PictureJob::Done;
    return n;
}

void Renderer::holdPictureWorker(bool hold) { impl_->worker.hold(hold); }

void Renderer::readAheadAgain() {
    Impl& m = *impl_;
    for (const std::string& next : m.leads) {
        std::erase(m.walked, next);
        if (std::find(m.walks.begin(), m.walks.end(), next) == m.walks.end()) m.walks.push_back(next);
    }
}

void readAheadAgain() {
    if (Renderer* r = Renderer::current()) r->readAheadAgain();
}

void Renderer::announce(const Object& where, const std::string& sprite, Vec2 size) {
    // Nothing is drawn before the target exists (a headless run without pictures makes none).
    if (!platform_.realized()) return;
    auto info = detail::drawnSprite(sprite);
    if (!info || !isScalable(*info)) return;
    auto& list = impl_->announced;
    for (Impl::Announced& a : list)
        if (a.where.get() == &where && a.info == info && a.size.x == size.x && a.size.y == size.y) {
            a.until = impl_->pass + kAnnouncedPasses;
            return;
        }
    list.push_back({Ref<Object>(const_cast<Object*>(&where)), std::move(info), size, impl_->pass + kAnnouncedPasses});
}

void announce(const Object& where, const std::string& sprite, Vec2 size) {
    if (Renderer* r = Renderer::current()) r->announce(where, sprite, size);
}

void Renderer::render() {
    const Uint64 start = SDL_GetPerformanceCounter();
    if (!platform_.isOpen()) {
        for (const std::string& p : shotPaths_) log::write("screenshot " + p + ": no renderer");
        shotPaths_.clear();
        return;
    }
    if (platform_.realized() && inSync()) impl_->track();
    if (platform_.headless() && !requested_) {
        if (platform_.realized()) impl_->upload(0);
        return;
    }
    requested_ = false;
    const bool window = !platform_.headless();
    // Uncovered, resized or restored: what the window shows is no longer known.
    if (platform_.takeExposed()) impl_->shown = false;
    const Outcome o = pass(window && shotPaths_.empty() ? Reuse::Shown : Reuse::Held);
    if (o == Outcome::Unchanged) {
        ++framesReused_;
        // The window keeps showing the picture; nothing to present.
        if (window && shotPaths_.empty()) {
            impl_->upload(static_cast<double>(SDL_GetPerformanceCounter() - start) /
                          static_cast<double>(SDL_GetPerformanceFrequency()));
            return;
        }
    } else {
        ++framesDrawn_;
    }
    if (!shotPaths_.empty()) {
        // Read back before presenting: afterwards the back buffer's content is undefined.
        std::vector<std::uint8_t> px = impl_->shots.takeBuffer();
        int w = 0, h = 0;
        if (readPixels(px, w, h)) impl_->shots.submit(std::move(px), w, h, shotPaths_);
        shotPaths_.clear();
    }
    if (window) {
        SDL_RenderPresent(platform_.renderer());
        impl_->shown = o != Outcome::NotDrawn;
        impl_->held = false;
    }
    impl_->upload(static_cast<double>(SDL_GetPerformanceCounter() - start) /
                  static_cast<double>(SDL_GetPerformanceFrequency()));
}

void Renderer::requestScreenshot(const std::string& pngPath) {
    shotPaths_.push_back(pngPath);
    requested_ = true;
}

void Renderer::waitForScreenshots() { impl_->shots.wait(); }

void Renderer::setFillSaving(bool on) {
    if (impl_->saving != on) impl_->forget();
    impl_->saving = on;
}

bool Renderer::fillSaving() const { return impl_->saving; }

void Renderer::setOpaqueInteriors(bool on) {
    if (impl_->interiors != on) impl_->forget();
    impl_->interiors = on;
}

void Renderer::setSoftwareCopies(bool on) {
    if (impl_->copying == on) return;
    impl_->forget();
    impl_->destroyCopies(impl_->sdl != nullptr);
    impl_->copying = on;
}

void Renderer::setFrameBlit(bool on) {
    if (impl_->blitFrame == on) return;
    impl_->blitFrame = on;
    impl_->dropFrame();
}

void Renderer::setOpaqueBlit(bool on) { impl_->blitOpaque = on; }

void Renderer::invalidate() { impl_->forget(); }

void Renderer::drawFrame() { pass(Reuse::Held); }

Renderer::Outcome Renderer::pass(Reuse reuse) {
    if (!ready()) return Outcome::NotDrawn;
    if (platform_.deviceResets() != impl_->deviceResets) {
        impl_->deviceResets = platform_.deviceResets();
        clearCaches();
    }
    stats_ = {};
    // A window's back buffer is undefined after a present; a headless target keeps its pixels.
    impl_->keeps = platform_.headless();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(platform_.renderer(), &w, &h);
    if (w <= 0 || h <= 0) return Outcome::NotDrawn;
    // Canvases follow the screen even in runs without an event system.
    ui::layoutCanvases();
    const Camera* cam = Camera::main();
    View v;
    v.tw = w;
    v.th = h;
    Vec3 cp = cam->position();
    v.camX = cp.x;
    v.camY = cp.y;
    v.viewH = cam->viewHeight();
    v.viewW = cam->viewWidth();
    v.overlayX = static_cast<float>(w) / static_cast<float>(screen::width());
    v.overlayY = static_cast<float>(h) / static_cast<float>(screen::height());
    return impl_->draw(v, reuse) ? Outcome::Drawn : Outcome::Unchanged;
}

bool Renderer::readPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) {
    if (!platform_.realized()) return false;
    SDL_Renderer* r = platform_.renderer();
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) {
        log::write(std::string("renderer: cannot read the picture back: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool Renderer::screenshot(const std::string& pngPath) {
    if (!platform_.isOpen()) {
        log::write("screenshot " + pngPath + ": no renderer");
        return false;
    }
    drawFrame();
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!readPixels(px, w, h)) return false;
    return writePng(pngPath, px.data(), w, h);
}

bool writePng(const std::string& path, const std::uint8_t* rgba, int w, int h) {
    std::string why;
    if (encodePng(path, rgba, w, h, why)) return true;
    log::write("screenshot " + path + ": " + why);
    return false;
}

std::unique_ptr<RenderTexture> Renderer::renderCamera(int width, int height) {
    auto t = std::make_unique<RenderTexture>(*this, width, height);
    if (!t->valid() || !renderCamera(*t)) return nullptr;
    return t;
}

bool Renderer::renderCamera(RenderTexture& target) {
    if (!ready() || !target.texture_ || target.renderer_ != this) return false;
    SDL_Renderer* r = platform_.renderer();
    if (SDL_SetRenderTarget(r, target.texture_) != 0) {
        log::write(std::string("render texture: cannot draw into it: ") + SDL_GetError());
        return false;
    }
    stats_ = {};
    const Camera* cam = Camera::main();
    View v;
    v.tw = target.w_;
    v.th = target.h_;
    Vec3 cp = cam->position();
    v.camX = cp.x;
    v.camY = cp.y;
    v.viewH = cam->viewHeight();
    v.viewW = v.viewH * static_cast<float>(target.w_) / static_cast<float>(target.h_);
    v.overlays = false;
    impl_->draw(v, Reuse::None);
    // Whatever shows this texture shows something new.
    ++impl_->epoch;
    target.pixels_.resize(static_cast<size_t>(target.w_) * target.h_ * 4);
    bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, target.pixels_.data(),
                                   target.w_ * 4) == 0;
    if (!ok) log::write(std::string("render texture: cannot read it back: ") + SDL_GetError());
    SDL_SetRenderTarget(r, nullptr);
    target.updateSprite();
    return ok;
}

// ---------------------------------------------------------------------------- RenderTexture

RenderTexture::RenderTexture(Renderer& renderer, int width, int height, std::string spriteName)
    : renderer_(&renderer), w_(width), h_(height), name_(std::move(spriteName)) {
    static int counter = 0;
    if (name_.empty()) name_ = "render-texture-" + std::to_string(++counter);
    if (w_ <= 0 || h_ <= 0 || w_ > 8192 || h_ > 8192 || !renderer.platform().isOpen()) {
        log::write("render texture " + name_ + ": bad size " + std::to_string(w_) + "x" +
                   std::to_string(h_));
        return;
    }
    if (!renderer.ready()) return;
    generation_ = renderer.platform().generation();
    texture_ = SDL_CreateTexture(renderer.platform().renderer(), SDL_PIXELFORMAT_RGBA32,
                                 SDL_TEXTUREACCESS_TARGET, w_, h_);
    if (!texture_) {
        log::write("render texture " + name_ + ": " + SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    renderer.impl_->targets.insert(this);
    updateSprite();
}

RenderTexture::~RenderTexture() {
    // A reopened platform has already taken the texture: syncing orphans us.
    if (renderer_ && !renderer_->inSync()) orphan();
    if (!renderer_) return;
    renderer_->impl_->targets.erase(this);
    releaseRuntimeSprite(name_);
    if (texture_) {
        SDL_DestroyTexture(texture_);
        ++renderer_->impl_->freed;  // a texture made next may take its address
    }
}

bool RenderTexture::valid() const {
    return texture_ && renderer_ && renderer_->platform().isOpen() &&
           renderer_->platform().generation() == generation_;
}

void RenderTexture::orphan() {
    if (renderer_) renderer_->impl_->targets.erase(this);
    texture_ = nullptr;
    renderer_ = nullptr;
    releaseRuntimeSprite(name_);
}

void RenderTexture::updateSprite() {
    if (texture_) sprite_ = detail::makeTextureSprite(name_, texture_, w_, h_, pixels_);
}

}  // namespace eng::render
