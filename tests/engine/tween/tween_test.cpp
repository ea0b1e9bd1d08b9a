/*
 * Checks single tweens from creation to kill: when they move, how loops and relative changes add
 * up, what handles and callbacks may do, and what happens on bad input or a failing target. Tests
 * make tweens with to(), by() or fromTo(), spend one update on the creation frame, then step at
 * 1/60 s and compare the target values. The engine keeps running tweens in global state, so a
 * handle may be dropped without stopping its tween, and reset() separates the tests and the rounds
 * inside them. Tests that call frames() without creationFrame() must allow one extra update.
 */
#include "engine/tween/tween.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/tween/tween_fixture.hpp"

namespace {

namespace tw = eng::tw;
using tw::Ease;
using tw::LoopType;
using tweentest::Box;
using tweentest::frames;
using tweentest::kDt;
using tweentest::TweenTest;

// ---- frames and timing ----

TEST_F(TweenTest, ATweenMadeThisFrameStartsMovingInTheNextUpdate) {
    float x = 0;
    tw::to(&x, 10, 1).setEase(Ease::Linear);
    tw::update(kDt);
    EXPECT_EQ(x, 0.0f);
    tw::update(kDt);
    EXPECT_NEAR(x, 10.0f / 60, 1e-5);
}

TEST_F(TweenTest, ATweenMadeInACallbackDuringUpdateWaitsForTheNextUpdate) {
    float x = 0, y = 0;
    // The tween lasts two updates, so its callback makes the second tween inside the second
    // advancing update. That update counts as the creation frame of the new tween, which moves in
    // the next one.
    tw::to(&x, 1, 2 * kDt).setEase(Ease::Linear).onComplete([&] {
        tw::to(&y, 10, 1).setEase(Ease::Linear);
    });
    creationFrame();
    frames(2);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 0.0f);
    frames(1);
    EXPECT_NEAR(y, 10.0f / 60, 1e-5);
}

TEST_F(TweenTest, StartValuesAreCapturedWhenTheTweenStartsNotWhenItIsMade) {
    float x = 0;
    // The delay is 30 updates, split below into 20 and 10 so that x can be changed while it runs.
    tw::to(&x, 10, 1).setEase(Ease::Linear).setDelay(0.5f);
    x = 4;  // moved after creation...
    creationFrame();
    frames(20);
    x = 6;  // ...and during the delay
    frames(10);
    EXPECT_NEAR(x, 6.0f, 1e-5) << "the delay has only just run out";
    frames(30);
    EXPECT_NEAR(x, 8.0f, 1e-4) << "half way from 6 to 10";
    frames(30);
    EXPECT_EQ(x, 10.0f);
}

// One duration, delay and loop count, with the update on which the tween has to finish: loops
// multiply the duration but not the delay.
struct Timing {
    float duration;
    float delay;
    int loops;
    int finishFrame;  // advancing updates at 1/60 until it completes
};

class ExactTiming : public TweenTest, public ::testing::WithParamInterface<Timing> {};

TEST_P(ExactTiming, CompletesOnExactlyTheExpectedUpdate) {
    const Timing c = GetParam();
    float x = 0;
    int completions = 0;
    tw::Tween t = tw::to(&x, 1, c.duration).setDelay(c.delay).setLoops(c.loops).onComplete([&] {
        ++completions;
    });
    creationFrame();
    // Stopping one update short catches a tween that ends too early. For a finishFrame of 1 this
    // runs nothing, so the checks below look at the state right after the creation frame.
    frames(c.finishFrame - 1);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(completions, 0);
    frames(1);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(x, 1.0f);
}

// Adding up 1/60 in float does not give 0.3 or 1.0 exactly, yet completion may not slip by an
// update. A zero duration ends on the first advancing update, and 0.5 s of delay with two 0.5 s
// passes ends on 30 + 60 = 90.
INSTANTIATE_TEST_SUITE_P(At60Fps, ExactTiming,
                         ::testing::Values(Timing{0.3f, 0, 1, 18}, Timing{1.0f, 0, 1, 60},
                                           Timing{1.0f / 60, 0, 1, 1}, Timing{0.0f, 0, 1, 1},
                                           Timing{0.5f, 0.5f, 1, 60}, Timing{0.3f, 0, 2, 36},
                                           Timing{0.5f, 0.5f, 2, 90}, Timing{0.1f, 0, 30, 180}));

TEST_F(TweenTest, TimeLeftOverAtTheEndOfAPassCarriesIntoTheNext) {
    float x = 0;
    tw::Tween t = tw::to(&x, 10, 0.1f).setEase(Ease::Linear).setLoops(3, LoopType::Restart);
    creationFrame();
    // The second step reaches 0.14 s, 0.04 s into pass two, hence 4. The fifth reaches 0.35 s,
    // past the 0.3 s total, so the value stays on the end, 10.
    const float expected[] = {7, 4, 1, 8, 10};  // 0.07 s steps through 0.1 s passes
    for (float e : expected) {
        tw::update(0.07f);
        EXPECT_NEAR(x, e, 1e-4);
    }
    EXPECT_FALSE(t.isActive());
}

// ---- loops ----

struct LoopCase {
    LoopType type;
    float at[7];  // value after advancing updates 30, 60, 61, 90, 120, 150, 180
};

