// The software renderer (machines without OpenGL) through the executable: quarter turns and
// big pictures come out where they belong.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/game_run.hpp"
#include "engine_fixture.hpp"

namespace {

struct Picture {
    SDL_Surface* s = nullptr;
    ~Picture() {
        if (s) SDL_FreeSurface(s);
    }
    // RGB at (x, y) from the bottom-left.
    SDL_Color at(int x, int y) const {
        SDL_Color c{};
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + (s->h - 1 - y) * s->pitch + x * s->format->BytesPerPixel;
        Uint32 v = 0;
        std::memcpy(&v, p, s->format->BytesPerPixel);
        SDL_GetRGB(v, s->format, &c.r, &c.g, &c.b);
        return c;
    }
};

bool isRed(SDL_Color c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool isBlue(SDL_Color c) { return c.b > 200 && c.r < 60 && c.g < 60; }
bool isGreen(SDL_Color c) { return c.g > 200 && c.r < 60 && c.b < 60; }
bool isYellow(SDL_Color c) { return c.r > 200 && c.g > 200 && c.b < 60; }

TEST(SoftwareRenderer, QuarterTurnedAndFullScreenPicturesAreDrawnRight) {
    auto assets = testing_support::makeTempDir("sw-assets");
    auto shots = testing_support::makeTempDir("sw-shots");
    auto put = [&](const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((assets / rel).parent_path());
        std::ofstream(assets / rel) << text;
    };
    put("build.json", R"({"scenes": ["R"]})");
    // Left half green, right half yellow.
    put("Sprite/halves.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
        R"(<rect x="0" y="0" width="100" height="100" fill="#00ff00"/><rect x="100" y="0" width="100" height="100" fill="#ffff00"/></svg>)");
    put("Sprite/back.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">)"
        R"(<rect x="0" y="0" width="640" height="720" fill="#ff0000"/><rect x="640" y="0" width="640" height="720" fill="#0000ff"/></svg>)");
    put("scenes/R.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "back", "components": [{"type": "Image", "sprite": "Sprite/back"}]},
        {"name": "turned", "rotation": 90, "position": [0, 200, 0], "components": [{"type": "Image", "sprite": "Sprite/halves"}]}]}]})");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto r = testing_support::runGame("--headless --seconds 0 --assets " + assets.string() + " --data-dir " +
                                      (shots / "data").string() + " --screenshot-at 0 " + shots.string());
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(r.exitCode, 0) << r.all();
    Picture pic;
    pic.s = IMG_Load((shots / "shot-0000.000.png").string().c_str());
    ASSERT_NE(pic.s, nullptr) << IMG_GetError();
    // The backdrop: red on the left, blue on the right, everywhere (no misplaced wedge).
    for (int y : {40, 200, 360, 520, 680}) {
        EXPECT_TRUE(isRed(pic.at(300, y))) << y;
        EXPECT_TRUE(isBlue(pic.at(980, y))) << y;
        EXPECT_TRUE(isBlue(pic.at(1200, y))) << y;
    }
    // A quarter turn anticlockwise about its centre (640, 560): the green half is below, the
    // yellow above, and it is 100 wide, not 200.
    EXPECT_TRUE(isGreen(pic.at(630, 560 - 50)));
    EXPECT_TRUE(isYellow(pic.at(630, 560 + 50)));
    EXPECT_TRUE(isRed(pic.at(560, 560)));
    EXPECT_TRUE(isBlue(pic.at(720, 560)));
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(shots);
}

}  // namespace
