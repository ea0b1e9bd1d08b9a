#pragma once
// An item that stays locked until a rewarded video has been watched: a watch-a-video badge over
// it, no touches of its own, and a tap on it opens the offer.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/ui/ui.hpp"

namespace game {

class ItemLock : public eng::Component, public eng::RaycastFilter {
public:
    int spriteType = 1;
    static std::string badgeName(int spriteType);
    static std::string dialogName(int spriteType);
    static inline bool isAdsOpen = true;
    eng::Ref<eng::Object> lockBtn;
    mutable bool isClickDown = false;

    void Awake() override;
    void OnDestroy() override;
    void CreateLock();
    void ShowDialog();
    bool isRaycastLocationValid(eng::Vec2 screen) const override;

    // The settings key of an item: its object name and "_lock".
    static std::string keyOf(const eng::Object& item) { return item.name + "_lock"; }
    // Removes the badge and this lock; the item is usable at once.
    void Release();
    // Every lock in play (to open the ones that share a key together).
    static std::vector<ItemLock*>& living();
};

}  // namespace game
