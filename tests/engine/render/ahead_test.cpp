// Pictures rasterised ahead of their first draw: a scene's while the one before it runs or a
// background load holds it, and the sizes a scale tween takes a sprite through. What is drawn
// must be what the draw would have rasterised itself; only when the work is done changes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/host/host.hpp"
#include "engine/render/ahead.hpp"
#include "engine/ui/ui.hpp"
#include "engine/store/key_store.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_fixture.hpp"

using namespace eng;
using testing_support::sceneWith;
using testing_support::svgRect;

namespace {

// A picture with detail at every scale, so a texture of the wrong size shows in the pixels.
std::string rings(int w, int h, const std::string& a, const std::string& b) {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                    "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
                    std::to_string(h) + "\">";
    for (int r = std::max(w, h); r > 2; r -= 5)
        s += "<circle cx=\"" + std::to_string(w / 2) + "\" cy=\"" + std::to_string(h / 2) + "\" r=\"" +
             std::to_string(r / 2) + "\" fill=\"" + ((r / 5) % 2 ? a : b) + "\"/>";
    return s + "</svg>";
}

std::string image(const std::string& name, const std::string& sprite, const std::string& more = "") {
    return R"({"name": ")" + name + R"(")" + more + R"(, "components": [{"type": "Image", "sprite": ")" +
           sprite + R"("}]})";
}

// Sizes and sprites a scene's code gives its pictures as it starts, which its file cannot tell:
// the types tell the registry.
struct AheadPopsIn : Component {
    static constexpr Vec3 kFrom{0, 0, 1};
    void Start() override {
        object().transform().setLocalScale(kFrom);
        tweens::scale(object(), {1, 1, 1}, 0.4f).setEase(tw::Ease::OutBack);
    }
};
ENG_COMPONENT(AheadPopsIn) {
    Vec3 lo, hi;
    tweens::reach(AheadPopsIn::kFrom, {1, 1, 1}, tw::Ease::OutBack, lo, hi);
    t.drawnScaled(lo, hi);
}
struct AheadShowsChoice : Component {
    static inline std::string choice = "Sprite/wide";  // a stored choice
    void Start() override {
        auto* img = object().child(0)->getComponent<Image>();
        img->setSprite(Sprite::load(choice));
        img->setNativeSize();
    }
};
ENG_COMPONENT(AheadShowsChoice) {
    t.shows([](const json&, std::vector<std::string>& names) { names.push_back(AheadShowsChoice::choice); });
}

// Opens a dialog (a prefab on a canvas of its own) when tapped.
struct AheadOpensDialog : Component {};
ENG_COMPONENT(AheadOpensDialog) {
    t.shows([](const json&, std::vector<std::string>& names) { names.push_back("prefabs/AheadDialog"); });
}

