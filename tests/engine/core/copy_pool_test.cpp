// Copies made from the objects of destroyed copies must be indistinguishable from fresh ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

// Everything the probes hear, in order, as "what object".
std::vector<std::string>& heard() {
    // The list outlives a single test, so CopyPoolTest::SetUp empties it, and the lifecycle helper
    // does so again before each recording.
    static std::vector<std::string> h;
    return h;
}

// Logs its lifecycle calls and carries two kinds of state, so that a reused copy can be checked
// both for taking the original's values and for forgetting its predecessor's.
struct PoolProbe : Component {
    // Registered: a copy takes these from the original.
    int count = 0;
    std::string label;
    Ref<Object> target;
    Ref<PoolProbe> peer;
    std::vector<Ref<Object>> steps;
    // Run-time only: a copy starts from these defaults whatever its predecessor did.
    int ticks = 0;
    std::vector<int> scratch;
    bool started = false;

    void Awake() override { heard().push_back("Awake " + object().name); }
    void OnEnable() override {
        heard().push_back("OnEnable " + object().name);
        // The routine starts on every enable, under the name that describe() later asks for. A
        // reused copy must have it running again, with ticks counted from zero.
        startRoutine("Tick", Tick());
    }
    void Start() override {
        heard().push_back("Start " + object().name);
        started = true;
    }
    void OnDisable() override { heard().push_back("OnDisable " + object().name); }
    void OnDestroy() override { heard().push_back("OnDestroy " + object().name); }
    // Never returns by itself; it counts one tick each time it is resumed, so ticks reveals any
    // frames left over from an earlier life.
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await nextFrame();
        }
    }
};
// Only the fields listed here are copied from the original. ticks, scratch and started are left
// out on purpose of the comparison: a copy must show their defaults.
ENG_COMPONENT(PoolProbe) {
    t.field("count", &PoolProbe::count);
    t.field("label", &PoolProbe::label);
    t.field("target", &PoolProbe::target);
    t.field("peer", &PoolProbe::peer);
    t.field("steps", &PoolProbe::steps);
}

struct PoolMark : Component {
    // Registered below, so copies take it from the original, while runs is not and must begin at
    // zero.
    float weight = 1;
    int runs = 0;
    void Update() override { ++runs; }
};
ENG_COMPONENT(PoolMark) {
    t.field("weight", &PoolMark::weight);
}

class CopyPoolTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        heard().clear();
    }
};

// The originals the table copies. Each returns the original's root (kept inactive, as a
// scene's template is, unless it says otherwise).
Object* single(Object* home) {
    Object* o = Object::create("pop", home);
    auto* p = o->addComponent<PoolProbe>();
    p->count = 3;
    p->label = "a label long enough to live on the heap";
    return o;
}

// Covers references within the copied tree (b, and the probe on a) together with one to an object
// outside it (home), and a list that mixes both kinds.
Object* family(Object* home) {
    Object* o = Object::create("family", home);
    Object* a = Object::create("a", o);
    Object* b = Object::create("b", o);
    a->transform().setLocalPosition({4, 5, 0});
    b->transform().setLocalScale({2, 2, 1});
    b->tag = "kid";
    auto* root = o->addComponent<PoolProbe>();
    auto* pa = a->addComponent<PoolProbe>();
    b->addComponent<PoolMark>()->weight = 7;
    root->target = Ref<Object>(b);
    root->peer = Ref<PoolProbe>(pa);
    root->steps = {Ref<Object>(a), Ref<Object>(home), Ref<Object>(b)};
    pa->label = "child";
    return o;
}

// Three levels, with one reference pointing down (mid to leaf) and one pointing up (leaf to mid).
// The probe on the inactive child and the disabled mark check that a reused copy returns to those
// states and not simply to everything switched on.
Object* deep(Object* home) {
    Object* o = Object::create("deep", home);
    Object* mid = Object::create("mid", o);
    Object* leaf = Object::create("leaf", mid);
    Object* off = Object::create("off", o);
    off->setActive(false);
    o->addComponent<PoolMark>();
    auto* pm = mid->addComponent<PoolProbe>();
    auto* pl = leaf->addComponent<PoolProbe>();
    off->addComponent<PoolProbe>();
    leaf->addComponent<PoolMark>()->setEnabled(false);
    pm->target = Ref<Object>(leaf);
    pl->peer = Ref<PoolProbe>(pm);
    mid->transform().setLocalEulerAngles({0, 0, 30});
    return o;
}

