#pragma once
// Sprite pictures rasterised before they are drawn: a scene's sprites while the scene before it
// runs, the sizes a growing sprite will pass through. The worker makes CPU surfaces only (it
// never touches SDL video); the renderer turns them into textures on the draw thread.
//
// Two lanes: one takes any job, urgent ones first; the other only urgent ones, so a size step
// the next frames need never waits behind a big picture of a scene still to come.
//
// On the web there are no threads: the same jobs run on the main thread in slices between frames
// (runFor), so a frame there pays for at most a slice.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/coverage.hpp"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng::res {
struct SpriteInfo;
}

namespace eng::render::detail {

struct PictureJob {
    enum State : int { Queued, Running, Done, Dropped };
    // A text, drawn with a face only the lane running it uses (one each: no lock between lanes).
    struct TextOrder {
        TTF_Font* fonts[2] = {nullptr, nullptr};
        std::string text;
        int px = 0, outline = 0, wrap = 0, align = 1;
        bool bold = true;
    };
    // A composed sprite's layers are looked up here, on the thread that owns the resources.
    PictureJob(std::shared_ptr<const res::SpriteInfo> sprite, float pixelsPerUnit);
    explicit PictureJob(std::unique_ptr<const TextOrder> text);
    // A picture drawn by `draw`, on whichever thread runs the job (tests order the lanes with one).
    explicit PictureJob(std::function<SDL_Surface*()> draw);
    ~PictureJob();
    PictureJob(const PictureJob&) = delete;
    PictureJob& operator=(const PictureJob&) = delete;

    // Written before the job is handed over; read-only afterwards.
    std::shared_ptr<const res::SpriteInfo> info;
    float scale = 1;
    std::unique_ptr<const TextOrder> text;
    std::function<SDL_Surface*()> draw;
    std::vector<std::shared_ptr<const res::SpriteInfo>> layers;  // a composition's, in order
    // The renderer makes pictures with enough opaque texels into BGRA textures for blits: such a
    // picture is handed over with red and blue already swapped, off the draw thread.
    bool bgraForBlits = false;
    std::atomic<int> state{Queued};
    std::atomic<int> lane{-1};  // the lane running it, if one is
    // Set by whoever ran the job, before it became Done; the taker owns the surface.
    SDL_Surface* surface = nullptr;
    std::string error;
    // Lines the draw would have logged as it made the picture (a composition's missing layer),
    // logged by the taker.
    std::vector<std::string> notes;
    // What fill saving needs of the picture, found beside it.
    PixelRect opaque;
    AlphaBlocks blocks;
    bool bgra = false;  // the surface's texels are in BGRA order (see bgraForBlits)
    // Pixels it will make, for the bounds on memory and on textures made per frame.
    std::int64_t pixels() const;
};

class PictureWorker {
  public:
    PictureWorker() = default;
    ~PictureWorker();  // stop()
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    // Urgent jobs (a picture needed within frames) go before the others, newest first, and have a
    // lane of their own. Called from one thread only (the draw's), like post and Batch.
    void submit(std::shared_ptr<PictureJob> job, bool urgent);
    // Hands the lanes what was submitted while they held the queue (never waited for).
    void post();
    // The job's result, now: run here when nobody has started it, waited for while a lane is
    // on it and getting the processor. True when this thread did the work. A text nobody
    // started is dropped instead (its font is the worker's): the caller draws it with its own.
    // A lane that stalls (a busy machine runs low-priority threads last) is not waited for: the
    // job is left Running, its result for nobody, and the caller makes the picture itself.
    bool finish(PictureJob& job);
    // A job nobody needs any more: the worker skips it if it has not started.
    static void drop(PictureJob& job);
    // Runs queued jobs on this thread for about `seconds` (at least one when any is queued);
    // what the web build does between frames. Returns how many ran.
    int runFor(double seconds);
    // Drops the queue and joins the lanes' threads; jobs they had not started stay Queued. A
    // later submit starts them again.
    void stop();
    // Queued jobs not yet started.
    size_t pending();
    // While held the worker starts nothing (finish still runs a job here): tests order events
    // with it.
    void hold(bool on);
    // Jobs submitted while one lives are started only once all of them are in, in their final
    // order (otherwise the worker may start the first one submitted, not the first one needed).
    class Batch {
      public:
        explicit Batch(PictureWorker& w);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        PictureWorker& w_;
    };
    static bool threaded();

  private:
    struct Queued {
        std::shared_ptr<PictureJob> job;
        bool urgent;
    };
    void loop(int lane);
    // Until the job is done or its lane stalls.
    void await(PictureJob& job);
    // Processor time the lane's thread has had, in seconds; negative when it cannot be told.
    double laneSeconds(int lane) const;
    void run(PictureJob& job, int lane);
    // The next job for a lane, or none.
    bool ready(bool urgentOnly) const;

    std::mutex mutex_;
    std::condition_variable wake_;
    // Lanes never take this one: a lane preempted holding a lock the draw waits for would hold
    // the draw too. They notify without it; a wake-up lost that way costs one slice of the wait.
    std::mutex doneMutex_;
    std::condition_variable done_;
    std::deque<Queued> queue_;
    std::thread thread_, urgentThread_;
    // Each lane's processor clock, set by the lane itself before it takes a job.
    struct LaneClock {
        bool known = false;
        long id = 0;
    };
    LaneClock clocks_[2];
    // The submitting thread's own: jobs not handed to the lanes yet, and open batches.
    std::vector<Queued> parked_;
    int batches_ = 0;
    bool stop_ = false;
    bool hold_ = false;
};

}  // namespace eng::render::detail
