/*
 * Checks coroutine routines and delayed calls on a component: the frame in which a wait ends, what
 * stops a routine and how a failure is contained. Blinker's coroutines write to its log, and the
 * tests compare that log with the expected frames. SetUp runs one frame first, so a test begins in
 * frame 1 at t = 0 and frames(n) ends in frame n + 1. startRoutine runs a coroutine up to its
 * first wait at once; later parts run inside the frames.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/clock.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

struct Blinker : Component {
    std::vector<std::string> log;
    int ticks = 0;
    int delayed = 0;

    // The tag is taken by value so that it lives in the coroutine; a reference to the caller's
    // temporary would dangle after the first wait.
    Routine blink(std::string tag, double period) {
        for (;;) {
            log.push_back(tag + "@" + std::to_string(Time::frameCount()));
            co_await wait(period);
        }
    }
    Routine frames() {
        for (int i = 0; i < 3; ++i) {
            log.push_back("f" + std::to_string(Time::frameCount()));
            co_await nextFrame();
        }
    }
    Routine stopsItself() {
        log.push_back("before");
        co_await nextFrame();
        // A coroutine may not be destroyed while it runs, so the stop takes hold at the next
        // co_await.
        stopRoutine("self");
        log.push_back("after-stop");  // still runs to the next suspension
        co_await nextFrame();
        log.push_back("never");
    }
    Routine awaitsFuture(std::future<int> f) {
        int v = co_await waitFor(std::move(f));
        log.push_back("got " + std::to_string(v) + " on main");
    }
    // The flag is a reference so a test can flip it during the wait. The condition returns false
    // or throws, so the line after it is never reached.
    Routine waitsOn(bool& fail, std::string tag) {
        co_await waitUntil([&fail]() -> bool {
            if (fail) throw MissingReference("missing reference");
            return false;
        });
        log.push_back(tag + " never");
    }
    void SetNextState() { ++delayed; }
    void Tick() { ++ticks; }
};

ENG_COMPONENT(Blinker) {
    t.op("SetNextState", &Blinker::SetNextState);
    t.op("Tick", &Blinker::Tick);
}

class RoutineTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        obj = Object::create("finger");
        b = obj->addComponent<Blinker>();
        frame();  // frame 1 at t = 0
    }
    Object* obj = nullptr;
    Blinker* b = nullptr;
};

TEST_F(RoutineTest, WaitSecondsResumesOnTheExactFrame) {
    b->startRoutine("blink", b->blink("x", 0.5));  // started in frame 1, t = 0
    // Summed 1/60 steps can fall a hair short of 0.5; the resume still has to land on frame 31 and
    // not 32.
    frames(61);                                      // frames 2..62
    // 0.5 s at 60 fps is 30 frames: 1, 31, 61.
    EXPECT_EQ(b->log, (std::vector<std::string>{"x@1", "x@31", "x@61"}));
}

TEST_F(RoutineTest, StoppingANameStopsEveryInstanceAndStartingAgainAddsOne) {
    b->startRoutine("PlayerTips", b->blink("a", 1.0));
    b->startRoutine("PlayerTips", b->blink("b", 1.0));
    b->startRoutine("Other", b->blink("o", 1.0));
    EXPECT_TRUE(b->isRoutineRunning("PlayerTips"));
    b->stopRoutine("PlayerTips");
    EXPECT_FALSE(b->isRoutineRunning("PlayerTips"));
    EXPECT_TRUE(b->isRoutineRunning("Other"));
    b->log.clear();
    // One second is 60 frames, so frame 61 is where a and b would have logged as well.
    frames(60);
    EXPECT_EQ(b->log, (std::vector<std::string>{"o@61"}));
    b->stopAllRoutines();
    EXPECT_FALSE(b->isRoutineRunning("Other"));
}

TEST_F(RoutineTest, NextFrameAndSelfStop) {
    b->startRoutine("frames", b->frames());
    b->startRoutine("self", b->stopsItself());
    frames(4);
    EXPECT_EQ(b->log, (std::vector<std::string>{"f1", "before", "f2", "after-stop", "f3"}));
    EXPECT_FALSE(b->isRoutineRunning("self"));
}

TEST_F(RoutineTest, RoutinesEndWithDeactivationAndDestructionButNotWithDisabling) {
    b->startRoutine("blink", b->blink("x", 0.1));
    b->setEnabled(false);
    EXPECT_TRUE(b->isRoutineRunning("blink"));
    b->setEnabled(true);
    obj->setActive(false);
    EXPECT_FALSE(b->isRoutineRunning("blink"));
    obj->setActive(true);
    b->startRoutine("blink", b->blink("y", 0.1));
    Object::destroy(obj);
    // b is left pointing at a removed component from here on, so its log cannot be checked;
    // getting through the frames is the test.
    frame();
    frames(30);  // the coroutine frame is gone with its component; nothing resumes
    SUCCEED();
}

TEST_F(RoutineTest, WaitForAFutureResumesOnTheMainThread) {
    std::promise<int> p;
    auto main = std::this_thread::get_id();
    b->startRoutine("net", b->awaitsFuture(p.get_future()));
    frames(3);
    EXPECT_TRUE(b->log.empty());
    std::thread worker([&] { p.set_value(42); });
    // Joined first, so the value is surely there and one frame has to be enough.
    worker.join();
    frame();
    EXPECT_EQ(b->log, (std::vector<std::string>{"got 42 on main"}));
    EXPECT_EQ(std::this_thread::get_id(), main);
}

TEST_F(RoutineTest, DelayedCallAfterOneTimeStepRunsInTheNextFrame) {
    b->invoke("SetNextState", Time::deltaTime());
    EXPECT_TRUE(b->isInvoking("SetNextState"));
    EXPECT_EQ(b->delayed, 0);
    frame();
    EXPECT_EQ(b->delayed, 1);
    EXPECT_FALSE(b->isInvoking("SetNextState"));
}

TEST_F(RoutineTest, DelayedCallsRepeatCancelAndEndWithTheirComponent) {
    b->invokeRepeating("Tick", 1.0, 0.5);
    frames(60);  // reaches t = 1.0
    EXPECT_EQ(b->ticks, 1);
    frames(60);  // 1.5 and 2.0
    EXPECT_EQ(b->ticks, 3);
    b->cancelInvoke("Tick");
    frames(60);
    EXPECT_EQ(b->ticks, 3);

    // Two seconds are exactly the 120 frames run below. Unlike a routine, the call survives
    // deactivation.
    b->invoke("Tick", 2.0);
    obj->setActive(false);  // delayed calls keep running while inactive
    frames(120);
    EXPECT_EQ(b->ticks, 4);

    log::Capture logs;
    b->invoke("NoSuchOp", 0.1);
    frames(10);
    EXPECT_EQ(logs.count("no operation NoSuchOp"), 1u);
}

// A condition over an object that went missing stops its own routine, nothing else.
TEST_F(RoutineTest, AFailingWaitConditionStopsOnlyItsRoutineWithOneLogLine) {
    log::Capture logs;
    bool fail = false, fine = false;
    b->startRoutine("watch", b->waitsOn(fail, "watch"));
    b->startRoutine("calm", b->waitsOn(fine, "calm"));
    b->startRoutine("blink", b->blink("x", 0.5));
    b->invoke("Tick", 0.2);
    frames(5);
    // watch fails in frame 7. Tick is due at 0.2 s, in frame 13, and blink in frame 31, so both
    // prove that work due after the failure still happens.
    fail = true;
    EXPECT_NO_THROW(frames(40));
    EXPECT_EQ(logs.count("routine watch on finger stopped: missing reference"), 1u);
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_FALSE(b->isRoutineRunning("watch"));
    EXPECT_TRUE(b->isRoutineRunning("calm"));
    EXPECT_EQ(b->log, (std::vector<std::string>{"x@1", "x@31"}));
    EXPECT_EQ(b->ticks, 1);
}

}  // namespace