// A path from `root` down to `o`, or "outside".
std::string where(const Object* root, const Object* o) {
    if (!o) return "null";
    if (o == root) return ".";
    // Keeps the loop below within bounds: only an object under root is sure to meet root on the
    // way up, and any other would run past the top of its tree.
    if (!o->isChildOf(*root)) return "outside " + o->name;
    std::string p = o->name;
    // Builds the path from the end, putting each parent in front, so the leaf of deep() reads
    // "mid/leaf".
    for (const Object* a = o->parent(); a != root; a = a->parent()) p = a->name + "/" + p;
    return p;
}

// Everything observable about a copy, as text, with references as paths inside the copy.
void describe(const Object* root, const Object& o, std::vector<std::string>& out) {
    // Uses local values and paths relative to the copy, never addresses, so two copies standing
    // side by side can give equal text.
    const Vec3 p = o.transform().localPosition(), r = o.transform().localEulerAngles(),
               s = o.transform().localScale();
    out.push_back(where(root, &o) + " name=" + o.name + " tag=" + o.tag +
                  " self=" + std::to_string(o.activeSelf()) +
                  " hier=" + std::to_string(o.activeInHierarchy()) + " pos=" + std::to_string(p.x) +
                  "," + std::to_string(p.y) + " rot=" + std::to_string(r.z) +
                  " scale=" + std::to_string(s.x) + " children=" + std::to_string(o.childCount()) +
                  " destroyed=" + std::to_string(o.isDestroyed()));
    for (auto& c : o.components()) {
        std::string line = "  " + c->typeName() + " enabled=" + std::to_string(c->enabled()) +
                           " awoken=" + std::to_string(c->awoken()) +
                           " started=" + std::to_string(c->started()) +
                           " routines=" + std::to_string(c->isRoutineRunning("Tick"));
        if (auto* pp = dynamic_cast<const PoolProbe*>(c.get())) {
            line += " count=" + std::to_string(pp->count) + " label=" + pp->label +
                    " target=" + where(root, pp->target.get()) +
                    " peer=" + (pp->peer ? where(root, &pp->peer->object()) : "null") +
                    " ticks=" + std::to_string(pp->ticks) +
                    " scratch=" + std::to_string(pp->scratch.size()) +
                    " startedFlag=" + std::to_string(pp->started) + " steps=";
            for (auto& st : pp->steps) line += where(root, st.get()) + ";";
        }
        if (auto* pm = dynamic_cast<const PoolMark*>(c.get()))
            line += " weight=" + std::to_string(pm->weight) + " runs=" + std::to_string(pm->runs);
        out.push_back(line);
    }
    // Children follow in order, depth first, so a difference in child order also shows up as a
    // difference in the text.
    for (size_t i = 0; i < o.childCount(); ++i) describe(root, *o.child(i), out);
}

// Gives one line for each object and one for each component, which lets the tests below compare
// the sizes of two descriptions as a check on shape.
std::vector<std::string> describe(const Object& root) {
    std::vector<std::string> out;
    describe(&root, root, out);
    return out;
}

// Scribbles over a live copy: fields, names, transforms, activity, children, run-time state.
void scribble(Object& o) {
    o.name += "_used";
    o.tag = "scribbled";
    o.transform().setLocalPosition({99, -99, 3});
    o.transform().setLocalScale({0.5f, 3, 1});
    for (auto& c : o.components()) {
        // Toggles rather than switches off, so the disabled mark in deep() is disturbed too.
        c->setEnabled(!c->enabled());
        if (auto* p = dynamic_cast<PoolProbe*>(c.get())) {
            p->count = -40;
            p->label = "scribbled over with a string that is long";
            p->target = Ref<Object>(&o);
            p->steps.clear();
            // Unregistered state is spoiled as well; copying the registered fields again would not
            // repair it.
            p->scratch.assign(100, 1);
            p->ticks += 1000;
        }
        if (auto* m = dynamic_cast<PoolMark*>(c.get())) m->weight = -1;
    }
    for (size_t i = 0; i < o.childCount(); ++i) {
        o.child(i)->setActive(!o.child(i)->activeSelf());
        scribble(*o.child(i));
    }
    // Runs for each object in the tree, since every child passes through here too. A tween that
    // outlived its object would pull a successor in the same memory towards (500, 500).
    tweens::moveLocal(o, {500, 500, 0}, 10.0f);
}

