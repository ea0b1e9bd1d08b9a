/*
 * Checks how a sequence places its children in time and drives them through passes, callbacks,
 * kills and nesting. Tests build a sequence, run one creationFrame() in which nothing moves, then
 * step with frames() or a hand-picked update() and compare plain floats and the recorded events.
 * The engine holds its tweens in global state, which the fixture resets around each test. Most
 * steps are 1/60 s, so 60 advancing updates make one second, and the creation update is not
 * counted in the frame numbers.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/tween/tween.hpp"
#include "engine/tween/tween_fixture.hpp"

namespace {

namespace tw = eng::tw;
using tw::Ease;
using tw::LoopType;
using tweentest::Box;
using tweentest::frames;
using tweentest::kDt;
using tweentest::TweenTest;

using SequenceTest = TweenTest;

// Linear ease keeps a value proportional to elapsed time, so the expected numbers below can be
// worked out by hand.
tw::Tween lin(float* x, float end, float duration) {
    return tw::to(x, end, duration).setEase(Ease::Linear);
}

TEST_F(SequenceTest, BuiltInAFrameItHasNotMovedThenAdvancesByTheNextDt) {
    float a = 0;
    tw::Sequence s = tw::sequence();
    s.append(lin(&a, 10, 1));
    tw::update(kDt);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(s.elapsed(), 0.0f);
    tw::update(kDt);
    EXPECT_NEAR(a, 10.0f / 60, 1e-5);
    EXPECT_NEAR(s.elapsed(), kDt, 1e-7);
}

TEST_F(SequenceTest, AnAddedTweenIsDrivenOnlyByItsSequence) {
    float a = 0;
    tw::Tween t = lin(&a, 10, 1);
    tw::Sequence s = tw::sequence().append(t);
    // The appended tween no longer counts by itself; the one active entry is the sequence.
    EXPECT_EQ(tw::activeCount(), 1u);
    s.pause();
    creationFrame();
    frames(30);
    // Had the child still been running on its own, it would have reached 5 by now in spite of the
    // paused sequence.
    EXPECT_EQ(a, 0.0f);
    s.play();
    frames(30);
    EXPECT_NEAR(a, 5.0f, 1e-4);
    EXPECT_TRUE(t.isActive());
    EXPECT_TRUE(t.isPlaying());
}

// One checkpoint: the total of advancing updates since the creation frame, and the values expected
// in the four floats at that point.
struct Probe {
    int frame;
    float a, b, c, d;
};

TEST_F(SequenceTest, AppendInsertPrependAndIntervalsPlaceChildren) {
    float a = 0, b = 0, c = 0, d = 0;
    tw::Sequence s = tw::sequence();
    // Call order matters, because a prepend shifts what is already placed. Before the prepends a
    // starts at 0, c at 0.5 and b at 1.5; the 0.5 s tween and then the 0.25 s interval move each
    // of them by 0.75 in total.
    s.append(lin(&a, 1, 1))
        .appendInterval(0.5f)
        .append(lin(&b, 1, 1))
        .insert(0.5f, lin(&c, 1, 0.5f))
        .prepend(lin(&d, 1, 0.5f))
        .prependInterval(0.25f);
    // d [0.25, 0.75], a [0.75, 1.75], c [1.25, 1.75], b [2.25, 3.25]
    EXPECT_FLOAT_EQ(s.duration(), 3.25f);
    const Probe probes[] = {
        {15, 0, 0, 0, 0},    {30, 0, 0, 0, 0.5f},     {45, 0, 0, 0, 1},
        {75, 0.5f, 0, 0, 1}, {90, 0.75f, 0, 0.5f, 1}, {105, 1, 0, 1, 1},
        {135, 1, 0, 1, 1},   {165, 1, 0.5f, 1, 1},    {194, 1, 59.0f / 60, 1, 1},
    };
    creationFrame();
    int done = 0;
    for (const Probe& p : probes) {
        // Probe frames are totals, so just the difference from the last probe is run.
        frames(p.frame - done);
        done = p.frame;
        EXPECT_NEAR(a, p.a, 1e-4) << "frame " << p.frame;
        EXPECT_NEAR(b, p.b, 1e-4) << "frame " << p.frame;
        EXPECT_NEAR(c, p.c, 1e-4) << "frame " << p.frame;
        EXPECT_NEAR(d, p.d, 1e-4) << "frame " << p.frame;
    }
    EXPECT_TRUE(s.isActive());
    frames(1);
    EXPECT_FALSE(s.isActive()) << "done on frame 195 = 3.25 s";
    EXPECT_EQ(b, 1.0f);
}

TEST_F(SequenceTest, DurationIsTheLatestEndOfItsChildren) {
    float a = 0;
    tw::Sequence s = tw::sequence();
    // The inserted child ends at 2 + 0.25 delay + 2 * 0.5 = 3.25, so both delay and loops count
    // towards its length.
    s.append(lin(&a, 1, 1)).insert(2, lin(&a, 1, 0.5f).setDelay(0.25f).setLoops(2));
    EXPECT_FLOAT_EQ(s.duration(), 3.25f);
    // This child ends at 0.6, well before 3.25, and must leave the duration alone.
    s.insert(0.5f, lin(&a, 1, 0.1f));
    EXPECT_FLOAT_EQ(s.duration(), 3.25f);
}

TEST_F(SequenceTest, LeftoverTimeCarriesIntoTheNextStep) {
    float a = 0, b = 0;
    tw::Sequence s = tw::sequence().append(lin(&a, 10, 0.1f)).append(lin(&b, 10, 0.1f));
    creationFrame();
    tw::update(0.07f);
    EXPECT_NEAR(a, 7.0f, 1e-4);
    // Time is now 0.14 s: a ends at 0.1 and the remaining 0.04 s goes to b in the same update,
    // giving 4. Dropping the remainder would leave b at 0.
    tw::update(0.07f);
    EXPECT_EQ(a, 10.0f);
    EXPECT_NEAR(b, 4.0f, 1e-4);
    tw::update(0.07f);
    EXPECT_EQ(b, 10.0f);
    EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, ChildrenCaptureStartValuesWhenTheirTurnComes) {
    float x = 0, y = 0;
    tw::sequence().append(lin(&y, 1, 1)).append(lin(&x, 20, 1));
    creationFrame();
    frames(30);
    // The second child starts at 1 s, so at 0.5 s it has not read x yet. At 1.5 s it is half way
    // from 5 to 20, which is 12.5; a start captured at build time would give 10.
    x = 5;
    frames(60);
    EXPECT_NEAR(x, 12.5f, 1e-4);
}

TEST_F(SequenceTest, CallbacksRunOncePerPassIncludingAtTimeZero) {
    float a = 0;
    tw::Sequence s = tw::sequence();
    s.insertCallback(0, note("0"))
        .append(lin(&a, 1, 1))
        .insertCallback(0.5f, note("half"))
        .appendCallback(note("end"))
        .setLoops(3, LoopType::Restart);
    creationFrame();
    // A callback at time zero waits for the first advancing update, just as the tweens do.
    EXPECT_TRUE(events.empty());
    frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"0"});
    frames(59);
    EXPECT_EQ(events, (std::vector<std::string>{"0", "half", "end", "0"}))
        << "the next pass starts in the same update";
    // 180 updates cover three passes of three callbacks, which makes 9. A tenth event would mean
    // that a fourth pass had begun after the last one.
    frames(120);
    EXPECT_EQ(events.size(), 9u);
    EXPECT_EQ(events.back(), "end");
    EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, YoyoPassesRunCallbacksInReverseOrder) {
    float a = 0;
    tw::sequence()
        .insertCallback(0, note("0"))
        .append(lin(&a, 1, 1))
        .insertCallback(0.5f, note("half"))
        .appendCallback(note("end"))
        .setLoops(2, LoopType::Yoyo);
    creationFrame();
    frames(120);
    // The backward pass begins at the end of the sequence, so "end" runs twice in a row, once for
    // each direction.
    EXPECT_EQ(events, (std::vector<std::string>{"0", "half", "end", "end", "half", "0"}));
    EXPECT_EQ(a, 0.0f);
}

TEST_F(SequenceTest, ACallbackInsideADelayedSequenceWaitsForTheDelay) {
    float a = 0;
    tw::sequence().insertCallback(0, note("go")).append(lin(&a, 1, 1)).setDelay(0.5f);
    creationFrame();
    // The 0.5 s delay is 30 updates; one update earlier even the callback at time zero must not
    // have run.
    frames(29);
    EXPECT_TRUE(events.empty());
    frames(1);
    EXPECT_EQ(events.size(), 1u);
}

struct SeqLoopCase {
    LoopType type;
    bool relative;
    float at[5];  // after advancing updates 60, 90, 120, 150, 240
};

class SequenceLoops : public TweenTest, public ::testing::WithParamInterface<SeqLoopCase> {};

// Two one-second steps on one float: 0 -> 10 -> 20 (absolute), or +10, +10 (relative).
TEST_P(SequenceLoops, TwoPasses) {
    const SeqLoopCase& c = GetParam();
    float x = 0;
    tw::Sequence s = tw::sequence();
    if (c.relative)
        s.append(tw::by(&x, 10, 1).setEase(Ease::Linear))
            .append(tw::by(&x, 10, 1).setEase(Ease::Linear));
    else
        s.append(lin(&x, 10, 1)).append(lin(&x, 20, 1));
    // Without auto kill the finished sequence keeps its handle valid, which isComplete(),
    // completedLoops() and restart() below rely on.
    s.setLoops(2, c.type).setAutoKill(false);
    creationFrame();
    // A pass lasts 2 s, so update 120 is the boundary between the passes and 240 the very end. At
    // 120 Restart already shows the start of pass two (0), while at 240 it stays on 20 because no
    // pass follows.
    const int marks[] = {60, 90, 120, 150, 240};
    int done = 0;
    for (int i = 0; i < 5; ++i) {
        frames(marks[i] - done);
        done = marks[i];
        EXPECT_NEAR(x, c.at[i], 1e-3) << "after update " << marks[i];
    }
    EXPECT_TRUE(s.isComplete());
    EXPECT_EQ(s.completedLoops(), 2);
    // Replaying from the start undoes every pass, shifted ones included.
    s.restart();
    EXPECT_NEAR(x, 0.0f, 1e-3);
    frames(90);
    EXPECT_NEAR(x, c.at[1], 1e-3);
}

// Incremental starts its second pass from 20, hence 25 at update 150 and 40 at the end. Absolute
// and relative children must give the same numbers for each loop type. The name function keeps the
// six cases distinct, as gtest needs unique names.
INSTANTIATE_TEST_SUITE_P(
    Types, SequenceLoops,
    ::testing::Values(SeqLoopCase{LoopType::Restart, false, {10, 15, 0, 5, 20}},
                      SeqLoopCase{LoopType::Restart, true, {10, 15, 0, 5, 20}},
                      SeqLoopCase{LoopType::Yoyo, false, {10, 15, 20, 15, 0}},
                      SeqLoopCase{LoopType::Yoyo, true, {10, 15, 20, 15, 0}},
                      SeqLoopCase{LoopType::Incremental, false, {10, 15, 20, 25, 40}},
                      SeqLoopCase{LoopType::Incremental, true, {10, 15, 20, 25, 40}}),
    [](const auto& tc) {
        return std::string(tw::name(tc.param.type)) + (tc.param.relative ? "Relative" : "Absolute");
    });

TEST_F(SequenceTest, IncrementalMovesEachTargetByItsOwnNetChangePerPass) {
    float x = 0, y = 100;
    tw::Sequence s = tw::sequence();
    s.append(lin(&x, 10, 1)).insert(0, lin(&y, 50, 0.5f)).setLoops(3, LoopType::Incremental);
    // Killing with completion before any update must still work out all three passes: x gains 3 *
    // 10, and y loses 3 * 50 from 100 to reach -50.
    s.kill(true);
    EXPECT_NEAR(x, 30.0f, 1e-3);
    EXPECT_NEAR(y, -50.0f, 1e-3);
}

TEST_F(SequenceTest, TimeScaleOfTheSequenceDrivesItsChildren) {
    float a = 0;
    tw::Sequence s = tw::sequence().append(lin(&a, 1, 0.5f)).append(lin(&a, 2, 0.5f));
    s.setTimeScale(2);
    creationFrame();
    // At double speed 15 updates cover 0.5 s of sequence time, which is the whole first child; the
    // full second takes 30 updates.
    frames(15);
    EXPECT_NEAR(a, 1.0f, 1e-4);
    frames(14);
    EXPECT_TRUE(s.isActive());
    frames(1);
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(a, 2.0f);
}

TEST_F(SequenceTest, ChildSettingsThatMovePlacementAreRefusedOnceAdded) {
    eng::log::Capture log;
    float a = 0;
    tw::Tween t = lin(&a, 1, 1);
    tw::Sequence s = tw::sequence().append(t);
    // These three calls and the pause and restart below would each change the child's timing
    // inside the sequence, so each is refused with one log line, five in all.
    t.setDelay(1).setLoops(3).setTimeScale(2);
    t.pause();
    t.restart();
    EXPECT_EQ(log.lines().size(), 5u);
    EXPECT_FLOAT_EQ(s.duration(), 1.0f);
}

TEST_F(SequenceTest, KillRunsOnKillForTheSequenceAndItsChildren) {
    float a = 0, b = 0;
    tw::Sequence s = tw::sequence();
    s.append(lin(&a, 10, 1).onKill(note("a killed")).onComplete(note("a complete")))
        .append(lin(&b, 10, 1))
        .onKill(note("seq killed"))
        .onComplete(note("seq complete"));
    creationFrame();
    frames(30);
    s.kill();
    // The child's onKill comes before the sequence's own, and neither onComplete runs on a plain
    // kill.
    EXPECT_EQ(events, (std::vector<std::string>{"a killed", "seq killed"}));
    frames(60);
    EXPECT_NEAR(a, 5.0f, 1e-4);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(tw::activeCount(), 0u);
}

TEST_F(SequenceTest, KillCompleteSetsEveryChildToItsEnd) {
    float a = 0, b = 0, c = 5;
    tw::Sequence s = tw::sequence();
    s.append(lin(&a, 10, 1))
        .append(lin(&b, 10, 1).setLoops(2, LoopType::Yoyo))
        .append(tw::by(&c, 1, 1))
        .insertCallback(0.5f, note("skipped"))
        .onComplete(note("complete"))
        .onKill(note("kill"));
    creationFrame();
    frames(10);
    // Each child goes to where its own loops would leave it: the two yoyo passes bring b back to
    // 0, and the relative child adds 1 to 5. The callback at 0.5 s is passed over, since only 10
    // updates have run, and onComplete comes before onKill.
    s.kill(true);
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 6.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "kill"}));
}

TEST_F(SequenceTest, ChildOnCompleteRunsWhenThePlayheadFinishesIt) {
    float a = 0, b = 0;
    tw::sequence()
        .append(lin(&a, 1, 0.5f).onComplete(note("a")))
        .append(lin(&b, 1, 0.5f).onComplete(note("b")))
        .onComplete(note("seq"));
    creationFrame();
    frames(30);
    EXPECT_EQ(events, std::vector<std::string>{"a"});
    frames(30);
    // The last child finishes in the same update as the sequence, and its callback has to come
    // first.
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "seq"}));
}

TEST_F(SequenceTest, ADeadChildIsSkippedAndTheRestPlaysOn) {
    Box box;
    float x = 0;
    const float end[3] = {10, 10, 10};
    int childCallbacks = 0;
    tw::Tween child = tw::to(box.accessor(), end, 1).onComplete([&] { ++childCallbacks; });
    child.onKill([&] { ++childCallbacks; });
    tw::Sequence s = tw::sequence();
    s.append(child).insert(0, lin(&x, 10, 2)).onComplete(note("done"));
    creationFrame();
    frames(30);
    box.alive = false;
    // From here the setter must not be called again, while x, driven by the same sequence, still
    // needs its full 120 updates.
    const int writes = box.writes;
    frames(90);
    EXPECT_EQ(box.writes, writes);
    EXPECT_FALSE(child.isActive());
    EXPECT_EQ(childCallbacks, 0);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(events, std::vector<std::string>{"done"});
}

TEST_F(SequenceTest, KillingFromInsideASequenceCallbackIsSafe) {
    float a = 0, b = 0, c = 0;
    tw::Tween middle = lin(&b, 10, 1);
    tw::Sequence s = tw::sequence();
    s.append(lin(&a, 10, 1))
        .insert(0, middle)
        .insertCallback(0.5f, [&] { middle.kill(); })
        .insertCallback(1.0f, [&] { s.kill(); })
        .append(lin(&c, 10, 1))
        .onKill(note("killed"));
    creationFrame();
    frames(30);
    // The value is recorded instead of assumed to be 5, so the test does not depend on whether the
    // tween or the callback goes first within one update.
    const float bAt = b;
    frames(30);
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(b, bAt);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(events, std::vector<std::string>{"killed"});
    frames(30);
    EXPECT_EQ(tw::activeCount(), 0u);
}

TEST_F(SequenceTest, NestedSequencePlaysBackwardsInsideAYoyo) {
    float a = 0, b = 0;
    tw::Sequence inner = tw::sequence();
    inner.append(lin(&a, 10, 1)).appendCallback(note("inner end"));
    tw::Sequence outer = tw::sequence();
    outer.append(inner).append(lin(&b, 5, 1)).setLoops(2, LoopType::Yoyo);
    // The outer pass is 2 s. Updates 120 to 180 take b back from 5 to 0, then 180 to 240 play the
    // inner sequence backwards, so a is 5 at 210. The last two fields are unused here.
    const Probe probes[] = {{60, 10, 0, 0, 0},  {120, 10, 5, 0, 0}, {150, 10, 2.5f, 0, 0},
                            {180, 10, 0, 0, 0}, {210, 5, 0, 0, 0},  {240, 0, 0, 0, 0}};
    creationFrame();
    int done = 0;
    for (const Probe& p : probes) {
        frames(p.frame - done);
        done = p.frame;
        EXPECT_NEAR(a, p.a, 1e-4) << "frame " << p.frame;
        EXPECT_NEAR(b, p.b, 1e-4) << "frame " << p.frame;
    }
    // Played backwards it leaves the callback's time rather than reaching it.
    EXPECT_EQ(events, std::vector<std::string>{"inner end"});
    EXPECT_FALSE(outer.isActive());
}

// A long hitch must not stall the frame playing millions of tiny passes one by one.
TEST_F(SequenceTest, AHugeStepJumpsOverPassesButEndsWhereItShould) {
    float x = 0, y = 0;
    int calls = 0;
    tw::Sequence inc = tw::sequence();
    inc.append(lin(&x, 1, 0.001f)).setLoops(-1, LoopType::Incremental);
    tw::Sequence yoyo = tw::sequence();
    yoyo.append(lin(&y, 1, 0.001f)).appendCallback([&] { ++calls; }).setLoops(2001, LoopType::Yoyo);
    creationFrame();
    // This is about 3000 passes of 0.001 s. The yoyo needs just 2.001 s and so finishes within the
    // step, on a forward pass because 2001 is odd.
    tw::update(3.0000005f);
    EXPECT_NEAR(x, 3000.0f, 0.1f);
    EXPECT_EQ(y, 1.0f) << "2001 yoyo passes end forward";
    EXPECT_FALSE(yoyo.isActive());
    // Some passes are played with their callbacks and the rest are jumped over, so the count lies
    // strictly between none and all.
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 2001);
    inc.restart();
    EXPECT_EQ(x, 0.0f);
}

TEST_F(SequenceTest, RefusesChildrenItCannotTake) {
    eng::log::Capture log;
    float a = 0, b = 0, e = 0;
    tw::Tween shared = lin(&a, 1, 1);
    tw::Sequence first = tw::sequence().append(shared);
    tw::Sequence second = tw::sequence().append(shared);  // already in a sequence
    second.append(second);                                // itself
    second.pause();                                       // so it never starts
    tw::Tween started = lin(&b, 1, 1);
    creationFrame();
    frames(1);
    second.append(started);       // has started
    first.append(lin(&e, 5, 1));  // the sequence has started
    tw::Tween dead = lin(&e, 1, 1);
    dead.kill();
    second.append(dead);
    // One line for each refusal: the shared child, the sequence added to itself, the started
    // tween, the append to a running sequence, and the dead tween.
    EXPECT_EQ(log.lines().size(), 5u);
    EXPECT_FLOAT_EQ(second.duration(), 0.0f);
    EXPECT_FLOAT_EQ(first.duration(), 1.0f);
    // Together with the frame above this makes 60 advancing updates, one full second for a and b.
    frames(59);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f) << "refused tweens still run on their own";
}

TEST_F(SequenceTest, EndlessLoopsOfAChildPlayOnceInsideASequence) {
    eng::log::Capture log;
    float a = 0;
    // An endless child would give the sequence no end, so it is cut to one pass and a log line
    // says so.
    tw::Sequence s = tw::sequence().append(lin(&a, 1, 1).setLoops(-1));
    EXPECT_TRUE(log.contains("once"));
    EXPECT_FLOAT_EQ(s.duration(), 1.0f);
}

TEST_F(SequenceTest, AnEmptySequenceCompletesOnItsFirstUpdateEvenLoopingForever) {
    tw::Sequence s = tw::sequence();
    // With zero length an endless loop could never use up any time. The sequence has to run its
    // callback once and complete instead of spinning.
    s.appendCallback(note("cb")).setLoops(-1).onComplete(note("complete"));
    creationFrame();
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"cb", "complete"}));
    EXPECT_FALSE(s.isActive());
}

}  // namespace

namespace {

// Passes up to the limit play with their callbacks; past it the rest is jumped over.
TEST_F(SequenceTest, AHugeStepPlaysThePassLimitWithCallbacksWhateverItsSize) {
    struct Case {
        float seconds;
        int calls;
    };
    // Passes last 1 s and the callback sits at the end of each. 999.5 s holds 999 ends, below the
    // limit of 1000; from 1000.5 s on the count stays at 1000, yet x must still land on 0.5, half
    // way into the final pass.
    for (Case c : {Case{999.5f, 999}, Case{1000.5f, 1000}, Case{1001.5f, 1000}, Case{5000.5f, 1000}}) {
        // The endless sequence of the previous round points at locals that no longer exist, so it
        // must be dropped before the next update.
        tw::reset();
        float x = 0;
        int calls = 0;
        tw::Sequence s = tw::sequence();
        s.append(lin(&x, 1, 1)).appendCallback([&] { ++calls; }).setLoops(-1);
        creationFrame();
        tw::update(c.seconds);
        EXPECT_EQ(calls, c.calls) << c.seconds << " s";
        EXPECT_NEAR(x, 0.5f, 1e-3) << c.seconds << " s";
    }
}

}  // namespace
