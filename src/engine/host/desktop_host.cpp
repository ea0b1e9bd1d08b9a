/*
 * Plays the platform's part on the desktop: the game calls a method by name, and call() answers
 * from the config or changes what an overlay shows above the game. The banner, the video card and
 * the pages are each built on first use under one overlay object that outlives scene loads, then
 * only switched on and off. Playing a video fills in the card's counter before the card is
 * enabled, because enabling starts the countdown. When the count ends, the card hides itself and
 * queues a message, which the game receives through deliverMessages().
 */
#include "engine/host/desktop_host.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"

namespace eng::host {
namespace {

constexpr int kOverlayOrder = 1000;

// An existing RectTransform is reused, so updateBanner() can place the same strip again and again.
RectTransform& rect(Object& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos = {0, 0}) {
    auto* rt = o.getComponent<RectTransform>();
    if (!rt) rt = o.addComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->sizeDelta = size;
    rt->setAnchoredPosition(pos);
    return *rt;
}

// Adds a new Image on every call, so it is meant for an object just created. A null sprite name
// leaves a plain area of the given colour.
Image& image(Object& o, const char* sprite, Color color) {
    auto* img = o.addComponent<Image>();
    if (sprite) img->sprite = Sprite::load(sprite);
    img->color = color;
    return *img;
}

Text& text(Object& o, const std::string& s, int size, Color color) {
    auto* t = o.addComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = color;
    t->raycastTarget = false;
    return *t;
}

// Counts the card down in game time, then tells the game the video finished.
class HostVideoCard : public Component {
public:
    float seconds = 3;
    std::string target;
    Ref<Object> number;
    Ref<Object> star;

    // The countdown hangs on being enabled, which is why playVideo() switches the card off and on
    // to start it.
    void OnEnable() override { startRoutine("Count", Count()); }
    // One spin per showing: the card is shown again for every video.
    void OnDisable() override { spin_.kill(); }

private:
    tw::Tween spin_;

