/*
 * Arms the bun whose index equals the count and ends the scene after the last one; it also holds
 * the wiggle and the drag helpers for the items of this scene.
 */
#include "cooking/hotdog/hotdog_mix_step.hpp"

#include "cooking/hotdog/hotdog_bun.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"

namespace game::hotdog {

using namespace eng;

void HotdogMixStep::Start() {
    setCount(0);
}

void HotdogMixStep::onCount(int v) {
    // With three buns, counts 0 to 2 arm a bun and 3 finishes. An empty list finishes at once, on
    // Start's 0.
    if (v == static_cast<int>(stepObjs.size())) {
        AllDone();
        return;
    }
    if (v < 0 || v > static_cast<int>(stepObjs.size())) return;
    if (Object* o = stepObjs[static_cast<size_t>(v)].get())
        if (auto* bun = o->getComponent<HotdogBun>()) bun->setState(HotdogBun::outTable);
}

void mixAttention(tw::Sequence& seq, Object& item) {
    seq.kill();
    seq = tw::sequence();
    seq.append(tweens::scale(item, {0.8f, 1.2f, 1}, 0.2f))
        .append(tweens::scale(item, {1.2f, 0.8f, 1}, 0.2f))
        .append(tweens::scale(item, {1, 1, 1}, 0.2f))
        .appendInterval(1.0f)
        .setLoops(-1, tw::LoopType::Restart);  // back to rest every pass, whatever the default
}

void DragHome::lift(Object& item, Object* layer) {
    parent = item.parent();
    index = item.siblingIndex();
    if (layer && layer != item.parent()) item.setParent(layer);
}

void DragHome::restore(Object& item) {
    Object* home = parent.get();
    // If lift had no other layer to use, the item never left home and its order is untouched.
    if (!home || home == item.parent()) return;
    // The parent comes first, since the sibling index counts within it.
    item.setParent(home);
    item.setSiblingIndex(index);
}

ENG_COMPONENT(HotdogMixStep) {
    t.inherit<cooking::StepController>();
}

}  // namespace game::hotdog
