// Composed sprites: layers drawn one over the other on the CPU, so the result is an ordinary
// picture for the renderer, the hit tests and anyone reading pixels.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"

namespace eng::render {

namespace {

// A layer's picture at one pixel size, premultiplied.
struct LayerPicture {
    // Size in pixels; `px` holds w * h * 4 bytes with no padding between rows.
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
};

// Pictures of one level share their layers; keeping the latest few dozen megabytes of them
// makes the patches nearly free once the full picture is drawn. The draw thread and the picture
// worker both compose: a picture found stays alive while it is used, whoever evicts it.
class LayerCache {
public:
    using Key = std::tuple<std::string, int, int>;
    using Picture = std::shared_ptr<const LayerPicture>;

    // A hit moves to the front, which makes the back the least recently used. Splicing keeps list
    // iterators valid, so byKey_ needs no update.
    Picture find(const Key& k) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byKey_.find(k);
        if (it == byKey_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    // Returns the picture the cache holds, which may not be the one passed in: if another thread
    // added the same key first, its picture wins and both share it.
    Picture add(Key k, LayerPicture pic) {
        auto shared = std::make_shared<const LayerPicture>(std::move(pic));
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = byKey_.find(k); it != byKey_.end()) return it->second->second;  // made twice at once
        bytes_ += shared->px.size();
        order_.emplace_front(k, shared);
        byKey_[std::move(k)] = order_.begin();
        // The newest picture stays even when it alone exceeds the limit.
        while (bytes_ > kMaxBytes && order_.size() > 1) {
            auto& last = order_.back();
            bytes_ -= last.second->px.size();
            // Must come before pop_back(): `last` refers into the list node, and so does the key
            // used here.
            byKey_.erase(last.first);
            order_.pop_back();
        }
        return shared;
    }
    // Pictures already handed out live on through their shared pointers.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        order_.clear();
        byKey_.clear();
        bytes_ = 0;
    }

private:
    // Counts pixel bytes only. A 1000x1000 picture takes 4,000,000 of the 50,331,648, so twelve
    // fit.
    static constexpr size_t kMaxBytes = 48u << 20;
    std::mutex mutex_;
    std::list<std::pair<Key, Picture>> order_;
    std::map<Key, std::list<std::pair<Key, Picture>>::iterator> byKey_;
    size_t bytes_ = 0;
};

LayerCache& layerCache() {
    static LayerCache c;
    return c;
}

// A layer bigger than this (a huge layer in a picture drawn large) is not worth the memory.
constexpr int kMaxLayerPx = 4096;

int pixels(float units, float scale) {
    return std::max(1, static_cast<int>(std::ceil(units * scale - 1e-3f)));
}

// Finds or draws a layer's picture; null means the rasteriser failed. Turn and mirror are not in
// the key because drawLayer applies them, so layers differing only in those share one picture.
LayerCache::Picture layerPicture(const res::SpriteInfo& info, float w, float h, float scale,
                                 std::string& error) {
    int pw = pixels(w, scale), ph = pixels(h, scale);
    LayerCache::Key key{info.file.string(), pw, ph};
    if (LayerCache::Picture hit = layerCache().find(key)) return hit;
    // SVGs are drawn at the layer's size; the rasteriser keeps the sprite's proportions.
    float k = std::min(static_cast<float>(pw) / info.width, static_cast<float>(ph) / info.height);
    std::string text;
    SDL_Surface* s = detail::rasterise(info, text, k, error);
    if (!s) return nullptr;
    LayerPicture pic;
    // Taken from the surface, since keeping proportions can leave it smaller than pw x ph: a
    // 100x50 sprite for a 200x200 box is asked for at scale 2, about 200x100. drawLayer then
    // stretches it over the whole box.
    pic.w = s->w;
    pic.h = s->h;
    pic.px.resize(static_cast<size_t>(s->w) * s->h * 4);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // SDL may pad its rows, so the source steps by pitch while the copy is packed.
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
        std::uint8_t* out = &pic.px[static_cast<size_t>(y) * s->w * 4];
        for (int x = 0; x < s->w; ++x) {
            // Multiplying by alpha first keeps the colour of transparent pixels from bleeding in
            // when drawLayer blends neighbours. A value of 200 at alpha 128 becomes 100.
            unsigned a = row[x * 4 + 3];
            for (int c = 0; c < 3; ++c) out[x * 4 + c] = static_cast<std::uint8_t>((row[x * 4 + c] * a + 127) / 255);
            out[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return layerCache().add(std::move(key), std::move(pic));
}

// Premultiplied "over".
inline void over(std::uint8_t* d, const float* s) {
    // `s` holds premultiplied values from 0 to 255, and alpha follows the same formula as colour.
    // A source of 100 at alpha 128 over 200 leaves 199.6, stored as 200.
    float keep = 1.0f - s[3] / 255.0f;
    for (int c = 0; c < 4; ++c) {
        float v = s[c] + static_cast<float>(d[c]) * keep;
        d[c] = static_cast<std::uint8_t>(std::min(255.0f, v + 0.5f));
    }
}

// Blends one layer onto the premultiplied canvas. l.x and l.y are the layer's centre, and the box
// l.w by l.h turns about it.
void drawLayer(std::vector<std::uint8_t>& canvas, int cw, int ch, const LayerPicture& pic,
               const res::Composition::Layer& l, float scale) {
    // Everything in double, from the layer's own numbers: the same layer shifted by whole
    // pixels in another composition gives the same pixels.
    double cx = static_cast<double>(l.x) * scale, cy = static_cast<double>(l.y) * scale;
    double bw = static_cast<double>(l.w) * scale, bh = static_cast<double>(l.h) * scale;
    // Also keeps the divisions by bw and bh below away from zero.
    if (bw <= 0 || bh <= 0) return;
    double rad = static_cast<double>(l.turn) * 3.14159265358979323846 / 180.0;
    double c = std::cos(rad), s = std::sin(rad);
    if (l.turn == 0) c = 1, s = 0;
    double hx = bw / 2, hy = bh / 2;
    // Half the size of the upright box around the turned layer: 100x20 turned by 90 degrees gives
    // 10 and 50.
    double ex = std::abs(c) * hx + std::abs(s) * hy, ey = std::abs(s) * hx + std::abs(c) * hy;
    // Clipped to the canvas; a layer wholly outside leaves an empty range and draws nothing.
    int x0 = std::max(0, static_cast<int>(std::floor(cx - ex)));
    int x1 = std::min(cw, static_cast<int>(std::ceil(cx + ex)));
    int y0 = std::max(0, static_cast<int>(std::floor(cy - ey)));
    int y1 = std::min(ch, static_cast<int>(std::ceil(cy + ey)));
    // Picture pixels per canvas pixel, separate for each axis.
    double ku = pic.w / bw, kv = pic.h / bh;
    double left = cx - hx, top = cy - hy;
    // Straight copying needs all of this: no turn, a picture exactly the size of the box, and a
    // corner on a whole pixel. The clipped range then maps to indices inside the picture.
    if (l.turn == 0 && pic.w == bw && pic.h == bh && left == std::floor(left) &&
        top == std::floor(top)) {
        // Pixel for pixel (backgrounds, most objects): no filtering, and much faster.
        int ox = static_cast<int>(left), oy = static_cast<int>(top);
        int step = l.flip ? -4 : 4;
        for (int py = y0; py < y1; ++py) {
            // A mirrored row is read from its right end backwards. With a picture 10 wide, it
            // starts at column 9, or at 6 when the canvas edge cuts off the first three pixels.
            int sx = l.flip ? pic.w - 1 - (x0 - ox) : x0 - ox;
            const std::uint8_t* src = &pic.px[(static_cast<size_t>(py - oy) * pic.w + sx) * 4];
            std::uint8_t* dst = &canvas[(static_cast<size_t>(py) * cw + x0) * 4];
            for (int px = x0; px < x1; ++px, src += step, dst += 4) {
                unsigned a = src[3];
                // This shortcut and the next give just what the blend below would, only sooner.
                if (a == 0) continue;
                if (a == 255) {
                    std::copy(src, src + 4, dst);
                    continue;
                }
                for (int k = 0; k < 4; ++k)
                    dst[k] = static_cast<std::uint8_t>(src[k] + (dst[k] * (255u - a) + 127) / 255);
            }
        }
        return;
    }
    // Outside the picture everything is transparent, so filtered edges fade out instead of
    // repeating the border pixels.
    auto texel = [&](int x, int y, int k) -> float {
        if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) return 0.0f;
        return pic.px[(static_cast<size_t>(y) * pic.w + x) * 4 + k];
    };
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            // Measured from the pixel's centre to the layer's centre.
            double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
            // Undo the turn (anticlockwise as seen, y down), then the mirror.
            double lx = c * dx - s * dy, ly = s * dx + c * dy;
            if (l.flip) lx = -lx;
            // The half shift puts u = 0 on the centre of the first column. For a picture 50 wide
            // in a box of 100, the first canvas pixel gets u = -0.25: three quarters first column,
            // one quarter transparent.
            double u = (lx + hx) * ku - 0.5, v = (ly + hy) * kv - 0.5;
            // Past these limits all four neighbours lie outside. Between -1 and 0 one column or
            // row still counts, which makes the soft edge.
            if (u <= -1 || v <= -1 || u >= pic.w || v >= pic.h) continue;
            int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
            float fu = static_cast<float>(u - iu), fv = static_cast<float>(v - iv);
            float out[4];
            // Bilinear blend of the four neighbours, alpha included, which is right only because
            // the values are premultiplied.
            for (int k = 0; k < 4; ++k) {
                float upper = texel(iu, iv, k) * (1 - fu) + texel(iu + 1, iv, k) * fu;
                float bottom = texel(iu, iv + 1, k) * (1 - fu) + texel(iu + 1, iv + 1, k) * fu;
                out[k] = upper * (1 - fv) + bottom * fv;
            }
            if (out[3] <= 0.0f) continue;
            over(&canvas[(static_cast<size_t>(py) * cw + px) * 4], out);
        }
    }
}

}  // namespace

