/*
 * Keeps the player's food choices in the key store and in the preview images. Start() first stores
 * the pictures the scene came with, so every key has a value even if no card is tapped, and then
 * opens list 0. ChangType() switches lists through setListType(), which also announces the
 * pictures a tap could bring up next. The three Chang...Sprite() methods show the tapped picture,
 * store its name and save.
 */
#include "cooking/wings/change_list_type.hpp"

#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/renderer.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/event_system.hpp"

namespace game::wings {

using namespace eng;

namespace {
constexpr std::string_view kSpriteFolder = "Sprite/";

// Sprite of an image that the scene may not have supplied (null when either is missing).
Sprite spriteOf(const Ref<Image>& img) {
    Image* i = img.get();
    return i ? i->sprite : Sprite();
}

// Only sets the key; the caller must call save() afterwards. Start() does so once for all four
// keys.
void store(const char* key, const Sprite& s) {
    keyStore().setString(key, storedSpriteName(s));
    // The finale shows the choice: its pictures are made for the new one.
    render::readAheadAgain();
}

// Squash and back: the pop of a tapped tab.
void pop(Object& o) {
    tw::Sequence seq = tw::sequence();
    seq.append(tweens::scale(o, {0.7f, 0.7f, 1}, 0.2f));
    seq.append(tweens::scale(o, {1, 1, 1}, 0.2f));
}
}  // namespace

std::string storedSpriteName(const Sprite& s) {
    const std::string& n = s.name();
    // "Sprite/cola" is stored as "cola", while a name without the folder, or shorter than it, is
    // kept whole.
    if (n.compare(0, kSpriteFolder.size(), kSpriteFolder) == 0) return n.substr(kSpriteFolder.size());
    return n;
}

// What a tap on a card of the shown list puts in the preview (the card's picture), made before
// the tap.
void ChangeListType::announceChoices() const {
    // Both arrays follow the numbering of listType_, which must be 0 to 2 here; setListType()
    // checks that before calling.
    const std::vector<Ref<Object>>* lists[3] = {&buckets, &snacks, &sauces};
    const Ref<Image>* shown[3] = {&bucketSprite, &snacksSprite, &saucesSprite};
    Image* to = shown[listType_]->get();
    if (!to) return;
    for (const Ref<Object>& item : *lists[listType_]) {
        Object* o = item.get();
        if (!o) continue;
        for (Image* pic : o->getComponentsInChildren<Image>(true)) {
            // The card's own image is passed over; only pictures on the objects below it count.
            if (&pic->object() == o || !pic->sprite) continue;
            // A snack is drawn at its own size, the others in the preview's rectangle.
            render::announceScaled(to->object(), pic->sprite.name(), to->object(), to->transform().localScale(),
                                   shown[listType_] == &snacksSprite);
        }
    }
}

void ChangeListType::setListType(int v) {
    // Stored before anything else because announceChoices() reads it.
    listType_ = v;
    Object* c = content.get();
    if (c) c->transform().setLocalPosition({0, -30, 0});
    const std::vector<Ref<Object>>* lists[3] = {&buckets, &snacks, &sauces};
    float sum = 0;
    for (int l = 0; l < 3; ++l) {
        for (const Ref<Object>& item : *lists[l]) {
            Object* o = item.get();
            if (!o) continue;
            // A value outside 0 to 2 hides all three lists and leaves the content with height 0.
            o->setActive(l == v);
            if (l != v) continue;
            auto* rt = o->getComponent<RectTransform>();
            // The gap is added after the last item too: three items 200 high give 3 * (200 + 30) =
            // 690.
            sum += (rt ? rt->rect().height : 0) + kItemGap;
        }
    }
    if (auto* rt = c ? c->getComponent<RectTransform>() : nullptr) rt->sizeDelta = {0, sum};
    if (v >= 0 && v < 3) announceChoices();
}

void ChangeListType::Start() {
    store("food", spriteOf(food));
    store("bucket", spriteOf(bucketSprite));
    store("snack", spriteOf(snacksSprite));
    store("sauce", spriteOf(saucesSprite));
    keyStore().save();
    setListType(0);
}

void ChangeListType::ChangType(int value) {
    setListType(value);
    // Only a change through ChangType() pops the tab; the opening of list 0 in Start() does not.
    if (Object* tab = ui::selected()) pop(*tab);
}

void ChangeListType::ChangBucketSprite(Sprite sprite) {
    if (Image* i = bucketSprite.get()) i->setSprite(sprite);
    // The choice is stored even when there is no preview image to show it.
    store("bucket", sprite);
    keyStore().save();
}

void ChangeListType::ChangSnacksSprite(Sprite sprite) {
    if (Image* i = snacksSprite.get()) {
        // The preview takes the sprite's own size, which is why announceChoices() treats the snack
        // list differently from the other two.
        if (auto* rt = i->rectTransform()) rt->sizeDelta = {sprite.width(), sprite.height()};
        i->setSprite(sprite);
    }
    store("snack", sprite);
    keyStore().save();
}

void ChangeListType::ChangSaucesSprite(Sprite sprite) {
    if (Image* i = saucesSprite.get()) i->setSprite(sprite);
    store("sauce", sprite);
    keyStore().save();
}

ENG_COMPONENT(ChangeListType) {
    t.field("bucketSprite", &ChangeListType::bucketSprite);
    t.field("snacksSprite", &ChangeListType::snacksSprite);
    t.field("saucesSprite", &ChangeListType::saucesSprite);
    t.field("buckets", &ChangeListType::buckets);
    t.field("snacks", &ChangeListType::snacks);
    t.field("sauces", &ChangeListType::sauces);
    t.field("content", &ChangeListType::content);
    t.field("food", &ChangeListType::food);
    t.op("ChangType", &ChangeListType::ChangType);
    t.op("ChangBucketSprite", &ChangeListType::ChangBucketSprite);
    t.op("ChangSnacksSprite", &ChangeListType::ChangSnacksSprite);
    t.op("ChangSaucesSprite", &ChangeListType::ChangSaucesSprite);
}

}  // namespace game::wings