class AheadTest : public testing_support::RenderTest {
  protected:
    void TearDown() override {
        renderer().holdPictureWorker(false);
        RenderTest::TearDown();
    }
    // Frames until the worker has made every picture asked for (the test's own bound, not a
    // timing claim: a loaded machine only makes it take longer).
    void settle() {
        frame();  // what was asked for this frame is noticed
        testing_support::waitUntil([&] { return renderer().picturesInFlight() == 0; }, [&] {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ASSERT_EQ(renderer().picturesInFlight(), 0);
        frame();  // their textures
    }
    // The next frame drawn, as render() draws it.
    void drawnFrame() {
        renderer().requestFrame();
        frame();
    }
    std::vector<std::uint8_t> picture() {
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(renderer().readPixels(px, w, h));
        return px;
    }
    // Scene "B" as the cache-cold draw of today shows it on its first frame.
    std::vector<std::uint8_t> coldFirstFrameOf(const std::string& name) {
        renderer().clearCaches();
        eng::scenes::activateNow(name);
        renderer().holdPictureWorker(true);  // nothing ahead for this one
        drawnFrame();
        auto px = picture();
        renderer().holdPictureWorker(false);
        engine::reset();
        renderer().clearCaches();
        return px;
    }

    // The frames of a scale tween to full size on the object `name` of `sceneJson`, played with
    // the worker held (every draw makes its own textures) or free (the sizes of the way made
    // ahead), and the textures the draws counted in `drawn` and `ahead` over them.
    struct ScaleRun {
        std::vector<std::vector<std::uint8_t>> frames;
        int drawn = 0, ahead = 0;
    };
    ScaleRun playScale(const std::string& sceneJson, const std::string& name, float seconds,
                       int frames, bool held, int render::FrameStats::*drawn,
                       int render::FrameStats::*ahead) {
        ScaleRun run;
        scene(sceneJson);
        Object* obj = world::find(name);
        EXPECT_NE(obj, nullptr);
        if (!obj) return run;
        renderer().holdPictureWorker(held);
        tweens::scale(*obj, {1, 1, 1}, seconds).setEase(tw::Ease::OutBack);
        frame();
        drawnFrame();  // the first size, drawn at once; the sizes of the way queued
        run.frames.push_back(picture());
        // The worker's own time, with the game stopped (scene files are read only by frames).
        testing_support::waitUntil([&] { return held || renderer().picturesBeingMade() == 0; },
                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        for (int i = 0; i < frames; ++i) {
            drawnFrame();
            run.frames.push_back(picture());
            run.drawn += renderer().stats().*drawn;
            run.ahead += renderer().stats().*ahead;
        }
        EXPECT_FLOAT_EQ(obj->transform().localScale().x, 1);
        renderer().holdPictureWorker(false);
        engine::reset();
        renderer().clearCaches();
        return run;
    }
    // The run made ahead rasterised nothing itself, took as many textures ready-made as the
    // other drew itself, and every frame of it is the picture of the same frame of the other.
    static void expectTakenReadyMade(const ScaleRun& made, const ScaleRun& drawn) {
        EXPECT_EQ(made.drawn, 0);
        EXPECT_EQ(made.ahead, drawn.drawn);
        ASSERT_EQ(made.frames.size(), drawn.frames.size());
        for (size_t i = 0; i < made.frames.size(); ++i)
            EXPECT_TRUE(made.frames[i] == drawn.frames[i]) << "frame " << i;
    }

    const std::string sprites_ =
        image("big", "Sprite/big") + "," + image("wide", "Sprite/wide", R"(, "position": [-300, 200, 0], "scale": [1.6, 1.6, 1])") +
        "," + image("small", "Sprite/small", R"(, "position": [300, -200, 0], "scale": [0.6, 0.7, 1])");
    void writeSprites() {
        write("Sprite/big.svg", rings(700, 500, "#e04040", "#f0e0a0"));
        write("Sprite/wide.svg", rings(300, 120, "#4040e0", "#a0f0e0"));
        write("Sprite/small.svg", rings(90, 90, "#40a040", "#202020"));
    }
};

// The loading bar's case: the next scene is read in the background and held back; its
// pictures are made meanwhile, so its first frame rasterises nothing and shows what a cold
// first frame shows.
TEST_F(AheadTest, ABackgroundLoadsPicturesAreReadyOnItsFirstFrame) {
    writeSprites();
    write("scenes/B.json", sceneWith(sprites_));
    write("scenes/A.json", sceneWith(""));
    const auto cold = coldFirstFrameOf("B");

    scene(sceneWith(""));  // some other scene is running
    auto load = scenes::loadAsync("B");
    ASSERT_TRUE(load);
    load->allowSceneActivation = false;
    settle();
    load->allowSceneActivation = true;
    drawnFrame();
    ASSERT_EQ(scenes::activeName(), "B");
    EXPECT_EQ(renderer().stats().rasterised, 0);
    EXPECT_EQ(renderer().stats().madeAhead, 3);
    EXPECT_EQ(picture(), cold);
}

// A running scene names the scenes its buttons lead to: theirs are made while it runs.
TEST_F(AheadTest, TheScenesAFileLeadsToArePreparedWhileItRuns) {
    writeSprites();
    write("scenes/B.json", sceneWith(sprites_));
    const std::string a = sceneWith(
        R"({"name": "next", "components": [{"type": "RectTransform", "sizeDelta": [80, 80]},
            {"type": "Image"}, {"type": "Button", "onClick": [{"target": "nav", "op": "LoadSceneByName", "arg": "B"}]}]})",
        R"({"name": "nav", "components": [{"type": "LoadScene"}]},)");
    write("scenes/A.json", a);
    const auto cold = coldFirstFrameOf("B");

    ASSERT_TRUE(scenes::activateNow("A"));
    frame();
    settle();
    scenes::load("B");
    drawnFrame();
    ASSERT_EQ(scenes::activeName(), "B");
    EXPECT_EQ(renderer().stats().rasterised, 0);
    EXPECT_EQ(renderer().stats().madeAhead, 3);
    EXPECT_EQ(picture(), cold);
}

