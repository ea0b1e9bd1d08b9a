#include "ads/item_lock.hpp"

#include "ads/ad_manager.hpp"
#include "ads/ads_dialog_control.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/input.hpp"

namespace game {

using namespace eng;

std::vector<ItemLock*>& ItemLock::living() {
    static std::vector<ItemLock*> all;
    return all;
}

void ItemLock::OnDestroy() { std::erase(living(), this); }

void ItemLock::Awake() {
    isAdsOpen = AdManager::instance ? AdManager::instance->isAdOpen() : false;
    auto& store = keyStore();
    const std::string key = keyOf(object());
    if (isAdsOpen && !store.hasKey(key)) {
        living().push_back(this);
        CreateLock();
        store.setInt(key, 1);
        store.save();
    } else if (isAdsOpen && store.getInt(key, 0) == 1) {
        living().push_back(this);
        CreateLock();
    } else {
        // Ads off or already unlocked: an ordinary item, the stored value left as it is.
        Object::destroy(this);
    }
}

std::string ItemLock::badgeName(int type) { return "Ads/watchVideo_" + std::to_string(type); }
std::string ItemLock::dialogName(int type) { return "Ads/AdsDialog_" + std::to_string(type); }

void ItemLock::CreateLock() {
    Object* badge = Object::create("lock", &object());
    auto* rt = badge->addComponent<RectTransform>();
    if (auto* own = object().getComponent<RectTransform>()) rt->setSize(own->size());
    auto* img = badge->addComponent<Image>();
    img->sprite = Sprite::load(badgeName(spriteType));
    // The badge is part of the item: touches on it reach the item's filter below.
    img->raycastTarget = false;
    badge->transform().setLocalPosition({0, 0, 0});
    badge->transform().setLocalScale({1, 1, 1});
    lockBtn = Ref<Object>(badge);
}

bool ItemLock::isRaycastLocationValid(Vec2) const {
    if (input::mouseButtonDown(0)) isClickDown = true;
    if (input::mouseButtonUp(0)) {
        // Opened next frame: the event system is in the middle of a raycast here.
        if (isClickDown && !isInvoking("ShowDialog")) const_cast<ItemLock*>(this)->invoke("ShowDialog", 0);
        isClickDown = false;
    }
    return false;
}

void ItemLock::ShowDialog() {
    Object* dialog = instantiatePrefab(dialogName(spriteType));
    if (!dialog) return;  // the loader said why; the item stays locked
    if (auto* c = dialog->getComponent<AdsDialogControl>()) {
        c->lockObj = lockBtn;
        c->obj = Ref<Object>(&object());
    }
}

void ItemLock::Release() {
    if (Object* b = lockBtn.get()) Object::destroy(b);
    std::erase(living(), this);
    Object::destroy(this);
}

ENG_COMPONENT(ItemLock) {
    t.field("spriteType", &ItemLock::spriteType);
    t.op("CreateLock", &ItemLock::CreateLock);
    t.op("ShowDialog", &ItemLock::ShowDialog);
    // Its badge, in the item's rectangle, and the dialog a tap opens.
    t.shows([](const json& c, std::vector<std::string>& names) {
        int type = 1;
        if (auto f = c.find("spriteType"); f != c.end() && f->is_number_integer()) type = f->get<int>();
        names.push_back(ItemLock::badgeName(type));
        names.push_back(ItemLock::dialogName(type));
    });
}

}  // namespace game
