/*
 * Keeps sprites made from memory in a registry keyed by name, and turns a sprite, in memory or on
 * disk, into RGBA pixels or an alpha mask. Lookups go by the address of the sprite's info: a
 * run-time sprite is answered from its registry entry, others go through rasterise. Each change of
 * pixels or texture takes a new number from one counter, and sampleAlpha compares it with the
 * number its mask was built at to find stale masks. The registry and the masks are shared statics
 * without locks, so callers must not overlap across threads.
 */
#include "engine/render/sprites.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/resources/resources.hpp"
#include "engine/ui/ui.hpp"

namespace eng::render {

namespace {

// `rgba` holds w × h × 4 bytes, or nothing when only a texture was given, so readers check its
// size first. The texture is borrowed and is not destroyed here.
struct Runtime {
    std::shared_ptr<res::SpriteInfo> info;
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    std::uint64_t version = 0;
    SDL_Texture* texture = nullptr;
};

// `byName` owns the entries and `byInfo` points into them, so an entry must leave `byInfo` before
// it is replaced or erased. Versions start at 1; 0 means never filled.
struct Registry {
    std::unordered_map<std::string, std::unique_ptr<Runtime>> byName;
    std::unordered_map<const res::SpriteInfo*, Runtime*> byInfo;
    std::uint64_t nextVersion = 1;
};
Registry& registry() {
    static Registry r;
    return r;
}

Runtime* findRuntime(const res::SpriteInfo* info) {
    auto& r = registry();
    auto it = r.byInfo.find(info);
    return it == r.byInfo.end() ? nullptr : it->second;
}

Runtime& runtimeFor(const std::string& name, int w, int h) {
    auto& r = registry();
    auto& slot = r.byName[name];
    if (slot && slot->w == w && slot->h == h) return *slot;
    // Sprites handed out at the old size keep their info, but it no longer leads to any pixels.
    if (slot) r.byInfo.erase(slot->info.get());
    slot = std::make_unique<Runtime>();
    slot->info = std::make_shared<res::SpriteInfo>();
    slot->info->name = name;
    slot->info->width = static_cast<float>(w);
    slot->info->height = static_cast<float>(h);
    slot->w = w;
    slot->h = h;
    r.byInfo[slot->info.get()] = slot.get();
    return *slot;
}

// `failed` is remembered so that an unreadable file is not tried again on each hit test.
struct Mask {
    Sprite hold;  // keeps the info alive so its address is not reused under us
    int w = 0, h = 0;
    std::vector<std::uint8_t> alpha;
    std::uint64_t version = 0;
    bool failed = false;
};
std::unordered_map<const res::SpriteInfo*, Mask>& masks() {
    static std::unordered_map<const res::SpriteInfo*, Mask> m;
    return m;
}

// Pictures past the cap are sampled down: a mask follows the same cap as the textures.
void fillMask(Mask& m, const std::uint8_t* rgba, int w, int h, int pitch) {
    // A 4096 × 1000 picture gives shrink 2 and a 2048 × 500 mask; one within the cap keeps its
    // size. The 1e-9 stops a rounding error from adding a pixel, and the floor of 1 keeps a very
    // thin picture from losing a side.
    const double shrink = std::max(1.0, std::max(w, h) / static_cast<double>(detail::kMaxPicturePx));
    m.w = std::max(1, static_cast<int>(std::ceil(w / shrink - 1e-9)));
    m.h = std::max(1, static_cast<int>(std::ceil(h / shrink - 1e-9)));
    m.alpha.resize(static_cast<size_t>(m.w) * static_cast<size_t>(m.h));
    for (int y = 0; y < m.h; ++y) {
        // Samples at the centre of each mask row: with h 4000 and m.h 2000, row 0 reads source row
        // 1.
        const int sy = std::min(h - 1, static_cast<int>((y + 0.5) * h / m.h));
        const std::uint8_t* row = rgba + static_cast<ptrdiff_t>(sy) * pitch;
        for (int x = 0; x < m.w; ++x) {
            const int sx = std::min(w - 1, static_cast<int>((x + 0.5) * w / m.w));
            m.alpha[static_cast<size_t>(y) * m.w + x] = row[sx * 4 + 3];
        }
    }
}

bool buildMask(const Sprite& sprite, Mask& m) {
    const res::SpriteInfo* info = sprite.info();
    if (Runtime* rt = findRuntime(info)) {
        // Recorded before the size check, so a texture without pixels fails once per version, not
        // once per hit test.
        m.version = rt->version;
        if (rt->rgba.size() != static_cast<size_t>(rt->w) * rt->h * 4) return false;
        fillMask(m, rt->rgba.data(), rt->w, rt->h, rt->w * 4);
        return true;
    }
    if (info->file.empty()) return false;
    std::string text, error;
    const float longSide = std::max(info->width, info->height);
    // A long side of 4096 gives 0.5, so an SVG is drawn at the cap straight away. A PNG ignores
    // the scale and is sampled down in fillMask.
    const float scale = longSide > detail::kMaxPicturePx ? detail::kMaxPicturePx / longSide : 1.0f;
    SDL_Surface* s = detail::rasterise(*info, text, scale, error);
    if (!s) {
        log::write("sprite " + info->name + ": no alpha mask for hit tests: " + error);
        return false;
    }
    SDL_LockSurface(s);
    fillMask(m, static_cast<const std::uint8_t*>(s->pixels), s->w, s->h, s->pitch);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

// An empty file counts as unreadable, which lets rasterise take empty text to mean "not read yet".
bool readFile(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !out.empty();
}

bool isSvg(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

}  // namespace

Sprite makeRuntimeSprite(const std::string& name, const std::uint8_t* rgba, int w, int h) {
    // Checked before the registry is touched, so a bad call leaves the sprite already under that
    // name as it was.
    if (!rgba || w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        log::write("runtime sprite " + name + ": bad picture (" + std::to_string(w) + "x" +
                   std::to_string(h) + ")");
        return Sprite();
    }
    Runtime& rt = runtimeFor(name, w, h);
    rt.rgba.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
    // The name may have come from makeTextureSprite; from here on its pixels are what counts.
    rt.texture = nullptr;
    rt.version = registry().nextVersion++;
    return Sprite(rt.info);
}

void releaseRuntimeSprite(const std::string& name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    if (it == r.byName.end()) return;
    // `byInfo` goes first because its key is read from the entry that the next line destroys.
    r.byInfo.erase(it->second->info.get());
    r.byName.erase(it);
}

float sampleAlpha(const Sprite& sprite, float u, float v) {
    const res::SpriteInfo* info = sprite.info();
    if (!info) return 1;
    auto& all = masks();
    auto it = all.find(info);
    Runtime* rt = findRuntime(info);
    // A sprite from a file has no version to compare, so its mask stays until clearAlphaMasks.
    if (it == all.end() || (rt && it->second.version != rt->version)) {
        Mask m;
        m.hold = sprite;
        m.failed = !buildMask(sprite, m);
        it = all.insert_or_assign(info, std::move(m)).first;
    }
    const Mask& m = it->second;
    if (m.failed || m.w <= 0 || m.h <= 0) return 1;
    int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(m.w))), 0, m.w - 1);
    // Rows run top first while v runs up, hence 1 - v. With 10 rows, v = 1 gives row 0 and v = 0
    // gives 10, clamped to 9.
    int y = std::clamp(static_cast<int>(std::floor((1 - v) * static_cast<float>(m.h))), 0, m.h - 1);
    return static_cast<float>(m.alpha[static_cast<size_t>(y) * m.w + x]) / 255.0f;
}

