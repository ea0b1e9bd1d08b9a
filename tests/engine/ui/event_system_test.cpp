/*
 * Feeds pointer and key input into a small UI scene and checks which handlers answer, in what
 * order and with what button state. Pushed input takes effect in the next frame(), where the
 * registered EventSystem finds the graphic under the pointer and runs the ops bound in the scene;
 * these append to the potato's log, which the tests compare. The raycast, layout and listener
 * tests call those functions directly instead. Screen y grows upwards on a 1280x720 screen, so the
 * centre of a canvas lands on (640, 360).
 */
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

// Logs calls in the order they arrive. The held= entries read mouseButton(0) inside the handler,
// so they show the button at the moment of the event, not at the end of the frame.
struct Potato : Component {
    std::vector<std::string> got;
    void OnButtonDown() { got.push_back(std::string("down held=") + (input::mouseButton(0) ? "1" : "0")); }
    void OnButtonStay() { got.push_back("stay"); }
    void OnButtonUp() { got.push_back(std::string("up held=") + (input::mouseButton(0) ? "1" : "0")); }
    void OnClick() { got.push_back("click"); }
};
ENG_COMPONENT(Potato) {
    // These strings must match the "op" names in kScene, which binds to the methods by name.
    t.op("OnButtonDown", &Potato::OnButtonDown);
    t.op("OnButtonStay", &Potato::OnButtonStay);
    t.op("OnButtonUp", &Potato::OnButtonUp);
    t.op("OnClick", &Potato::OnClick);
}

// Refuses touches on the left half of the screen, as a locked item refuses them.
struct LeftLock : Component, RaycastFilter {
    // The comparison is strict, so x = 640 itself is refused too.
    bool isRaycastLocationValid(Vec2 s) const override { return s.x > 640; }
};

// A camera canvas with: a big background button "bg", a potato with pointer bindings above it,
// and an overlay canvas with a dialog button on top of everything.
const char* kScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -100], "components": [{"type": "Camera"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "bg", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
       {"type": "Image", "color": "#ffffff"},
       {"type": "Button", "onClick": [{"target": "Canvas/potato", "op": "OnClick"}]}]},
    {"name": "potato", "position": [-300, 0, 0], "components": [
       {"type": "RectTransform", "sizeDelta": [150, 110]},
       {"type": "Image"},
       {"type": "Potato"},
       {"type": "EventTrigger",
        "down": [{"target": "Canvas/potato", "op": "OnButtonDown"}],
        "drag": [{"target": "Canvas/potato", "op": "OnButtonStay"}],
        "up": [{"target": "Canvas/potato", "op": "OnButtonUp"}]}],
     "children": [{"name": "mark", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image"}]}]}
  ]},
  {"name": "Dialog", "components": [{"type": "Canvas", "renderMode": "overlay", "sortingOrder": 5}], "children": [
    {"name": "ok", "position": [400, 250, 0], "components": [
       {"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"}, {"type": "Button"}]}
  ]}
]})";

class EventSystemTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        // The base goes first: it resets the engine and makes the assets folder that write()
        // needs.
        EngineTest::SetUp();
        screen::setSize(1280, 720);
        ui::resetEvents();
        engine::addSystem(&events);
        write("scenes/Ui.json", kScene);
        // A failed load ends SetUp here, and gtest then skips the test body.
        ASSERT_TRUE(scenes::activateNow("Ui"));
        frame();
        potato = world::find("potato")->getComponent<Potato>();
    }
    void TearDown() override {
        // The engine holds the address of a fixture member, so it must let go before the fixture
        // is destroyed.
        engine::removeSystem(&events);
        ui::resetEvents();
        EngineTest::TearDown();
    }
    void pointer(input::PointerKind k, float x, float y, int id = -1) {
        input::pushPointer({k, id, {x, y}});
    }
    ui::EventSystem events;
    Potato* potato = nullptr;
};

