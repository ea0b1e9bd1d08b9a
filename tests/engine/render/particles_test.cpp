/*
 * Runs particle systems inside a small scene and checks how many particles live, where they are
 * and how they look. Each test passes JSON fields to the fixture, which loads a scene around them
 * and hands back the live component. Tests then advance time by whole frames of a sixtieth of a
 * second or by a direct simulate call, or read the particles straight after loading. Counts are
 * compared with the burst, rate, duration and lifetime given in the fields.
 */
#include "engine/ui/particles.hpp"

#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

class ParticlesTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fixed seed gives the random lives, speeds and directions the same values on every run.
        random::seed(7);
    }
    // Takes a fragment of JSON members without a leading comma, which is added here. The returned
    // reference belongs to the loaded scene, so tests that reset the engine call this again for a
    // new one.
    ParticleSystem& make(const std::string& fields) {
        write("scenes/P.json",
              R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "fx", "components": [{"type": "ParticleSystem")" +
                  (fields.empty() ? "" : ", " + fields) + "}]}]}]}");
        // ASSERT_TRUE returns without a value, so it can't be used in a function that returns a
        // reference.
        EXPECT_TRUE(scenes::activateNow("P"));
        return *world::find("fx")->getComponent<ParticleSystem>();
    }
};

TEST_F(ParticlesTest, BurstEmitsAtOnceUpToTheLimit) {
    struct Case {
        int burst, max, expect;
    } cases[] = {{40, 200, 40}, {300, 200, 200}, {5, 0, 0}};
    for (const Case& c : cases) {
        engine::reset();
        ParticleSystem& ps = make(R"("burst": )" + std::to_string(c.burst) +
                                  R"(, "maxParticles": )" + std::to_string(c.max));
        // No frame has run yet: the burst comes out while the scene is activated.
        EXPECT_EQ(ps.particleCount(), c.expect) << c.burst << " of " << c.max;
    }
}

TEST_F(ParticlesTest, LifetimeEndsThemAndThenItStops) {
    // Lives spread 20 % either side of 0.5 s, giving 0.4 to 0.6 s.
    ParticleSystem& ps =
        make(R"("burst": 40, "lifetime": 0.5, "lifetimeRandom": 0.2, "duration": 0.1)");
    EXPECT_TRUE(ps.isPlaying());
    frames(24);  // 0.4 s: the shortest lives are 0.4 s
    EXPECT_GT(ps.particleCount(), 0);
    EXPECT_TRUE(ps.isPlaying());
    // Emission ended at 0.1 s, but the system counts as playing while particles are still alive.
    EXPECT_FALSE(ps.isEmitting());
    frames(13);  // past 0.6 s: the longest
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticlesTest, RateEmitsOverTheDurationOnly) {
    // Lives of 5 s outlast the test, so the count equals what was emitted: 15 after half a second,
    // and 30 after 1.5 s because emission ends at 1 s.
    ParticleSystem& ps = make(R"("rate": 30, "duration": 1, "lifetime": 5)");
    frames(30);
    EXPECT_NEAR(ps.particleCount(), 15, 1);
    frames(60);
    EXPECT_NEAR(ps.particleCount(), 30, 1);
}

TEST_F(ParticlesTest, GravityPullsDownAndColoursAndSizesFollowTheLife) {
    ParticleSystem& ps = make(R"("burst": 1, "speed": 0, "gravity": 600, "lifetime": 1,
        "startSize": 48, "endSize": 16, "startColor": [1, 1, 0, 1], "endColor": [1, 0.5, 0, 0])");
    frames(30);
    ASSERT_EQ(ps.particleCount(), 1);
    const auto& p = ps.particles()[0];
    // Half of 600 times 0.5 squared is 75 units down; the tolerance leaves room for moving in
    // frame steps.
    EXPECT_NEAR(p.position.y, -0.5f * 600 * 0.25f, 6);  // half a second of fall
    EXPECT_NEAR(p.position.x, 0, 1e-4);
    // Halfway through the life each value is midway: size between 48 and 16, green between 1 and
    // 0.5, alpha between 1 and 0.
    EXPECT_NEAR(p.size, 32, 0.6f);
    EXPECT_NEAR(p.color.g, 0.75f, 0.01f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.01f);
}

