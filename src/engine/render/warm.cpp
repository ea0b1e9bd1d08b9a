/*
 * Keeps a queue of textures, draws each once into a private target and learns from the clock what
 * one such draw costs. run() empties the queue on every path, whether it draws or gives up, so a
 * texture pointer is held only between add() and the next run(), drop() or reset(). The target
 * belongs to one renderer and is made by the first run that needs it.
 */
#include "engine/render/warm.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/log.hpp"

namespace eng::render::detail {

Warmer::~Warmer() { reset(true); }

void Warmer::drop(SDL_Texture* texture) { std::erase(pending_, texture); }

void Warmer::reset(bool destroy) {
    if (target_ && destroy) SDL_DestroyTexture(target_);
    target_ = nullptr;
    owner_ = nullptr;
    failed_ = false;
    pending_.clear();
}

double Warmer::run(SDL_Renderer* renderer) {
    if (pending_.empty()) return 0;
    if (!renderer || failed_) {
        pending_.clear();
        return 0;
    }
    const Uint64 t0 = SDL_GetPerformanceCounter();
    if (owner_ != renderer) {
        // Made by another renderer: that one's to free.
        target_ = nullptr;
        owner_ = nullptr;
    }
    if (!target_) {
        target_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 1, 1);
        if (!target_) {
            // Only the first frames showing new textures pay a little more.
            log::write(std::string("renderer: no target to draw new textures into ahead: ") + SDL_GetError());
            // Stays set until reset(), so the failure is logged once and not on every run.
            failed_ = true;
            pending_.clear();
            return 0;
        }
        owner_ = renderer;
    }
    SDL_Texture* was = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, target_) != 0) {
        pending_.clear();
        return 0;
    }
    // Transparent: the target's one pixel is never looked at anyway.
    const SDL_Color none{255, 255, 255, 0};
    const SDL_Vertex v[4] = {{{0, 0}, none, {0, 0}}, {{1, 0}, none, {1, 0}}, {{1, 1}, none, {1, 1}}, {{0, 1}, none, {0, 1}}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (SDL_Texture* t : pending_) SDL_RenderGeometry(renderer, t, v, 4, order, 6);
    SDL_RenderFlush(renderer);
    SDL_SetRenderTarget(renderer, was);
    const double took = static_cast<double>(SDL_GetPerformanceCounter() - t0) /
                        static_cast<double>(SDL_GetPerformanceFrequency());
    // A moving average: at 30 µs each, a run of 10 textures taking 200 µs gives 0.7 × 30 + 0.3 ×
    // 20 = 27 µs. The early return on an empty queue keeps the divisor above zero.
    each_ = 0.7 * each_ + 0.3 * took / static_cast<double>(pending_.size());
    pending_.clear();
    return took;
}

}  // namespace eng::render::detail