class Loops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(Loops, ThreePassesOfOneSecond) {
    float x = 0;
    tw::Tween t =
        tw::to(&x, 10, 1).setEase(Ease::Linear).setLoops(3, GetParam().type).setAutoKill(false);
    creationFrame();
    // Updates 60 and 120 fall right on pass boundaries, and 61 shows the first step of the next
    // pass. Restart gives 0 at 60 because the new pass has already begun, but 10 at 180 because
    // none follows.
    const int marks[] = {30, 60, 61, 90, 120, 150, 180};
    int done = 0;
    for (int i = 0; i < 7; ++i) {
        frames(marks[i] - done);
        done = marks[i];
        EXPECT_NEAR(x, GetParam().at[i], 1e-4) << "after update " << marks[i];
        if (marks[i] == 120) {
            EXPECT_EQ(t.completedLoops(), 2);
        }
    }
    EXPECT_TRUE(t.isComplete());
    EXPECT_EQ(t.completedLoops(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Loops,
    ::testing::Values(LoopCase{LoopType::Restart, {5, 0, 10.0f / 60, 5, 0, 5, 10}},
                      LoopCase{LoopType::Yoyo, {5, 10, 10 - 10.0f / 60, 5, 0, 5, 10}},
                      LoopCase{LoopType::Incremental, {5, 10, 10 + 10.0f / 60, 15, 20, 25, 30}}),
    [](const auto& tc) { return std::string(tw::name(tc.param.type)); });

// A looping plain float tween takes a short path through update; a twin with an update callback
// takes the general one. They must never differ, at any step size, pass boundary or end.
TEST_F(TweenTest, LoopingTweensMatchTheGeneralPathExactly) {
    // The steps range from a small part of a 0.3 s pass to 1.3 s, which crosses more than four
    // passes at once. With five loops the tween ends at 1.55 s, inside that long seventh step.
    const float steps[] = {1.0f / 60, 0.07f, 0.25f, 1.0f / 60, 0.5f, 0.013f, 1.3f, 0.4f};
    for (LoopType type : {LoopType::Restart, LoopType::Yoyo, LoopType::Incremental})
        for (int loops : {-1, 5})
            for (Ease ease : {Ease::Linear, Ease::OutQuad, Ease::InOutBounce}) {
                SCOPED_TRACE(testing::Message() << tw::name(type) << " loops " << loops << " ease "
                                                << static_cast<int>(ease));
                // Drops the endless tweens of the previous round, whose target floats have gone
                // out of scope.
                tw::reset();
                float fast = 2, general = 2;
                tw::Tween a = tw::to(&fast, 7, 0.3f).setEase(ease).setDelay(0.05f).setLoops(loops, type);
                tw::Tween b = tw::to(&general, 7, 0.3f).setEase(ease).setDelay(0.05f).setLoops(loops, type)
                                  .onUpdate([] {});
                creationFrame();
                for (int i = 0; i < 40; ++i) {
                    tw::update(steps[i % 8]);
                    // An exact comparison is meant here: both paths must do the same arithmetic,
                    // and a tolerance would hide a rounding difference.
                    ASSERT_EQ(fast, general) << "update " << i;
                    ASSERT_EQ(a.completedLoops(), b.completedLoops()) << "update " << i;
                    ASSERT_EQ(a.isActive(), b.isActive()) << "update " << i;
                }
            }
}

// The short path remembers the pass it is in; whatever moves the tween another way (a restart, a
// time scale, a long run where pass * length grows, a frame that lands near a pass's end) must
// leave it writing exactly what the general path writes.
TEST_F(TweenTest, LoopingTweensMatchTheGeneralPathAcrossRestartsScalesAndLongRuns) {
    // One run of the twin pair: the tween's shape, how many updates to play, and the updates at
    // which both are restarted or given another time scale.
    struct Case {
        const char* what;
        float duration;
        float delay;
        int updates;
        int restartAt;     // -1: never
        int scaleAt;       // -1: never
        float scale;
    };
    // The steps average about 0.019 s, so 6000 updates make over 2000 passes of 0.05 s. In the
    // last case one 1/60 s update at scale 31 covers about 0.52 s, more than two passes of 0.2 s.
    const Case cases[] = {
        {"thousands of short passes", 0.05f, 0.0f, 6000, -1, -1, 1.0f},
        {"an awkward length", 0.1f / 3.0f, 0.02f, 3000, -1, -1, 1.0f},
        {"restarted mid-run", 0.3f, 0.05f, 400, 211, -1, 1.0f},
        {"slowed down", 0.25f, 0.0f, 600, -1, 97, 0.37f},
        {"frozen, then running", 0.25f, 0.0f, 600, -1, 50, 0.0f},
        {"sped up past several passes a frame", 0.2f, 0.0f, 600, -1, 33, 31.0f},
    };
    const float steps[] = {1.0f / 60, 1.0f / 60, 0.021f, 1.0f / 60, 1.0f / 30, 0.0099f};
    for (const Case& c : cases)
        for (LoopType type : {LoopType::Restart, LoopType::Yoyo, LoopType::Incremental})
            for (int loops : {-1, 7}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << tw::name(type) << " loops "
                                                << loops);
                tw::reset();
                float fast = -3, general = -3;
                // Both twins come from the same settings, so the update callback added to one of
                // them is the only difference between them.
                auto make = [&](float* v) {
                    return tw::to(v, 4, c.duration).setEase(Ease::InOutSine).setDelay(c.delay)
                        .setLoops(loops, type);
                };
                tw::Tween a = make(&fast);
                tw::Tween b = make(&general).onUpdate([] {});
                creationFrame();
                for (int i = 0; i < c.updates; ++i) {
                    // The restart comes before the update, on both twins at the same index, so the
                    // next write already belongs to the replayed run.
                    if (i == c.restartAt) {
                        a.restart();
                        b.restart();
                    }
                    if (i == c.scaleAt) {
                        a.setTimeScale(c.scale);
                        b.setTimeScale(c.scale);
                    }
                    // The other scale lasts 40 updates: a tween frozen at update 50 runs again
                    // from update 90 and has to carry on in step with its twin.
                    if (i == c.scaleAt + 40) {
                        a.setTimeScale(1);
                        b.setTimeScale(1);
                    }
                    tw::update(steps[i % 6]);
                    ASSERT_EQ(fast, general) << "update " << i;
                    ASSERT_EQ(a.completedLoops(), b.completedLoops()) << "update " << i;
                    ASSERT_EQ(a.isActive(), b.isActive()) << "update " << i;
                }
            }
}

TEST_F(TweenTest, EndlessLoopsKeepGoingAndKillCompleteStopsAtTheEndOfThePass) {
    float x = 0;
    tw::Tween t = tw::to(&x, 10, 1).setEase(Ease::Linear).setLoops(-1, LoopType::Incremental);
    creationFrame();
    frames(600);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.completedLoops(), 10);
    frames(30);
    // After 630 updates the tween is half way through its eleventh pass, at 105. An endless tween
    // has no last pass, so completing finishes the current one and gives 110.
    t.kill(true);
    EXPECT_NEAR(x, 110.0f, 1e-3);
}