// Only looks and builds nothing; a mask that failed also reports 0 × 0.
void detail::alphaMaskSize(const Sprite& sprite, int& w, int& h) {
    auto it = masks().find(sprite.info());
    w = it == masks().end() ? 0 : it->second.w;
    h = it == masks().end() ? 0 : it->second.h;
}

bool pixelsOf(const Sprite& sprite, float scale, std::vector<std::uint8_t>& rgba, int& w,
              int& h) {
    const res::SpriteInfo* info = sprite.info();
    if (!info) return false;
    // Run-time pixels come at their own size, whatever the scale.
    if (Runtime* rt = findRuntime(info)) {
        if (rt->rgba.size() != static_cast<size_t>(rt->w) * rt->h * 4) return false;
        rgba = rt->rgba;
        w = rt->w;
        h = rt->h;
        return true;
    }
    std::string text, error;
    SDL_Surface* s = detail::rasterise(*info, text, scale, error);
    if (!s) {
        log::write("sprite " + info->name + ": cannot draw: " + error);
        return false;
    }
    SDL_LockSurface(s);
    w = s->w;
    h = s->h;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    // Copied row by row because the surface's pitch may be wider than w × 4, while the output is
    // packed.
    for (int y = 0; y < h; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * w * 4],
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                    static_cast<size_t>(w) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

void installAlphaSampler() {
    ui::setAlphaSampler(&sampleAlpha);
}

// Also lets go of the sprites the masks hold; the next hit test builds its mask anew.
void clearAlphaMasks() {
    masks().clear();
}

namespace detail {

// The caller owns the surface returned and frees it with SDL_FreeSurface.
SDL_Surface* rasterise(const res::SpriteInfo& info, std::string& svgText, float scale,
                       std::string& error) {
    if (info.file.empty()) {
        error = "no file";
        return nullptr;
    }
    if (info.composed) return compose(info, scale, error);
    SDL_Surface* raw = nullptr;
    if (isSvg(info.file)) {
        if (!(info.width > 0 && info.height > 0)) {
            error = "the document has no size";
            return nullptr;
        }
        // Text already present is used unread, so a caller must keep one `svgText` per sprite.
        if (svgText.empty() && !readFile(info.file, svgText)) {
            error = "cannot read " + info.file.string();
            return nullptr;
        }
        // A hair under the exact size so 48 × 1.0 stays 48, not 49.
        int w = std::max(1, static_cast<int>(std::ceil(info.width * scale - 1e-3f)));
        int h = std::max(1, static_cast<int>(std::ceil(info.height * scale - 1e-3f)));
        // The stream reads straight from `svgText` without a copy, and the SVG loader leaves
        // closing it to us.
        SDL_RWops* rw = SDL_RWFromConstMem(svgText.data(), static_cast<int>(svgText.size()));
        if (rw) {
            raw = IMG_LoadSizedSVG_RW(rw, w, h);
            SDL_RWclose(rw);
        }
    } else {
        raw = IMG_Load(info.file.string().c_str());
    }
    if (!raw) {
        error = IMG_GetError();
        if (error.empty()) error = "the image loader refused it";
        return nullptr;
    }
    // RGBA32 means R, G, B, A in memory on any byte order; fillMask relies on it when it reads
    // alpha at offset 3.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) error = SDL_GetError();
    return rgba;
}

// `out.rgba` points at the registry's own vector, so it holds only until the name is released or
// takes another size.
bool runtimeView(const res::SpriteInfo* info, RuntimeView& out) {
    Runtime* rt = findRuntime(info);
    if (!rt) return false;
    out.rgba = &rt->rgba;
    out.w = rt->w;
    out.h = rt->h;
    out.version = rt->version;
    out.texture = rt->texture;
    return true;
}

// Goes by the missing file, not the registry, so it stays true after the sprite is released.
bool isRuntime(const res::SpriteInfo* info) {
    return info && info->file.empty();
}

Sprite makeTextureSprite(const std::string& name, SDL_Texture* texture, int w, int h,
                         const std::vector<std::uint8_t>& rgba) {
    if (!texture || w <= 0 || h <= 0) {
        log::write("runtime sprite " + name + ": no texture");
        return Sprite();
    }
    Runtime& rt = runtimeFor(name, w, h);
    // Pixels of any other size are dropped; the mask then fails and hit tests read alpha 1.
    if (rgba.size() == static_cast<size_t>(w) * h * 4)
        rt.rgba = rgba;
    else
        rt.rgba.clear();
    rt.texture = texture;
    rt.version = registry().nextVersion++;
    return Sprite(rt.info);
}

}  // namespace detail
}  // namespace eng::render