TEST_F(ParticlesTest, FadesShapeTheAlphaOverTheLife) {
    // A fade-in multiplies the plain fade from start to end colour, while a fade-out takes its
    // place: alpha is still 1 at half life. At 0.8 of the life, 0.2 of the last 0.4 remains, which
    // gives 0.5.
    struct Case {
        const char* fields;
        float at;  // share of the life
        float alpha;
    } cases[] = {
        {R"("fadeIn": 0.2)", 0.1f, 0.5f * 0.9f},  // half faded in, times the plain fade
        {R"("fadeIn": 0.2)", 0.5f, 0.5f},
        {R"("fadeOut": 0.4)", 0.5f, 1.0f},  // holds until the last 40 %
        {R"("fadeOut": 0.4)", 0.8f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields << " at " << c.at);
        engine::reset();
        ParticleSystem& ps =
            make(std::string(R"("burst": 1, "speed": 0, "lifetime": 1, "startColor": [1, 1, 1, 1],
            "endColor": [1, 1, 1, 0], )") +
                 c.fields);
        // With a life of 1 s, seconds and share of the life are the same number.
        ps.simulate(c.at);
        ASSERT_EQ(ps.particleCount(), 1);
        EXPECT_NEAR(ps.particles()[0].color.a, c.alpha, 0.01f);
    }
}

TEST_F(ParticlesTest, SpreadAndSpeedStayInTheirRanges) {
    ParticleSystem& ps =
        make(R"("burst": 200, "speed": 400, "speedRandom": 0.5, "direction": 90, "spread": 90)");
    // Speeds are 400 give or take half, and the 90 degree spread is centred on the direction, so
    // 45 either side of straight up.
    for (const auto& p : ps.particles()) {
        float v = p.velocity.length();
        EXPECT_GE(v, 200 - 1e-2f);
        EXPECT_LE(v, 600 + 1e-2f);
        float deg = std::atan2(p.velocity.y, p.velocity.x) * kRad2Deg;
        EXPECT_GE(deg, 45 - 1e-3f);
        EXPECT_LE(deg, 135 + 1e-3f);
    }
}

TEST_F(ParticlesTest, StopClearAndPlayAgain) {
    ParticleSystem& ps = make(R"("burst": 10, "rate": 100, "duration": 5, "lifetime": 1)");
    frame();
    ps.Stop();
    // Read rather than written out, because the frame above adds particles from the rate to the
    // burst of 10. Lives of 1 s keep any from dying during the next few frames.
    int n = ps.particleCount();
    frame();
    EXPECT_EQ(ps.particleCount(), n);  // no more come
    ps.Play();
    EXPECT_EQ(ps.particleCount(), n + 10);
    ps.Play();  // already emitting: no second burst
    EXPECT_EQ(ps.particleCount(), n + 10);
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
    // Reactivating replays a play-on-awake system from the start.
    ps.Stop();
    // The system is stopped and empty here, so the 10 counted below can only come from a new burst
    // on activation.
    ps.object().setActive(false);
    ps.object().setActive(true);
    EXPECT_EQ(ps.particleCount(), 10);
}

TEST_F(ParticlesTest, LoopingForAThousandFramesKeepsItsStorage) {
    ParticleSystem& ps =
        make(R"("burst": 40, "rate": 120, "loop": true, "duration": 0.5, "lifetime": 1.2,
        "lifetimeRandom": 0.5, "maxParticles": 150)");
    // Taken before the first frame; a later reallocation would show as a changed address or
    // capacity.
    const void* storage = ps.particles().data();
    size_t capacity = ps.particles().capacity();
    int most = 0;
    for (int i = 0; i < 1000; ++i) {
        frame();
        most = std::max(most, ps.particleCount());
        ASSERT_LE(ps.particleCount(), 150);
    }
    // Without reaching the limit, the storage checks below would prove little.
    EXPECT_EQ(most, 150);  // it did fill up
    EXPECT_EQ(ps.particles().data(), storage);
    EXPECT_EQ(ps.particles().capacity(), capacity);
    EXPECT_TRUE(ps.isPlaying());
}

}  // namespace
