/*
 * Takes one potato from the basket to the board, through six cuts, and on to the plate. Landing on
 * the board makes the potatoes still in the basket wait, arms the knife and, once the pieces have
 * grown in, starts the count at 0. From there each stroke of the knife raises the count through
 * setLineCount, which plays the result of that cut as a timed sequence, shows the next line and
 * arms the knife again, until cut 6 ends in the done state and raises the step's count. guideTo
 * restarts the finger for each new line.
 */
#include "cooking/fries/cut_potato.hpp"

#include "cooking/fries/cut_knife.hpp"
#include "cooking/fries/cut_step.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace game::fries {

using namespace eng;

namespace {

// Gives null for a missing group or a negative index, which show and appendMove accept.
Object* childOf(const Ref<Object>& group, int i) {
    Object* g = group.get();
    return g && i >= 0 ? g->child(static_cast<size_t>(i)) : nullptr;
}

void show(Object* o, bool on) {
    if (o) o->setActive(on);
}

// A relative move of a piece in its parent's space, or a pause of the same length when the
// scene lacks the piece, so the rest of the timeline keeps its timing.
void appendMove(tw::Sequence& s, Object* o, Vec3 by, float duration) {
    if (o)
        s.append(tweens::moveLocalBy(*o, by, duration));
    else
        s.appendInterval(duration);
}

}  // namespace

void CutPotato::Start() {
    oldPos = transform().position();
}

void CutPotato::OnDestroy() {
    seq_.kill();
}

// ------------------------------------------------------------------------------------- states

void CutPotato::setState(int v) {
    state_ = v;
    if (v == inBoard) {
        // Only the potato on the board is worked; the others wait until it is done.
        if (Object* slots = potatos.get())
            for (size_t i = 0; i < slots->childCount(); ++i) {
                Object* slot = slots->child(i);
                if (slot->childCount() == 0) continue;
                auto* other = slot->child(0)->getComponent<CutPotato>();
                if (other && other != this && other->state() == inBasket) other->setState(wait);
            }
        if (CutKnife* k = knife.get()) {
            k->nowPotato = &object();
            k->setIsWait(false);
        }
        show(object().child(1), false);
        if (Object* pieces = first_cut_potatos.get()) {
            pieces->setActive(true);
            // Grown from nothing in 0.3 s; the count starts from the tween's kill callback, so the
            // first line isn't shown while the pieces are still growing.
            pieces->transform().setLocalScale({0, 0, 0});
            Ref<CutPotato> self(this);
            tweens::scale(*pieces, {1, 1, 1}, 0.3f).onKill([self] {
                if (CutPotato* p = self.get()) p->setLineCount(0);
            });
        }
    } else if (v == done) {
        if (CutKnife* k = knife.get()) k->setIsWait(true);
        if (CutStep* s = steps.get()) s->setCount(s->count() + 1);
    }
}

