/*
 * Drives one bun from shelf to cloth to sliced, with setState as the hub: in_shelf starts the drag
 * hint, touching the rag enters in_table, and done sends the bun back and arms nextBun. On the
 * cloth the order is fixed: the bun grows, the dashes appear one by one, and only then is the
 * knife handed over. The dashes live in two places, as children of blackLine and as references in
 * lines; lines keeps its length while dashes are destroyed, so its readers go through lineAt.
 * Hints and ripples are endless routines that have to be stopped by name.
 */
#include "cooking/hotdog/bun_control.hpp"

#include "cooking/hotdog/knife_control.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/sprite.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/particles.hpp"
#include "engine/ui/ui.hpp"

namespace game::hotdog {

using namespace eng;

namespace {
constexpr float kFingerSpeed = 30;
// Where a sliced bun comes to rest, from its shelf place (world units).
constexpr Vec3 kBackFromShelf{-50, -4, 0};
constexpr Vec3 kLineRipple{1.5f, 1.5f, 1.5f};
constexpr const char* kSliced = "Sprite/sliced_bun";
}  // namespace

void BunControl::Start() {
    oldPos = transform().position();
    // The looks are found by child order alone, so reordering the bun's children in the scene
    // swaps them.
    shadow = object().child(0);
    bun = object().child(1);
    shadow_in_plate = object().child(2);
    bun_in_plate = object().child(3);
}

// These four tweens act on the bun and its children, so they are ended together with it.
void BunControl::OnDestroy() {
    grow_.kill();
    growShadow_.kill();
    flyPos_.kill();
    flyScale_.kill();
}

// Returns null for an index out of range, an empty reference or a destroyed dash, so callers may
// probe any index, -1 included.
Image* BunControl::lineAt(int i) const {
    if (i < 0 || i >= static_cast<int>(lines.size())) return nullptr;
    Image* img = lines[static_cast<size_t>(i)].get();
    return img && !img->object().isDestroyed() ? img : nullptr;
}

// ------------------------------------------------------------------------------------- states

void BunControl::setState(int v) {
    // Stored before the entry actions, so whatever they start already sees the new state. wait has
    // no entry actions.
    state_ = v;
    if (v == in_shelf) {
        announceCut();
        startRoutine("PlayerTips", PlayerTips(rag));
    } else if (v == in_table) {
        enterTable();
    } else if (v == done) {
        enterDone();
    }
}

// On the cloth the dashes ripple bigger one by one, and the cut bun shows its sliced picture:
// said while the bun still waits on the shelf, at the size it will have there.
void BunControl::announceCut() {
    Object* b = object().child(1);  // `bun`, also before Start (the first bun is armed then)
    if (!b) return;
    if (Object* holder = blackLine.get())
        for (Image* img : holder->getComponentsInChildren<Image>(true))
            if (img->sprite) render::announceScaled(img->object(), img->sprite.name(), img->object(), kLineRipple);
    render::announceScaled(*b, kSliced, *b, b->transform().localScale());
}

void BunControl::enterTable() {
    grip_.settle();  // on the cloth it is drawn in its place again, under the knife
    tween.kill();
    stopRoutine("PlayerTips");
    // Swaps the shelf look for the cloth look before the bun is moved onto the rag.
    cooking::setActive(bun_in_plate.get(), false);
    cooking::setActive(shadow_in_plate.get(), false);
    cooking::setActive(bun.get(), true);
    cooking::setActive(shadow.get(), true);
    transform().setPosition(cooking::worldOf(rag));
    cooking::sfx("bun_place");

    if (Object* s = shadow.get()) {
        s->transform().setLocalScale({0, 0, 0});
        growShadow_ = tweens::scale(*s, {1, 1, 1}, 0.4f);
    }
    if (Object* b = bun.get()) {
        b->transform().setLocalScale({0, 0, 0});
        Ref<BunControl> self(this);
        // The line routines wait for the 0.4 second growth to end. The bun may be gone or inactive
        // by then, so both are checked before any routine starts on it.
        grow_ = tweens::scale(*b, {1, 1, 1}, 0.4f).onComplete([self] {
            BunControl* me = self.get();
            if (!me || !me->object().activeInHierarchy()) return;
            me->startRoutine("ShowBlackLine", me->ShowBlackLine());
            me->startRoutine("BlackLineAnimation", me->BlackLineAnimation());
        });
    }

    // The dashes are hidden at once and drawn one by one once the bun has settled.
    lines.clear();
    if (Object* holder = blackLine.get())
        for (Image* img : holder->getComponentsInChildren<Image>()) {
            // Entries stay in the list after their dash is destroyed, which keeps the indexes
            // fixed for the ripple and the knife hint.
            lines.emplace_back(img);
            img->object().setActive(false);
        }
}

void BunControl::enterDone() {
    // Both loops work on the dashes and would go on playing over a bun that is already sliced.
    stopRoutine("ShowBlackLine");
    stopRoutine("BlackLineAnimation");
    if (Object* b = bun.get()) {
        cooking::setActive(b->child(1), false);
        if (auto* img = b->getComponent<Image>()) img->setSprite(Sprite::load(kSliced));
    }
    Ref<BunControl> self(this);
    // The next bun is armed only on landing, half a second later, so two buns are never handed
    // over at once. A bun at (100, 20) lands at (50, 16). Without a nextBun that carries a
    // BunControl, the scene ends here.
    flyPos_ = tweens::move(object(), oldPos + kBackFromShelf, 0.5f).onComplete([self] {
        BunControl* me = self.get();
        if (!me) return;
        Object* next = me->nextBun.get();
        BunControl* nb = next ? next->getComponent<BunControl>() : nullptr;
        if (!nb) {
            me->AllDone();
            return;
        }
        cooking::sfx("bun_place_2");
        nb->setState(in_shelf);
    });
    flyScale_ = tweens::scale(object(), {0.3f, 0.3f, 1}, 0.5f);
    tween.kill();
}

void BunControl::OnTriggerEnter(Object& other) {
    if (other.name == "rag") setState(in_table);
}

// ------------------------------------------------------------------------------ the dragging

void BunControl::OnButtonDown() {
    // The grip is told whether a pick-up is allowed now; a refused press leaves the hint running.
    if (!grip_.down(state_ == in_shelf)) return;
    cooking::sfx("button_down");
    tween.kill();
    stopRoutine("PlayerTips");
}

void BunControl::OnButtonStay() {
    if (state_ != in_shelf || !grip_.taken()) return;
    grip_.follow(object());
}

void BunControl::OnButtonUp() {
    // The grip is released before the state is tested, since the bun may have reached the cloth
    // during the drag; testing first would skip the release.
    bool took = grip_.up();
    if (state_ != in_shelf || !took) return;
    // Dropped away from the cloth, the bun goes back to its shelf place, and the hint stopped by
    // the press starts again.
    transform().setPosition(oldPos);
    stopRoutine("PlayerTips");
    startRoutine("PlayerTips", PlayerTips(rag));
    cooking::sfx("button_up");
}

// ------------------------------------------------------------------------------ the scene end

void BunControl::AllDone() {
    cooking::sfx("success");
    if (Object* p = SuccessParticle.get()) {
        p->setActive(true);
        for (auto* ps : p->getComponentsInChildren<ParticleSystem>()) ps->Play();
    }
    // The call is made by name, so renaming the method means changing this string and the
    // registration below.
    invoke("ShowNextSceneBtn", 2.0);
}

void BunControl::ShowNextSceneBtn() {
    cooking::setActive(NextSceneBtn.get(), true);
}

// ---------------------------------------------------------------------------------- routines

Routine BunControl::ShowBlackLine() {
    Object* holder = blackLine.get();
    int n = holder ? static_cast<int>(holder->childCount()) : 0;
    // Goes from the last child to the first, 0.1 seconds apart, so 15 dashes take 1.5 seconds.
    for (int i = n - 1; i >= 0; --i) {
        cooking::sfx("di");
        // The holder is looked up again on each round because it may have gone during the wait.
        if (Object* h = blackLine.get()) cooking::setActive(h->child(static_cast<size_t>(i)), true);
        co_await eng::wait(0.1);
    }
    startRoutine("PlayerTipsKnife", PlayerTipsKnife());
    if (Object* k = knife.get())
        if (auto* kc = k->getComponent<KnifeControl>()) {
            kc->setState(KnifeControl::shouldDo);
            // The 15 is a constant, not the n counted above, so a scene with another number of
            // dashes needs this line changed too.
            kc->setLineCount(15);
            kc->nowBun = &object();
        }
}

// Walks the line from its last dash to its first, over and over, enlarging each dash still there.
// A dash shrinks back 0.2 seconds after its turn while the next follows after 0.1, so neighbours
// overlap and the swelling seems to travel.
Routine BunControl::BlackLineAnimation() {
    Object* holder = blackLine.get();
    int c = holder ? static_cast<int>(holder->childCount()) - 1 : -1;
    bool rippled = false;  // whether this pass over the line found a dash still there
    for (;;) {
        if (Image* line = lineAt(c)) {
            line->transform().setLocalScale(kLineRipple);
            startRoutine("RecoverLinesScale", RecoverLinesScale(Ref<Image>(line)));
            rippled = true;
            co_await eng::wait(0.1);
        }
        --c;
        Object* h = blackLine.get();
        if (!h || h->childCount() <= 2) co_await eng::wait(2.0);
        if (c < 0) {
            // Later passes start from the list's end, not from the child count, which falls as
            // dashes are cut. An empty list gives -1, for which lineAt returns null.
            c = static_cast<int>(lines.size()) - 1;
            // With every dash gone a pass would never wait: rest a frame instead of spinning.
            if (!rippled) co_await nextFrame();
            rippled = false;
        }
    }
}

// Takes a Ref because the dash may be cut during the wait; it is then left alone.
Routine BunControl::RecoverLinesScale(Ref<Image> line) {
    co_await eng::wait(0.2);
    if (Image* l = line.get()) l->transform().setLocalScale({1, 1, 1});
}

float BunControl::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    // The result is used by the hint loops as the number of seconds to wait for the move.
    return cooking::moveFinger(finger, tween, originPos, targetPos, kFingerSpeed);
}