TEST_F(TweenTest, DelayWaitsBeforeTheFirstPassOnly) {
    float x = 0;
    tw::to(&x, 10, 0.5f).setEase(Ease::Linear).setDelay(0.5f).setLoops(2, LoopType::Yoyo);
    creationFrame();
    frames(30);
    EXPECT_NEAR(x, 0.0f, 1e-4);
    frames(30);
    EXPECT_NEAR(x, 10.0f, 1e-4);
    // 15 updates are half of the 0.5 s backward pass, hence 5. If the delay ran before each pass,
    // x would still be 10 here.
    frames(15);
    EXPECT_NEAR(x, 5.0f, 1e-4) << "the second pass runs straight on";
}

// ---- relative ----

TEST_F(TweenTest, RelativeTweensAddUpWithEachOtherAndWithOtherMovers) {
    float x = 0;
    tw::by(&x, 10, 1);
    tw::by(&x, 5, 0.5f).setEase(Ease::InOutSine);
    creationFrame();
    for (int i = 0; i < 30; ++i) {
        // Relative tweens must add their change since the last update to whatever x holds now.
        // Writing start plus change would wipe out these outside steps.
        x += 1;  // something else moving the same value
        tw::update(kDt);
    }
    EXPECT_NEAR(x, 30 + 5 + 7.5f, 1e-4) << "OutQuad half way is 0.75";
    for (int i = 0; i < 30; ++i) {
        x += 1;
        tw::update(kDt);
    }
    EXPECT_NEAR(x, 60 + 15, 1e-4);
    EXPECT_EQ(tw::activeCount(), 0u);
}

TEST_F(TweenTest, RelativeAccessorTweensAddPerComponent) {
    Box box;
    const float a[3] = {10, -4, 0};
    const float b[3] = {5, 4, 2};
    tw::by(box.accessor(), a, 1);
    // InBack first moves the wrong way, so some of its steps are negative; the sum must still come
    // to the whole change, for example 10 + 5 in the first component.
    tw::by(box.accessor(), b, 0.25f).setEase(Ease::InBack);
    creationFrame();
    frames(60);
    EXPECT_NEAR(box.v[0], 15.0f, 1e-4);
    EXPECT_NEAR(box.v[1], 0.0f, 1e-4);
    EXPECT_NEAR(box.v[2], 2.0f, 1e-4);
}

TEST_F(TweenTest, SetRelativeTurnsToIntoAnAdditiveChange) {
    float x = 3;
    // Made relative before it starts, the 10 is read as a change and not as a target, so x goes
    // from 3 to 13.
    tw::to(&x, 10, 0.5f).setRelative(true);
    creationFrame();
    frames(30);
    EXPECT_NEAR(x, 13.0f, 1e-4);
}

TEST_F(TweenTest, RelativeRestartLoopsGoBackByTheChangeEachPass) {
    float x = 100;
    tw::by(&x, 10, 1).setEase(Ease::Linear).setLoops(2, LoopType::Restart);
    creationFrame();
    // Update 61 is the first step of the second pass. The 10 added by the first pass has been
    // taken back, so the final value is 110 and not 120.
    frames(61);
    EXPECT_NEAR(x, 100 + 10.0f / 60, 1e-4);
    frames(59);
    EXPECT_NEAR(x, 110.0f, 1e-4);
}

