#pragma once
// The ads facade: every request goes by method name to the host activity through the bridge.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/host/host.hpp"

namespace game {

// The bridge: a handle to the host activity, obtained once.
class AndroidSDK {
public:
    AndroidSDK();  // throws when there is no host activity
    eng::host::Value call(const std::string& method, const std::vector<eng::host::Value>& args = {});
    bool callBool(const std::string& method, const std::vector<eng::host::Value>& args = {});
    void setBannerVisibility(bool visible) { call(visible ? "showBanner" : "hideBanner"); }

private:
    eng::host::Activity* activity_;
};

class AdManager : public eng::Component {
public:
    static inline AdManager* instance = nullptr;
    bool hasInited = false;
    bool hasRemoveSplash = false;
    int a = 0;
    std::function<void()> videoCallback;
    std::unique_ptr<AndroidSDK> androidSDK;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void init();
    bool isDebug();
    void gamePause(int state, const std::string& level);
    void removeSplash();
    void showPrivacy(int value);
    bool showRewardedAd(const std::string& type, std::function<void()> call);
    void OnVideoFinish(std::string msg);
    bool isVideoReady();
    void setBannerVisibility(bool value);
    void setBannerBottom(bool value);
    bool isAdOpen();
    void exit();
    void UEvent(const std::string& name);
    void UEvent(const std::string& name, const std::string& param);

private:
    eng::host::Value call(const std::string& method, const std::vector<eng::host::Value>& args = {});
    bool callBool(const std::string& method, const std::vector<eng::host::Value>& args = {});
};

}  // namespace game
