// Textures made ahead are drawn once into a target of their own, so the frame that first shows
// them does not pay the driver's first draw: nothing anyone sees may change, and a texture
// freed before its turn must not be drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/render_fixture.hpp"
#include "engine/render/warm.hpp"

using namespace eng;
using eng::render::detail::Warmer;

namespace {

class WarmTest : public testing_support::RenderTest {
  protected:
    SDL_Texture* made(Uint32 rgba) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, rgba);
        SDL_Texture* t = SDL_CreateTextureFromSurface(platform().renderer(), s);
        SDL_FreeSurface(s);
        return t;
    }
};

TEST_F(WarmTest, DrawsWhatIsLeftWhereNothingShowsAndLeavesTheTargetAsItWas) {
    scene(R"({"objects": [{"name": "cam", "position": [0, 0, -100],
               "components": [{"type": "Camera", "backgroundColor": [0.1, 0.6, 0.3, 1]}]}]})");
    snap();
    const std::vector<std::uint8_t> before = pixels;
    SDL_Renderer* r = platform().renderer();
    // Drawn into elsewhere (a picture of the camera) or into the output itself.
    SDL_Texture* elsewhere = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 8, 8);
    for (SDL_Texture* target : {static_cast<SDL_Texture*>(nullptr), elsewhere}) {
        SCOPED_TRACE(target ? "a picture's target" : "the output");
        ASSERT_EQ(SDL_SetRenderTarget(r, target), 0);
        Warmer warmer;
        SDL_Texture* kept = made(0xff0000ffu);
        SDL_Texture* freed = made(0xff00ff00u);
        warmer.add(kept);
        warmer.add(freed);
        warmer.drop(freed);
        SDL_DestroyTexture(freed);
        EXPECT_GT(warmer.pendingSeconds(), 0);
        EXPECT_GT(warmer.run(r), 0);
        EXPECT_EQ(warmer.pendingSeconds(), 0);
        EXPECT_EQ(warmer.run(r), 0) << "nothing left to draw";
        EXPECT_EQ(SDL_GetRenderTarget(r), target);
        SDL_DestroyTexture(kept);
    }
    SDL_SetRenderTarget(r, nullptr);
    SDL_DestroyTexture(elsewhere);
    ASSERT_TRUE(renderer().readPixels(pixels, width, height));
    EXPECT_EQ(pixels, before) << "the output's picture changed";
}

}  // namespace