void CutPotato::setLineCount(int n) {
    // n is the number of cuts made. Four cuts turn the first group into five slices (children 0 to
    // 4) and two more turn the stack into three pieces (children 0 to 2). Counts 0 to 3 therefore
    // lead to first_cut_lines 0 to 3, and counts 4 and 5 to second_cut_lines 0 and 1.
    line_count_ = n;
    Ref<CutPotato> self(this);
    auto alive = [self] { return self.get(); };
    auto knifeReady = [self] {
        if (CutPotato* p = self.get())
            if (CutKnife* k = p->knife.get()) k->setIsWait(false);
    };

    if (n == 0) {
        guideTo(childOf(first_cut_lines, 0));
    } else if (n >= 1 && n <= 3) {
        // The slice just cut off hops aside and lies down; the next line follows.
        Object* slice = childOf(first_cut_potatos, n - 1);
        // For n = 2 the slice and its laid copy are number 1, and the next line is number 2.
        Object* laid = childOf(first_done_potatos, n - 1);
        Object* next = childOf(first_cut_lines, n);
        seq_ = tw::sequence();
        // The hop ends at 0.3 s, when the knife is armed, and the line shows at 0.5 s.
        appendMove(seq_, slice, {150, 120, 0}, 0.3f);
        seq_.appendCallback([slice = Ref<Object>(slice), laid = Ref<Object>(laid), knifeReady] {
                show(slice.get(), false);
                show(laid.get(), true);
                knifeReady();
            })
            .appendInterval(0.2f)
            .appendCallback([alive, next = Ref<Object>(next)] {
                if (CutPotato* p = alive()) p->guideTo(next.get());
            });
    } else if (n == 4) {
        // The last two slices hop aside; then the slices come back as one turned stack.
        knifeReady();
        Object* slice3 = childOf(first_cut_potatos, 3);
        Object* slice4 = childOf(first_cut_potatos, 4);
        Ref<Object> laid3(childOf(first_done_potatos, 3)), laid4(childOf(first_done_potatos, 4));
        Ref<Object> laidAll = first_done_potatos, stack = second_cut_potatos;
        seq_ = tw::sequence();
        // After this delay come two hops of 0.4 s and a 0.3 s move of the stack, so the next line
        // shows 1.3 s after the cut, though the knife has been armed since the start.
        seq_.setDelay(0.2f);
        appendMove(seq_, slice3, {150, 120, 0}, 0.4f);
        seq_.appendCallback([s = Ref<Object>(slice3), laid3] {
            show(s.get(), false);
            show(laid3.get(), true);
        });
        appendMove(seq_, slice4, {100, 60, 0}, 0.4f);
        seq_.appendCallback([s = Ref<Object>(slice4), laid4, laidAll, stack] {
            show(s.get(), false);
            show(laid4.get(), true);
            show(laidAll.get(), false);
            show(stack.get(), true);
        });
        if (Object* st = stack.get())
            seq_.append(tweens::move(*st, cooking::worldOf(borad), 0.3f));
        else
            seq_.appendInterval(0.3f);
        seq_.appendCallback([alive, line = Ref<Object>(childOf(second_cut_lines, 0))] {
            if (CutPotato* p = alive()) p->guideTo(line.get());
        });
    } else if (n == 5) {
        knifeReady();
        Object* piece = childOf(second_cut_potatos, 0);
        Ref<Object> bundle(childOf(second_done_potatos, 0));
        seq_ = tw::sequence();
        appendMove(seq_, piece, {50, 30, 0}, 0.4f);
        seq_.appendCallback([p = Ref<Object>(piece), bundle] {
                show(p.get(), false);
                show(bundle.get(), true);
            })
            .appendInterval(0.1f)
            .appendCallback([alive, line = Ref<Object>(childOf(second_cut_lines, 1))] {
                if (CutPotato* p = alive()) p->guideTo(line.get());
            });
    } else if (n == 6) {
        // The knife keeps waiting: the last two pieces fall apart and the fries go to the plate.
        Object* place = freePlatePlace();
        Object* piece1 = childOf(second_cut_potatos, 1);
        Object* piece2 = childOf(second_cut_potatos, 2);
        Ref<Object> bundle1(childOf(second_done_potatos, 1)),
            bundle2(childOf(second_done_potatos, 2));
        seq_ = tw::sequence();
        seq_.setDelay(0.5f);
        appendMove(seq_, piece1, {50, 30, 0}, 0.4f);
        seq_.appendCallback([p = Ref<Object>(piece1), bundle1] {
            show(p.get(), false);
            show(bundle1.get(), true);
        });
        appendMove(seq_, piece2, {50, 30, 0}, 0.4f);
        seq_.appendCallback([p = Ref<Object>(piece2), bundle2] {
            show(p.get(), false);
            show(bundle2.get(), true);
        });
        if (Object* fries = second_done_potatos.get()) {
            // Counted after the delay, the hops take 0.8 s, the glide runs to 1.3 s and the shrink
            // from there to 1.8 s. The pause in the other branch, 0.8 + 1.0, ends at the same 1.8
            // s.
            seq_.append(tweens::move(*fries, cooking::worldOf(Ref<Object>(place)), 0.5f))
                .insert(1.3f, tweens::scale(*fries, {0.5f, 0.5f, 1}, 0.5f));
        } else {
            seq_.appendInterval(1.0f);
        }
        seq_.appendCallback([alive, to = Ref<Object>(place)] {
            CutPotato* p = alive();
            if (!p) return;
            // Parented before the state changes, so the place is already taken when the step's
            // count moves on.
            if (Object* o = to.get()) p->object().setParent(o);
            p->setState(done);
        });
    }
}

// A place is free while it has no child; a potato claims one only when its last sequence ends and
// parents it there.
Object* CutPotato::freePlatePlace() const {
    Object* plate = inPlatePos.get();
    if (!plate) return nullptr;
    for (size_t i = 0; i < plate->childCount(); ++i)
        if (plate->child(i)->childCount() == 0) return plate->child(i);
    log::write("CutPotato " + object().name +
               ": no free place on the plate; the fries go to the plate itself");
    return plate;
}

