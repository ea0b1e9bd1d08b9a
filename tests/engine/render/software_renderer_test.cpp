// The software renderer (machines without OpenGL) through the executable: quarter turns and
// big pictures come out where they belong.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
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

// Every kind of quad, square on the screen or turned, on a stretched backdrop of fine stripes (a
// seam or a row lost between tiles shifts them): the software renderer's picture is OpenGL's
// but for the last bit of blending and filtering.
TEST(SoftwareRenderer, QuadsLookAsOnOpenGL) {
    auto assets = testing_support::makeTempDir("sw-gl-assets");
    auto shots = testing_support::makeTempDir("sw-gl-shots");
    auto put = [&](const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((assets / rel).parent_path());
        std::ofstream(assets / rel) << text;
    };
    put("build.json", R"({"scenes": ["R"]})");
    std::string stripes =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="600" viewBox="0 0 1000 600">)"
        R"(<rect width="1000" height="600" fill="#203040"/>)";
    for (int i = 0; i < 1000; i += 6)
        stripes += "<rect x=\"" + std::to_string(i) + "\" y=\"0\" width=\"3\" height=\"600\" fill=\"#e0c080\"/>";
    for (int i = 0; i < 600; i += 10)
        stripes += "<rect x=\"0\" y=\"" + std::to_string(i) + "\" width=\"1000\" height=\"2\" fill=\"#40a040\"/>";
    put("Sprite/stripes.svg", stripes + "</svg>");
    // Four quarters in four colours, a soft edge around them.
    put("Sprite/quarters.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80" viewBox="0 0 100 80">)"
        R"(<rect x="4" y="4" width="46" height="36" fill="#ff0000"/><rect x="50" y="4" width="46" height="36" fill="#00ff00"/>)"
        R"(<rect x="4" y="40" width="46" height="36" fill="#0000ff"/><rect x="50" y="40" width="46" height="36" fill="#ffff00"/>)"
        R"(<rect x="1" y="1" width="98" height="78" fill="none" stroke="#ffffff" stroke-opacity="0.5" stroke-width="2"/></svg>)");
    struct Quad {
        const char* name;
        const char* placing;
    } quads[] = {
        {"upright, scaled", R"("position": [-420, 180, 0], "scale": [1.37, 1.37, 1])"},
        {"mirrored", R"("position": [-200, 180, 0], "scale": [-1.2, 1.2, 1])"},
        {"upside down", R"("position": [0, 180, 0], "scale": [1.1, -0.9, 1])"},
        {"a quarter turn", R"("position": [200, 180, 0], "rotation": 90, "scale": [1.3, 1.3, 1])"},
        {"three quarters, shrunk", R"("position": [420, 180, 0], "rotation": 270, "scale": [0.61, 0.61, 1])"},
        {"between pixels", R"("position": [-300.37, -40.61, 0], "scale": [0.83, 0.77, 1])"},
        {"cut by the right edge", R"("position": [620.5, -60, 0], "scale": [2, 2, 1])"},
        {"cut by the bottom-left corner", R"("position": [-610, -330, 0], "scale": [1.5, 1.5, 1])"},
        {"turned a little", R"("position": [0, -60, 0], "rotation": 10, "scale": [1.2, 1.2, 1])"},
        {"turned, mirrored and cut by the top edge", R"("position": [300, 340, 0], "rotation": -33, "scale": [-0.9, 1.4, 1])"},
    };
    std::string objects = R"({"name": "back", "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]},
        {"type": "Image", "sprite": "Sprite/stripes"}]})";
    for (const Quad& q : quads)
        objects += std::string(R"(, {"name": ")") + q.name + R"(", )" + q.placing +
                   R"(, "components": [{"type": "Image", "sprite": "Sprite/quarters"}]})";
    objects += R"(, {"name": "veil", "components": [{"type": "RectTransform", "sizeDelta": [300, 200]},
        {"type": "Image", "color": [1, 1, 1, 0.4]}]})";
    put("scenes/R.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
                             objects + "]}]}");
    // A driver the environment pins (the sanitiser runs pin "dummy": Mesa's unloaded driver
    // reports leaks without symbols) leaves no OpenGL picture to compare with.
    const bool pinned = std::getenv("SDL_VIDEODRIVER") != nullptr;
    auto shoot = [&](bool software, const std::string& dir) {
        if (software) setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto r = testing_support::runGame("--headless --seconds 0 --assets " + assets.string() + " --data-dir " +
                                          (shots / "data").string() + " --screenshot-at 0 " + (shots / dir).string());
        if (software && !pinned) unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(r.exitCode, 0) << r.all();
        return r.err.find("drawing in software") != std::string::npos;
    };
    ASSERT_TRUE(shoot(true, "software"));
    const bool noOpenGL = pinned || shoot(false, "opengl");
    Picture sw, gl;
    sw.s = IMG_Load((shots / "software" / "shot-0000.000.png").string().c_str());
    ASSERT_NE(sw.s, nullptr) << IMG_GetError();
    // Known colours where they belong: the mirrored quad's red quarter is on its right, the
    // upside-down one's at its bottom, the quarter-turned one's at its bottom-left.
    EXPECT_TRUE(isRed(sw.at(640 - 200 + 25, 360 + 180 + 20)));
    EXPECT_TRUE(isRed(sw.at(640 - 25, 360 + 180 - 18)));
    EXPECT_TRUE(isRed(sw.at(640 + 200 - 25, 360 + 180 - 30)));
    if (noOpenGL) GTEST_SKIP() << "no OpenGL to compare with";
    gl.s = IMG_Load((shots / "opengl" / "shot-0000.000.png").string().c_str());
    ASSERT_NE(gl.s, nullptr) << IMG_GetError();
    ASSERT_EQ(sw.s->w, gl.s->w);
    ASSERT_EQ(sw.s->h, gl.s->h);
    long long off = 0, sum = 0;
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < sw.s->h; ++y)
        for (int x = 0; x < sw.s->w; ++x) {
            const SDL_Color a = sw.at(x, y), b = gl.at(x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            sum += d;
            off += d > 8;
            if (d > worst) {
                worst = d;
                wx = x;
                wy = y;
            }
        }
    EXPECT_EQ(off, 0) << "pixels off by more than 8; the worst by " << worst << " at " << wx << ", " << wy;
    EXPECT_LT(static_cast<double>(sum) / (sw.s->w * sw.s->h), 0.5);
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(shots);
}

}  // namespace
