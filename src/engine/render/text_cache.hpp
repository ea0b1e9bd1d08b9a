#pragma once
// Text textures for the renderer: one per (string, pixel size, outline, wrap width, bold,
// alignment), rasterised in white so colour changes and fades cost nothing.
//
// Texts known before they show (a scene's, read from its file while the scene before runs;
// strings code announces) are rasterised ahead on the picture worker, with fonts of its own:
// FreeType allows one face per thread, never one face on two threads. The draw takes such a
// text only under exactly its key, so it is the same pixels the draw would have made.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace eng::render::detail {

class PictureWorker;
struct PictureJob;
class Warmer;

struct TextKey {
    std::string_view text;
    int px = 0;       // font size in pixels
    int outline = 0;  // outline width in pixels (0: the plain glyphs)
    int wrap = 0;     // wrap width in pixels (0: only at line breaks)
    bool bold = true;
    int align = 1;  // 0 left, 1 centre, 2 right (lines of a wrapped text)
};

// The key of a text described by anything with those fields (a worker job's text, a text a
// scene's file shows); it views `d.text`, which must outlive it.
template <class Described>
TextKey textKeyOf(const Described& d) {
    TextKey k;
    k.text = d.text;
    k.px = d.px;
    k.outline = d.outline;
    k.wrap = d.wrap;
    k.bold = d.bold;
    k.align = d.align;
    return k;
}

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    // With `keepPixels` (the software renderer samples its own copies): RGBA rows of w × 4
    // bytes, and a number naming this picture.
    const std::uint8_t* pixels = nullptr;
    std::uint64_t content = 0;
};

// The font file fontconfig matches for DejaVu Sans (bold or book), else the first known path
// that exists; empty when there is none.
std::string findFontFile(bool bold);

// The text in white glyphs on a new surface: what the draw and the worker both call. Null when
// SDL_ttf refuses it. `font` is left at the key's size, without an outline.
SDL_Surface* renderText(TTF_Font* font, const TextKey& key);

class TextCache {
  public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();  // the worker that had texts to make must be stopped before
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // A null texture when nothing can be drawn (no font, blank text). `made` counts textures
    // rasterised here, `madeAhead` those taken from the worker.
    TextTexture get(const TextKey& key, std::uint64_t pass, int& made, int& madeAhead,
                    PictureWorker& worker);
    // Has the worker make the text unless it is cached or on its way. `pass` marks it wanted,
    // and `epoch` (the scene change it is wanted after) keeps it until the next one; `urgent`
    // (needed within frames) goes before the rest of the worker's queue.
    void want(const TextKey& key, std::uint64_t pass, std::uint64_t epoch, PictureWorker& worker,
              bool urgent);
    // Textures from texts the worker finished, while `room` seconds last (after a frame).
    // Returns the seconds spent.
    double upload(double room);
    // Frees textures not used during the last maxAge passes, and texts made ahead nobody took,
    // but those wanted since the scene change `epoch`.
    void sweep(std::uint64_t pass, std::uint64_t maxAge, std::uint64_t epoch);
    void clear();
    // For a new renderer: the old one's textures are already gone, so nothing is freed.
    void reset(SDL_Renderer* renderer);
    // Texts asked of the worker and not finished.
    int inFlight() const;
    // Textures freed so far: a new one may take a freed one's address.
    std::uint64_t freed() const { return freed_; }
    // Textures made from now on keep their texels too.
    void keepPixels(bool on) { keepPixels_ = on; }
    // Textures made from the worker's texts are handed to `warmer` to be drawn once ahead (and
    // taken back if freed first); null: none.
    void warmWith(Warmer* warmer) { warmer_ = warmer; }

  private:
    struct Entry {
        std::string text;
        int px, outline, wrap, align;
        bool bold;
        TextTexture tex;
        std::vector<std::uint8_t> pixels;
        std::uint64_t lastUsed = 0;
        bool ahead = false;  // made from the worker's picture, not drawn yet
        std::uint64_t wantedEpoch = 0;
    };
    struct Ahead {
        std::shared_ptr<PictureJob> job;
        std::uint64_t wantedPass = 0, wantedEpoch = 0;
    };
    TTF_Font* font(bool bold);
    TTF_Font* workerFont(bool bold, int lane);
    TextTexture store(std::uint64_t h, const TextKey& key, SDL_Surface* s, std::uint64_t pass);
    static bool sameKey(const Entry& e, const TextKey& k);

    SDL_Renderer* renderer_;
    bool ttfInit_ = false;
    bool searched_[2] = {false, false};
    TTF_Font* fonts_[2] = {nullptr, nullptr};
    // The worker's own faces of the same files, a set for each lane, opened and closed here
    // (FreeType wants faces made and freed on one thread), used only by that lane.
    bool workerSearched_[2][2] = {{false, false}, {false, false}};  // [lane][bold]
    TTF_Font* workerFonts_[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    bool loggedNoFont_ = false;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::unordered_multimap<std::uint64_t, Ahead> ahead_;
    std::uint64_t freed_ = 0;
    bool keepPixels_ = false;
    std::uint64_t made_ = 0;
    Warmer* warmer_ = nullptr;
    void destroy(SDL_Texture* texture);
};

}  // namespace eng::render::detail