Object* CutPotato::GetNowKnifeParent() {
    // Matches the order in which setLineCount removes the pieces. With 2 cuts made the knife works
    // on slice 2, which hops aside when the count becomes 3; with 5 made it works on piece 5 - 4 =
    // 1 of the stack.
    Object* piece = line_count_ > 3 ? childOf(second_cut_potatos, line_count_ - 4)
                                    : childOf(first_cut_potatos, line_count_);
    if (!piece) {
        log::write("CutPotato " + object().name + ": no piece for cut " +
                   std::to_string(line_count_) + "; the knife cuts at the potato");
        return &object();
    }
    return piece;
}

void CutPotato::SetNextState() {
    if (CutStep* s = steps.get()) s->setCount(s->count() + 1);
    cooking::sfx("crumbs");
}

// ------------------------------------------------------------------------------ the dragging

void CutPotato::OnButtonDown() {
    // The grip is told of each press, so one made in another state clears it and that whole drag
    // is ignored.
    if (!grip_.down(state_ == inBasket && cooking::held())) return;
    cooking::sfx("button_down");
    if (CutStep* s = steps.get()) {
        object().setParent(&s->object());
        s->StopPlayerTip("PlayerTips");
    }
    show(object().child(0), false);
}

void CutPotato::OnButtonStay() {
    // The state test ends the following as soon as the potato lands, though the press itself may
    // go on.
    if (!grip_.taken() || state_ != inBasket || !cooking::held()) return;
    grip_.follow(object());
}

void CutPotato::OnButtonUp() {
    // The order matters: for a press that picked the potato up, Grip::up runs the pending
    // contacts, which can call OnTriggerEnter and put the potato on the board. The state is
    // therefore tested after it, and a potato that has just landed isn't sent back to the basket.
    if (cooking::held() || !grip_.up() || state_ != inBasket) return;
    object().setParent(inBasketPos.get());
    transform().setPosition(oldPos);
    show(object().child(0), true);
    cooking::sfx("button_up");
    if (CutStep* s = steps.get()) s->RestartPlayerTips();
}

void CutPotato::OnTriggerEnter(Object& other) {
    // Only the first contact counts, since landing changes the state. The button is not tested,
    // because a release on arrival gets here from Grip::up with the button already up.
    if (state_ != inBasket || other.name != "in_board_pos") return;
    grip_.settle();
    transform().setPosition(cooking::worldOf(borad));
    setState(inBoard);
}

// ------------------------------------------------------------------------------------- finger

void CutPotato::guideTo(Object* line) {
    show(line, true);
    // Set before the restart, so the first gesture heads for the new line and not the old one.
    target = line;
    RestartPlayerTips();
}

Routine CutPotato::PlayerTips() {
    return cooking::playerTips(
        finger, tween,
        [this] {
            CutKnife* k = knife.get();
            return k ? k->transform().position() : Vec3{};
        },
        [this] { return cooking::worldOf(target); });
}

float CutPotato::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    return cooking::moveFinger(finger, tween, originPos, targetPos);
}

void CutPotato::StopPlayerTip(std::string tipName) {
    show(finger.get(), false);
    tween.kill();
    stopRoutine(tipName);
    tween.kill();
}

void CutPotato::RestartPlayerTips() {
    // A second loop would fight the first over the one finger and tween, so the old one is stopped
    // before another starts.
    stopRoutine("PlayerTips");
    startRoutine("PlayerTips", PlayerTips());
}

ENG_COMPONENT(CutPotato) {
    t.field("steps", &CutPotato::steps);
    t.field("inBasketPos", &CutPotato::inBasketPos);
    t.field("potatos", &CutPotato::potatos);
    t.field("first_cut_potatos", &CutPotato::first_cut_potatos);
    t.field("first_cut_lines", &CutPotato::first_cut_lines);
    t.field("first_done_potatos", &CutPotato::first_done_potatos);
    t.field("second_cut_potatos", &CutPotato::second_cut_potatos);
    t.field("second_cut_lines", &CutPotato::second_cut_lines);
    t.field("second_done_potatos", &CutPotato::second_done_potatos);
    t.field("knife", &CutPotato::knife);
    t.field("borad", &CutPotato::borad);
    t.field("inPlatePos", &CutPotato::inPlatePos);
    t.field("finger", &CutPotato::finger);
    t.op("SetNextState", &CutPotato::SetNextState);
    t.op("OnButtonDown", &CutPotato::OnButtonDown);
    t.op("OnButtonStay", &CutPotato::OnButtonStay);
    t.op("OnButtonUp", &CutPotato::OnButtonUp);
    t.op("StopPlayerTip", &CutPotato::StopPlayerTip);
}

}  // namespace game::fries
