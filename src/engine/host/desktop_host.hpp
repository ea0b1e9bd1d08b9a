#pragma once
// The desktop host: ads off (an ad-free build) or a child-safe simulation: no third-party ad and
// nothing leaves the machine. A rewarded "video" is a 3-second countdown card of our own art that
// ends with the OnVideoFinish message; the banner is a quiet placeholder strip; the privacy
// button shows the game's privacy statement; "esc" ends the game cleanly.
#include <string>

#include "engine/core/handle.hpp"
#include "engine/host/host.hpp"

namespace eng {
class Object;
}

namespace eng::host {

struct DesktopConfig {
    bool adsOn = true;   // --ads simulated (true) or off
    bool debug = false;  // --debug
    std::string messageTarget = "AdManager";  // the object the host's messages go to
    float videoSeconds = 3;
};

class DesktopHost : public Activity {
public:
    explicit DesktopHost(DesktopConfig config) : config_(std::move(config)) {}
    Value call(const std::string& method, const std::vector<Value>& args) override;

    bool bannerShown() const { return bannerShown_; }
    bool bannerBottom() const { return bannerBottom_; }
    bool videoShowing() const;
    bool privacyShowing() const;

private:
    Object& overlay();
    void updateBanner();
    void playVideo();
    void showPrivacy();

    DesktopConfig config_;
    Ref<Object> overlay_, banner_, card_, privacy_;
    bool bannerShown_ = false;
    bool bannerBottom_ = true;
};

}  // namespace eng::host
