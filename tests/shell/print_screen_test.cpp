/*
 * Takes pictures of a small scene and checks their size, their pixels and the files made from
 * them. PrintScreen captures the screen and puts the picture on the image it is wired to, and
 * MealPhoto goes through a PrintScreen to save a file, with the flash and the mask around it. The
 * last test runs the whole game with scripted touches and counts what is left in its data folder.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/screen.hpp"
#include "shell/print_screen.hpp"

using namespace eng;
using game::MealPhoto;
using game::PrintScreen;

namespace {

// Both components sit on the camera object and find their partners by path, so renaming an object
// here means changing the paths too. The flash and the mask start inactive, which lets the photo
// test see them being shown.
const char* kScene = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "renderMode": "camera"}, {"type": "RectTransform"}],
   "children": [
     {"name": "table", "components": [{"type": "RectTransform", "sizeDelta": [400, 300]},
                                      {"type": "Image", "color": [1, 0.5, 0, 1]}]},
     {"name": "photo", "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}, {"type": "Image"}]},
     {"name": "flash", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]},
                                                     {"type": "Image"}]},
     {"name": "camera", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image"},
        {"type": "PrintScreen", "showImage": "Canvas/photo"},
        {"type": "MealPhoto", "printScreen": "Canvas/camera", "flash": "Canvas/flash", "button": "Canvas/camera",
         "mask": "Canvas/mask"}]},
     {"name": "mask", "active": false, "components": [{"type": "PirntScreenMask"}]}
   ]}
]})";

class PrintScreenTest : public testing_support::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        data = testing_support::makeTempDir("photos");
        // Photos go into a folder beneath the key store's, so the store is opened on a new
        // temporary folder and each test begins with no photos.
        keyStore().open(data);
        scene(kScene);
        camera = world::find("camera");
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override {
        RenderTest::TearDown();
        std::filesystem::remove_all(data);
    }
    std::filesystem::path data;
    Object* camera = nullptr;
};

TEST_F(PrintScreenTest, ThePictureHasTheScreensShapeAtAHeightOf640AndShowsAt80Percent) {
    struct Case {
        // The width is 640 * w / h with the fraction cut off: 1920 x 1080 gives 1137.8 and so
        // 1137, 1024 x 768 gives 853.3 and so 853. An upright 1080 x 1920 screen gives exactly
        // 360.
        int w, h, expect;
    } cases[] = {{1920, 1080, 1137}, {1024, 768, 853}, {1080, 1920, 360}, {1280, 720, 1137}};
    for (auto c : cases) {
        EXPECT_EQ(PrintScreen::captureWidth(c.w, c.h), c.expect);
        screen::setSize(c.w, c.h);
        frame();
        auto* ps = camera->getComponent<PrintScreen>();
        ps->PrintScreenAndShow();
        ASSERT_NE(ps->picture(), nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(ps->picture()->width(), c.expect);
        EXPECT_EQ(ps->picture()->height(), 640);
        Object* photo = world::find("photo");
        EXPECT_EQ(photo->getComponent<RectTransform>()->size().x, c.expect);
        EXPECT_EQ(photo->getComponent<RectTransform>()->size().y, 640);
        // The image takes the picture's full size and only the scale makes it smaller: 1137 x 640
        // shows as about 910 x 512.
        EXPECT_EQ(photo->transform().localScale().x, 0.8f);
        EXPECT_EQ(photo->getComponent<Image>()->sprite, ps->picture()->sprite());
    }
    // A screen without a size gives a width of 0 instead of a division by zero.
    EXPECT_EQ(PrintScreen::captureWidth(0, 0), 0);
}

TEST_F(PrintScreenTest, TheNewerPictureReplacesTheOlder) {
    auto* ps = camera->getComponent<PrintScreen>();
    ps->PrintScreenAndShow();
    Sprite first = world::find("photo")->getComponent<Image>()->sprite;
    // The table turns blue between the two pictures (the first picture put away).
    world::find("table")->getComponent<Image>()->color = {0, 0, 1, 1};
    // Left up, the first picture would lie over the table and be captured in the second one.
    world::find("photo")->setActive(false);
    ps->PrintScreenAndShow();
    Sprite second = world::findPath("Canvas/photo")->getComponent<Image>()->sprite;
    EXPECT_FALSE(first == second);
    const auto& px = ps->picture()->pixels();
    int w = ps->picture()->width();
    // The point is 150 canvas units right of the middle, turned into pixels by 640 / 720, which
    // makes about 133. The table reaches 200 units to that side and the camera button only 50, so
    // the point lies on the table alone.
    auto mid = testing_support::pixelAt(px, w, 640, w / 2.0f + 150 * 640 / 720.0f, 320);  // table, beside the button
    EXPECT_TRUE(testing_support::near(mid, 0, 0, 1)) << mid;
}

TEST_F(PrintScreenTest, EachPhotoIsANewFileInThePhotosFolder) {
    auto* mp = camera->getComponent<MealPhoto>();
    mp->TakePhoto();
    std::string a = mp->lastFile();
    mp->TakePhoto();
    std::string b = mp->lastFile();
    ASSERT_FALSE(a.empty());
    // The two photos are taken with no frame between them, so names that differed only from one
    // frame to the next would clash here.
    EXPECT_NE(a, b);
    EXPECT_EQ(std::filesystem::path(a).parent_path(), data / "photos");
    for (auto& f : {a, b}) {
        // Loading the file back proves that it holds a whole image and not just that a name was
        // handed out. The surface belongs to the caller and has to be freed.
        SDL_Surface* s = IMG_Load(f.c_str());
        ASSERT_NE(s, nullptr) << f;
        EXPECT_EQ(s->h, 640);
        SDL_FreeSurface(s);
    }
    // The camera button is not in the picture, the flash shows and fades, the mask is up.
    EXPECT_TRUE(camera->activeSelf());
    EXPECT_TRUE(world::findPath("Canvas/mask")->activeSelf());
    EXPECT_TRUE(world::findPath("Canvas/flash")->activeSelf());
    frames(40);
    EXPECT_FALSE(world::findPath("Canvas/flash")->activeSelf());
    // The flash has gone by itself after 40 frames, but the mask stays up until the photo is
    // closed.
    mp->ClosePhoto();
    EXPECT_FALSE(world::findPath("Canvas/mask")->activeSelf());
}

TEST(MealPhotoName, NeverTheNameOfAPhotoAlreadyThere) {
    auto dir = testing_support::makeTempDir("names");
    std::string first = MealPhoto::freeName(dir.string());
    // Creating the file is what takes the name; the next call has to see it on disk and choose
    // another.
    std::ofstream(first) << "x";
    std::string second = MealPhoto::freeName(dir.string());
    EXPECT_NE(first, second);
    std::ofstream(second) << "x";
    EXPECT_NE(MealPhoto::freeName(dir.string()), second);
    std::filesystem::remove_all(dir);
}

}  // namespace

#include "app/game_run.hpp"

namespace {

// A child taps the camera in each finale twice: two photos, the shutter each time, and the
// finale goes on to its end.
TEST(FinalePhoto, TheCameraButtonKeepsEachPhotoOfTheMeal) {
    // The script taps the camera at 3.0 s, the photo shown at 3.6 s and the camera again at 4.0 s.
    // The run of 6 seconds leaves almost two after the last tap for the finale to go on.
    for (const char* scene : {"Hotdog_5", "Wing_5"}) {
        auto data = testing_support::makeTempDir("finale-photo");
        auto r = testing_support::runGame(std::string("--headless --trace --seconds 6 --scene ") + scene +
                                              " --data-dir " + data.string(),
                                          "3.0 down @camera\n3.1 up @camera\n3.6 down @photo\n3.7 up @photo\n"
                                          "4.0 down @camera\n4.1 up @camera\n");
        EXPECT_EQ(r.exitCode, 0) << r.all();
        EXPECT_EQ(r.count("sound shutter"), 2u) << scene << "\n" << r.all();
        int photos = 0;
        // Each .png adds 1 and other files add 0. If the photos folder was never made, the
        // iterator throws and the test fails before the count is compared.
        for (auto& e : std::filesystem::directory_iterator(data / "photos")) photos += e.path().extension() == ".png";
        EXPECT_EQ(photos, 2) << scene;
        std::filesystem::remove_all(data);
    }
}

}  // namespace