// ---- ease, snapping, angles, defaults ----

TEST_F(TweenTest, EachTweenUsesItsOwnEaseAndTheDefaultIsReadAtCreation) {
    float a = 0, b = 0, c = 0;
    tw::to(&a, 10, 1);  // OutQuad, the start default
    tw::to(&b, 10, 1).setEase(Ease::Linear);
    // Affects tweens made afterwards: a keeps OutQuad (0.75 at half time) and c gets InQuad
    // (0.25). The fixture's reset puts the default back for the next test.
    tw::setDefaultEase(Ease::InQuad);
    tw::to(&c, 10, 1);
    creationFrame();
    frames(30);
    EXPECT_NEAR(a, 7.5f, 1e-4);
    EXPECT_NEAR(b, 5.0f, 1e-4);
    EXPECT_NEAR(c, 2.5f, 1e-4);
}

TEST_F(TweenTest, DefaultLoopTypeIsReadAtCreationAndBySetLoopsWithoutAType) {
    float x = 0;
    tw::setDefaultLoopType(LoopType::Yoyo);
    tw::Tween made = tw::to(&x, 1, 1);
    tw::setDefaultLoopType(LoopType::Incremental);
    EXPECT_EQ(made.loopType(), LoopType::Yoyo);
    EXPECT_EQ(tw::to(&x, 1, 1).loopType(), LoopType::Incremental);
    tw::setDefaultLoopType(LoopType::Restart);
    // setLoops() without a type takes the default at the time of this call, replacing the Yoyo the
    // tween was made with.
    EXPECT_EQ(made.setLoops(2).loopType(), LoopType::Restart);
    tw::reset();
    EXPECT_EQ(tw::defaultEase(), Ease::OutQuad);
    EXPECT_EQ(tw::defaultLoopType(), LoopType::Restart);
}

TEST_F(TweenTest, SnappingRoundsWrittenValues) {
    float x = 0;
    tw::to(&x, 10, 1).setEase(Ease::Linear).setSnapping(true);
    creationFrame();
    for (int i = 1; i <= 60; ++i) {
        tw::update(kDt);
        ASSERT_EQ(x, std::round(x)) << "update " << i;
        // Rounding moves a value by at most 0.5; the small extra allows for float error in the
        // unrounded value.
        ASSERT_LE(std::fabs(x - 10.0f * i / 60), 0.5f + 1e-4f) << "update " << i;
    }
}

TEST_F(TweenTest, SnappedRelativeTweensStillAddTheirWholeChange) {
    float x = 0;
    tw::by(&x, 10, 0.7f).setSnapping(true);
    // The linear change is about 3 / 27 = 0.11 per update. Rounding each step by itself would give
    // 0 every time, so the fractions have to be carried along for the total to reach exactly 13.
    tw::by(&x, 3, 0.45f).setSnapping(true).setEase(Ease::Linear);
    creationFrame();
    frames(60);
    EXPECT_EQ(x, 13.0f);
}

TEST_F(TweenTest, ShortestAngleWrapsTheChangeCapturedAtStart) {
    Box turned, plain;
    turned.v[0] = plain.v[0] = 350;
    turned.v[1] = plain.v[1] = 10;
    // Going 350 to 10 the short way is +20, so half time shows 360; 10 to 350 is -20 and passes 0.
    // The plain twin covers all -340 degrees and is at 180 by then.
    const float end[3] = {10, 350, 90};
    tw::to(turned.accessor(), end, 1).setEase(Ease::Linear).setShortestAngle(true);
    tw::to(plain.accessor(), end, 1).setEase(Ease::Linear);
    creationFrame();
    frames(30);
    EXPECT_NEAR(turned.v[0], 360.0f, 1e-3);
    EXPECT_NEAR(turned.v[1], 0.0f, 1e-3);
    EXPECT_NEAR(turned.v[2], 45.0f, 1e-3);
    EXPECT_NEAR(plain.v[0], 180.0f, 1e-3);
    frames(30);
    EXPECT_EQ(turned.v[0], 10.0f) << "ends on the angle as given";
}

// ---- targets ----

TEST_F(TweenTest, AccessorGetterSetterAndFromToTargets) {
    Box box;
    box.v[0] = 1;
    const float end[2] = {3, -2};
    // With two components the third float plays no part, and the end array needs just two entries.
    tw::to(box.accessor(2), end, 0.5f).setEase(Ease::Linear);
    float through = 0;
    tw::to([&] { return through; }, [&](float v) { through = v; }, 8, 0.5f).setEase(Ease::Linear);
    Box other;
    // The from values differ from the box's zeros, and writes counts calls to the setter, so a
    // write during the delay would be noticed.
    const float from[3] = {5, 5, 5}, to[3] = {6, 7, 8};
    tw::fromTo(other.accessor(), from, to, 1).setEase(Ease::Linear).setDelay(0.5f);
    creationFrame();
    frames(15);
    EXPECT_NEAR(box.v[0], 2.0f, 1e-4);
    EXPECT_NEAR(box.v[1], -1.0f, 1e-4);
    EXPECT_NEAR(through, 4.0f, 1e-4);
    EXPECT_EQ(other.writes, 0) << "fromTo writes nothing before it starts";
    frames(45);
    EXPECT_NEAR(other.v[2], 6.5f, 1e-4);
}

