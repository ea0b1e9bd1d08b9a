#include "engine/render/picture_worker.hpp"

#include <SDL.h>

#include <chrono>
#include <cmath>

#if defined(__linux__)
#include <pthread.h>
#include <time.h>
#endif

#include "engine/render/opaque_blit.hpp"
#include "engine/render/sprites.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/resources/resources.hpp"

namespace eng::render::detail {

namespace {
// How often the draw looks at whether the lane it waits for is running.
constexpr auto kLaneSlice = std::chrono::microseconds(500);
// A lane that had less than this share of the processor over a slice has stalled.
constexpr double kRunningShare = 0.5;
// Where a lane's processor time cannot be told: how long it is waited for at most.
constexpr auto kBlindWait = std::chrono::milliseconds(4);
}  // namespace

PictureJob::PictureJob(std::shared_ptr<const res::SpriteInfo> sprite, float pixelsPerUnit)
    : info(std::move(sprite)), scale(pixelsPerUnit) {
    if (info && info->composed) layers = composedLayers(*info->composed);
}

PictureJob::PictureJob(std::unique_ptr<const TextOrder> order) : text(std::move(order)) {}

PictureJob::PictureJob(std::function<SDL_Surface*()> fn) : draw(std::move(fn)) {}

PictureJob::~PictureJob() {
    if (surface) SDL_FreeSurface(surface);
}

std::int64_t PictureJob::pixels() const {
    if (text) return static_cast<std::int64_t>(text->px) * text->px * static_cast<std::int64_t>(text->text.size() + 1);
    if (!info) return 0;
    const double w = std::ceil(static_cast<double>(info->width) * scale);
    const double h = std::ceil(static_cast<double>(info->height) * scale);
    return static_cast<std::int64_t>(std::max(1.0, w) * std::max(1.0, h));
}

bool PictureWorker::threaded() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

PictureWorker::~PictureWorker() { stop(); }

void PictureWorker::run(PictureJob& job, int lane) {
    if (job.draw) {
        job.surface = job.draw();
        return;
    }
    if (job.text) {
        job.surface = renderText(job.text->fonts[lane], textKeyOf(*job.text));
        if (!job.surface) job.error = "SDL_ttf refused it";
        return;
    }
    // The same calls the draw thread makes, so the pixels are the same.
    std::string svg;
    if (job.info->composed)
        job.surface = compose(*job.info, job.layers, job.scale, job.error, &job.notes);
    else
        job.surface = rasterise(*job.info, svg, job.scale, job.error);
    if (!job.surface && job.error.empty()) job.error = "the image loader refused it";
    SDL_Surface* s = job.surface;
    if (s && s->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_MUSTLOCK(s)) {
        const auto* px = static_cast<const std::uint8_t*>(s->pixels);
        job.opaque = opaqueRect(px, s->w, s->h, s->pitch);
        job.blocks.build(px, s->w, s->h, s->pitch);
        if (job.bgraForBlits && job.opaque.area() >= kMinBlitTexels) {
            swapRedBlue(s);
            job.bgra = true;
        }
    }
}

void PictureWorker::submit(std::shared_ptr<PictureJob> job, bool urgent) {
    parked_.push_back({std::move(job), urgent});
    post();
}

void PictureWorker::post() {
    if (parked_.empty() || batches_ > 0) return;
    // A lane preempted while it holds the queue would hold the caller too: what cannot go in now
    // goes in on a later call (the renderer makes one after every frame).
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    bool urgent = false;
    for (Queued& q : parked_) {
        urgent = urgent || q.urgent;
        if (q.urgent)
            queue_.push_front(std::move(q));
        else
            queue_.push_back(std::move(q));
    }
    parked_.clear();
    if (!threaded()) return;
    if (!thread_.joinable() || (urgent && !urgentThread_.joinable())) stop_ = false;
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(0); });
    if (urgent && !urgentThread_.joinable()) urgentThread_ = std::thread([this] { loop(1); });
    // The lanes wait for different jobs: waking one could wake the wrong one.
    wake_.notify_all();
}

