#pragma once
// Text textures for the renderer: one per (string, pixel size, outline, wrap width, bold,
// alignment), rasterised in white so colour changes and fades cost nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace eng::render::detail {

struct TextKey {
    std::string_view text;
    int px = 0;       // font size in pixels
    int outline = 0;  // outline width in pixels (0: the plain glyphs)
    int wrap = 0;     // wrap width in pixels (0: only at line breaks)
    bool bold = true;
    int align = 1;  // 0 left, 1 centre, 2 right (lines of a wrapped text)
};

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
};

// The font file fontconfig matches for DejaVu Sans (bold or book), else the first known path
// that exists; empty when there is none.
std::string findFontFile(bool bold);

class TextCache {
  public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // A null texture when nothing can be drawn (no font, blank text).
    TextTexture get(const TextKey& key, std::uint64_t pass, int& rasterised);
    // Frees textures not used during the last maxAge passes.
    void sweep(std::uint64_t pass, std::uint64_t maxAge);
    void clear();
    // For a new renderer: the old one's textures are already gone, so nothing is freed.
    void reset(SDL_Renderer* renderer);
    // Textures freed so far: a new one may take a freed one's address.
    std::uint64_t freed() const { return freed_; }

  private:
    struct Entry {
        std::string text;
        int px, outline, wrap, align;
        bool bold;
        TextTexture tex;
        std::uint64_t lastUsed = 0;
    };
    TTF_Font* font(bool bold);

    SDL_Renderer* renderer_;
    bool ttfInit_ = false;
    bool searched_[2] = {false, false};
    TTF_Font* fonts_[2] = {nullptr, nullptr};
    bool loggedNoFont_ = false;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t freed_ = 0;
};

}  // namespace eng::render::detail