// What the scene's code does as it starts: a picture popping in from nothing, a stored choice
// shown instead of the file's sprite, and the choice changed while the scene before runs.
TEST_F(AheadTest, ACodeSizedOrCodeNamedFirstFrameRasterisesNothing) {
    writeSprites();
    write("Sprite/other.svg", rings(200, 150, "#a020e0", "#f0f0f0"));
    write("scenes/B.json", sceneWith(
        R"({"name": "pop", "position": [-200, 0, 0], "components": [{"type": "Image", "sprite": "Sprite/big"}, {"type": "AheadPopsIn"}]},
           {"name": "choice", "position": [300, 0, 0], "scale": [1.3, 1.3, 1], "components": [{"type": "AheadShowsChoice"}],
            "children": [{"name": "pic", "components": [{"type": "Image", "sprite": "Sprite/small"}]}]})"));
    write("scenes/A.json", sceneWith(
        R"({"name": "next", "components": [{"type": "RectTransform", "sizeDelta": [80, 80]},
            {"type": "Image"}, {"type": "Button", "onClick": [{"target": "nav", "op": "LoadSceneByName", "arg": "B"}]}]})",
        R"({"name": "nav", "components": [{"type": "LoadScene"}]},)"));
    struct Case {
        const char* name;
        const char* choiceWhenRead;
        const char* choiceShown;
    } cases[] = {
        {"as the file and the types tell", "Sprite/wide", "Sprite/wide"},
        {"the choice changed after the files were read", "Sprite/wide", "Sprite/other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AheadShowsChoice::choice = c.choiceShown;
        const auto cold = coldFirstFrameOf("B");
        AheadShowsChoice::choice = c.choiceWhenRead;
        ASSERT_TRUE(scenes::activateNow("A"));
        frame();
        settle();
        if (AheadShowsChoice::choice != c.choiceShown) {
            AheadShowsChoice::choice = c.choiceShown;
            render::readAheadAgain();
            settle();
        }
        scenes::load("B");
        drawnFrame();
        ASSERT_EQ(scenes::activeName(), "B");
        EXPECT_EQ(renderer().stats().rasterised, 0);
        EXPECT_EQ(picture(), cold);
        // The pop-in's way up, every size step of it made ahead.
        int rasterised = 0;
        for (int i = 0; i < 30; ++i) {
            drawnFrame();
            rasterised += renderer().stats().rasterised;
        }
        EXPECT_EQ(rasterised, 0);
        EXPECT_FLOAT_EQ(world::find("pop")->transform().localScale().x, 1);
        engine::reset();
        renderer().clearCaches();
    }
    AheadShowsChoice::choice = "Sprite/wide";
}

// A dialog the scene's code opens on a tap, on a canvas of its own and popping in from nothing:
// made while the scene before runs, so the frame that opens it rasterises nothing.
TEST_F(AheadTest, ADialogCodeOpensIsMadeAheadOnItsOwnCanvas) {
    writeSprites();
    write("Dialogs/panel.svg", rings(300, 120, "#4040e0", "#a0f0e0"));  // a folder of its own, as the ads'
    write("prefabs/AheadDialog.json", R"({"name": "dialog", "components": [{"type": "Canvas"}], "children": [
        {"name": "panel", "scale": [1.4, 1.4, 1], "components": [{"type": "Image", "sprite": "Dialogs/panel"}, {"type": "AheadPopsIn"}]}]})");
    write("scenes/B.json", sceneWith(R"({"name": "item", "scale": [0.1, 0.1, 1], "components": [{"type": "RectTransform", "sizeDelta": [80, 80]},
        {"type": "Image"}, {"type": "AheadOpensDialog"}]})"));
    write("scenes/A.json", sceneWith(
        R"({"name": "next", "components": [{"type": "RectTransform", "sizeDelta": [80, 80]},
            {"type": "Image"}, {"type": "Button", "onClick": [{"target": "nav", "op": "LoadSceneByName", "arg": "B"}]}]})",
        R"({"name": "nav", "components": [{"type": "LoadScene"}]},)"));
    auto opened = [&](bool ahead) {
        ASSERT_TRUE(scenes::activateNow("A"));
        frame();
        if (ahead) settle();
        renderer().holdPictureWorker(!ahead);
        scenes::load("B");
        drawnFrame();
        ASSERT_TRUE(instantiatePrefab("prefabs/AheadDialog"));
        frame();  // its Start
        drawnFrame();
    };
    opened(false);
    ASSERT_GT(renderer().stats().rasterised, 0);
    const auto cold = picture();
    renderer().holdPictureWorker(false);
    engine::reset();
    renderer().clearCaches();
    opened(true);
    EXPECT_EQ(renderer().stats().rasterised, 0);
    EXPECT_EQ(picture(), cold);
}