TEST_F(EventSystemTest, CanvasMapsReferenceUnitsToWorldAndScreen) {
    Object* canvas = world::find("Canvas");
    // One reference unit is 0.1 world units here: the potato's x of -300 gives 640 - 300 = 340 on
    // screen and -30 in the world. Depth 100 from a camera at z = -100 gives z = 0.
    EXPECT_NEAR(canvas->transform().localScale().x, 0.1f, 1e-6);
    Vec2 c = ui::screenCentre(*world::find("potato"));
    EXPECT_NEAR(c.x, 340, 1e-3);
    EXPECT_NEAR(c.y, 360, 1e-3);
    Vec3 w = Camera::main()->screenToWorld({340, 360, 100});
    EXPECT_NEAR(w.x, -30, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    EXPECT_NEAR(ui::screenCentre(*world::find("ok")).x, 1040, 1e-3);
}

TEST_F(EventSystemTest, PressDragReleaseReachThePressedItemWithTheButtonState) {
    pointer(input::PointerKind::Down, 340, 360);
    frame();
    pointer(input::PointerKind::Move, 600, 400);  // dragged far away: still the potato's
    pointer(input::PointerKind::Move, 600, 400);  // no movement, no drag
    frame();
    // The potato spans x 265 to 415, so this release is outside it, yet the up goes to the item
    // that took the press.
    pointer(input::PointerKind::Up, 600, 400);
    frame();
    EXPECT_EQ(potato->got, (std::vector<std::string>{"down held=1", "stay", "up held=0"}));
    EXPECT_EQ(ui::selected(), nullptr);  // the potato is not a button
}

TEST_F(EventSystemTest, ChildGraphicBubblesToTheHandlerAboveIt) {
    pointer(input::PointerKind::Down, 340, 360);  // on "mark", the potato's child
    pointer(input::PointerKind::Up, 340, 360);
    frame();
    EXPECT_EQ(potato->got.size(), 2u);
}

// The click list of bg targets the potato, so a click on the background shows up in the potato's
// log.
TEST_F(EventSystemTest, ClickNeedsReleaseOverThePressedButtonAndSetsTheSelection) {
    pointer(input::PointerKind::Down, 900, 100);
    pointer(input::PointerKind::Up, 900, 100);
    frame();
    EXPECT_EQ(potato->got, (std::vector<std::string>{"click"}));
    EXPECT_EQ(ui::selected(), world::find("bg"));
    pointer(input::PointerKind::Down, 900, 100);
    pointer(input::PointerKind::Up, 340, 360);  // released over the potato: no click
    frame();
    EXPECT_EQ(potato->got.size(), 1u);
}

TEST_F(EventSystemTest, OverlayCanvasIsOnTopAndRaycastSwitchLetsTouchesThrough) {
    Graphic* top = ui::raycast({1040, 610});
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->object().name, "ok");
    world::find("ok")->getComponent<Image>()->raycastTarget = false;
    // At x = 1040 the point is right of the potato, so the next graphic down is bg.
    top = ui::raycast({1040, 610});
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->object().name, "bg");
}

TEST_F(EventSystemTest, RaycastFilterVetoesHits) {
    // No other graphic lies under these two points, so a veto at x = 100 leaves nothing to hit.
    world::find("bg")->addComponent<LeftLock>();
    EXPECT_EQ(ui::raycast({100, 100}), nullptr);
    ASSERT_NE(ui::raycast({900, 100}), nullptr);
}

TEST_F(EventSystemTest, RunTimeListenersGoButTheScenesClickListStays) {
    auto* bg = world::find("bg")->getComponent<Button>();
    int runtime = 0;
    // The listener captures a local by reference; removeAllListeners drops it before that local
    // goes away.
    bg->addListener([&] { ++runtime; });
    bg->click();
    bg->removeAllListeners();
    bg->click();
    EXPECT_EQ(runtime, 1);
    EXPECT_EQ(potato->got, (std::vector<std::string>{"click", "click"}));
}

TEST_F(EventSystemTest, WithMultiTouchOffOnlyTheFirstFingerCounts) {
    input::setMultiTouch(false);
    pointer(input::PointerKind::Down, 340, 360, 0);
    pointer(input::PointerKind::Down, 900, 100, 1);  // second finger on the background button
    pointer(input::PointerKind::Up, 900, 100, 1);
    pointer(input::PointerKind::Up, 340, 360, 0);
    frame();
    // The switch is global input state, so it is put back for the tests that follow.
    input::setMultiTouch(true);
    // Press and release were handled in one frame, yet held= differs: the button state follows
    // each event in turn.
    EXPECT_EQ(potato->got, (std::vector<std::string>{"down held=1", "up held=0"}));
}

TEST_F(EventSystemTest, EscapeIsSeenForOneFrame) {
    input::pushKey(input::Key::Escape);
    frame();
    EXPECT_TRUE(input::keyDown(input::Key::Escape));
    frame();
    EXPECT_FALSE(input::keyDown(input::Key::Escape));
}

TEST_F(EventSystemTest, AnchoredChildrenKeepTheirPlaceWhenTheScreenChangesShape) {
    Object* canvas = world::find("Canvas");
    Object* corner = Object::create("corner", canvas);
    auto* rt = corner->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};  // top-left
    rt->setAnchoredPosition({100, -100});
    screen::setSize(1024, 768);  // a 4:3 tablet: the whole 1280-wide reference fits
    ui::layoutCanvases();
    Vec2 c = ui::screenCentre(*corner);
    // The scale is 0.8, so the corner sits 80 pixels from the left and at y = 768 - 80 = 688,
    // while its anchored position stays 100 in reference units.
    float sf = 1024.0f / 1280.0f;
    EXPECT_NEAR(c.x, 100 * sf, 0.01);
    EXPECT_NEAR(c.y, 768 - 100 * sf, 0.01);
    EXPECT_NEAR(rt->anchoredPosition().x, 100, 1e-3);
}

}  // namespace
