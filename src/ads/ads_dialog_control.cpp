/*
 * Runs the offer to unlock an item by watching a video. Start bounces the panel in and removes
 * surplus dialogs; Yes hands the ad manager a callback that leads to Unlock, which stores the item
 * as open, releases each living lock with the same key and closes the dialog.
 */
#include "ads/ads_dialog_control.hpp"

#include "ads/ad_manager.hpp"
#include "ads/item_lock.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/store/key_store.hpp"
#include "shell/my_utils.hpp"
#include "shell/settings.hpp"

namespace game {

using namespace eng;

namespace {
// The panel bounces in from nothing.
constexpr Vec3 kPanelFrom{0, 0, 0}, kPanelTo{1, 1, 1};
constexpr tw::Ease kPanelEase = tw::Ease::OutBounce;
}  // namespace

void AdsDialogControl::Start() {
    if (Object* p = panel.get()) {
        p->transform().setLocalScale(kPanelFrom);
        tweens::scale(*p, kPanelTo, 0.6f).setEase(kPanelEase);
    }
    auto dialogs = world::findWithTag("AdsDialog");
    // Index 0 is kept; with one dialog or none the loop does nothing.
    for (size_t i = 1; i < dialogs.size(); ++i) Object::destroy(dialogs[i]);
}

void AdsDialogControl::Yes() {
    MyUtils::playSound("pop");
    Object* badge = lockObj.get();
    // The badge is a child of the locked item, so the lock is found on its parent.
    Object* item = badge ? badge->parent() : nullptr;
    auto* lock = item ? item->getComponent<ItemLock>() : nullptr;
    if (!lock || !AdManager::instance) return;
    // The video may finish after this dialog is gone; the handle then gives null and nothing is
    // unlocked.
    Ref<AdsDialogControl> self(this);
    AdManager::instance->showRewardedAd(std::to_string(lock->spriteType), [self] {
        if (AdsDialogControl* d = self.get()) d->Unlock();
    });
}

void AdsDialogControl::No() {
    MyUtils::playSound("pop");
    Object::destroy(&object());
}

void AdsDialogControl::Unlock() {
    Object* item = obj.get();
    if (item) {
        const std::string key = ItemLock::keyOf(*item);
        // ItemLock::Awake locks on 1 or a missing key, so 0 keeps the item open in later runs.
        keyStore().setInt(key, 0);
        keyStore().save();
        // Items that share the name share the key: they open together.
        std::vector<ItemLock*> same;
        // Gathered first, because Release erases from living() and would upset a loop over it.
        for (ItemLock* l : ItemLock::living())
            if (ItemLock::keyOf(l->object()) == key) same.push_back(l);
        for (ItemLock* l : same) l->Release();
    }
    if (Object* b = lockObj.get()) Object::destroy(b);
    if (item)
        if (auto* l = item->getComponent<ItemLock>()) Object::destroy(l);
    MyUtils::playSound("unlock");
    Object::destroy(&object());
}

void ShowFullAd::ShowAd() {
    if (AdManager::instance) AdManager::instance->gamePause(Settings::GAME_PASS, "Pass");
}

ENG_COMPONENT(AdsDialogControl) {
    t.field("panel", &AdsDialogControl::panel);
    t.field("lockObj", &AdsDialogControl::lockObj);
    t.field("obj", &AdsDialogControl::obj);
    t.op("Yes", &AdsDialogControl::Yes);
    t.op("No", &AdsDialogControl::No);
    t.op("Unlock", &AdsDialogControl::Unlock);
    // Told as the dialog's own: the panel is all of it that shows but the plain veil.
    Vec3 lo, hi;
    // Takes the same start, end and easing as the tween in Start, so the declared extent follows
    // any change to them.
    tweens::reach(kPanelFrom, kPanelTo, kPanelEase, lo, hi);
    t.drawnScaled(lo, hi);
}
ENG_COMPONENT(ShowFullAd) { t.op("ShowAd", &ShowFullAd::ShowAd); }

}  // namespace game