// The switch does not wait for the worker: pictures not made yet are made by the draw that
// needs them (or waited for when the worker is on them), and the frame is the same picture.
TEST_F(AheadTest, PicturesAskedForBeforeTheyAreMadeAreStillRight) {
    writeSprites();
    write("scenes/B.json", sceneWith(sprites_));
    const auto cold = coldFirstFrameOf("B");
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "worker held: nothing made yet" : "worker racing the switch");
        scene(sceneWith(""));
        renderer().holdPictureWorker(held);
        auto load = scenes::loadAsync("B");
        ASSERT_TRUE(load);
        frame();  // the background load is noticed
        frame();  // its file is read and its pictures queued
        drawnFrame();
        ASSERT_EQ(scenes::activeName(), "B");
        const render::FrameStats st = renderer().stats();
        EXPECT_EQ(st.rasterised + st.madeAhead, 3);
        if (held) {
            EXPECT_EQ(st.rasterised, 3);
        }
        EXPECT_EQ(picture(), cold);
        renderer().holdPictureWorker(false);
        engine::reset();
        renderer().clearCaches();
    }
}

// A backdrop copied by blits is a texture stored BGRA, swapped where the picture is made: made
// ahead, run by the draw that wanted it before the worker got to it, or rasterised by the draw,
// it shows the same pixels, copied or drawn.
TEST_F(AheadTest, AnOpaqueBackdropMadeAnyWayShowsItsOwnColours) {
    // Red and blue apart everywhere, so texels swapped once too often or too few show.
    std::string back = rings(1280, 720, "#f01830", "#2060d0");
    back.insert(back.find('>') + 1, R"(<rect width="1280" height="720" fill="#40c090"/>)");
    write("Sprite/back.svg", back);
    write("Sprite/front.svg", rings(300, 200, "#e0a020", "#3010f0"));
    const std::string sized = R"(, "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]}, )"
                              R"({"type": "Image", "sprite": "Sprite/back"}]})";
    write("scenes/B.json", sceneWith(R"({"name": "back")" + sized + "," +
                                     image("front", "Sprite/front", R"(, "position": [200, -100, 0])")));
    const auto cold = coldFirstFrameOf("B");
    const bool gl = !platform().software();
    struct Case {
        const char* what;
        bool held;  // the worker starts nothing: the switch's draw runs the jobs itself
        bool blits;
    } cases[] = {
        {"made ahead, copied", false, true},
        {"made ahead, drawn", false, false},
        {"run by the draw that wanted it, copied", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer().setOpaqueBlit(c.blits);
        scene(sceneWith(""));
        renderer().holdPictureWorker(c.held);
        auto load = scenes::loadAsync("B");
        ASSERT_TRUE(load);
        load->allowSceneActivation = false;
        if (c.held) {
            frame();
            frame();  // its file is read and its pictures queued
        } else {
            settle();
        }
        load->allowSceneActivation = true;
        drawnFrame();
        ASSERT_EQ(scenes::activeName(), "B");
        const render::FrameStats st = renderer().stats();
        EXPECT_EQ(st.rasterised + st.madeAhead, 2);
        EXPECT_EQ(st.madeAhead, c.held ? 0 : 2);
        EXPECT_EQ(st.blits > 0, gl && c.blits) << st.blits;
        EXPECT_TRUE(picture() == cold);
        renderer().setOpaqueBlit(true);
        renderer().holdPictureWorker(false);
        engine::reset();
        renderer().clearCaches();
    }
}

// A scale-in from nothing crosses a size step every few frames; the steps it will pass through
// are made ahead, so the draws take them instead of rasterising each one, and every frame of
// the way is the picture the draws make themselves.
TEST_F(AheadTest, AScaleInTakesItsSizeStepsReadyMade) {
    write("Sprite/pop.svg", rings(400, 400, "#e0a020", "#602000"));
    auto play = [&](bool held) {
        return playScale(sceneWith(image("pop", "Sprite/pop", R"(, "scale": [0, 0, 1])")), "pop",
                         0.5f, 40, held, &render::FrameStats::rasterised,
                         &render::FrameStats::madeAhead);
    };
    const ScaleRun drawnThemselves = play(true);
    const ScaleRun madeAhead = play(false);
    EXPECT_GT(drawnThemselves.drawn, 3);  // a texture every few frames of the way up
    expectTakenReadyMade(madeAhead, drawnThemselves);
}

