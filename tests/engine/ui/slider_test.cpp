/*
 * Builds a slider by hand and checks that setting its value resizes the fill, carries the handle
 * along and notifies a bound component. The handle moves because it is anchored to the fill, the
 * rider because the value change calls its op.
 */
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"
#include "shell/bar_logo_control.hpp"

using namespace eng;

namespace {

class SliderTest : public testing_support::EngineTest {};

// A 600-wide bar whose fill carries a handle at its right end, and a rider bound to the bar's
// value changes (the loading bar's logo).
TEST_F(SliderTest, FillGrowsWithTheValueAndWhatHangsOnItsEndRidesAlong) {
    screen::setSize(1280, 720);
    Object* canvas = Object::create("Canvas");
    canvas->addComponent<RectTransform>();
    auto* cv = canvas->addComponent<Canvas>();
    // An overlay canvas lets the test do without a camera.
    cv->renderMode = "overlay";
    cv->layout();
    Object* bar = Object::create("bar", canvas);
    bar->addComponent<RectTransform>()->sizeDelta = {600, 40};
    Object* fill = Object::create("fill", bar);
    auto* frt = fill->addComponent<RectTransform>();
    // Both x anchors start at the left edge, so the fill has no width until the slider sets it.
    frt->anchorMin = {0, 0};
    frt->anchorMax = {0, 1};
    Object* handle = Object::create("handle", fill);
    auto* hrt = handle->addComponent<RectTransform>();
    hrt->anchorMin = hrt->anchorMax = {1, 0.5f};
    hrt->setAnchoredPosition({0, 0});
    // The rider hangs on the canvas, not on the handle, so it follows through ChangePos alone.
    Object* rider = Object::create("rider", canvas);
    auto* logo = rider->addComponent<game::BarLogoControl>();
    logo->bar = Ref<Object>(handle);

    auto* slider = bar->addComponent<Slider>();
    slider->fillRect = Ref<Object>(fill);
    slider->onValueChanged.push_back(Call{Ref<Component>(logo), "ChangePos", {}});
    struct Case {
        float value, fillWidth, handleX;
    } cases[] = {{0.5f, 300, 640}, {1.0f, 600, 940}, {0.25f, 150, 490}};
    for (auto& c : cases) {
        slider->setValue(c.value);
        EXPECT_NEAR(frt->size().x, c.fillWidth, 1e-3) << c.value;
        EXPECT_NEAR(ui::screenCentre(*handle).x, c.handleX, 1e-3) << c.value;
        EXPECT_NEAR(rider->transform().position().x, handle->transform().position().x, 1e-4) << c.value;
    }
    slider->setValue(2);  // clamped to the range
    EXPECT_FLOAT_EQ(slider->value(), 1);
}

}  // namespace