// Draws a composition that has no sprite of its own and hands back packed rows of straight-alpha
// RGBA. On failure `rgba`, `w` and `h` are left as they were.
bool composePixels(const res::Composition& comp, float scale, std::vector<std::uint8_t>& rgba,
                   int& w, int& h) {
    res::SpriteInfo info;
    info.name = "(composition)";
    info.width = comp.width;
    info.height = comp.height;
    // Borrows the caller's composition: the empty deleter keeps the shared pointer from freeing
    // it. `info` does not outlive this call.
    info.composed = std::shared_ptr<const res::Composition>(&comp, [](const res::Composition*) {});
    std::string error;
    SDL_Surface* s = detail::compose(info, scale, error);
    if (!s) {
        log::write("composition: cannot draw: " + error);
        return false;
    }
    SDL_LockSurface(s);
    w = s->w;
    h = s->h;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                    static_cast<size_t>(w) * 4, &rgba[static_cast<size_t>(y) * w * 4]);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

// Pictures are keyed by path and size, not by content, so a file that changes on disk can go on
// showing its old picture until this is called.
void clearLayerCache() {
    layerCache().clear();
}

namespace detail {

// One entry per layer in the same order, because compose() pairs them by index.
std::vector<std::shared_ptr<const res::SpriteInfo>> composedLayers(const res::Composition& comp) {
    std::vector<std::shared_ptr<const res::SpriteInfo>> out;
    out.reserve(comp.layers.size());
    for (const auto& l : comp.layers) out.push_back(res::sprite(l.sprite));
    return out;
}

// Looks the layers up itself and, without a notes list, sends complaints to the log.
SDL_Surface* compose(const res::SpriteInfo& info, float scale, std::string& error) {
    return compose(info, composedLayers(*info.composed), scale, error, nullptr);
}

// info.composed must be set. A layer that cannot be drawn is reported and skipped, so only a
// failure to create the surface returns null. The caller frees the result.
SDL_Surface* compose(const res::SpriteInfo& info,
                     const std::vector<std::shared_ptr<const res::SpriteInfo>>& layers, float scale,
                     std::string& error, std::vector<std::string>* notes) {
    const res::Composition& comp = *info.composed;
    int cw = pixels(comp.width, scale), ch = pixels(comp.height, scale);
    // Starts fully transparent.
    std::vector<std::uint8_t> canvas(static_cast<size_t>(cw) * ch * 4, 0);
    for (size_t i = 0; i < comp.layers.size(); ++i) {
        const auto& l = comp.layers[i];
        // A list shorter than the composition counts its remaining layers as missing.
        const std::shared_ptr<const res::SpriteInfo> layer = i < layers.size() ? layers[i] : nullptr;
        std::string why;
        LayerCache::Picture pic;
        if (!layer)
            why = "missing";
        else if (layer->composed)
            why = "is itself composed";
        else if (pixels(l.w, scale) > kMaxLayerPx || pixels(l.h, scale) > kMaxLayerPx)
            why = "is too big to draw at this size";
        else if (!(pic = layerPicture(*layer, l.w, l.h, scale, why)))
            why = "cannot be drawn (" + why + ")";
        // `why` went into layerPicture as its error text and came back wrapped, so one line
        // carries the whole reason.
        if (!pic) {
            std::string line = "sprite " + info.name + ": layer " + std::to_string(i) + " \"" +
                               l.sprite + "\" " + why + "; left out";
            if (notes)
                notes->push_back(std::move(line));
            else
                log::write(line);
            continue;
        }
        // List order is drawing order: later layers cover earlier ones.
        drawLayer(canvas, cw, ch, *pic, l, scale);
    }
    // RGBA32 means the bytes lie as R, G, B, A on any machine, matching the canvas.
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_LockSurface(out);
    for (int y = 0; y < ch; ++y) {
        auto* row = static_cast<std::uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch;
        const std::uint8_t* src = &canvas[static_cast<size_t>(y) * cw * 4];
        for (int x = 0; x < cw; ++x) {
            // Back to straight alpha by dividing the colour by it: 100 at alpha 128 becomes 199.
            // Rounding can leave a colour slightly above its alpha, hence the cap at 255, and
            // alpha 0 writes 0 instead of dividing.
            unsigned a = src[x * 4 + 3];
            for (int k = 0; k < 3; ++k)
                row[x * 4 + k] = a ? static_cast<std::uint8_t>(std::min(255u, (src[x * 4 + k] * 255u + a / 2) / a)) : 0;
            row[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

}  // namespace detail
}  // namespace eng::render