// The worker is stopped and joined with work still queued (a cache clear, as at a platform
// close or shutdown); drawing afterwards is unaffected.
TEST_F(AheadTest, TheWorkerStopsWithWorkQueued) {
    for (int i = 0; i < 8; ++i) write("Sprite/s" + std::to_string(i) + ".svg", rings(600, 400, "#101010", "#f0f0f0"));
    std::string kids;
    for (int i = 0; i < 8; ++i) kids += (i ? "," : "") + image("s" + std::to_string(i), "Sprite/s" + std::to_string(i));
    write("scenes/B.json", sceneWith(kids));
    scene(sceneWith(""));
    auto load = scenes::loadAsync("B");
    ASSERT_TRUE(load);
    load->allowSceneActivation = false;
    frame();
    frame();
    EXPECT_GT(renderer().picturesInFlight(), 0);
    renderer().clearCaches();
    EXPECT_EQ(renderer().picturesInFlight(), 0);
    load->allowSceneActivation = true;
    drawnFrame();
    EXPECT_EQ(scenes::activeName(), "B");
    EXPECT_EQ(renderer().stats().rasterised, 8);
}

// A sprite that cannot be drawn in a prepared scene: one log line, as when it is drawn
// unprepared, and the placeholder.
TEST_F(AheadTest, ABrokenSpriteInAPreparedSceneLogsOnceAndShowsThePlaceholder) {
    write("Sprite/gone.svg", svgRect(200, 200, "#00ff00"));
    writeSprites();
    write("scenes/B.json", sceneWith(sprites_ + "," + image("gone", "Sprite/gone")));
    scene(sceneWith(""));
    renderer().holdPictureWorker(true);
    auto load = scenes::loadAsync("B");
    ASSERT_TRUE(load);
    load->allowSceneActivation = false;
    frame();
    frame();
    ASSERT_GT(renderer().picturesInFlight(), 0);
    // Gone after its picture was asked for, before it was made.
    std::filesystem::remove(assets / "Sprite/gone.svg");
    renderer().holdPictureWorker(false);
    settle();
    log::Capture cap;
    load->allowSceneActivation = true;
    for (int i = 0; i < 3; ++i) drawnFrame();
    EXPECT_EQ(cap.count("sprite Sprite/gone"), 1u);
    snap();
    testing_support::Rgba c = at(640, 360);  // the placeholder's soft magenta, on top
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.g, 160);
    EXPECT_GT(c.b, 180);
}

