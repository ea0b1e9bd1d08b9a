/*
 * Turns texts into white textures and keeps them for later draws. A draw calls get, which returns
 * a kept texture, takes over a job made ahead, or renders the text on the spot. Ahead of that,
 * want queues texts for the worker, upload turns finished surfaces into textures within a time
 * budget, and sweep drops what has gone unused. `entries_` holds the textures and `ahead_` the
 * jobs not yet uploaded; both are found by hash and then compared by full key. Only store creates
 * textures, from surfaces made by the draw or the worker.
 */
#include "engine/render/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/core/log.hpp"
#include "engine/render/picture_worker.hpp"
#include "engine/render/warm.hpp"

namespace eng::render::detail {

// Asks fontconfig first, then tries fixed paths. Fontconfig returns its nearest match, which may
// be another family. The result is empty when nothing is found.
std::string findFontFile(bool bold) {
#ifdef __EMSCRIPTEN__
    // The page's packed data carries the font.
    return bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
#else
    std::string found;
    if (FcInit()) {
        FcPattern* pat = FcNameParse(
            reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
        if (pat) {
            FcConfigSubstitute(nullptr, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
                FcChar8* file = nullptr;
                // `file` belongs to `match`, so it is copied before the pattern is destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    found = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pat);
        }
    }
    // With an error code, a path that cannot be checked counts as absent instead of throwing.
    std::error_code ec;
    if (!found.empty() && std::filesystem::is_regular_file(found, ec)) return found;
    static const char* const kBold[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                        "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
                                        "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
                                        "/system/fonts/Roboto-Bold.ttf"};
    static const char* const kBook[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf", "/system/fonts/Roboto-Regular.ttf"};
    for (const char* p : bold ? kBold : kBook)
        if (std::filesystem::is_regular_file(p, ec)) return p;
    return {};
#endif
}

// One open font serves texts of many sizes, so size, outline and alignment are set each time. No
// other thread may use the font meanwhile. The caller frees the surface; null means failure.
SDL_Surface* renderText(TTF_Font* f, const TextKey& key) {
    TTF_SetFontSize(f, key.px);
    TTF_SetFontOutline(f, key.outline);
    TTF_SetFontWrappedAlign(f, key.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                               : key.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_CENTER);
    // White glyphs: the vertex colour tints them.
    std::string text(key.text);
    // The outline adds its width on both sides: wrap 200 with outline 3 asks for 206. A width of 0
    // breaks only at newlines.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(
        f, text.c_str(), SDL_Color{255, 255, 255, 255},
        static_cast<Uint32>(key.wrap > 0 ? key.wrap + 2 * key.outline : 0));
    TTF_SetFontOutline(f, 0);
    return s;
}

// When SDL_ttf fails to start, the cache still works but has no fonts, so get returns empty
// textures.
TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    if (TTF_Init() == 0)
        ttfInit_ = true;
    else
        log::write(std::string("text: SDL_ttf unavailable: ") + TTF_GetError());
}

// Jobs carry font pointers, so clear drops them before the fonts close, and the fonts close before
// TTF_Quit, after which they could not be.
TextCache::~TextCache() {
    clear();
    for (TTF_Font** set : {fonts_, workerFonts_[0], workerFonts_[1]})
        for (int i = 0; i < 2; ++i) {
            if (set[i]) TTF_CloseFont(set[i]);
            set[i] = nullptr;
        }
    if (ttfInit_) TTF_Quit();
}

TTF_Font* TextCache::font(bool bold) {
    int i = bold ? 1 : 0;
    if (searched_[i] || !ttfInit_) return fonts_[i];
    // Set before the search, so a missing font costs one search per weight and not one per text
    // drawn.
    searched_[i] = true;
    std::string file = findFontFile(bold);
    if (file.empty() && bold) file = findFontFile(false);
    if (!file.empty()) {
        // 32 is only the size it opens at; renderText sets the real one.
        fonts_[i] = TTF_OpenFont(file.c_str(), 32);
        if (!fonts_[i]) log::write("text: cannot open font " + file + ": " + TTF_GetError());
    }
    if (!fonts_[i] && !loggedNoFont_) {
        loggedNoFont_ = true;
        log::write("text: no font found (install fonts-dejavu-core); texts are not drawn");
    }
    return fonts_[i];
}

// Each lane has its own handles, because a TTF_Font holds its current size and outline and cannot
// serve two threads at once.
TTF_Font* TextCache::workerFont(bool bold, int lane) {
    int i = bold ? 1 : 0;
    if (workerSearched_[lane][i]) return workerFonts_[lane][i];
    // The draw's font first: it finds the file and logs what is wrong, once.
    if (!font(bold)) return nullptr;
    // Marked only once the draw's font exists; after that, a failed open is not tried again.
    workerSearched_[lane][i] = true;
    std::string file = findFontFile(bold);
    if (file.empty() && bold) file = findFontFile(false);
    // Silent: without it the draw makes its texts itself.
    if (!file.empty()) workerFonts_[lane][i] = TTF_OpenFont(file.c_str(), 32);
    return workerFonts_[lane][i];
}

namespace {
// Different keys can still share a hash, so each lookup also compares the whole key.
std::uint64_t hashKey(const TextKey& k) {
    std::uint64_t h = std::hash<std::string_view>{}(k.text);
    auto mix = [&h](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::uint64_t>(k.px));
    mix(static_cast<std::uint64_t>(k.outline));
    mix(static_cast<std::uint64_t>(k.wrap));
    mix(static_cast<std::uint64_t>(k.bold));
    mix(static_cast<std::uint64_t>(k.align));
    return h;
}

// True for empty text as well; such texts get no texture and no job.
bool blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// Numbers first, so the strings are compared only when all else agrees.
bool sameText(const PictureJob::TextOrder& t, const TextKey& k) {
    return t.px == k.px && t.outline == k.outline && t.wrap == k.wrap && t.bold == k.bold &&
           t.align == k.align && t.text == k.text;
}

// Texts made ahead that may wait at once: a level grid's numbers, several scenes' titles.
constexpr size_t kMaxAheadTexts = 1024;
}  // namespace

bool TextCache::sameKey(const Entry& e, const TextKey& k) {
    return e.px == k.px && e.outline == k.outline && e.wrap == k.wrap && e.bold == k.bold &&
           e.align == k.align && e.text == k.text;
}

// The surface stays the caller's. `pass` becomes the entry's last use, from which sweep counts its
// age.
TextTexture TextCache::store(std::uint64_t h, const TextKey& key, SDL_Surface* s, std::uint64_t pass) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    TextTexture out{t, s->w, s->h};
    if (!t) return {};
    std::vector<std::uint8_t> pixels;
    // If the conversion or the lock fails, `pixels` stays empty and the texture is still used
    // without a copy.
    if (keepPixels_) {
        // TTF's blended text is 32-bit ARGB; the copies read RGBA.
        if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {
            if (SDL_LockSurface(rgba) == 0) {
                const size_t row = static_cast<size_t>(rgba->w) * 4;
                pixels.resize(row * static_cast<size_t>(rgba->h));
                for (int y = 0; y < rgba->h; ++y)
                    std::memcpy(pixels.data() + row * static_cast<size_t>(y),
                                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                                row);
                SDL_UnlockSurface(rgba);
            }
            SDL_FreeSurface(rgba);
        }
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    Entry& e = entries_[h];
    // There is one entry per hash, so a different key with the same hash loses its texture here.
    if (e.tex.texture) destroy(e.tex.texture);
    e.text = std::string(key.text);
    e.px = key.px;
    e.outline = key.outline;
    e.wrap = key.wrap;
    e.align = key.align;
    e.bold = key.bold;
    e.pixels = std::move(pixels);
    if (!e.pixels.empty()) {
        // Taken after the move, so it points into the entry's own buffer and holds as long as the
        // entry keeps it.
        out.pixels = e.pixels.data();
        // Apart from the renderer's own numbers for sprite pictures.
        out.content = (std::uint64_t{1} << 62) | ++made_;
    }
    e.tex = out;
    e.lastUsed = pass;
    e.ahead = false;
    return out;
}

// The texture returned stays the cache's. `made` counts texts rendered here, `madeAhead` those the
// worker had ready, each once at its first use.
TextTexture TextCache::get(const TextKey& key, std::uint64_t pass, int& made, int& madeAhead,
                           PictureWorker& worker) {
    if (key.px <= 0 || blank(key.text)) return {};
    std::uint64_t h = hashKey(key);
    auto it = entries_.find(h);
    if (it != entries_.end() && sameKey(it->second, key)) {
        Entry& e = it->second;
        e.lastUsed = pass;
        if (e.ahead) {
            e.ahead = false;
            ++madeAhead;
        }
        return e.tex;
    }
    if (!renderer_) return {};
    // Unlike `entries_`, several jobs may wait under one hash, so each is compared.
    auto [a, b] = ahead_.equal_range(h);
    for (; a != b; ++a) {
        PictureJob& job = *a->second.job;
        if (!sameText(*job.text, key)) continue;
        // Not started: the draw makes it with its own font (the worker's is the worker's).
        worker.finish(job);
        TextTexture out;
        bool took = false;
        // A job that failed or never ran leaves `out` empty, and the text is rendered below
        // instead.
        if (job.state == PictureJob::Done && job.surface) {
            out = store(h, key, job.surface, pass);
            took = out.texture != nullptr;
        }
        // Erased whether or not it worked; `job` must not be touched after this.
        ahead_.erase(a);
        if (took) {
            ++madeAhead;
            return out;
        }
        // The erase ended `a`, and want never queues the same key twice, so there is nothing more
        // to look for.
        break;
    }
    TTF_Font* f = font(key.bold);
    if (!f) return {};
    SDL_Surface* s = renderText(f, key);
    if (!s) return {};
    TextTexture out = store(h, key, s, pass);
    SDL_FreeSurface(s);
    if (out.texture) ++made;
    return out;
}

// Asking again for a text already kept or queued only refreshes its marks. A text turned away here
// is not lost: get renders it when it is drawn.
void TextCache::want(const TextKey& key, std::uint64_t pass, std::uint64_t epoch, PictureWorker& worker,
                     bool urgent) {
    if (key.px <= 0 || blank(key.text) || !renderer_) return;
    std::uint64_t h = hashKey(key);
    if (auto it = entries_.find(h); it != entries_.end() && sameKey(it->second, key)) {
        it->second.wantedEpoch = epoch;
        return;
    }
    auto [a, b] = ahead_.equal_range(h);
    for (; a != b; ++a)
        if (sameText(*a->second.job->text, key)) {
            a->second.wantedPass = pass;
            a->second.wantedEpoch = epoch;
            return;
        }
    if (ahead_.size() >= kMaxAheadTexts) return;
    // Both lanes must have the font, because the order carries one for each.
    TTF_Font* lanes[2] = {workerFont(key.bold, 0), workerFont(key.bold, 1)};
    if (!lanes[0] || !lanes[1]) return;
    auto order = std::make_unique<PictureJob::TextOrder>();
    order->fonts[0] = lanes[0];
    order->fonts[1] = lanes[1];
    order->text = std::string(key.text);
    order->px = key.px;
    order->outline = key.outline;
    order->wrap = key.wrap;
    order->bold = key.bold;
    order->align = key.align;
    auto job = std::make_shared<PictureJob>(std::move(order));
    // The job is shared: this copy is stored before the move below gives the other to the worker.
    ahead_.emplace(h, Ahead{job, pass, epoch});
    worker.submit(std::move(job), urgent);
}

// `room` and the result are in seconds. The negated test turns away NaN as well as zero and less.
double TextCache::upload(double room) {
    if (ahead_.empty() || !(room > 0)) return 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{};
    double spent = 0;
    for (auto it = ahead_.begin(); it != ahead_.end();) {
        PictureJob& job = *it->second.job;
        if (job.state != PictureJob::Done) {
            ++it;
            continue;
        }
        // The clock starts at the first finished job, so a call that finds none returns 0.
        if (start == Clock::time_point{}) start = Clock::now();
        if (job.surface) {
            const TextKey key = textKeyOf(*job.text);
            // Unused until a draw asks for it, so it is as fresh as the pass that wanted it.
            if (SDL_Texture* made = store(it->first, key, job.surface, it->second.wantedPass).texture) {
                // store has just cleared `ahead` and does not set `wantedEpoch`, so both are set
                // after it.
                Entry& e = entries_[it->first];
                e.ahead = true;
                e.wantedEpoch = it->second.wantedEpoch;
                if (warmer_) warmer_->add(made);
            }
        }
        // A job without a surface goes too; the draw will make that text itself.
        it = ahead_.erase(it);
        spent = std::chrono::duration<double>(Clock::now() - start).count();
        // Checked after the work, so each call handles at least one finished job. With room 0.002
        // and 0.0015 per text, the second still starts and the call ends near 0.003. The time the
        // warmer still needs counts against the same room.
        if (spent + (warmer_ ? warmer_->pendingSeconds() : 0.0) >= room) break;
    }
    return spent;
}

// Finished jobs waiting for upload are not counted.
int TextCache::inFlight() const {
    int n = 0;
    for (auto& [h, a] : ahead_) n += a.job->state != PictureJob::Done;
    return n;
}

void TextCache::sweep(std::uint64_t pass, std::uint64_t maxAge, std::uint64_t epoch) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Last used at pass 10 with maxAge 60, an entry stays at pass 70 and goes at 71, unless
        // the current epoch wants it. Adding on the left avoids an unsigned wrap while `pass` is
        // below maxAge.
        if (it->second.lastUsed + maxAge < pass && it->second.wantedEpoch != epoch) {
            if (it->second.tex.texture) destroy(it->second.tex.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = ahead_.begin(); it != ahead_.end();) {
        if (it->second.wantedPass + maxAge < pass && it->second.wantedEpoch != epoch) {
            // The worker may hold its own share of the job, so erasing it here would not be enough
            // to call it off.
            PictureWorker::drop(*it->second.job);
            it = ahead_.erase(it);
        } else {
            ++it;
        }
    }
}

// Forgets the textures without destroying them: SDL frees a renderer's textures along with it, so
// this is for when the old renderer is gone. Fonts do not depend on the renderer and stay open.
void TextCache::reset(SDL_Renderer* renderer) {
    entries_.clear();
    for (auto& [h, a] : ahead_) PictureWorker::drop(*a.job);
    ahead_.clear();
    renderer_ = renderer;
}

void TextCache::destroy(SDL_Texture* texture) {
    // The warmer may still have this texture queued, so it must let go before the pointer dies.
    if (warmer_) warmer_->drop(texture);
    SDL_DestroyTexture(texture);
    ++freed_;
}

// Destroys the textures, so unlike reset it needs their renderer still alive.
void TextCache::clear() {
    for (auto& [h, e] : entries_)
        if (e.tex.texture) destroy(e.tex.texture);
    entries_.clear();
    for (auto& [h, a] : ahead_) PictureWorker::drop(*a.job);
    ahead_.clear();
}

}  // namespace eng::render::detail