TEST_F(TweenTest, ADeadTargetEndsTheTweenQuietly) {
    Box box;
    const float end[3] = {10, 10, 10};
    int callbacks = 0;
    tw::Tween t = tw::to(box.accessor(), end, 1)
                      .onComplete([&] { ++callbacks; })
                      .onKill([&] { ++callbacks; })
                      .onUpdate([&] { ++callbacks; });
    creationFrame();
    frames(10);
    const int writes = box.writes;
    // The update callback has been running for ten frames, so the counter is cleared to see calls
    // made after the target died.
    callbacks = 0;
    box.alive = false;
    frames(60);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(box.writes, writes);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(tw::activeCount(), 0u);
}

// ---- time scale, pause, restart ----

TEST_F(TweenTest, TimeScaleZeroFreezesAndOneResumesExactlyWhereItWas) {
    float x = 0;
    tw::Tween t = tw::to(&x, 10, 1).setEase(Ease::Linear);
    creationFrame();
    frames(15);
    t.setTimeScale(0);
    // No time may build up while the scale is 0. The 15 updates already played plus the 45 below
    // make exactly 60, as if the freeze had not happened.
    frames(100);
    EXPECT_NEAR(x, 2.5f, 1e-4);
    t.setTimeScale(1);
    frames(44);
    EXPECT_TRUE(t.isActive());
    frames(1);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, TimeScaleMultipliesDt) {
    float x = 0;
    tw::Tween t = tw::to(&x, 1, 1).setTimeScale(2);
    creationFrame();
    // At double speed one second takes 30 updates, so the tween is still active after 29.
    frames(29);
    EXPECT_TRUE(t.isActive());
    frames(1);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, PauseStopsTimeAndPlayResumes) {
    float x = 0;
    tw::Tween t = tw::to(&x, 10, 1).setEase(Ease::Linear);
    creationFrame();
    frames(30);
    t.pause();
    EXPECT_FALSE(t.isPlaying());
    frames(30);
    EXPECT_NEAR(x, 5.0f, 1e-4);
    t.play();
    EXPECT_TRUE(t.isPlaying());
    frames(30);
    EXPECT_EQ(x, 10.0f);
}

TEST_F(TweenTest, WithoutAutoKillACompleteTweenStaysAndCanRestartFromItsCapturedStart) {
    float x = 2;
    std::vector<std::string>& ev = events;
    tw::Tween t = tw::to(&x, 10, 1)
                      .setEase(Ease::Linear)
                      .setDelay(0.25f)
                      .setAutoKill(false)
                      .onComplete(note("complete"))
                      .onKill(note("kill"));
    creationFrame();
    // 15 updates of delay and 60 of movement. The tween then counts as active because it keeps its
    // record, but not as playing.
    frames(75);
    EXPECT_TRUE(t.isActive());
    EXPECT_TRUE(t.isComplete());
    EXPECT_FALSE(t.isPlaying());
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(ev, std::vector<std::string>{"complete"});
    EXPECT_EQ(tw::activeCount(), 1u);
    t.restart();
    EXPECT_EQ(x, 2.0f) << "back to the captured start, not re-captured";
    EXPECT_TRUE(t.isPlaying());
    // 15 updates use up the 0.25 s delay a second time; the next 30 bring x half way from 2 to 10.
    frames(15);
    EXPECT_NEAR(x, 2.0f, 1e-5) << "the delay runs again";
    frames(30);
    EXPECT_NEAR(x, 6.0f, 1e-4);
}

TEST_F(TweenTest, RestartHalfWayThroughARelativeTweenTakesBackWhatItAdded) {
    float x = 0;
    tw::Tween t = tw::by(&x, 10, 1).setEase(Ease::Linear);
    creationFrame();
    frames(30);
    x += 100;
    // The tween has added 5 so far and something else 100. Restart removes just its own 5, leaving
    // 100, and does not write back the 0 that x started from.
    t.restart();
    EXPECT_NEAR(x, 100.0f, 1e-4);
    frames(60);
    EXPECT_NEAR(x, 110.0f, 1e-4);
}

// ---- completion and kill ----

TEST_F(TweenTest, AutoKillRunsOnCompleteThenOnKill) {
    float x = 0;
    tw::Tween t = tw::to(&x, 1, 0.1f).onComplete(note("complete")).onKill(note("kill"));
    EXPECT_TRUE(t.isActive());
    creationFrame();
    frames(6);
    // The tween is still valid while onComplete runs; onKill comes last, when auto kill takes it
    // away.
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "kill"}));
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, KillWithoutCompleteRunsOnlyOnKillAndInsideTheCall) {
    float x = 0;
    bool returned = false;
    bool killedBeforeReturn = false;
    tw::Tween t = tw::to(&x, 10, 1).onComplete(note("complete")).onKill([&] {
        // The flag is set right after kill() returns, so reading it here tells whether the
        // callback ran inside the call or was put off to a later update.
        killedBeforeReturn = !returned;
    });
    creationFrame();
    frames(30);
    const float at = x;
    t.kill();
    returned = true;
    EXPECT_TRUE(killedBeforeReturn);
    EXPECT_TRUE(events.empty());
    frames(30);
    EXPECT_EQ(x, at);
}

