/*
 * Builds toppings from the names of the tapped buttons: the selector in the name is joined to a
 * prefix for the layer, giving the sprite's path. The Add methods take their button from
 * ui::selected(), so they depend on the tap that called them. What they lay is remembered in one
 * list for each kind, and DeleteOnStep takes from the end of the list that `nowFoodType_` selects.
 * Register then moves this whole object under the keeper, from which ShowHotdog takes it in the
 * finale.
 */
#include "cooking/hotdog/hotdog_done.hpp"

#include <cctype>

#include "cooking/common/cooking.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/sprite.hpp"
#include "engine/core/world.hpp"
#include "engine/render/renderer.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/ui.hpp"

namespace game::hotdog {

using namespace eng;

namespace {

// Runs for 0.4 s, down to 0.7 and back. Null, when nothing is selected, is accepted.
void pressFeedback(Object* button) {
    if (!button) return;
    tw::sequence()
        .append(tweens::scale(*button, {0.7f, 0.7f, 1}, 0.2f))
        .append(tweens::scale(*button, {1, 1, 1}, 0.2f));
}

// Stored names become sprite paths: a selector stays one plain name inside the sprite folder.
bool plainName(const std::string& s) {
    if (s.empty()) return false;
    // The cast is needed because std::isalnum is undefined for a negative char, which a byte
    // outside ASCII can be.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    return true;
}

}  // namespace

void HotdogDone::Start() {
    // `nowFoodType_` begins at -1, so this first call is not taken for a repeat and does set all
    // three panels.
    setNowFoodType(salad);
    // Each topping a button offers is laid on the hot dog at its own size: made before the tap.
    struct Offer {
        Ref<Object>* buttons;
        const char* prefix;
        Ref<Object>* layer;
    };
    // Salad appears twice because it has a front and a back part. A button whose selector is "2"
    // yields "Sprite/front_02" and "Sprite/back_02". These prefixes must match those in the Add
    // methods, or other pictures are announced than the ones laid.
    const Offer offers[] = {{&saladBtns, "Sprite/front_0", &front}, {&saladBtns, "Sprite/back_0", &back},
                            {&cheeseBtns, "Sprite/mid_1", &mid},    {&sauceBtns, "Sprite/mid_2", &mid}};
    for (const Offer& o : offers) {
        Object* panel = o.buttons->get();
        Object* layer = o.layer->get();
        if (!panel || !layer) continue;
        for (size_t i = 0; i < panel->childCount(); ++i) {
            const std::string sel = selectorOf(panel->child(i)->name);
            if (plainName(sel)) render::announce(*layer, o.prefix + sel);
        }
    }
}

void HotdogDone::setNowFoodType(int v) {
    if (v == nowFoodType_) return;
    nowFoodType_ = v;
    Ref<Object>* panels[] = {&saladBtns, &cheeseBtns, &sauceBtns};
    // A value outside 0 to 2 matches no panel and hides all three.
    for (int i = 0; i < 3; ++i) cooking::setActive(panels[i]->get(), i == v);
}

void HotdogDone::ChangeFoodType(int value) {
    pressFeedback(ui::selected());
    setNowFoodType(value);
}

std::string HotdogDone::selectorOf(const std::string& buttonName) {
    size_t us = buttonName.find('_');
    if (us == std::string::npos) return "";
    // For "a_12_b" the underscores are at 1 and 4, so 4 - 1 - 1 = 2 characters are taken: "12".
    // Without a second underscore the rest of the name is taken.
    size_t end = buttonName.find('_', us + 1);
    return buttonName.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
}

Sprite HotdogDone::pictureFor(Object* button, const std::string& prefix) const {
    if (!button) {
        log::write("HotdogDone on " + object().path() + ": no topping button was tapped");
        return {};
    }
    std::string sel = selectorOf(button->name);
    if (!plainName(sel)) {
        log::write("HotdogDone: topping button \"" + button->name + "\" names no plain topping");
        return {};
    }
    return Sprite::load(prefix + sel);  // a missing picture is the resources' one log line
}

Object* HotdogDone::lay(Object* layer, const Sprite& pic) {
    if (!layer) return nullptr;
    // The object is named after the last part of the path: "Sprite/mid_12" gives "mid_12". Without
    // a slash rfind returns npos, and npos + 1 wraps to 0, so the whole name is used.
    Object* o = Object::create(pic.name().substr(pic.name().rfind('/') + 1), layer);
    o->transform().setLocalPosition({0, 0, 0});
    o->transform().setLocalScale({1, 1, 1});
    auto* img = o->addComponent<Image>();
    img->setSprite(pic);
    img->setNativeSize();
    img->raycastTarget = false;
    return o;
}

void HotdogDone::AddSalad() {
    Object* b = ui::selected();
    // Both parts or neither, so an undo always takes a whole salad away.
    Sprite f = pictureFor(b, "Sprite/front_0");
    // The back is not looked up when the front failed, so one bad button is not reported twice.
    Sprite k = f ? pictureFor(b, "Sprite/back_0") : Sprite{};
    // Both layers are checked before either lay call, because lay creates its object at once and a
    // missing layer would leave half a salad on the hot dog.
    if (f && k && front.get() && back.get()) salads.emplace_back(lay(front.get(), f), lay(back.get(), k));
    pressFeedback(b);
}

void HotdogDone::AddCheese() {
    Object* b = ui::selected();
    if (Sprite p = pictureFor(b, "Sprite/mid_1"))
        if (Object* o = lay(mid.get(), p)) cheeses.emplace_back(o);
    pressFeedback(b);
}

void HotdogDone::AddSauce() {
    Object* b = ui::selected();
    if (Sprite p = pictureFor(b, "Sprite/mid_2"))
        if (Object* o = lay(mid.get(), p)) sauces.emplace_back(o);
    pressFeedback(b);
}

void HotdogDone::DeleteOnStep() {
    if (nowFoodType_ == salad) {
        if (salads.empty()) return;
        Object::destroy(salads.back().first.get());
        Object::destroy(salads.back().second.get());
        salads.pop_back();
    } else {
        // A reference, so that pop_back shortens the member list and not a copy.
        auto& list = nowFoodType_ == cheese ? cheeses : sauces;
        if (list.empty()) return;
        Object::destroy(list.back().get());
        list.pop_back();
    }
}

void HotdogDone::Register() {
    // The keeper is created once and survives scene loads; later calls find it by name and add to
    // it.
    Object* keeper = world::find(kKeeperName);
    if (!keeper) {
        keeper = Object::create(kKeeperName);
        Object::dontDestroyOnLoad(keeper);
    }
    object().setParent(keeper);
    object().setActive(false);
}

ENG_COMPONENT(HotdogDone) {
    t.field("saladBtns", &HotdogDone::saladBtns);
    t.field("cheeseBtns", &HotdogDone::cheeseBtns);
    t.field("sauceBtns", &HotdogDone::sauceBtns);
    t.field("front", &HotdogDone::front);
    t.field("mid", &HotdogDone::mid);
    t.field("back", &HotdogDone::back);
    t.op("ChangeFoodType", &HotdogDone::ChangeFoodType);
    t.op("AddSalad", &HotdogDone::AddSalad);
    t.op("AddCheese", &HotdogDone::AddCheese);
    t.op("AddSauce", &HotdogDone::AddSauce);
    t.op("DeleteOnStep", &HotdogDone::DeleteOnStep);
    t.op("Register", &HotdogDone::Register);
}

}  // namespace game::hotdog
