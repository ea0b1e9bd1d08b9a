#include "engine/render/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <filesystem>
#include <functional>

#include "engine/core/log.hpp"

namespace eng::render::detail {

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
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    found = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pat);
        }
    }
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

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    if (TTF_Init() == 0)
        ttfInit_ = true;
    else
        log::write(std::string("text: SDL_ttf unavailable: ") + TTF_GetError());
}

TextCache::~TextCache() {
    clear();
    for (TTF_Font*& f : fonts_) {
        if (f) TTF_CloseFont(f);
        f = nullptr;
    }
    if (ttfInit_) TTF_Quit();
}

TTF_Font* TextCache::font(bool bold) {
    int i = bold ? 1 : 0;
    if (searched_[i] || !ttfInit_) return fonts_[i];
    searched_[i] = true;
    std::string file = findFontFile(bold);
    if (file.empty() && bold) file = findFontFile(false);
    if (!file.empty()) {
        fonts_[i] = TTF_OpenFont(file.c_str(), 32);
        if (!fonts_[i]) log::write("text: cannot open font " + file + ": " + TTF_GetError());
    }
    if (!fonts_[i] && !loggedNoFont_) {
        loggedNoFont_ = true;
        log::write("text: no font found (install fonts-dejavu-core); texts are not drawn");
    }
    return fonts_[i];
}

namespace {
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

bool blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}
}  // namespace

TextTexture TextCache::get(const TextKey& key, std::uint64_t pass, int& rasterised) {
    if (key.px <= 0 || blank(key.text)) return {};
    std::uint64_t h = hashKey(key);
    auto it = entries_.find(h);
    if (it != entries_.end()) {
        Entry& e = it->second;
        if (e.px == key.px && e.outline == key.outline && e.wrap == key.wrap &&
            e.bold == key.bold && e.align == key.align && e.text == key.text) {
            e.lastUsed = pass;
            return e.tex;
        }
    }
    TTF_Font* f = font(key.bold);
    if (!f) return {};
    TTF_SetFontSize(f, key.px);
    TTF_SetFontOutline(f, key.outline);
    TTF_SetFontWrappedAlign(f, key.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                               : key.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_CENTER);
    // White glyphs: the vertex colour tints them.
    std::string text(key.text);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(
        f, text.c_str(), SDL_Color{255, 255, 255, 255},
        static_cast<Uint32>(key.wrap > 0 ? key.wrap + 2 * key.outline : 0));
    TTF_SetFontOutline(f, 0);
    if (!s) return {};
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    TextTexture out{t, s->w, s->h};
    SDL_FreeSurface(s);
    if (!t) return {};
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    ++rasterised;
    Entry& e = entries_[h];
    if (e.tex.texture) {
        SDL_DestroyTexture(e.tex.texture);
        ++freed_;
    }
    e.text = std::move(text);
    e.px = key.px;
    e.outline = key.outline;
    e.wrap = key.wrap;
    e.align = key.align;
    e.bold = key.bold;
    e.tex = out;
    e.lastUsed = pass;
    return out;
}

void TextCache::sweep(std::uint64_t pass, std::uint64_t maxAge) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.lastUsed + maxAge < pass) {
            if (it->second.tex.texture) {
                SDL_DestroyTexture(it->second.tex.texture);
                ++freed_;
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextCache::reset(SDL_Renderer* renderer) {
    entries_.clear();
    renderer_ = renderer;
}

void TextCache::clear() {
    for (auto& [h, e] : entries_)
        if (e.tex.texture) {
            SDL_DestroyTexture(e.tex.texture);
            ++freed_;
        }
    entries_.clear();
}

}  // namespace eng::render::detail