TEST_F(TweenTest, KillCompleteJumpsToTheEndEvenBeforeStarting) {
    float x = 4, y = 0;
    tw::Tween t = tw::to(&x, 10, 1).setDelay(3).onComplete(note("complete")).onKill(note("kill"));
    tw::Tween yo = tw::to(&y, 10, 1).setLoops(4, LoopType::Yoyo);
    // No update has run yet and the delay has not passed, but completing must still read the
    // start, write the end value and run both callbacks.
    t.kill(true);
    yo.kill(true);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 0.0f) << "an even number of yoyo passes ends at the start";
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "kill"}));
}

TEST_F(TweenTest, KillingTwiceOrKillingAFinishedTweenDoesNothing) {
    float x = 0;
    int kills = 0;
    tw::Tween t = tw::to(&x, 1, 0.1f).onKill([&] { ++kills; });
    // A copied handle names the same tween, so after the first kill the other calls find nothing
    // to end and onKill stays at one call.
    tw::Tween copy = t;
    t.kill();
    t.kill(true);
    copy.kill();
    EXPECT_EQ(kills, 1);
    tw::Tween finished = tw::to(&x, 1, 0.1f).onKill([&] { ++kills; });
    creationFrame();
    frames(6);
    // The tween ended by itself after six updates and onKill ran then, so killing it now must not
    // raise the count again.
    finished.kill(true);
    EXPECT_EQ(kills, 2);
}

TEST_F(TweenTest, AnOldHandleDoesNotReachTheTweenThatReusedItsRecord) {
    float x = 0, y = 0;
    tw::Tween old = tw::to(&x, 1, 1);
    old.kill();
    // The new tween may take over the record freed by the kill. The old handle has to be told
    // apart from it, or the calls below would kill it or change its ease.
    tw::Tween fresh = tw::to(&y, 1, 1);
    EXPECT_NE(old, fresh);
    old.kill();
    old.setEase(Ease::InBounce);
    EXPECT_TRUE(fresh.isActive());
    EXPECT_EQ(fresh.ease(), Ease::OutQuad);
}

TEST_F(TweenTest, KillingFromCallbacksDuringUpdateIsSafe) {
    float a = 0, b = 0, c = 0, d = 0;
    int bKills = 0;
    // Declared ahead of both tweens because their callbacks capture it by reference; it is
    // assigned further down, before the first update.
    tw::Tween tb;
    tw::Tween ta = tw::to(&a, 1, 0.5f);
    // a's update kills b (later in the list) and then a itself, and makes a new tween that may
    // take over a freed record.
    ta.onUpdate([&] {
        // With the default OutQuad ease over 0.5 s, a passes 0.5 on the ninth advancing update, so
        // the kills happen within the first ten frames.
        if (a < 0.5f) return;
        tb.kill();
        ta.kill(true);
        // Making a tween while the engine walks its list must not disturb that walk, even if the
        // list grows or a record is reused.
        tw::to(&d, 1, kDt);
    });
    tb = tw::to(&b, 1, 1).onKill([&] {
        ++bKills;
        // Killing again from inside its own onKill must neither recurse nor count twice.
        tb.kill();
    });
    // The write comes before the update callback, so c has moved once, and is above 0, when the
    // tween kills itself.
    tw::Tween tc = tw::to(&c, 1, 1).onUpdate([&] { tc.kill(); });
    creationFrame();
    frames(10);
    const float bAt = b;
    frames(10);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, bAt);
    EXPECT_EQ(bKills, 1);
    EXPECT_FALSE(tc.isActive());
    EXPECT_GT(c, 0.0f);
    EXPECT_EQ(d, 1.0f);
    EXPECT_EQ(tw::activeCount(), 0u);
}

TEST_F(TweenTest, KillAllCanCompleteEverything) {
    float x = 0, y = 0;
    int completes = 0;
    tw::to(&x, 10, 1).onComplete([&] { ++completes; });
    tw::to(&y, 5, 2).onComplete([&] { ++completes; });
    creationFrame();
    frames(3);
    // Just three updates have run, so both tweens are far from done and have to jump to their
    // ends.
    tw::killAll(true);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 5.0f);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(tw::activeCount(), 0u);
}

TEST_F(TweenTest, ResetDropsEverythingWithoutCallbacks) {
    float x = 0;
    int calls = 0;
    tw::Tween t = tw::to(&x, 10, 1).onKill([&] { ++calls; });
    tw::reset();
    EXPECT_FALSE(t.isActive());
    frames(100);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(x, 0.0f);
    // A handle from before the reset must not match a tween made after it, even if the engine
    // starts filling its records afresh.
    EXPECT_FALSE(tw::to(&x, 1, 1) == t);
}

// ---- bad input ----