// Waits two seconds before each showing, then for the length of the move. Both ends are read anew
// every round, so the finger starts from where the bun is now.
Routine BunControl::PlayerTips(Ref<Object> nowPointObj) {
    for (;;) {
        co_await eng::wait(2.0);
        float d = MoveFingerToShowHowToDo(transform().position(), cooking::worldOf(nowPointObj));
        co_await eng::wait(d);
    }
}

// Points from the knife to the uncut dash with the highest index: with 13 and 14 of 15 cut, that
// is 12. The wait at the end runs even with nothing to show, so the loop cannot spin.
Routine BunControl::PlayerTipsKnife() {
    for (;;) {
        Image* last = nullptr;
        // A finished bun's leftover dashes are hidden with it: the finger no longer points there.
        if (state_ != done)
            for (int i = static_cast<int>(lines.size()) - 1; i >= 0 && !last; --i) last = lineAt(i);
        if (last) {
            float d = MoveFingerToShowHowToDo(cooking::worldOf(knife), last->transform().position());
            co_await eng::wait(d);
        }
        co_await eng::wait(2.0);
    }
}

// oldPos, the four looks and lines are not registered because Start and enterTable fill them.
ENG_COMPONENT(BunControl) {
    t.field("nextBun", &BunControl::nextBun);
    t.field("knife", &BunControl::knife);
    t.field("rag", &BunControl::rag);
    t.field("blackLine", &BunControl::blackLine);
    t.field("finger", &BunControl::finger);
    t.field("NextSceneBtn", &BunControl::NextSceneBtn);
    t.field("SuccessParticle", &BunControl::SuccessParticle);
    t.op("OnButtonDown", &BunControl::OnButtonDown);
    t.op("OnButtonStay", &BunControl::OnButtonStay);
    t.op("OnButtonUp", &BunControl::OnButtonUp);
    t.op("AllDone", &BunControl::AllDone);
    t.op("ShowNextSceneBtn", &BunControl::ShowNextSceneBtn);
}

}  // namespace game::hotdog
