// The picture worker's lanes: a picture the next frames need never waits behind a big one of a
// scene still to come, and stopping joins every lane. Jobs here are drawn by functions the test
// holds, so the order of events is the test's, not the machine's.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/render/picture_worker.hpp"

using eng::render::detail::PictureJob;
using eng::render::detail::PictureWorker;

namespace {

// Waits are bounded by the clock, never by a count a loaded machine runs through.
constexpr auto kPatience = std::chrono::minutes(2);

SDL_Surface* pixel() { return SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32); }

// A big picture: running until the test lets it finish.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool started = false, open = false;

    std::shared_ptr<PictureJob> job() {
        return std::make_shared<PictureJob>([this] {
            std::unique_lock<std::mutex> lock(m);
            started = true;
            cv.notify_all();
            cv.wait(lock, [this] { return open; });
            return pixel();
        });
    }
    // The gated job given to `worker`, once a lane runs it (urgent: the size steps' lane may take
    // it); null when no lane started it.
    std::shared_ptr<PictureJob> holdLane(PictureWorker& worker, bool urgent) {
        auto held = job();
        worker.submit(held, urgent);
        return waitStarted() ? held : nullptr;
    }
    bool waitStarted() {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, kPatience, [this] { return started; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

std::shared_ptr<PictureJob> quick() { return std::make_shared<PictureJob>([] { return pixel(); }); }

bool waitDone(const PictureJob& job) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (job.state != PictureJob::Done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return job.state == PictureJob::Done;
}

TEST(PictureWorkerTest, AnUrgentPictureIsMadeWhileABigOneRuns) {
    if (!PictureWorker::threaded()) GTEST_SKIP() << "no threads: jobs run between frames";
    const struct {
        const char* what;
        bool bigUrgent;  // the big one is a size step too (a lane of each kind may hold it)
    } cases[] = {{"behind a scene still to come", false}, {"behind another size step", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureWorker worker;
        Gate gate;
        auto big = gate.holdLane(worker, c.bigUrgent);
        ASSERT_TRUE(big);
        auto later = quick();  // another scene's, asked after
        if (!c.bigUrgent) worker.submit(later, false);
        auto step = quick();
        worker.submit(step, true);
        EXPECT_TRUE(waitDone(*step));
        EXPECT_EQ(big->state, PictureJob::Running);
        // The lane for size steps takes nothing else: a scene's pictures wait for the other.
        if (!c.bigUrgent) {
            EXPECT_EQ(later->state, PictureJob::Queued);
        }
        gate.release();
        EXPECT_TRUE(waitDone(*big));
        if (!c.bigUrgent) {
            EXPECT_TRUE(waitDone(*later));
        }
        ASSERT_NE(step->surface, nullptr);
        EXPECT_EQ(step->surface->w, 1);
    }
}

// A lane that does not run (here: held by its job; on a busy machine: a low-priority thread
// left without a core) is not waited for: finish hands the job back unfinished, the caller makes
// the picture itself, and the lane's picture, when it comes, is for nobody.
TEST(PictureWorkerTest, TheDrawDoesNotWaitForALaneThatIsNotRunning) {
    if (!PictureWorker::threaded()) GTEST_SKIP() << "no threads: jobs run between frames";
    const struct {
        const char* what;
        bool urgent;
    } cases[] = {{"a scene's picture", false}, {"a size step", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureWorker worker;
        Gate gate;
        auto held = gate.holdLane(worker, c.urgent);
        ASSERT_TRUE(held);
        // Should finish wait for the gate after all, it opens in the end and the test fails.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(gate.m);
            if (!gate.cv.wait_for(lock, kPatience, [&] { return gate.open; })) {
                gate.open = true;
                gate.cv.notify_all();
            }
        });
        EXPECT_FALSE(worker.finish(*held));
        {
            std::lock_guard<std::mutex> lock(gate.m);
            EXPECT_FALSE(gate.open) << "finish waited for the held lane";
        }
        EXPECT_EQ(held->state, PictureJob::Running);
        // The lane is free again once its job ends, for nobody: later jobs still come.
        gate.release();
        watchdog.join();
        EXPECT_TRUE(waitDone(*held));
        auto next = quick();
        worker.submit(next, c.urgent);
        EXPECT_TRUE(waitDone(*next));
    }
}

TEST(PictureWorkerTest, WhileABatchOrAHoldIsOpenNothingStartsAndTheDrawMakesItItself) {
    const bool kinds[] = {false, true};  // a batch, a hold
    for (bool holding : kinds) {
        SCOPED_TRACE(holding ? "hold" : "batch");
        PictureWorker worker;
        auto step = quick(), scene = quick();
        {
            std::unique_ptr<PictureWorker::Batch> batch;
            if (holding)
                worker.hold(true);
            else
                batch = std::make_unique<PictureWorker::Batch>(worker);
            worker.submit(scene, false);
            worker.submit(step, true);
            // Neither lane may have started either: the draw's finish runs it on its own thread.
            EXPECT_TRUE(worker.finish(*step));
            EXPECT_EQ(step->state, PictureJob::Done);
            EXPECT_EQ(scene->state, PictureJob::Queued);
            worker.hold(false);
        }
        if (!PictureWorker::threaded()) worker.runFor(1);
        EXPECT_TRUE(waitDone(*scene));
        EXPECT_EQ(worker.pending(), 0u);
    }
}

TEST(PictureWorkerTest, StopJoinsBothLanesLeavesTheQueueUnstartedAndALaterJobStartsThemAgain) {
    if (!PictureWorker::threaded()) GTEST_SKIP() << "no threads: jobs run between frames";
    PictureWorker worker;
    Gate scene, step;
    auto bigScene = scene.holdLane(worker, false);
    ASSERT_TRUE(bigScene);
    auto bigStep = step.holdLane(worker, true);
    ASSERT_TRUE(bigStep);
    auto waiting = quick(), waitingStep = quick();
    worker.submit(waiting, false);
    worker.submit(waitingStep, true);
    // Stopping waits for what runs: let it finish once the stop has begun, i.e. has emptied the
    // queue (both lanes are busy, so nothing else takes from it).
    std::thread stopper([&] { worker.stop(); });
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (worker.pending() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scene.release();
    step.release();
    stopper.join();
    EXPECT_EQ(bigScene->state, PictureJob::Done);
    EXPECT_EQ(bigStep->state, PictureJob::Done);
    EXPECT_EQ(waiting->state, PictureJob::Queued);
    EXPECT_EQ(waitingStep->state, PictureJob::Queued);
    EXPECT_EQ(worker.pending(), 0u);
    for (bool urgent : {false, true}) {
        auto again = quick();
        worker.submit(again, urgent);
        EXPECT_TRUE(waitDone(*again)) << (urgent ? "a size step" : "a scene's picture");
    }
}

}  // namespace