TEST_F(TweenTest, BadInputLogsOneLineAndFallsBackSafely) {
    eng::log::Capture log;
    float x = 0;
    // A null target gives an inactive handle. The calls below it must do nothing and log nothing,
    // which the count of three lines confirms: null target, missing setter, null end values.
    tw::Tween none = tw::to(static_cast<float*>(nullptr), 1, 1);
    EXPECT_FALSE(none.isActive());
    none.setLoops(3).setEase(Ease::InQuad).onComplete([] {}).kill(true);
    none.restart();
    EXPECT_EQ(none.duration(), 0.0f);

    tw::Accessor noSet;
    noSet.get = &Box::get;
    const float end[3] = {1, 1, 1};
    EXPECT_FALSE(tw::to(noSet, end, 1).isActive());
    Box box;
    EXPECT_FALSE(tw::by(box.accessor(), nullptr, 1).isActive());
    EXPECT_EQ(log.lines().size(), 3u);

    log.clear();
    tw::Tween neg = tw::to(&x, 1, -2);
    EXPECT_EQ(neg.duration(), 0.0f);
    // Each bad setting logs one line and falls back; with the negative duration above that makes
    // four.
    tw::Tween t = tw::to(&x, 5, 1).setLoops(0).setDelay(std::nanf("")).setTimeScale(-1);
    EXPECT_EQ(log.lines().size(), 4u);
    // Four values are enough because the component count is clamped to four before the array is
    // read.
    const float end4[4] = {1, 1, 1, 1};
    tw::to(box.accessor(9), end4, 1);
    EXPECT_EQ(log.lines().size(), 5u);
    EXPECT_TRUE(log.contains("components"));
    // A NaN step logs a line and moves nothing, but it still uses up the creation frame, so 60
    // updates are enough below.
    tw::update(std::nanf(""));  // also the creation frame
    EXPECT_EQ(log.lines().size(), 6u);
    // Set explicitly so that the timing below does not depend on what the refused -1 fell back to.
    t.setTimeScale(1);
    frames(60);
    EXPECT_EQ(x, 5.0f) << "one pass, no delay";
    EXPECT_EQ(box.v[2], 1.0f) << "nine components clamp to four, of which the box has three";
}

TEST_F(TweenTest, UpdateOrResetFromACallbackIsRefused) {
    eng::log::Capture log;
    float x = 0;
    tw::to(&x, 10, 1).setEase(Ease::Linear).onUpdate([] {
        tw::update(1.0f);
        tw::reset();
    });
    creationFrame();
    frames(30);
    EXPECT_NEAR(x, 5.0f, 1e-4);
    // Two refused calls in each of the 30 advancing updates. The value of 5 above shows that the
    // nested update() added no time and reset() dropped nothing.
    EXPECT_EQ(log.count("ignored"), 60u);
}

TEST_F(TweenTest, RelativeOrAngleChangesAfterStartAreRefused) {
    eng::log::Capture log;
    float x = 0;
    tw::Tween t = tw::to(&x, 10, 1).setEase(Ease::Linear);
    creationFrame();
    frames(1);
    // Both settings change how the captured start and end are read, so once the tween has started
    // each is refused with a log line and x still ends on 10.
    t.setRelative(true).setShortestAngle(true);
    EXPECT_EQ(log.lines().size(), 2u);
    frames(59);
    EXPECT_EQ(x, 10.0f);
}

TEST_F(TweenTest, ActiveCountCountsTopLevelTweensAndSequences) {
    float x = 0, y = 0;
    tw::to(&x, 1, 1);
    tw::Sequence s = tw::sequence();
    s.append(tw::to(&y, 1, 1)).append(tw::to(&y, 0, 1));
    // One for the free tween and one for the sequence; its two children are not counted. After 60
    // updates the free tween is gone, while the 2 s sequence is half way.
    EXPECT_EQ(tw::activeCount(), 2u);
    creationFrame();
    frames(60);
    EXPECT_EQ(tw::activeCount(), 1u);
}

}  // namespace

namespace {

TEST(TweenCallbacks, AFailingCallbackIsOneLogLineAndTheOthersStillRun) {
    // This test does not use the fixture, so it has to clear the global state itself.
    eng::tw::reset();
    eng::log::Capture logs;
    float a = 0, b = 0;
    int later = 0;
    eng::tw::to(&a, 1, 0.1f).onComplete([] { throw std::runtime_error("missing reference"); });
    eng::tw::to(&b, 1, 0.1f).onComplete([&] { ++later; });
    // One creation update and six advancing ones finish both tweens, so ten leave room to spare.
    for (int i = 0; i < 10; ++i) eng::tw::update(1.0f / 60);
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"tween callback failed: missing reference"}));
    EXPECT_EQ(later, 1);
    // The end value is written before onComplete runs, so the exception does not cost the target
    // its last step, and the tween is still removed.
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_EQ(eng::tw::activeCount(), 0u);
}

}  // namespace