    Routine Count() {
        // Rounds to whole numbers to show: 3 gives 3, 2.4 gives 2, and 0.4 gives 0, which skips
        // the loop and finishes at once.
        int left = static_cast<int>(seconds + 0.5f);
        spin_.kill();
        if (Object* s = star.get())
            spin_ = tweens::rotateBy(*s, {0, 0, -360}, 1.5f).setEase(tw::Ease::Linear).setLoops(-1, tw::LoopType::Incremental);
        // Shares the full time among the numbers, so rounding does not change the length: 2.4
        // seconds shown as 2 numbers gives 1.2 seconds each.
        double step = left > 0 ? seconds / left : seconds;
        for (; left > 0; --left) {
            if (Object* n = number.get()) {
                n->getComponent<Text>()->text = std::to_string(left);
                // Each new number starts at 1.4 times its size and springs back to normal within
                // 0.35 seconds, before the next one is due at the default one-second step.
                n->transform().setLocalScale({1.4f, 1.4f, 1});
                tweens::scale(*n, {1, 1, 1}, 0.35f).setEase(tw::Ease::OutBack);
            }
            co_await wait(step);
        }
        // Hidden first, so videoShowing() is already false when the game's handler runs. The send
        // only queues the message; it does not call into the game from here.
        object().setActive(false);
        host::sendMessage(target, "OnVideoFinish", "");
    }
};
ENG_COMPONENT(HostVideoCard) {}

class HostClose : public Component {
public:
    Ref<Object> panel;
    // The page is hidden, not destroyed, so showPage() can bring the same objects back.
    void Close() {
        if (Object* p = panel.get()) p->setActive(false);
    }
};
// The name given here is the one the page buttons put in their Call; the two must stay the same.
ENG_COMPONENT(HostClose) { t.op("Close", &HostClose::Close); }

// The pages a child may open from the menu: a picture and a few large words each.
struct Page {
    const char* name;
    const char* picture;
    const char* title;
    const char* words;
    Color tint;  // the title's colour, the button's own
};
// The order is part of the interface: showPage() and pageShowing() use the page number minus one
// as the index, so 2 is the terms page. The pages_ array runs in step with it.
const Page kPages[3] = {
    {"HostPrivacy", "Sprite/page_privacy", "Your privacy",
     "Nothing is collected.\nNothing is sent.\nEverything stays on this device.", {0.16f, 0.6f, 0.52f, 1}},
    {"HostTerms", "Sprite/page_terms", "Terms",
     "Free to play, just for fun.\nNo purchases, no accounts.", {0.88f, 0.45f, 0.16f, 1}},
    {"HostFeedback", "Sprite/page_feedback", "Tell us!",
     "Grown-ups: leave a review\nwhere you got the game.", {0.88f, 0.34f, 0.5f, 1}},
};

}  // namespace

// The Ref is checked on each call, so the overlay is built again if the object it pointed to is
// gone. Surviving scene loads keeps the banner and an open page in place while the game changes
// scenes.
Object& DesktopHost::overlay() {
    if (Object* o = overlay_.get()) return *o;
    Object* o = Object::create("HostOverlay");
    Object::dontDestroyOnLoad(o);
    o->addComponent<RectTransform>();
    auto* c = o->addComponent<Canvas>();
    c->renderMode = "overlay";
    c->sortingOrder = kOverlayOrder;
    c->layout();
    overlay_ = Ref<Object>(o);
    return *o;
}

bool DesktopHost::videoShowing() const {
    Object* c = card_.get();
    return c && c->activeSelf();
}

// showPage() closes the others before it opens one, so at most one page is found here.
int DesktopHost::pageShowing() const {
    for (int i = 0; i < 3; ++i)
        if (Object* p = pages_[i].get(); p && p->activeSelf()) return i + 1;
    return 0;
}

void DesktopHost::closePages() {
    for (auto& p : pages_)
        if (Object* o = p.get()) o->setActive(false);
}

void DesktopHost::input() {
    if (pageShowing() == 0) return;
    auto& keys = input::queue().keys;
    auto back = std::find(keys.begin(), keys.end(), input::Key::Escape);
    if (back == keys.end()) return;
    // Taking the key out of the queue keeps the same press from also acting in the game. With no
    // page open the function has returned above, and the key is left for the game.
    keys.erase(back);
    closePages();
}

void DesktopHost::updateBanner() {
    // Built even when the first request is to hide it; the flag at the end decides whether it
    // shows.
    if (!banner_) {
        Object* b = Object::create("HostBanner", &overlay());
        image(*b, nullptr, {1, 1, 1, 0.35f}).raycastTarget = false;
        Object* stripe = Object::create("stripe", b);
        rect(*stripe, {0, 0.5f}, {1, 0.5f}, {-40, 6});
        image(*stripe, nullptr, {0.23f, 0.14f, 0.09f, 0.15f}).raycastTarget = false;
        banner_ = Ref<Object>(b);
    }
    Object& b = *banner_;
    // Placed afresh every time, since the side may have changed. The offset of 28 is half the
    // height of 56, pointing into the canvas: up from the bottom edge, down from the top.
    if (bannerBottom_)
        rect(b, {0, 0}, {1, 0}, {0, 56}, {0, 28});
    else
        rect(b, {0, 1}, {1, 1}, {0, 56}, {0, -28});
    b.setActive(bannerShown_);
}

// The child names matter beyond this function: prepareVideo() finds the panel and the star by
// their paths.
Object& DesktopHost::videoCard() {
    if (!card_) {
        Object* card = Object::create("HostVideo", &overlay());
        rect(*card, {0, 0}, {1, 1}, {0, 0});
        image(*card, nullptr, {0.1f, 0.07f, 0.12f, 0.72f});  // takes the touches while it shows
        Object* panel = Object::create("panel", card);
        rect(*panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {520, 400});
        image(*panel, "Sprite/panel", {1, 1, 1, 1}).type = "sliced";
        Object* star = Object::create("star", panel);
        rect(*star, {0.5f, 0.5f}, {0.5f, 0.5f}, {180, 180}, {0, 40});
        image(*star, "Sprite/particle_star", {1, 1, 1, 1}).raycastTarget = false;
        Object* number = Object::create("number", panel);
        rect(*number, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 120}, {0, -120});
        text(*number, "3", 96, {0.23f, 0.14f, 0.09f, 1});
        auto* counter = card->addComponent<HostVideoCard>();
        counter->number = Ref<Object>(number);
        counter->star = Ref<Object>(star);
        card->setActive(false);
        card_ = Ref<Object>(card);
    }
    return *card_;
}

void DesktopHost::prepareVideo() {
    // Its pictures are made ahead: the card shows in the very frame the child asks for it.
    Object& card = videoCard();
    if (Object* panel = card.find("panel")) render::announce(*panel, "Sprite/panel");
    // The size matches the one videoCard() gives the star; change both together.
    if (Object* star = card.find("panel/star")) render::announce(*star, "Sprite/particle_star", {180, 180});
}

