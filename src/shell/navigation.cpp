/*
 * Moves the player between scenes and runs the buttons around those moves. Engine calls such as
 * Start, Update and OnEnable set a component up, and button presses arrive through the operations
 * registered by name in the ENG_COMPONENT blocks. Presses that need a pause lock themselves and
 * use invoke with a registered name to unlock later. AdManager and AudioManager are reached
 * through their static instances and skipped when absent, while switch settings live in the key
 * store.
 */
#include "shell/navigation.hpp"

#include "ads/ad_manager.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "shell/audio_manager.hpp"
#include "shell/settings.hpp"

namespace game {

using namespace eng;

// ---------------------------------------------------------------------------------- LoadScene

void LoadScene::LoadSceneByName(std::string sceneName) {
    // The name is taken before the load, since the ad break depends on the scene being left and
    // not on the one named in the call.
    const std::string leaving = scenes::activeName();
    for (const auto& entry : showAdsScene)
        if (leaving == entry && AdManager::instance) AdManager::instance->gamePause(Settings::GAME_PASS, entry);
    scenes::load(sceneName);
}

// Only a move to another scene is an ad break.
void LoadScene::ReloadScene() { scenes::reload(); }

// The names given here are the strings by which operations are called, so a method and its
// registered name change together.
ENG_COMPONENT(LoadScene) {
    t.field("showAdsScene", &LoadScene::showAdsScene);
    t.op("LoadSceneByName", &LoadScene::LoadSceneByName);
    t.op("ReloadScene", &LoadScene::ReloadScene);
}

// ----------------------------------------------------------------------------- LoadingControl

void LoadingControl::Start() {
    input::setMultiTouch(false);
    auto* slider = object().getComponent<Slider>();
    load_ = scenes::loadAsync("Main");
    // Holds the loaded scene back until the bar has run; otherwise a quick load would cut the
    // animation short.
    if (load_) load_->allowSceneActivation = false;
    // The lambda owns a share of the load and does not touch this component, so it can still run
    // after the component is gone.
    auto allow = [load = load_] {
        if (load) load->allowSceneActivation = true;
    };
    // With no bar there is no tween to give the permission, so it is given at once; without this
    // the scene would stay held back.
    if (!slider) {
        allow();
        return;
    }
    // Permission hangs on the end of the tween's life, so a bar that is killed early still lets
    // the scene open.
    tweens::sliderValue(*slider, 1, 3).setEase(tw::Ease::InOutQuart).setSnapping(false).onKill(allow);
}

ENG_COMPONENT(LoadingControl) { t.field("wing", &LoadingControl::wing); }

// --------------------------------------------------------------------------------- MainScript

void MainScript::Start() {
    if (!AdManager::instance) return;
    // Setup comes first; the banner calls after it work on the manager that init has prepared.
    AdManager::instance->init();
    AdManager::instance->setBannerVisibility(AdManager::instance->isAdOpen());
    AdManager::instance->setBannerBottom(false);
}

void MainScript::Update() {
    if (input::keyDown(input::Key::Escape) && AdManager::instance) AdManager::instance->exit();
}

void MainScript::showPrivacy(int value) {
    if (AdManager::instance) AdManager::instance->showPrivacy(value);
}

ENG_COMPONENT(MainScript) {
    t.field("btn_private", &MainScript::btn_private);
    t.field("btn_user", &MainScript::btn_user);
    t.field("btn_feed", &MainScript::btn_feed);
    t.op("showPrivacy", &MainScript::showPrivacy);
}

// ----------------------------------------------------------------------------------- ShowBtns

namespace {
// Walks depth first, parent before children, and skips an inactive object with its whole subtree.
// Both lists grow together, so one index names an object and its resting place.
void collectActive(Object& o, std::vector<Ref<Object>>& objs, std::vector<Vec3>& pos) {
    if (!o.activeInHierarchy()) return;
    objs.push_back(Ref<Object>(&o));
    pos.push_back(o.transform().localPosition());
    for (size_t i = 0; i < o.childCount(); ++i) collectActive(*o.child(i), objs, pos);
}
}  // namespace

void ShowBtns::Start() {
    collectActive(object(), btns, btnsPos);
    if (!btns.empty()) {
        // The walk put this object itself first; it is dropped from both lists so that the group's
        // root does not move with its buttons.
        btns.erase(btns.begin());
        btnsPos.erase(btnsPos.begin());
    }
    // The positions must be collected before this first fold, or the folded places would be
    // remembered as the open ones.
    setShowHideBtns(hide);
}

void ShowBtns::Update() {
    // In the menu the key is MainScript's alone (it tells the host); loading "Main" again there
    // would restart the menu under a host that stays open.
    if (input::keyDown(input::Key::Escape) && scenes::activeName() != "Main") scenes::load("Main");
}

void ShowBtns::OnBtnClick() { setShowHideBtns(!showHideBtns_); }

// True folds each button to its parent's origin and false returns it to its saved place: one saved
// at x = 120 goes to 0 and back to 120. Touches are off during the move, and RecoverHit turns them
// on after the same number of seconds.
void ShowBtns::setShowHideBtns(bool v) {
    showHideBtns_ = v;
    for (size_t i = 0; i < btns.size(); ++i) {
        Object* b = btns[i].get();
        // A destroyed button is skipped but keeps its slot, so the indices still match btnsPos.
        if (!b) continue;
        if (auto* img = b->getComponent<Image>()) img->raycastTarget = false;
        Vec3 to = v ? Vec3{0, 0, 0} : btnsPos[i];
        tweens::moveLocal(*b, to, speed).setSnapping(false);
    }
    invoke("RecoverHit", speed);
}

void ShowBtns::RecoverHit() {
    for (auto& r : btns)
        if (Object* b = r.get())
            if (auto* img = b->getComponent<Image>()) img->raycastTarget = true;
}

ENG_COMPONENT(ShowBtns) {
    t.field("speed", &ShowBtns::speed);
    t.op("OnBtnClick", &ShowBtns::OnBtnClick);
    t.op("RecoverHit", &ShowBtns::RecoverHit);
}

// ------------------------------------------------------------------------ ShowBtnImageControl

void ShowBtnImageControl::OnBtnClick() {
    // Presses during the cooldown are dropped, not queued.
    if (cdKey) return;
    cdKey = true;
    invoke("RecoverCD", cd);
    // The picture is chosen before the flip: a press with key false shows swapSprite and leaves
    // key true, the reverse of the pairing in KeyControl.
    if (auto* img = object().getComponent<Image>()) img->sprite = key ? oldSprite : swapSprite;
    key = !key;
}

void ShowBtnImageControl::RecoverCD() { cdKey = false; }

ENG_COMPONENT(ShowBtnImageControl) {
    t.field("key", &ShowBtnImageControl::key);
    t.field("cd", &ShowBtnImageControl::cd);
    t.field("oldSprite", &ShowBtnImageControl::oldSprite);
    t.field("swapSprite", &ShowBtnImageControl::swapSprite);
    t.op("OnBtnClick", &ShowBtnImageControl::OnBtnClick);
    t.op("RecoverCD", &ShowBtnImageControl::RecoverCD);
}

// --------------------------------------------------------------------------------- KeyControl

void KeyControl::showKey() {
    // Both sprites are needed; with one lacking the image keeps its present picture.
    if (!oldSprite || !swapSprite) return;
    if (auto* img = object().getComponent<Image>()) img->sprite = key ? oldSprite : swapSprite;
}

void KeyControl::Start() {
    // Only a stored 1 counts as on; an absent setting reads as 0 and shows swapSprite.
    key = keyStore().getInt(controlKeyName, 0) == 1;
    showKey();
}

void KeyControl::OnBtnClick() {
    if (cdKey) return;
    cdKey = true;
    invoke("RecoverCD", cd);
    // The flip comes first, so the picture, the stored number and the sound switch all follow the
    // new state.
    key = !key;
    showKey();
    keyStore().setInt(controlKeyName, key ? 1 : 0);
    if (controlKeyName == "shortClipKey" && AudioManager::instance) AudioManager::instance->setSoundOn(key);
}

void KeyControl::RecoverCD() { cdKey = false; }

ENG_COMPONENT(KeyControl) {
    t.field("cd", &KeyControl::cd);
    t.field("swapSprite", &KeyControl::swapSprite);
    t.field("oldSprite", &KeyControl::oldSprite);
    t.field("controlKeyName", &KeyControl::controlKeyName);
    t.op("OnBtnClick", &KeyControl::OnBtnClick);
    t.op("RecoverCD", &KeyControl::RecoverCD);
}

// ----------------------------------------------------------------------------- NextBtnControl

void NextBtnControl::OnEnable() {
    // One pass takes 0.6 seconds and repeats until OnDisable kills the sequence through seq_.
    seq_ = tw::sequence();
    seq_.append(tweens::scale(object(), {0.8f, 0.8f, 1}, 0.3f))
        .append(tweens::scale(object(), {1, 1, 1}, 0.3f))
        // Back to its rest size every pass, whatever default loop type the run has set.
        .setLoops(-1, tw::LoopType::Restart);
}

// Two pulses fighting over the scale would jitter: a new enabling replaces the old one.
void NextBtnControl::OnDisable() { seq_.kill(); }

ENG_COMPONENT(NextBtnControl) {}

ENG_COMPONENT(BackKeyEvent) {}

}  // namespace game
