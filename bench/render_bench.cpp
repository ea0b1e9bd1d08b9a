// Frame cost of a busy scene at 1280 × 720: 300 sliced, rotated images (60 of them tweened: 30
// turning, 30 pulsing) and 200 particles. Logic (engine::step, no drawing) and drawing are timed
// apart, drawing on the offscreen OpenGL renderer and on the software renderer. The floor is
// the same quads, batches and texture sizes pushed straight through SDL_RenderGeometry from
// buffers made once: what is left is our per-frame work. Every drawing iteration ends by reading
// one pixel back, so the GPU's work is inside the time. Allocations are counted by replacing the
// global operator new of this program.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/alloc_counter.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/random.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"
#include "engine/ui/particles.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"

namespace {

using namespace eng;

constexpr int kImages = 300;
// The first half (indices 0 to 29) turn and the second (30 to 59) pulse; the other 240 images stay
// still.
constexpr int kTweened = 60;

// Two steps up from this source file's own path, then down into assets, so the source tree must
// still be in place when the benchmark runs.
std::filesystem::path assetsDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
}

// Builds the scene into the engine's world, which must be initialised and have its screen size
// set. The seed comes before the first random draw, so adding or reordering draws changes the
// layout of what follows and makes timings hard to compare with earlier ones.
void buildScene() {
    random::seed(42);
    Object* cam = Object::create("cam");
    cam->transform().setPosition({0, 0, -100});
    cam->addComponent<Camera>();
    Object* canvas = Object::create("Canvas");
    canvas->addComponent<Canvas>();
    const char* sliced[] = {"Sprite/panel", "Sprite/slider_bg", "Sprite/bar_frame"};
    for (int i = 0; i < kImages; ++i) {
        Object* o = Object::create("img", canvas);
        o->transform().setLocalPosition(
            {random::range(-600.0f, 600.0f), random::range(-330.0f, 330.0f), 0});
        o->transform().setLocalEulerAngles({0, 0, random::range(-180.0f, 180.0f)});
        o->addComponent<RectTransform>()->sizeDelta = {random::range(120.0f, 260.0f),
                                                       random::range(60.0f, 160.0f)};
        auto* img = o->addComponent<Image>();
        // The index relies on the integer range leaving out its upper bound: three names, 0 to 2.
        img->sprite = Sprite::load(sliced[random::range(0, 3)]);
        img->type = "sliced";
        if (i < kTweened / 2)
            tweens::rotateBy(*o, {0, 0, 360}, 2.0f)
                .setLoops(-1, tw::LoopType::Incremental)
                .setEase(tw::Ease::Linear);
        else if (i < kTweened)
            tweens::scale(*o, {1.15f, 1.15f, 1}, 0.5f).setLoops(-1, tw::LoopType::Yoyo);
    }
    // A steady 200: emission is held back while the system is full.
    Object* fx = Object::create("fx", canvas);
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->sprite = Sprite::load("Sprite/particle_star");
    ps->maxParticles = 200;
    ps->rate = 400;
    ps->loop = true;
    // Far longer than the fill below takes, so the particles made there are still alive when it
    // ends.
    ps->lifetime = 60;
    ps->speed = 5;
    ps->spread = 360;
    ps->startSize = 40;
    ps->endSize = 30;
    ps->spin = 90;
    ps->emitBox = {1200, 650};
    // At 400 a second, 200 particles take about 0.5 s, or 30 steps. The limit of 60 steps ends the
    // loop even if the system never fills.
    for (int i = 0; i < 60 && ps->particleCount() < 200; ++i) engine::step(1.0 / 60.0);
}

// What the benchmarks share: one scene, one renderer at a time and the floor made for it. The
// platform is declared before the renderer that is built on it, so it is destroyed after it.
struct Harness {
    render::Platform platform;
    std::unique_ptr<render::Renderer> renderer;
    int mode = -1;  // 0 OpenGL, 1 software
    bool ready = false;

    // The floor: the scene's quads in screen pixels, made once.
    struct Run {
        // Neighbouring quads with one texture, drawn by one call: v0 and i0 are where the run
        // starts in verts and indices, vn and in how many entries it has. The texture is only
        // borrowed from owned.
        SDL_Texture* tex;
        int v0, vn, i0, in;
    };
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    std::vector<Run> runs;
    // Each texture once, however many runs point to it; dropFloor destroys them from here.
    std::vector<SDL_Texture*> owned;