// Pictures the game names only in code (a frame of an animation, a topping laid on when tapped):
// it says ahead what it will show and where, and the worker makes it while the scene runs.
class AnnouncedTest : public AheadTest {
  protected:
    void SetUp() override {
        AheadTest::SetUp();
        write("Sprite/pop.svg", rings(400, 300, "#e0a020", "#602000"));
        write("Sprite/small.svg", rings(90, 90, "#40a040", "#202020"));
    }
    // A layer that new pictures are laid on, and an image whose sprite is swapped; nothing of an
    // earlier run cached.
    void open() {
        engine::reset();
        renderer().clearCaches();
        scene(sceneWith(R"({"name": "layer", "position": [-200, 0, 0], "scale": [1.6, 1.6, 1]},
            {"name": "pic", "position": [300, 100, 0], "components": [
              {"type": "RectTransform", "sizeDelta": [300, 200]}, {"type": "Image", "sprite": "Sprite/small"}]})"));
        drawnFrame();
    }
    enum class Shown { NewChildAtItsOwnSize, SwappedIntoTheImage };
    // Shows Sprite/pop as the game does: a new child of the layer at its native size, or the
    // image's sprite swapped (its rectangle kept).
    void show(Shown how) {
        Sprite pop = Sprite::load("Sprite/pop");
        if (how == Shown::NewChildAtItsOwnSize) {
            Object* o = Object::create("laid", world::find("layer"));
            o->addComponent<RectTransform>();
            auto* img = o->addComponent<Image>();
            img->setSprite(pop);
            img->setNativeSize();
        } else {
            world::find("pic")->getComponent<Image>()->setSprite(pop);
        }
    }
    // The picture of the frame that first shows it, with nothing made ahead.
    std::vector<std::uint8_t> shownCold(Shown how) {
        renderer().holdPictureWorker(true);
        show(how);
        drawnFrame();
        EXPECT_EQ(renderer().stats().rasterised, 1);
        auto px = picture();
        renderer().holdPictureWorker(false);
        return px;
    }
};

TEST_F(AnnouncedTest, AnAnnouncedPictureIsMadeAheadAtTheSizeStepItsDrawTakes) {
    struct Case {
        const char* name;
        Shown how;
        const char* where;
        Vec2 size;
    } cases[] = {
        {"a new child at its own size, on a scaled layer", Shown::NewChildAtItsOwnSize, "layer", {}},
        {"swapped into an image, in its rectangle", Shown::SwappedIntoTheImage, "pic", {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const auto cold = shownCold(c.how);
        open();
        render::announce(*world::find(c.where), "Sprite/pop", c.size);
        settle();
        show(c.how);
        drawnFrame();
        EXPECT_EQ(renderer().stats().rasterised, 0);
        EXPECT_EQ(renderer().stats().madeAhead, 1);
        EXPECT_EQ(picture(), cold);
    }
}

// Making a texture of a few pixels costs the call, not its pixels: a rate learnt from one once
// priced every big picture out of the room after a frame, so each was made into a texture by the
// draw that needed it (a scene switch's long frame).
TEST_F(AnnouncedTest, ABigPictureMadeAfterATinyOneIsATextureBeforeItsDraw) {
    write("Sprite/dot.svg", rings(2, 2, "#e04040", "#202020"));
    open();
    render::announce(*world::find("layer"), "Sprite/dot", {});
    settle();
    render::announce(*world::find("layer"), "Sprite/pop", {});
    settle();
    show(Shown::NewChildAtItsOwnSize);
    drawnFrame();
    EXPECT_EQ(renderer().stats().rasterised, 0);
    EXPECT_EQ(renderer().stats().madeAhead, 1);
    EXPECT_EQ(renderer().stats().texturedByPass, 0);
}

// An announcement that turns out wrong costs only the worker's time: the draw makes its own
// picture, the same one, and nothing is logged (a missing sprite is the showing's to report).
TEST_F(AnnouncedTest, AWrongAnnouncementChangesNoPictureAndLogsNothing) {
    struct Case {
        const char* name;
        const char* sprite;
        Vec2 size;
    } cases[] = {
        {"another size", "Sprite/pop", {40, 30}},
        {"a sprite that is never shown", "Sprite/small", {}},
        {"a sprite that does not exist", "Sprite/nowhere", {}},
        {"a name outside the sprites", "../scenes/T", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const auto cold = shownCold(Shown::NewChildAtItsOwnSize);
        open();
        log::Capture cap;
        render::announce(*world::find("layer"), c.sprite, c.size);
        settle();
        show(Shown::NewChildAtItsOwnSize);
        drawnFrame();
        EXPECT_EQ(renderer().stats().rasterised, 1);
        EXPECT_EQ(renderer().stats().madeAhead, 0);
        EXPECT_EQ(picture(), cold);
        EXPECT_TRUE(cap.lines().empty()) << cap.lines().front();
    }
}

// ------------------------------------------------------------------ texts and compositions

std::string textObject(const std::string& name, const std::string& text, const std::string& more,
                       const std::string& at = R"(, "position": [0, 0, 0])") {
    return R"({"name": ")" + name + R"(")" + at + R"(, "components": [{"type": "RectTransform", "sizeDelta": [420, 120]},
        {"type": "Text", "text": ")" + text + R"(")" + more + "}]}";
}

// Texts of every kind the draw keys apart: plain, outlined, wrapped and aligned, book weight,
// under a scaled parent.
const std::string kTexts =
    textObject("plain", "Snack Shack", R"(, "fontSize": 40)", R"(, "position": [-300, 250, 0])") + "," +
    textObject("outlined", "12", R"(, "fontSize": 56, "outlineColor": "#3b2418", "outlineWidth": 4)",
               R"(, "position": [300, 250, 0])") + "," +
    textObject("wrapped", "Fries, hot dogs and wings for everyone", R"(, "fontSize": 30, "alignment": "left")",
               R"(, "position": [-300, 0, 0])") + "," +
    textObject("book", "Tell us!", R"(, "fontSize": 36, "bold": false, "alignment": "right")",
               R"(, "position": [300, 0, 0])") + "," +
    R"({"name": "shrunk", "position": [0, -220, 0], "scale": [0.7, 0.7, 1], "children": [)" +
    textObject("inner", "233", R"(, "fontSize": 44, "outlineColor": [0.2, 0.1, 0, 1], "outlineWidth": 3)") + "]}";
constexpr int kTextTextures = 7;  // the outlined ones are two each

class TextsAheadTest : public AheadTest {
  protected:
    void TearDown() override {
        render::ahead::forget("B");
        AheadTest::TearDown();
    }
    // B's first frame drawn cold, after `code` did to it what the scene's code would.
    template <class F>
    std::vector<std::uint8_t> coldWith(F code) {
        renderer().clearCaches();
        render::clearLayerCache();
        renderer().holdPictureWorker(true);
        eng::scenes::activateNow("B");
        code();
        drawnFrame();
        auto px = picture();
        renderer().holdPictureWorker(false);
        engine::reset();
        renderer().clearCaches();
        render::clearLayerCache();
        return px;
    }
    // B held back by a background load until everything asked for is made, then shown: the
    // switch runs without a picture, `code` acts, and the next frame is drawn.
    template <class F>
    void aheadWith(F code, bool wait = true) {
        scene(sceneWith(""));
        auto load = scenes::loadAsync("B");
        ASSERT_TRUE(load);
        load->allowSceneActivation = false;
        if (wait) {
            settle();
        } else {
            frame();  // the background load is noticed
            frame();  // its file is read and its texts queued
        }
        load->allowSceneActivation = true;
        frame();
        ASSERT_EQ(scenes::activeName(), "B");
        code();
        drawnFrame();
    }
    static Text& textAt(const std::string& path) {
        Object* o = world::findPath(path);
        EXPECT_TRUE(o) << path;
        return *o->getComponent<Text>();
    }
};

// A scene's texts are made on the worker while the scene before runs: its first frame makes
// none itself and shows exactly what a cold first frame shows.
TEST_F(TextsAheadTest, AFilesTextsAreTakenReadyMadeByTheFirstFrame) {
    write("scenes/B.json", sceneWith(kTexts));
    const auto cold = coldWith([] {});
    aheadWith([] {});
    EXPECT_EQ(renderer().stats().texts, 0);
    EXPECT_EQ(renderer().stats().textsAhead, kTextTextures);
    EXPECT_TRUE(picture() == cold);
}

// What is drawn is the text as it is when drawn: a string changed (or a size grown) after it
// was made ahead is made by the draw, and one the worker has not started is made by the draw
// with its own font.
TEST_F(TextsAheadTest, ATextThatChangesOrIsNotMadeYetStillDrawsRight) {
    write("scenes/B.json", sceneWith(kTexts));
    struct Case {
        const char* name;
        bool hold;  // the worker starts nothing
        void (*code)();
        int drawnItself, textures;
    };
    const Case cases[] = {
        {"as in the file, the worker held", true, [] {}, kTextTextures, kTextTextures},
        {"a new string", false, [] { textAt("Canvas/plain").text = "Hot dogs"; }, 1, kTextTextures},
        {"a new size", false, [] { textAt("Canvas/outlined").fontSize = 60; }, 2, kTextTextures},
        {"an outline added", false,
         [] {
             textAt("Canvas/book").outlineColor = {0, 0, 0, 1};
             textAt("Canvas/book").outlineWidth = 2;
         },
         1, kTextTextures + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cold = coldWith(c.code);
        renderer().holdPictureWorker(c.hold);
        aheadWith(c.code, !c.hold);
        EXPECT_EQ(renderer().stats().texts, c.drawnItself);
        EXPECT_EQ(renderer().stats().texts + renderer().stats().textsAhead, c.textures);
        EXPECT_TRUE(picture() == cold);
        renderer().holdPictureWorker(false);
        engine::reset();
        renderer().clearCaches();
    }
}

// A text under a scale tween (a pressed button's number, a count popping in) changes pixel size
// every few frames; the sizes of the way are made ahead, so the draws take them, and every frame
// is the picture the draws make themselves.
TEST_F(TextsAheadTest, ATextScalingTakesItsSizesReadyMade) {
    auto play = [&](bool held) {
        return playScale(
            sceneWith(textObject(
                "count", "3", R"(, "fontSize": 60, "outlineColor": "#3b2418", "outlineWidth": 4)",
                R"(, "position": [0, 0, 0], "scale": [1.4, 1.4, 1])")),
            "count", 0.35f, 30, held, &render::FrameStats::texts, &render::FrameStats::textsAhead);
    };
    const ScaleRun drawnThemselves = play(true);
    const ScaleRun madeAhead = play(false);
    EXPECT_GT(drawnThemselves.drawn, 10);  // two textures for each pixel size of the way
    expectTakenReadyMade(madeAhead, drawnThemselves);
}

// What only code knows, said ahead: the string a text will get, copies of an object made under
// another (their texts and pictures), and a composed picture an image will show. The first
// frame after the code acted rasterises nothing, and the composition made on the worker is the
// one the draw makes, its missing layer logged once either way.
TEST_F(TextsAheadTest, WhatCodeSaysAheadIsReadyAndTheSamePixels) {
    writeSprites();
    write("Sprite/comp.sprite.json", R"({"size": [200, 160], "layers": [
        {"sprite": "Sprite/big", "x": 100, "y": 80, "w": 200, "h": 160},
        {"sprite": "Sprite/nothing", "x": 50, "y": 50, "w": 40, "h": 40},
        {"sprite": "Sprite/small", "x": 60, "y": 50, "w": 70, "h": 70, "turn": 30, "flip": true}]})");
    write("scenes/B.json", sceneWith(
        textObject("score", "0", R"(, "fontSize": 48)", R"(, "position": [-400, 250, 0])") + "," +
        R"({"name": "template", "active": false, "scale": [1.2, 1.2, 1], "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}],
            "children": [{"name": "Image", "components": [{"type": "Image", "sprite": "Sprite/small"}]},
                         )" + textObject("Text", "1", R"(, "fontSize": 40, "outlineColor": "#3b2418", "outlineWidth": 4)") + R"(]},
          {"name": "row", "position": [-200, -150, 0], "scale": [0.8, 0.8, 1]},
          {"name": "pic", "position": [250, 50, 0], "components": [{"type": "RectTransform", "sizeDelta": [300, 240]}, {"type": "Image"}]})"));
    render::ahead::texts("B", "Canvas/score", {"42"});
    render::ahead::copies("B", "Canvas/template", "Canvas/row", {"7", "8", "9"}, {"Sprite/wide"});
    render::ahead::sprites("B", "Canvas/pic", {"Sprite/comp"});
    auto code = [] {
        textAt("Canvas/score").text = "42";
        Object* templ = world::findPath("Canvas/template");
        Object* row = world::findPath("Canvas/row");
        ASSERT_TRUE(templ && row);
        for (int i = 0; i < 3; ++i) {
            Object* b = Object::instantiate(*templ, row);
            b->transform().setLocalPosition({120.0f * static_cast<float>(i), 0, 0});
            b->setActive(true);
            b->find("Text")->getComponent<Text>()->text = std::to_string(7 + i);
            if (i == 2) b->find("Image")->getComponent<Image>()->sprite = Sprite::load("Sprite/wide");
        }
        world::findPath("Canvas/pic")->getComponent<Image>()->sprite = Sprite::load("Sprite/comp");
    };
    std::vector<std::string> lines;
    const int sink = log::addSink([&](const std::string& l) {
        if (l.find("comp: layer 1") != std::string::npos) lines.push_back(l);
    });
    const auto cold = coldWith(code);
    EXPECT_EQ(lines.size(), 1u);
    lines.clear();
    res::clearCache();
    aheadWith(code);
    log::removeSink(sink);
    EXPECT_EQ(lines.size(), 1u);
    const render::FrameStats st = renderer().stats();
    EXPECT_EQ(st.rasterised, 0);
    EXPECT_EQ(st.texts, 0);
    EXPECT_EQ(st.textsAhead, 1 + 3 * 2);
    EXPECT_EQ(st.madeAhead, 3);  // the copies' two pictures and the composition
    EXPECT_TRUE(picture() == cold);
}