// Collects weak references to the object, its components and everything below it. Objects and
// components share the Handled base, so one list holds both.
std::vector<Ref<Handled>> everything(Object& o) {
    std::vector<Ref<Handled>> out{Ref<Handled>(&o)};
    for (auto& c : o.components()) out.emplace_back(c.get());
    for (size_t i = 0; i < o.childCount(); ++i)
        for (auto& r : everything(*o.child(i))) out.push_back(r);
    return out;
}

// Two copies made in the same frame: the lifecycle calls each hears (Awake and OnEnable as it is
// made, Start in the next frame) must be the same, in the same order.
void expectSameLifecycle(const std::function<Object*()>& make, Object*& first, Object*& second,
                         const std::function<void()>& frame) {
    // Cleared before each copy is made, so each recording holds the calls of one copy only.
    heard().clear();
    first = make();
    // Activation falls inside the recording because copies of an inactive original may not hear
    // Awake and OnEnable until they are switched on.
    first->setActive(true);
    const std::vector<std::string> madeFirst = heard();
    heard().clear();
    second = make();
    second->setActive(true);
    EXPECT_EQ(madeFirst, heard()) << "Awake and OnEnable";
    heard().clear();
    // One frame starts both copies, so the list should be the first copy's calls followed by the
    // second's: for single(), two entries split after one. Nothing else may be waiting for Start
    // when this helper is called, or the halves would not line up.
    frame();
    const std::vector<std::string> started = heard();
    ASSERT_EQ(started.size() % 2, 0u);
    const auto half = started.begin() + static_cast<long>(started.size() / 2);
    EXPECT_EQ(std::vector<std::string>(started.begin(), half), std::vector<std::string>(half, started.end()))
        << "Start";
}

// For each shape, a used and spoiled copy is destroyed, then two more are made. The first must
// take over the old memory, the second finds nothing kept and is built new, and after the same
// number of frames both must read alike.
TEST_F(CopyPoolTest, ACopyMadeFromADestroyedCopyIsIndistinguishableFromAFreshOne) {
    struct Shape {
        const char* what;
        Object* (*build)(Object*);
    };
    const Shape shapes[] = {{"one object", single}, {"a root and two children", family},
                            {"nested, with an inactive child and a disabled component", deep}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        Object* home = Object::create("home");
        Object* original = shape.build(home);
        original->setActive(false);
        auto copyOf = [&] { return Object::instantiate(*original, home); };
        auto step = [&] { frame(); };

        // A first copy plays, is scribbled over, runs a tween, and is destroyed.
        Object* used = copyOf();
        used->setActive(true);
        // Lets Start run and the routine tick, so there is run-time state to forget.
        frames(3);
        scribble(*used);
        frames(2);
        // Kept as a number, because the pointer itself must not be used once the object has been
        // destroyed.
        const uintptr_t usedAt = reinterpret_cast<uintptr_t>(used);
        // Has to be gathered while the copy is still alive. The references must read as null
        // afterwards even though the memory behind them is kept for reuse.
        std::vector<Ref<Handled>> old = everything(*used);
        Object::destroy(used);
        // The destruction is carried out by the frame, so the pool has nothing to offer before it.
        frame();
        for (auto& r : old) EXPECT_FALSE(r) << "a reference to the destroyed copy reads as null";

        Object *pooled = nullptr, *fresh = nullptr;
        expectSameLifecycle(copyOf, pooled, fresh, step);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pooled), usedAt) << "the kept objects were reused";
        EXPECT_NE(fresh, pooled);
        // Gives a leftover tween or routine time to show itself before the two are compared.
        frames(2);
        EXPECT_EQ(describe(*pooled), describe(*fresh));
        EXPECT_EQ(pooled->transform().localPosition(), fresh->transform().localPosition())
            << "the first copy's tween does not move its successor";

        // Takes the original and both copies along, so the next shape starts without them.
        Object::destroy(home);
        frame();
    }
    EXPECT_EQ(tw::activeCount(), 0u);
}

