/*
 * Runs one spot-the-difference level. Awake builds the board, taps are tested against rects, and
 * found, wrong and the hint flight carry the level towards win or lose. Both pictures use
 * coordinates measured from their centre with y upwards, so one entry of rects serves the left and
 * the right picture, and matched uses the same index. isFinish stops taps and hints once the level
 * is decided, until a revive clears it; ready_ stops them when Awake has turned back to the level
 * select.
 */
#include "diffgame/diff_game.hpp"

#include <cmath>

#include "ads/ad_manager.hpp"
#include "diffgame/level_select.hpp"
#include "diffgame/lvl_data.hpp"
#include "diffgame/shine_star.hpp"
#include "diffgame/t_image.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"
#include "engine/render/ahead.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "shell/my_utils.hpp"
#include "shell/settings.hpp"

namespace game {

using namespace eng;

namespace {
// Picture size in the units of the patch centres, used to turn their top-left origin into the
// corner and centre origins needed below.
constexpr float kPictureWidth = 570, kPictureHeight = 640;

Image* imageOf(const Ref<Object>& o) {
    return o ? o->getComponent<Image>() : nullptr;
}
}  // namespace

void DiffGameScript::Awake() {
    fit();
    level = Settings::current_level;
    // Opened without the level select (a direct start), the table may not be read yet.
    ensureLevelTable();
    // Checked before anything is indexed. On the early return ready_ stays unset, so Start, tapAt
    // and onHint do nothing while the other scene loads.
    if (!levelPlayable(Settings::allLevel, level, TARGET)) {
        log::write("level " + std::to_string(level + 1) +
                   " has no level data; back to the level select");
        Settings::showBigLevel = false;
        scenes::load("LevelSelect");
        return;
    }
    ready_ = true;
    matched.assign(static_cast<size_t>(TARGET), 0);
    rects.assign(static_cast<size_t>(TARGET), Rect{});
    tickGroup.clear();
    for (int i = 0; i < TARGET; ++i)
        tickGroup.emplace_back(object().find("progress/tick" + std::to_string(i)));
    heartGroup.clear();
    for (int i = 0; i < 3; ++i)
        heartGroup.emplace_back(object().find("heart/heart" + std::to_string(i)));
    zhezhao = Ref<Object>(object().find("zhezhao"));
    // level counts from 0, so the levels shown as 1 to 6 begin with a free hint.
    hintNum = level < 6 ? 1 : 0;

    if (Object* t = level_text.get())
        if (auto* text = t->getComponent<Text>()) text->text = std::to_string(level + 1);
    updateHintButton();
    if (Object* h = hint.get())
        if (auto* b = h->getComponent<Button>()) {
            Ref<DiffGameScript> self(this);
            b->addListener([self] {
                if (DiffGameScript* s = self.get()) s->onHint();
            });
        }

    // The picture files are numbered from 201: level 4, shown to the player as 5, loads lvl205.
    Sprite full = Sprite::load("Sprite/diff/target/full/lvl" + std::to_string(level + 201));
    if (Image* l = imageOf(leftImage)) l->sprite = full;
    if (Image* r = imageOf(rightImage)) r->sprite = full;

    // A copy is shuffled, so the shared level table keeps its order. The first TARGET names become
    // this round's differences.
    std::vector<std::string> names = (*Settings::allLevel)[static_cast<size_t>(level)].filenames;
    MyUtils::Shuffle(names);
    for (int index = 0; index < TARGET; ++index) {
        const std::string& name = names[static_cast<size_t>(index)];
        Object* d = Object::create("diff_" + std::to_string(index));
        auto* rt = d->addComponent<RectTransform>();
        // Anchored to the lower left corner of the picture, which is why the y of the centre is
        // flipped below.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->sizeDelta = {0, 0};
        auto* img = d->addComponent<Image>();
        img->sprite = Sprite::load("Sprite/diff/target/" + name);
        img->raycastTarget = false;
        // Gives the patch its sprite's size, which is read back below for the tap rectangle; it
        // has to follow the sprite's assignment.
        img->setNativeSize();
        // The patches go on the right picture alone. The left one keeps the plain full image, and
        // that makes the difference.
        if (Object* right = rightImage.get()) d->setParent(right, false);
        PatchCentre c = *patchCentre(name);
        rt->setAnchoredPosition(
            {static_cast<float>(c.x), kPictureHeight - static_cast<float>(c.y)});
        Vec2 size = rt->size();
        // x and y hold the patch's centre, not a corner. A centre of (100, 200) from the top left
        // becomes (100 - 285, 320 - 200) = (-185, 120) here, and (100, 440) as the anchored
        // position above.
        rects[static_cast<size_t>(index)] = {static_cast<float>(c.x) - kPictureWidth / 2,
                                             kPictureHeight / 2 - static_cast<float>(c.y), size.x,
                                             size.y};
    }

    // The way back, and the next level.
    render::ahead::soon("LevelSelect");
    if (level + 1 < Settings::MAX_LEVEL) sayLevelAhead(level + 1);

    // Debug mode outlines the answers on the right picture. The frames are not touchable, so taps
    // still reach the picture beneath.
    if (AdManager::instance && AdManager::instance->isDebug())
        for (int i = 0; i < TARGET; ++i) {
            const Rect& r = rects[static_cast<size_t>(i)];
            TImage(rect)
                .name("debug_" + std::to_string(i))
                .type("sliced")
                .color({0, 0, 1, 1})
                .touchable(false)
                .addTo(rightImage.get())
                .pos(r.x, r.y)
                .size(r.width, r.height);
        }
}

void DiffGameScript::Start() {
    if (!ready_) return;
    MyUtils::stopBgm();
    MyUtils::playBgm("diff_bgm");
}

void DiffGameScript::Update() {
    // fit() stores the size it worked with, so the layout is redone after a change and not on
    // every frame.
    if (lastScreenWidth != static_cast<float>(screen::width()) ||
        lastScreenHeight != static_cast<float>(screen::height()))
        fit();
}

void DiffGameScript::fit() {
    lastScreenWidth = static_cast<float>(screen::width());
    lastScreenHeight = static_cast<float>(screen::height());
    // The canvases take the new screen size first, so that the board is then fitted to an
    // up-to-date parent.
    ui::layoutCanvases();
    fitToParent(object());
}

// ----------------------------------------------------------------------------------- taps

void DiffGameScript::TouchDownLeft() {
    touchDown(leftImage.get());
}
void DiffGameScript::TouchDownRight() {
    touchDown(rightImage.get());
}

void DiffGameScript::touchDown(Object* picture) {
    const PointerData* data = ui::currentPointer();
    if (!picture || !data) return;
    // Turns the pointer into the tapped picture's own coordinates, the ones rects is kept in.
    Vec2 local = MyUtils::getPoint(*data, *picture);
    tapAt(*picture, local.x, local.y);
}

void DiffGameScript::tapAt(Object& picture, float x, float y) {
    if (isFinish || !ready_) return;
    // Truncation goes towards zero, so -12.7 becomes -12.
    int a = static_cast<int>(std::trunc(x)), b = static_cast<int>(std::trunc(y));
    bool inside = false;
    for (int i = 0; i < TARGET; ++i) {
        if (!MyUtils::isPointInRect(rects[static_cast<size_t>(i)], a, b)) continue;
        inside = true;
        // A found difference is skipped but the search goes on, since an open one may overlap it.
        // As inside is already set, tapping a found spot again costs no heart.
        if (matched[static_cast<size_t>(i)]) continue;
        if (Object* p = particle_star.get())
            MyUtils::playParticleAt(*p, picture, static_cast<float>(a), static_cast<float>(b));
        found(i);
        return;
    }
    if (!inside) wrong(a, b);
}

void DiffGameScript::found(int index) {
    MyUtils::playSound("diff_right");
    const Rect& r = rects[static_cast<size_t>(index)];
    // Reached from a tap or from the end of a hint flight; either way both pictures get the frame.
    for (Object* picture : {leftImage.get(), rightImage.get()})
        TImage(rect).type("sliced").touchable(false).addTo(picture).pos(r.x, r.y).size(r.width,
                                                                                       r.height);
    matched[static_cast<size_t>(index)] = 1;
    addProgress();
    if (Object* templ = shineStar.get())
        for (Object* picture : {leftImage.get(), rightImage.get()}) {
            if (!picture) continue;
            Object* star = Object::instantiate(*templ, picture);
            // The star gets its rectangle before it is switched on.
            if (auto* s = star->getComponent<ShineStar>()) s->setRect(r);
            star->setActive(true);
        }
}

void DiffGameScript::wrong(int x, int y) {
    MyUtils::playSound("diff_wrong");
    for (Object* picture : {leftImage.get(), rightImage.get()}) {
        TImage mark(cross);
        mark.touchable(false).addTo(picture).pos(static_cast<float>(x), static_cast<float>(y));
        Ref<Object> o(mark.getObject());
        // The turns add up to zero, 30 - 60 + 30, and take 0.6 s; then the cross removes itself.
        // The Ref covers a cross already destroyed by then.
        mark.aRotateBy(30, 0.15f).aRotateBy(-60, 0.3f).aRotateBy(30, 0.15f).appendCallback([o] {
            if (Object* m = o.get()) Object::destroy(m);
        });
    }
    loseHeart();
}

void DiffGameScript::addProgress() {
    ++progress;
    // The ticks count from 0, so the first find lights tick0.
    if (progress <= TARGET)
        if (Object* tick = tickGroup[static_cast<size_t>(progress - 1)].get())
            tick->setActive(true);
    if (progress != TARGET) return;
    // Set at once and not in win(), so that no tap or hint counts during the half second before
    // the dialog.
    isFinish = true;
    Ref<DiffGameScript> self(this);
    MyUtils::delay(object(), 0.5f, [self] {
        if (DiffGameScript* s = self.get()) s->win();
    });
}

void DiffGameScript::win() {
    MyUtils::playSound("diff_success");
    if (AdManager* ads = AdManager::instance) ads->gamePause(Settings::DIFF_GAME_SUCCESS, L1());
    // Replaying an earlier level leaves the saved progress alone: with 7 saved, winning 3 changes
    // nothing, while winning 7 saves 8.
    if (Settings::current_level == Settings::getCurrentLevel())
        Settings::saveLevel(Settings::current_level + 1);
    showDialog(
        "success_dialog",
        [] {
            // After the last level play wraps round to level 0.
            Settings::current_level = Settings::current_level >= Settings::MAX_LEVEL - 1
                                          ? 0
                                          : Settings::current_level + 1;
            scenes::load("DiffGame");
        },
        [] {
            Settings::showBigLevel = false;
            scenes::load("LevelSelect");
            MyUtils::stopBgm();
            MyUtils::playBgm("bgm");
        },
        false);
}

// --------------------------------------------------------------------------------- hearts

void DiffGameScript::loseHeart() {
    --heartNum;
    // Hearts empty from the right: with one left, heart2 and heart1 get the second sprite and
    // heart0 keeps its own.
    for (int k = 0; k < 3 - heartNum && k < 3; ++k)
        if (Object* h = heartGroup[static_cast<size_t>(2 - k)].get())
            if (heart_sprite.size() > 1) MyUtils::changeDrawable(*h, heart_sprite[1]);
    if (heartNum > 0) return;
    isFinish = true;
    Ref<DiffGameScript> self(this);
    MyUtils::delay(object(), 0.5f, [self] {
        DiffGameScript* s = self.get();
        if (!s) return;
        AdManager* ads = AdManager::instance;
        // A revive is offered once per board, and only while ads are on; otherwise the level is
        // lost straight away.
        if (s->hasRevived || !ads || !ads->isAdOpen()) {
            s->lose();
            return;
        }
        s->showDialog(
            "revive_dialog",
            [self] {
                // Pressing yes leaves the dialog open. It is hidden when the reward arrives, so a
                // player who gets none can still answer no and lose.
                if (AdManager* a = AdManager::instance)
                    a->showRewardedAd("heart", [self] {
                        DiffGameScript* g = self.get();
                        if (!g) return;
                        g->earnHeart();
                        if (Object* d = g->dialog("revive_dialog")) d->setActive(false);
                    });
            },
            [self] {
                if (DiffGameScript* g = self.get()) g->lose();
            },
            false);
    });
}

void DiffGameScript::gainHeart() {
    ++heartNum;
    // Hearts fill from the left, so a revive from 0 to 1 restores heart0.
    for (int k = 0; k < heartNum && k < 3; ++k)
        if (Object* h = heartGroup[static_cast<size_t>(k)].get())
            if (!heart_sprite.empty()) MyUtils::changeDrawable(*h, heart_sprite[0]);
}

void DiffGameScript::lose() {
    if (AdManager* ads = AdManager::instance) ads->gamePause(Settings::DIFF_GAME_FAIL, L1());
    MyUtils::playSound("diff_fail");
    // A retry reloads the scene with current_level unchanged. With no handler for "no", that
    // button just closes the dialog.
    showDialog(
        "fail_dialog", [] { scenes::load("DiffGame"); }, nullptr, false);
}

// ---------------------------------------------------------------------------------- hints

void DiffGameScript::onHint() {
    MyUtils::playBtnClick();
    // A finished level takes no hints: one could otherwise win a level already lost.
    if (isFinish || !ready_) return;
    // A hint in hand is spent before an ad is offered.
    if (hintNum > 0) {
        --hintNum;
        updateHintButton();
        hintFlight();
        return;
    }
    AdManager* ads = AdManager::instance;
    // hasRewarded limits the board to one hint earned from an ad.
    if (hasRewarded || !ads || !ads->isAdOpen()) return;
    Ref<DiffGameScript> self(this);
    showDialog(
        "hint_dialog",
        [self] {
            if (AdManager* a = AdManager::instance)
                a->showRewardedAd("hint", [self] {
                    if (DiffGameScript* g = self.get()) g->earnHint();
                });
        },
        nullptr, true);
}

void DiffGameScript::hintFlight() {
    // The mask goes up before anything else, so each way out of this method has to take it down
    // again.
    if (Object* z = zhezhao.get()) z->setActive(true);
    int index = -1;
    // Takes the first open difference. It must still be open when the marker lands, since
    // found(index) does not test matched.
    for (int i = 0; i < TARGET; ++i)
        if (!matched[static_cast<size_t>(i)]) {
            index = i;
            break;
        }
    if (index < 0) {
        if (Object* z = zhezhao.get()) z->setActive(false);
        return;
    }
    if (AdManager* ads = AdManager::instance) ads->UEvent("game_hint", L0());
    Object* h = hint.get();
    Object* left = leftImage.get();
    if (!h || !left) {  // a scene without them: never leave the board masked
        if (Object* z = zhezhao.get()) z->setActive(false);
        return;
    }
    Vec3 start = h->transform().localPosition();
    Vec3 lp = left->transform().localPosition();
    const Rect& r = rects[static_cast<size_t>(index)];
    // The rectangle is relative to the left picture's centre; adding that picture's local position
    // gives board coordinates. With the picture at x = -300, a difference at x = 50 lies at -250.
    Vec3 target{r.x + lp.x, r.y + lp.y, 0};
    // A steady speed of 400 units per second: a path of 800 units takes 2 s.
    float t = MyUtils::getDistance(start.x, start.y, target.x, target.y) / 400;
    Ref<DiffGameScript> self(this);
    TImage marker(spot);
    // The scaling is inserted at time t, when the flight ends, so that it runs together with the
    // 0.3 s fade.
    marker.touchable(false)
        .addTo(&object())
        .pos(start.x, start.y)
        .aMoveBy(target.x - start.x, target.y - start.y, t)
        .aAlpha(0, 0.3f)
        .insert(t, marker.scaleBy(3, 3, 0.3f))
        .appendCallback([self, index] {
            DiffGameScript* s = self.get();
            if (!s) return;
            if (Object* z = s->zhezhao.get()) z->setActive(false);
            // The difference counts on landing, not when the button is pressed, and goes through
            // the same path as a tap.
            s->found(index);
        });
}

void DiffGameScript::updateHintButton() {
    Object* h = hint.get();
    if (!h) return;
    // Sprite 0 shows that a hint is in hand, sprite 2 that there is none. A list too short for the
    // index leaves the picture as it is.
    size_t i = hintNum > 0 ? 0 : 2;
    if (i < hint_sprite.size()) MyUtils::changeDrawable(*h, hint_sprite[i]);
}

void DiffGameScript::earnHeart() {
    if (AdManager* ads = AdManager::instance) ads->UEvent("reward", "heart");
    // Opens the board to taps and hints again; hasRevived makes the next loss of all hearts final.
    isFinish = false;
    hasRevived = true;
    gainHeart();
}

void DiffGameScript::earnHint() {
    if (AdManager* ads = AdManager::instance) ads->UEvent("reward", "hint");
    hasRewarded = true;
    // Set rather than added to, since the offer is made when no hint is left.
    hintNum = 1;
    updateHintButton();
}

// -------------------------------------------------------------------------------- dialogs

Object* DiffGameScript::dialog(const std::string& name) const {
    Object* d = dialogs.get();
    return d ? d->find(name) : nullptr;
}

void DiffGameScript::showDialog(const std::string& name, std::function<void()> yes,
                                std::function<void()> no, bool closeDialogYes) {
    Object* d = dialog(name);
    // Without the dialog neither callback runs; the log line is the one sign of it.
    if (!d) {
        log::write("dialog missing: " + name);
        return;
    }
    MyUtils::showDialog(*d);
    Ref<Object> ref(d);
    auto popOut = [ref] {
        if (Object* o = ref.get()) MyUtils::closeDialog(*o);
    };
    if (Object* nb = d->find("bg/no"))
        if (auto* b = nb->getComponent<Button>()) {
            // Dialog objects are used again, so handlers from an earlier showing must go or they
            // would run as well.
            b->removeAllListeners();
            // The caller's handler is added ahead of the one that closes the dialog; an empty one
            // is left out.
            if (no) b->addListener(std::move(no));
            b->addListener([popOut] {
                popOut();
                MyUtils::playBtnClick();
            });
        }
    if (Object* yb = d->find("bg/yes"))
        if (auto* b = yb->getComponent<Button>()) {
            b->removeAllListeners();
            b->addListener([yes = std::move(yes)] {
                if (yes) yes();
                MyUtils::playBtnClick();
            });
            // With closeDialogYes false the dialog stays up after yes, for callers that load a
            // scene or close it themselves.
            if (closeDialogYes) b->addListener(popOut);
        }
}

void DiffGameScript::back() {
    MyUtils::playBtnClick();
    showDialog(
        "exit_dialog",
        [self = Ref<DiffGameScript>(this)] {
            // The component may be gone by the time yes is pressed; the level number then comes
            // from Settings.
            DiffGameScript* s = self.get();
            Settings::showBigLevel = false;
            if (AdManager* ads = AdManager::instance)
                ads->gamePause(Settings::DIFF_GAME_EXIT,
                               s ? s->L1() : std::to_string(Settings::current_level + 1));
            scenes::load("LevelSelect");
            MyUtils::stopBgm();
            MyUtils::playBgm("bgm");
        },
        nullptr, false);
}

ENG_COMPONENT(DiffGameScript) {
    t.field("leftImage", &DiffGameScript::leftImage);
    t.field("rightImage", &DiffGameScript::rightImage);
    t.field("hint", &DiffGameScript::hint);
    t.field("level_text", &DiffGameScript::level_text);
    t.field("hint_sprite", &DiffGameScript::hint_sprite);
    t.field("rect", &DiffGameScript::rect);
    t.field("spot", &DiffGameScript::spot);
    t.field("cross", &DiffGameScript::cross);
    t.field("dialogs", &DiffGameScript::dialogs);
    t.field("shineStar", &DiffGameScript::shineStar);
    t.field("particle_star", &DiffGameScript::particle_star);
    t.field("heart_sprite", &DiffGameScript::heart_sprite);
    // Awake sizes matched, rects and tickGroup by TARGET, so its value must be in place before
    // Awake and stay unchanged afterwards.
    t.field("TARGET", &DiffGameScript::TARGET);
    t.op("TouchDownLeft", &DiffGameScript::TouchDownLeft);
    t.op("TouchDownRight", &DiffGameScript::TouchDownRight);
    t.op("back", &DiffGameScript::back);
}

}  // namespace game