PictureWorker::Batch::Batch(PictureWorker& w) : w_(w) { ++w_.batches_; }

PictureWorker::Batch::~Batch() {
    --w_.batches_;
    w_.post();
}

bool PictureWorker::ready(bool urgentOnly) const {
    // Urgent jobs are at the front.
    return !queue_.empty() && !hold_ && (!urgentOnly || queue_.front().urgent);
}

void PictureWorker::loop(int lane) {
    // Behind the frame's own threads (the game's and the GL rasteriser's) for the cores.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
    LaneClock clock;
#if defined(__linux__)
    clockid_t id{};
    if (pthread_getcpuclockid(pthread_self(), &id) == 0) clock = {true, static_cast<long>(id)};
#endif
    clocks_[lane] = clock;
    const bool urgentOnly = lane == 1;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || ready(urgentOnly); });
        if (stop_) return;
        std::shared_ptr<PictureJob> job = std::move(queue_.front().job);
        queue_.pop_front();
        // Named before it runs: whoever waits for it looks at this lane's clock.
        job->lane = lane;
        int queued = PictureJob::Queued;
        if (!job->state.compare_exchange_strong(queued, PictureJob::Running)) continue;
        lock.unlock();
        run(*job, lane);
        job->state = PictureJob::Done;
        done_.notify_all();
        job.reset();  // a job left to it by the draw is freed here, outside the lock
        lock.lock();
    }
}

double PictureWorker::laneSeconds(int lane) const {
    if (lane < 0 || lane > 1 || !clocks_[lane].known) return -1;
#if defined(__linux__)
    timespec t{};
    if (clock_gettime(static_cast<clockid_t>(clocks_[lane].id), &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#else
    return -1;
#endif
}

void PictureWorker::await(PictureJob& job) {
    using Clock = std::chrono::steady_clock;
    const auto running = [&] { return job.state == PictureJob::Running; };
    std::unique_lock<std::mutex> lock(doneMutex_);
    const auto start = Clock::now();
    auto from = start;
    double had = laneSeconds(job.lane);
    for (;;) {
        if (done_.wait_for(lock, kLaneSlice, [&] { return !running(); })) return;
        const auto now = Clock::now();
        const double has = laneSeconds(job.lane);
        if (had < 0 || has < 0) {
            if (now - start >= kBlindWait) return;
        } else if (has - had < kRunningShare * std::chrono::duration<double>(now - from).count()) {
            return;
        }
        had = has;
        from = now;
    }
}

bool PictureWorker::finish(PictureJob& job) {
    int queued = PictureJob::Queued;
    if (job.text && threaded()) {
        job.state.compare_exchange_strong(queued, PictureJob::Dropped);
    } else if (job.state.compare_exchange_strong(queued, PictureJob::Running)) {
        run(job, 0);  // a text only without threads: no lane uses its face
        job.state = PictureJob::Done;
        return true;
    }
    if (job.state == PictureJob::Running) await(job);
    return false;
}

void PictureWorker::drop(PictureJob& job) {
    int queued = PictureJob::Queued;
    job.state.compare_exchange_strong(queued, PictureJob::Dropped);
}

int PictureWorker::runFor(double seconds) {
    post();
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int ran = 0;
    for (;;) {
        std::shared_ptr<PictureJob> job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty() || hold_) return ran;
            job = std::move(queue_.front().job);
            queue_.pop_front();
        }
        if (finish(*job)) ++ran;
        if (ran > 0 && Clock::now() >= end) return ran;
    }
}

void PictureWorker::stop() {
    {
        parked_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
        wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    if (urgentThread_.joinable()) urgentThread_.join();
}

void PictureWorker::hold(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = on;
    wake_.notify_all();
}

size_t PictureWorker::pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + parked_.size();
}

}  // namespace eng::render::detail
