/*
 * Passes ad and app requests by name to the host activity and holds the reward callback until the
 * host tells that a video has finished. Awake keeps a single manager alive across scene loads and
 * builds the bridge that call and callBool go through; without a bridge they answer with an empty
 * value and false. A reward takes two steps: showRewardedAd stores the callback and asks for the
 * video, and OnVideoFinish, registered as an op so it can be reached by name, runs it.
 */
#include "ads/ad_manager.hpp"

#include <stdexcept>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/clock.hpp"

namespace game {

AndroidSDK::AndroidSDK() : activity_(eng::host::current()) {
    if (!activity_) throw std::runtime_error("no host activity");
}

eng::host::Value AndroidSDK::call(const std::string& method, const std::vector<eng::host::Value>& args) {
    return eng::host::call(method, args);
}

bool AndroidSDK::callBool(const std::string& method, const std::vector<eng::host::Value>& args) {
    auto v = call(method, args);
    // An answer of another type, or none, counts as false.
    auto* b = std::get_if<bool>(&v);
    return b && *b;
}

void AdManager::Awake() {
    // A duplicate leaves before it makes a bridge, and its OnDestroy does not clear the first
    // manager's instance.
    if (instance && instance != this) {
        eng::Object::destroy(&object());
        return;
    }
    instance = this;
    // The remote ad configuration joins this object once it exists in the game.
    if (const eng::TypeInfo* t = eng::Registry::get().find("AdControl")) object().addComponent(*t);
    eng::Time::setTargetFrameRate(60);
    androidSDK = std::make_unique<AndroidSDK>();  // a missing host propagates from here
    eng::Object::dontDestroyOnLoad(&object());
}

void AdManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AdManager::Update() {
    if (hasRemoveSplash) return;
    // The count reaches 3 on the third Update, which removes the splash once.
    ++a;
    if (a > 2) {
        hasRemoveSplash = true;
        removeSplash();
    }
}

eng::host::Value AdManager::call(const std::string& method, const std::vector<eng::host::Value>& args) {
    if (!androidSDK) return {};
    return androidSDK->call(method, args);
}

bool AdManager::callBool(const std::string& method, const std::vector<eng::host::Value>& args) {
    return androidSDK && androidSDK->callBool(method, args);
}

void AdManager::init() {
    if (hasInited) return;
    hasInited = true;
    call("initAds");
}

bool AdManager::isDebug() { return callBool("isDebug"); }
void AdManager::gamePause(int state, const std::string& level) { call("gamePause", {state, level}); }
void AdManager::removeSplash() { call("removeSplashView"); }
void AdManager::showPrivacy(int value) { call("showPrivacy", {value}); }

bool AdManager::showRewardedAd(const std::string& type, std::function<void()> cb) {
    videoCallback = std::move(cb);
    if (!isVideoReady()) return false;
    call("playVideo", {type});
    return true;
}

void AdManager::OnVideoFinish(std::string) {
    if (!videoCallback) return;
    // Taken out and cleared before it runs, so a callback that asks for another video keeps the
    // new one, and a repeated finish message does nothing.
    auto cb = std::move(videoCallback);
    videoCallback = nullptr;
    cb();
}

bool AdManager::isVideoReady() { return callBool("isVideoReady"); }
void AdManager::setBannerVisibility(bool value) { call(value ? "showBanner" : "hideBanner"); }
void AdManager::setBannerBottom(bool value) { call("setBannerBottom", {value}); }
bool AdManager::isAdOpen() { return callBool("isAdOpen"); }
void AdManager::exit() { call("esc"); }
void AdManager::UEvent(const std::string& name) { call("uEvent", {name}); }
void AdManager::UEvent(const std::string& name, const std::string& param) { call("uEvent", {name, param}); }

ENG_COMPONENT(AdManager) {
    t.op("OnVideoFinish", &AdManager::OnVideoFinish);
    t.op("init", &AdManager::init);
    t.op("removeSplash", &AdManager::removeSplash);
    t.op("showPrivacy", &AdManager::showPrivacy);
    t.op("exit", &AdManager::exit);
}

}  // namespace game
