#pragma once
// The desktop host: ads off (an ad-free build) or a child-safe simulation: no third-party ad and
// nothing leaves the machine. A rewarded "video" is a 3-second countdown card of our own art that
// ends with the OnVideoFinish message; the banner is a quiet placeholder strip; the privacy
// button shows the game's privacy statement, the terms button the terms, the feedback button how
// to send feedback (pictures and a few large words, closed by a tap or the back key); "esc" ends
// the game cleanly.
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
    bool privacyShowing() const { return pageShowing() != 0; }
    // The page that shows: 1 privacy, 2 terms, 3 feedback; 0 none.
    int pageShowing() const;
    void input() override;

private:
    Object& overlay();
    void updateBanner();
    // The card, made hidden the first time.
    Object& videoCard();
    void prepareVideo();
    void playVideo();
    void showPage(int page);
    void closePages();

    DesktopConfig config_;
    Ref<Object> overlay_, banner_, card_;
    Ref<Object> pages_[3];
    bool bannerShown_ = false;
    bool bannerBottom_ = true;
};

}  // namespace eng::host
