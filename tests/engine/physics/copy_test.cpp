// A copy made from the objects of a destroyed copy gets bodies of its own, like a fresh copy.
#include <cstdint>

#include "physics_fixture.hpp"

namespace physics_test {
namespace {

using namespace eng;

class CopyBodyTest : public PhysicsTest {};

// The hits heard since `from`, with steps counted from `startStep`.
std::vector<Hit> since(size_t from, int startStep) {
    std::vector<Hit> out(hits.begin() + static_cast<long>(from), hits.end());
    for (Hit& h : out) h.step -= startStep;
    return out;
}

TEST_F(CopyBodyTest, ACopyFromADestroyedCopyTouchesAsTheFreshCopyBeforeItDid) {
    Object* zone = make("zone", {0, 0});
    box(zone, {4, 4}, true);
    body(zone, "static");
    Object* tpl = make("pop", {0, 0});
    box(tpl, {1, 1}, true);
    body(tpl, "kinematic", 0);
    tpl->setActive(false);
    nextStep();

    // Each copy plays three steps on the zone, then is destroyed; everything heard is kept.
    auto play = [&](bool* hadShape, uintptr_t* at) {
        const size_t from = hits.size();
        const int start = counter.steps;
        Object* copy = Object::instantiate(*tpl);
        *at = reinterpret_cast<uintptr_t>(copy);
        copy->setActive(true);
        for (int i = 0; i < 3; ++i) nextStep();
        *hadShape = copy->getComponent<BoxCollider2D>()->hasShape();
        Object::destroy(copy);
        for (int i = 0; i < 2; ++i) nextStep();
        return since(from, start);
    };
    bool freshShape = false, pooledShape = false;
    uintptr_t freshAt = 0, pooledAt = 0;
    const std::vector<Hit> fresh = play(&freshShape, &freshAt);
    const std::vector<Hit> pooled = play(&pooledShape, &pooledAt);
    EXPECT_EQ(pooledAt, freshAt) << "the second copy is made from the first one's objects";
    EXPECT_TRUE(freshShape);
    EXPECT_TRUE(pooledShape);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(pooled, fresh);
    EXPECT_EQ(countOf("zone", "enter", "pop"), 2);
    EXPECT_EQ(countOf("zone", "exit", "pop"), 2) << "each copy's body leaves once, and only once";
    EXPECT_TRUE(rec(zone).touching.empty());
}

}  // namespace
}  // namespace physics_test