void DesktopHost::playVideo() {
    videoCard();
    auto* counter = card_->getComponent<HostVideoCard>();
    // Both values must be set before the card is enabled, because the countdown reads its seconds
    // as it begins.
    counter->seconds = config_.videoSeconds;
    counter->target = config_.messageTarget;
    // Off and then on, so a card that is still showing starts its count again instead of ignoring
    // the second request.
    card_->setActive(false);
    card_->setActive(true);
    // Moves the card behind no other child of the overlay, whatever was created or raised since.
    card_->setAsLastSibling();
}

void DesktopHost::showPage(int page) {
    // The game asks by number; anything else shows the privacy statement.
    int i = page >= 1 && page <= 3 ? page - 1 : 0;
    // Closing comes before the build, so switching from one page to another never leaves two open.
    closePages();
    if (!pages_[i]) {
        const Page& pg = kPages[i];
        Object* p = Object::create(pg.name, &overlay());
        rect(*p, {0, 0}, {1, 1}, {0, 0});
        image(*p, nullptr, {0.1f, 0.07f, 0.12f, 0.6f});
        Object* panel = Object::create("panel", p);
        rect(*panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {860, 600});
        image(*panel, "Sprite/panel", {1, 1, 1, 1}).type = "sliced";
        Object* title = Object::create("title", panel);
        rect(*title, {0.5f, 1}, {0.5f, 1}, {640, 80}, {0, -70});
        text(*title, pg.title, 56, pg.tint);
        Object* picture = Object::create("picture", panel);
        rect(*picture, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 220}, {0, 40});
        image(*picture, pg.picture, {1, 1, 1, 1}).raycastTarget = false;
        Object* words = Object::create("text", panel);
        rect(*words, {0.5f, 0}, {0.5f, 0}, {760, 150}, {0, 105});
        text(*words, pg.words, 38, {0.23f, 0.14f, 0.09f, 1});
        Object* close = Object::create("close", panel);
        rect(*close, {1, 1}, {1, 1}, {120, 120}, {-30, -30});
        image(*close, "Sprite/btn_close", {1, 1, 1, 1});
        // One tap anywhere closes the page: on the close button, the panel or around it.
        auto* closer = p->addComponent<HostClose>();
        closer->panel = Ref<Object>(p);
        // Both buttons call the same closer on the page's root. Only the close button shrinks when
        // pressed; the root keeps a scale of 1, as shrinking it would shrink the whole page.
        for (Object* o : {p, close}) {
            auto* button = o->addComponent<Button>();
            button->pressScale = o == close ? 0.9f : 1.0f;
            button->onClick.push_back(Call{Ref<Component>(closer), "Close", {}});
        }
        pages_[i] = Ref<Object>(p);
    }
    pages_[i]->setActive(true);
    pages_[i]->setAsLastSibling();
}

// The three questions return a bool; the other methods act and return an empty value, as does a
// name not listed here.
Value DesktopHost::call(const std::string& method, const std::vector<Value>& args) {
    if (method == "isAdOpen") {
        // The game asks before it offers a video.
        if (config_.adsOn) prepareVideo();
        return config_.adsOn;
    }
    if (method == "isVideoReady") return config_.adsOn;
    if (method == "isDebug") return config_.debug;
    if (method == "playVideo") {
        if (config_.adsOn) playVideo();
        return {};
    }
    if (method == "showBanner" || method == "hideBanner") {
        // With ads off, a request to show still comes through here but leaves the strip hidden.
        bannerShown_ = config_.adsOn && method == "showBanner";
        updateBanner();
        return {};
    }
    if (method == "setBannerBottom") {
        // A missing argument or one that is not a bool keeps the current side. The strip is placed
        // again but stays hidden if it was hidden.
        if (!args.empty())
            if (auto* b = std::get_if<bool>(&args[0])) bannerBottom_ = *b;
        updateBanner();
        return {};
    }
    if (method == "showPrivacy") {
        // Without an int argument the privacy page opens, the same page showPage() falls back to
        // for a number outside 1 to 3.
        const int* page = args.empty() ? nullptr : std::get_if<int>(&args[0]);
        showPage(page ? *page : 1);
        return {};
    }
    if (method == "esc") {
        engine::requestQuit();
        return {};
    }
    // initAds, removeSplashView, gamePause, uEvent: nothing to show (the trace has them).
    return {};
}

}  // namespace eng::host