namespace {

using tweentest::Box;
using tweentest::TweenTest;
namespace tw = eng::tw;

// Derives from std::runtime_error so that its message can be read through what() and shown in the
// log line.
struct Gone : std::runtime_error {
    Gone() : std::runtime_error("missing reference") {}
};

// A getter or setter over an object that went missing ends its own tween, nothing else.
TEST_F(TweenTest, AFailingGetterOrSetterIsOneLogLineAndTheOtherTweensGoOn) {
    for (bool failGet : {true, false}) {
        tw::reset();
        eng::log::Capture logs;
        float a = 0, b = 0;
        int killed = 0;
        // With failGet the exception comes when the start value is read, otherwise at a write. One
        // log line in 40 updates shows that the tween ended at the first failure and did not try
        // again each frame.
        tw::Tween bad = tw::to([&] { if (failGet) throw Gone(); return 0.0f; },
                               [&](float) { if (!failGet) throw Gone(); }, 1, 0.5f)
                            .onKill([&] { ++killed; });
        tw::to(&a, 1, 0.5f);
        tw::to([&] { return b; }, [&](float v) { b = v; }, 1, 0.5f);
        EXPECT_NO_THROW(tweentest::frames(40));
        EXPECT_EQ(logs.lines(), (std::vector<std::string>{"tween target failed: missing reference"}))
            << (failGet ? "getter" : "setter");
        EXPECT_FALSE(bad.isActive());
        // A tween ended by a failing target does not run onKill, the same as one whose target is
        // no longer alive.
        EXPECT_EQ(killed, 0);
        EXPECT_EQ(a, 1.0f);
        EXPECT_EQ(b, 1.0f);
    }
}

TEST_F(TweenTest, KillingATweenWhoseTargetIsGoneEndsItQuietlyWithOrWithoutCompleting) {
    for (bool complete : {false, true}) {
        tw::reset();
        Box box;
        std::vector<std::string> heard;
        float end[3] = {5, 5, 5};
        tw::Tween t = tw::to(box.accessor(), end, 1)
                          .onComplete([&] { heard.push_back("complete"); })
                          .onKill([&] { heard.push_back("kill"); });
        tweentest::frames(10);
        const int writes = box.writes;
        box.alive = false;
        // Completing would normally write the end value and run onComplete. With the target dead
        // neither may happen, and onKill stays silent too.
        t.kill(complete);
        EXPECT_TRUE(heard.empty()) << "kill(" << complete << ")";
        EXPECT_EQ(box.writes, writes);
        EXPECT_FALSE(t.isActive());
    }
}

TEST_F(TweenTest, ADelaySetOnceTheTweenHasStartedChangesNothing) {
    eng::log::Capture logs;
    float x = 0, y = 0;
    tw::Tween t = tw::to(&x, 10, 1).setEase(tw::Ease::Linear);
    // A twin without the late setDelay() call, used below to show that x has kept its timing.
    tw::to(&y, 10, 1).setEase(tw::Ease::Linear);
    creationFrame();
    tweentest::frames(30);
    t.setDelay(0.5f);
    tweentest::frames(1);
    EXPECT_FLOAT_EQ(x, y);
    EXPECT_TRUE(logs.contains("setDelay ignored"));
    tweentest::frames(29);
    EXPECT_EQ(x, 10.0f);
    EXPECT_FALSE(t.isActive());
}

// start + (end - start) in float misses end for many pairs; every absolute tween lands on it.
TEST_F(TweenTest, AbsoluteTweensEndExactlyOnTheirEndValues) {
    // A fixed seed gives the same 400 pairs on each run, so a failure can be repeated.
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> any(-1000, 1000);
    int off = 0;
    for (int i = 0; i < 400; ++i) {
        tw::reset();
        const float start = any(gen), end = any(gen);
        const auto ease = static_cast<tw::Ease>(i % tw::kEaseCount);
        float x = start;
        Box box;
        box.v[0] = box.v[1] = box.v[2] = start;
        float ends[3] = {end, -end, end * 0.5f};
        float starts[3] = {start, start, start};
        tw::to(&x, end, 0.3f).setEase(ease);
        tw::fromTo(box.accessor(), starts, ends, 0.3f).setEase(ease);
        // One creation update and 18 advancing ones cover the 0.3 s, with one to spare.
        tweentest::frames(20);
        // Counts a pair once if any of its four values misses. The comparison is exact on purpose,
        // as a miss in the last bit is what this test looks for.
        off += x != end || box.v[0] != ends[0] || box.v[1] != ends[1] || box.v[2] != ends[2];
    }
    EXPECT_EQ(off, 0);
}

TEST_F(TweenTest, AShortestWayRotationEndsOnTheAngleAsGiven) {
    struct Case {
        float from, to;
    };
    // The cases cross 360 upwards, cross 0 downwards, cross -180, do not move, and ask for two
    // whole turns. For the last the short way is 0 degrees, so the angle rests at 0 and still has
    // to end on 720.
    for (Case c : {Case{350, 10}, Case{10, 350}, Case{-170, 170}, Case{90, 90}, Case{0, 720}}) {
        tw::reset();
        float angle = c.from;
        float mid = 0;
        tw::Tween t = tw::to(&angle, c.to, 1).setEase(tw::Ease::Linear).setShortestAngle(true);
        // At 1/60 s per update only the 30th falls within this window (the 29th is at 0.483 and
        // the 31st at 0.517), so mid is the value at half time.
        t.onUpdate([&] { if (t.elapsed() > 0.49f && t.elapsed() < 0.51f) mid = angle; });
        tweentest::frames(70);
        EXPECT_EQ(angle, c.to) << c.from << " -> " << c.to;
        // std::remainder gives the signed change nearest to zero: 10 - 350 = -340 becomes 20, so
        // half way from 350 is 360.
        const float way = std::remainder(c.to - c.from, 360.0f);
        EXPECT_NEAR(mid, c.from + way / 2, 0.5f) << "goes the short way";
    }
}

}  // namespace