TEST_F(CopyPoolTest, AnOriginalThatChangedShapeIsCopiedAfresh) {
    Object* home = Object::create("home");
    Object* original = family(home);
    Object* first = Object::instantiate(*original, home);
    Object::destroy(first);
    frame();
    // The shape changes after the first copy was destroyed. Reusing that copy as it stood would
    // give two children instead of three.
    Object::create("late", original)->addComponent<PoolMark>()->weight = 3;
    Object* next = Object::instantiate(*original, home);
    // Stops the test if the third child is absent, since the next lines use it.
    ASSERT_EQ(next->childCount(), 3u);
    EXPECT_EQ(next->child(2)->name, "late");
    EXPECT_EQ(next->child(2)->getComponent<PoolMark>()->weight, 3);
    EXPECT_EQ(describe(*next).size(), describe(*original).size());
}

TEST_F(CopyPoolTest, CopiesOfDifferentOriginalsAndOfADestroyedOriginalDoNotMix) {
    Object* home = Object::create("home");
    Object* one = single(home);
    Object* other = deep(home);
    Object* a = Object::instantiate(*one, home);
    Object* b = Object::instantiate(*other, home);
    Object::destroy(a);
    Object::destroy(b);
    frame();
    // The copies are requested in the opposite order to their destruction, so handing out
    // whichever was kept last or first, regardless of its original, would be noticed in one of the
    // two checks.
    Object* fromOther = Object::instantiate(*other, home);
    EXPECT_EQ(fromOther->name, "deep");
    EXPECT_EQ(describe(*fromOther).size(), describe(*other).size());
    Object* fromOne = Object::instantiate(*one, home);
    EXPECT_EQ(fromOne->name, "pop");
    EXPECT_EQ(fromOne->getComponent<PoolProbe>()->count, 3);

    // A copy destroyed after its original is freed with it, never kept.
    Object::destroy(one);
    Object::destroy(fromOne);
    frame();
    // Has the same shape as single(), one object with one probe, so a copy wrongly kept from that
    // original would fit here and betray itself by a count of 3 in place of 8.
    Object* lone = Object::create("lone", home);
    lone->addComponent<PoolProbe>()->count = 8;
    Object* copy = Object::instantiate(*lone, home);
    EXPECT_EQ(copy->name, "lone");
    EXPECT_EQ(copy->getComponent<PoolProbe>()->count, 8);
}

// Each case alters a live copy so that it no longer matches what was made from the original.
// Whatever the pool does with the remains, the next copy must be complete and behave like a fresh
// one.
TEST_F(CopyPoolTest, ACopyWhosePartsWereDestroyedOrMovedIsNotKeptAsItWas) {
    Object* home = Object::create("home");
    Object* original = family(home);
    struct Case {
        const char* what;
        std::function<void(Object&)> change;
    } cases[] = {
        {"a child destroyed first", [](Object& c) { Object::destroy(c.child(0)); }},
        {"a child moved away", [home](Object& c) { c.child(1)->setParent(home); }},
        {"a component destroyed", [](Object& c) { Object::destroy(c.components()[0].get()); }},
        {"an object added under it", [](Object& c) { Object::create("extra", &c); }},
    };
    // The two copies made at the end of a round are not destroyed, so they do not return to the
    // pool and influence the next case.
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        Object* copy = Object::instantiate(*original, home);
        copy->setActive(true);
        frame();
        k.change(*copy);
        // Lets the change take effect before the copy itself is destroyed; otherwise the removed
        // part and the whole copy would go in the same frame.
        frame();
        Object::destroy(copy);
        frame();
        Object *next = nullptr, *fresh = nullptr;
        expectSameLifecycle([&] { return Object::instantiate(*original, home); }, next, fresh,
                            [&] { frame(); });
        frame();
        EXPECT_EQ(describe(*next), describe(*fresh));
    }
}

}  // namespace