    // Makes mode m current and returns whether it could. The scene is built on the first call only
    // and carries on from one benchmark to the next, while the renderer and the floor are made
    // anew at each change of mode.
    bool use(int m) {
        if (!ready) {
            EngineConfig cfg;
            cfg.assetRoots = {assetsDir()};
            cfg.dataDir = std::filesystem::temp_directory_path() / "snackshack-render-bench";
            engine::init(cfg);
            screen::setSize(1280, 720);
            buildScene();
            ready = true;
        }
        // The renderer is tested too: after a failed switch, mode still names the old one but its
        // renderer is gone, and it has to be made again.
        if (mode == m && renderer) return true;
        // SDL textures belong to the renderer they were made on, so the floor's are destroyed
        // before the platform is opened in another mode.
        dropFloor();
        renderer.reset();
        render::PlatformConfig pc;
        pc.headless = true;
        pc.software = m == 1;
        if (!platform.open(pc)) return false;
        // OpenGL was asked for but software came: refused, or software timings would be reported
        // under the OpenGL label.
        if (m == 0 && platform.software()) return false;
        renderer = std::make_unique<render::Renderer>(platform);
        mode = m;
        buildFloor();
        return true;
    }

    void dropFloor() {
        for (SDL_Texture* t : owned) SDL_DestroyTexture(t);
        owned.clear();
        verts.clear();
        indices.clear();
        runs.clear();
    }

    // Textures at the sizes the renderer picks: the largest on-screen scale a sprite is drawn at
    // (sliced images: their object's scale; particles: their size over the sprite's width),
    // rounded up to a power of 1.25.
    std::vector<std::pair<const res::SpriteInfo*, float>> needs;
    // Records the largest scale asked for a sprite. Entries go by the sprite's info pointer, so
    // images showing the same sprite share one.
    void need(const Sprite& s, float scale) {
        for (auto& [info, v] : needs)
            if (info == s.info()) {
                v = std::max(v, scale);
                return;
            }
        needs.push_back({s.info(), scale});
    }
    // The next power of 1.25 at or above the recorded scale: 1.15 gives an exponent of 0.63,
    // rounded up to 1, so 1.25; 0.5 gives -3.1, rounded up to -3, so 0.512. The 1e-4 keeps
    // rounding error from pushing an exact power one step too high. A sprite never recorded gets
    // 1.
    float bucketScale(const Sprite& s) const {
        for (auto& [info, v] : needs)
            if (info == s.info())
                return std::pow(1.25f, std::ceil(std::log(v) / std::log(1.25f) - 1e-4f));
        return 1;
    }

    // Draws a sprite's texture on first use and finds it in made after that. The size is fixed at
    // that first use, so all scales must have gone through need() before.
    SDL_Texture* textureOf(const Sprite& s,
                           std::vector<std::pair<const res::SpriteInfo*, SDL_Texture*>>& made) {
        for (auto& [info, t] : made)
            if (info == s.info()) return t;
        std::string svg, error;
        SDL_Surface* surf = render::detail::rasterise(*s.info(), svg, bucketScale(s), error);
        SDL_Texture* t = SDL_CreateTextureFromSurface(platform.renderer(), surf);
        // The texture has its own copy of the pixels by now.
        SDL_FreeSurface(surf);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        owned.push_back(t);
        made.push_back({s.info(), t});
        return t;
    }