// The game's own scenes, each held back by a background load while its pictures are made: every
// sprite its first frame shows is ready, so the switch rasterises nothing. The estimate from
// the files meeting the real art, sizes and prefabs (and the components' own Awake and Start).
class GameScenesAheadTest : public AheadTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        AheadTest::SetUp();
        res::setRoots({SS_ASSETS_DIR, assets});
        ASSERT_TRUE(scenes::loadBuildList());
        data_ = testing_support::makeTempDir("ahead");
        keyStore().open(data_);
        audio::open(true);
        host::setCurrent(std::make_shared<host::ScriptedHost>());
        ASSERT_TRUE(instantiatePrefab("prefabs/AudioManager"));
        ASSERT_TRUE(instantiatePrefab("prefabs/AdManager"));
    }
    void TearDown() override {
        AheadTest::TearDown();
        host::setCurrent(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }
    std::filesystem::path data_;
};

TEST_P(GameScenesAheadTest, ItsFirstFrameRasterisesNothing) {
    const std::string name = GetParam();
    drawnFrame();  // the survivors' own pictures (the banner strip) are drawn before
    auto load = scenes::loadAsync(name);
    ASSERT_TRUE(load);
    load->allowSceneActivation = false;
    settle();
    load->allowSceneActivation = true;
    drawnFrame();
    ASSERT_EQ(scenes::activeName(), name);
    EXPECT_EQ(renderer().stats().rasterised, 0);
    EXPECT_GT(renderer().stats().madeAhead, 0);
}

// Hotdog_3, Hotdog_4, Hotdog_5 and Wing_5 give some pictures their first size in code as they
// start (the finger's pulse, a button shrunk to nothing to pop in, the finale growing in from
// 0.7): what their component types tell the registry makes those ahead too.
INSTANTIATE_TEST_SUITE_P(Scenes, GameScenesAheadTest,
                         ::testing::Values("Main", "ChooseFoodType", "Fries_1", "Fries_2", "Fries_3",
                                           "Hotdog_1", "Hotdog_2", "Hotdog_3", "Hotdog_4", "Hotdog_5",
                                           "Wing_1", "Wing_2", "Wing_3", "Wing_4", "Wing_5", "LevelSelect"));

}  // namespace
