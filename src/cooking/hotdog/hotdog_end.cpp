/*
 * Sets the finale's start pose and tweens it for one second, then switches on the effects;
 * separately, ShowHotdog fetches the hot dog that HotdogDone::Register stored.
 */
#include "cooking/hotdog/hotdog_end.hpp"

#include "cooking/common/cooking.hpp"
#include "cooking/hotdog/hotdog_done.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace game::hotdog {

using namespace eng;

namespace {
// The finale grows from this to that as the scene opens.
constexpr Vec3 kFrom{0.7f, 0.7f, 1}, kTo{1.2f, 1.2f, 1};
}  // namespace

void HotdogEnd::Start() {
    cooking::sfx("end");
    transform().setLocalScale(kFrom);
    // The start pose is set before the tweens begin, so they run from it: y goes from 20 down to
    // -110.
    transform().setLocalPosition({9, 20, 0});
    tweens::scale(object(), kTo, 1);
    tweens::moveLocal(object(), {9, -110, 1}, 1);
    // The delay equals the length of both tweens, so the effects appear as the movement ends.
    invoke("StartRayAndSmoke", 1);
}

void HotdogEnd::StartRayAndSmoke() {
    cooking::setActive(rays.get(), true);
    cooking::setActive(smoke.get(), true);
}

void ShowHotdog::Start() {
    Object* keeper = world::find(kKeeperName);
    Object* chosen = nullptr;
    if (keeper && keeper->childCount() > 0) {
        chosen = keeper->child(0);
        // This takes the hot dog out of the keeper, so a kept one is used once. Register had
        // hidden it, hence the setActive below.
        chosen->setParent(&object());
        chosen->transform().setLocalScale({1, 1, 1});
        chosen->transform().setLocalPosition({1, 1, 1});
    } else {
        chosen = object().child(0);
    }
    cooking::setActive(chosen, true);
}

ENG_COMPONENT(HotdogEnd) {
    Vec3 lo, hi;
    tweens::reach(kFrom, kTo, tw::Ease::Linear, lo, hi);
    t.drawnScaled(lo, hi);
    t.field("rays", &HotdogEnd::rays);
    t.field("smoke", &HotdogEnd::smoke);
    t.op("StartRayAndSmoke", &HotdogEnd::StartRayAndSmoke);
}

ENG_COMPONENT(ShowHotdog) {}

}  // namespace game::hotdog