    // Adds one quad, its corners given in order around it with y pointing up. SDL's y points down,
    // so positions and texture coordinates are both flipped: y 700 becomes 20.
    void quad(SDL_Texture* tex, const Vec2 screen[4], const Vec2 uv[4]) {
        // The same off-screen culling as the renderer, so both draw the same quads.
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int i = 0; i < 4; ++i) {
            minX = std::min(minX, screen[i].x);
            maxX = std::max(maxX, screen[i].x);
            minY = std::min(minY, screen[i].y);
            maxY = std::max(maxY, screen[i].y);
        }
        // The test is on the bounding box, so a turned quad whose box only just reaches the screen
        // is kept.
        if (maxX < 0 || maxY < 0 || minX > 1280 || minY > 720) return;
        if (runs.empty() || runs.back().tex != tex)
            runs.push_back(
                {tex, static_cast<int>(verts.size()), 0, static_cast<int>(indices.size()), 0});
        Run& r = runs.back();
        // Indices count from the run's first vertex, because drawFloor passes SDL a pointer to
        // that vertex. In a run starting at 36 with 40 vertices stored, base is 4 and the
        // triangles are 4, 5, 6 and 4, 6, 7. It must be taken before the new vertices are added.
        int base = static_cast<int>(verts.size()) - r.v0;
        for (int i = 0; i < 4; ++i)
            verts.push_back(
                {{screen[i].x, 720 - screen[i].y}, {255, 255, 255, 255}, {uv[i].x, 1 - uv[i].y}});
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        r.vn += 4;
        r.in += 6;
    }

    // Turns the scene as it stands into quads in two walks of the draw list. The first finds each
    // sprite's largest scale, the second makes textures and quads; in a single walk a texture
    // could be made before a larger use of it was seen. List order is kept, since blended quads
    // that overlap depend on it.
    void buildFloor() {
        std::vector<std::pair<const res::SpriteInfo*, SDL_Texture*>> made;
        std::vector<render::LocalQuad> q;
        needs.clear();
        for (const ui::DrawItem& item : ui::drawList()) {
            // Canvas units are pixels here: the canvas's own scale does not count.
            Vec3 sc = item.graphic->object().transform().lossyScale();
            Vec3 cs = item.canvas->object().transform().lossyScale();
            sc = {sc.x / cs.x, sc.y / cs.y, 1};
            if (auto* img = dynamic_cast<Image*>(item.graphic)) {
                // The larger axis decides, and the sign is dropped so that a mirrored image counts
                // by its size.
                need(img->sprite, std::max(std::fabs(sc.x), std::fabs(sc.y)));
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(item.graphic)) {
                float biggest = 0;
                for (auto& p : ps->particles()) biggest = std::max(biggest, p.size);
                need(ps->sprite, biggest / ps->sprite.width());
            }
        }
        for (const ui::DrawItem& item : ui::drawList()) {
            Object& o = item.graphic->object();
            auto toScreen = [&](float x, float y) {
                return item.canvas->toScreen(o.transform().worldMatrix().apply({x, y, 0}));
            };
            if (auto* img = dynamic_cast<Image*>(item.graphic)) {
                render::ImageShape shape;
                shape.rect = img->rectTransform()->rect();
                shape.nativeW = img->sprite.width();
                shape.nativeH = img->sprite.height();
                std::copy(std::begin(img->sprite.info()->border),
                          std::end(img->sprite.info()->border), shape.border);
                // Fixed, as buildScene makes every image sliced.
                shape.type = render::ImageType::Sliced;
                // q keeps its storage from image to image but starts each one empty.
                q.clear();
                render::imageQuads(shape, q);
                SDL_Texture* tex = textureOf(img->sprite, made);
                for (auto& l : q) {
                    const Vec2 s[4] = {toScreen(l.x0, l.y0), toScreen(l.x1, l.y0),
                                       toScreen(l.x1, l.y1), toScreen(l.x0, l.y1)};
                    const Vec2 uv[4] = {{l.u0, l.v0}, {l.u1, l.v0}, {l.u1, l.v1}, {l.u0, l.v1}};
                    quad(tex, s, uv);
                }
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(item.graphic)) {
                SDL_Texture* tex = textureOf(ps->sprite, made);
                for (auto& p : ps->particles()) {
                    // Corners are half a size from the centre, turned about it, then moved to the
                    // particle's position. With size 40 and rotation 90, the corner (-20, -20)
                    // lands at (20, -20) from the centre.
                    float h = p.size / 2;
                    float cs = std::cos(p.rotation * kDeg2Rad),
                          sn = std::sin(p.rotation * kDeg2Rad);
                    auto at = [&](float x, float y) {
                        return toScreen(p.position.x + x * cs - y * sn,
                                        p.position.y + x * sn + y * cs);
                    };
                    const Vec2 s[4] = {at(-h, -h), at(h, -h), at(h, h), at(-h, h)};
                    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    quad(tex, s, uv);
                }
            }
        }
    }

    // Takes the floor from the scene as it is now. Steps run since the last build have moved the
    // images and may have changed the scales their textures are picked by.
    void rebuildFloor() {
        dropFloor();
        buildFloor();
    }

    void drawFloor() {
        SDL_Renderer* r = platform.renderer();
        SDL_SetRenderDrawColor(r, 245, 235, 214, 255);
        SDL_RenderClear(r);
        for (const auto& run : runs)
            SDL_RenderGeometry(r, run.tex, verts.data() + run.v0, run.vn, indices.data() + run.i0,
                               run.in);
        sync();
    }

    // Reading a pixel makes SDL send its queued commands and wait for the result; without it the
    // clock could stop with drawing still pending. The last argument is the row length, four bytes
    // for one pixel.
    void sync() {
        Uint32 px;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(platform.renderer(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
        benchmark::DoNotOptimize(px);
    }
};

// Made on the first call, so nothing is opened until a benchmark runs.
Harness& harness() {
    static Harness h;
    return h;
}

const char* modeName(int m) {
    return m == 0 ? "opengl" : "software";
}

void BM_Logic(benchmark::State& state) {
    Harness& h = harness();
    // Nothing is drawn here; use() is called for the scene it builds, and either renderer will do.
    if (!h.use(0) && !h.use(1)) {
        state.SkipWithError("no renderer");
        return;
    }
    // Two seconds of warm-up: a full turn for the turning images and two swells and returns for
    // the pulsing ones, before allocations are counted.
    for (int i = 0; i < 120; ++i) engine::step(1.0 / 60.0);
    uint64_t before = bench::allocations();
    for (auto _ : state) engine::step(1.0 / 60.0);
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
}

void BM_Render(benchmark::State& state) {
    Harness& h = harness();
    int m = static_cast<int>(state.range(0));
    if (!h.use(m)) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    state.SetLabel(modeName(m));
    // First-use work, such as making textures, is done here, outside the timing and the allocation
    // count.
    for (int i = 0; i < 10; ++i) h.renderer->drawFrame();
    h.sync();
    uint64_t before = bench::allocations();
    for (auto _ : state) {
        // The scene is not stepped in this loop, so without this the renderer could find nothing
        // changed and skip the work.
        h.renderer->invalidate();  // a frame drawn in full, as when the scene moves
        h.renderer->drawFrame();
        h.sync();
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
    state.counters["calls"] = h.renderer->stats().drawCalls;
    state.counters["quads"] = h.renderer->stats().quads;
}

void BM_RenderFloor(benchmark::State& state) {
    Harness& h = harness();
    int m = static_cast<int>(state.range(0));
    if (!h.use(m)) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    state.SetLabel(modeName(m));
    // Both renderers are compared on the same moment of the scene, so the floor is taken again
    // after any steps other benchmarks ran.
    h.rebuildFloor();
    for (int i = 0; i < 10; ++i) h.drawFloor();
    for (auto _ : state) h.drawFloor();
    state.counters["calls"] = static_cast<double>(h.runs.size());
    state.counters["quads"] = static_cast<double>(h.verts.size() / 4);
}

// Ours and the floor in turns, frame by frame, so the machine's load falls on both alike.
// The reported time is ours; "floor_us" and "over_floor_%" compare the two.
void BM_RenderOverFloor(benchmark::State& state) {
    Harness& h = harness();
    int m = static_cast<int>(state.range(0));
    if (!h.use(m)) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    state.SetLabel(modeName(m));
    h.rebuildFloor();
    for (int i = 0; i < 10; ++i) {
        h.renderer->drawFrame();
        h.sync();
        h.drawFloor();
    }
    using Clock = std::chrono::steady_clock;
    double ours = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        h.renderer->invalidate();
        h.renderer->drawFrame();
        h.sync();
        // Read after the sync, so that our pending GPU work is not charged to the floor.
        auto t1 = Clock::now();
        h.drawFloor();
        auto t2 = Clock::now();
        double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        floor += std::chrono::duration<double>(t2 - t1).count();
        // Only our share is reported, which needs UseManualTime at registration; the loop's own
        // clock would include the floor.
        state.SetIterationTime(a);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["quads"] = h.renderer->stats().quads;
    state.counters["floor_quads"] = static_cast<double>(h.verts.size() / 4);
    state.counters["floor_us"] = floor / n * 1e6;
    // 1.2 ms against a floor of 1.0 ms gives 20.
    state.counters["over_floor_%"] = (ours / floor - 1) * 100;
    // Our mean share of a 60 Hz frame: 1 ms gives 6.
    state.counters["budget_%"] = ours / n / (1.0 / 60.0) * 100;
}

// The engine's draw-list walk alone (ui::drawList, which every drawn frame starts with).
void BM_DrawListWalk(benchmark::State& state) {
    Harness& h = harness();
    if (!h.use(0) && !h.use(1)) {
        state.SkipWithError("no renderer");
        return;
    }
    uint64_t before = bench::allocations();
    for (auto _ : state) {
        const auto& list = ui::drawList();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
    state.counters["graphics"] = static_cast<double>(ui::drawList().size());
}

// All OpenGL cases come before the software ones, so a full run changes renderer once. BM_Logic
// goes first and moves the scene on, so running a filtered set draws it at another moment.
BENCHMARK(BM_Logic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawListWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFloor)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderOverFloor)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFloor)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderOverFloor)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
