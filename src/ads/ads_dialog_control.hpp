#pragma once
// The watch-a-video offer for a locked item: yes plays a rewarded video, no closes it. At most
// one offer is open at a time.
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"

namespace game {

class AdsDialogControl : public eng::Component {
public:
    eng::Ref<eng::Object> panel;
    eng::Ref<eng::Object> lockObj;  // the badge of the item that opened it
    eng::Ref<eng::Object> obj;      // the item

    void Start() override;
    void Yes();
    void No();
    void Unlock();
};

// A button that reports an ad break.
class ShowFullAd : public eng::Component {
public:
    void ShowAd();
};

}  // namespace game
