#pragma once
// The driver pays for the first draw of every texture: llvmpipe about 25 µs each, which a frame
// showing 120 new texts at once (a page of the level grid) pays on top of its drawing. Textures
// made ahead are drawn once, after the frame that made them, into a target of their own that
// nothing shows, so the frame that first shows them does not pay.
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace eng::render::detail {

class Warmer {
  public:
    ~Warmer();
    Warmer() = default;
    Warmer(const Warmer&) = delete;
    Warmer& operator=(const Warmer&) = delete;

    // A texture just made ahead, to be drawn once by the next run().
    void add(SDL_Texture* texture) { pending_.push_back(texture); }
    // The texture is freed: it must not be drawn.
    void drop(SDL_Texture* texture);
    // What the textures waiting would cost to draw, as learnt.
    double pendingSeconds() const { return static_cast<double>(pending_.size()) * each_; }
    // Draws the waiting textures once each into the 1 × 1 target and returns the seconds spent.
    // The renderer's target is left as it was.
    double run(SDL_Renderer* renderer);
    // For a new renderer (`destroy` false: the old one's textures are gone with it).
    void reset(bool destroy);

  private:
    std::vector<SDL_Texture*> pending_;
    SDL_Texture* target_ = nullptr;
    SDL_Renderer* owner_ = nullptr;
    bool failed_ = false;
    double each_ = 30e-6;
};

}  // namespace eng::render::detail
