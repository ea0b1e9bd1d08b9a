#include "engine/render/picture_worker.hpp"

#include <SDL.h>

#include <chrono>
#include <cmath>

#include "engine/render/sprites.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/resources/resources.hpp"

namespace eng::render::detail {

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

void PictureWorker::run(PictureJob& job) {
    if (job.draw) {
        job.surface = job.draw();
        return;
    }
    if (job.text) {
        std::lock_guard<std::mutex> faces(fonts_);
        job.surface = renderText(job.text->font, textKeyOf(*job.text));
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
    }
}

void PictureWorker::submit(std::shared_ptr<PictureJob> job, bool urgent) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (urgent)
        queue_.push_front({std::move(job), true});
    else
        queue_.push_back({std::move(job), false});
    if (!threaded()) return;
    if (!thread_.joinable() || (urgent && !urgentThread_.joinable())) stop_ = false;
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(false); });
    if (urgent && !urgentThread_.joinable()) urgentThread_ = std::thread([this] { loop(true); });
    // The lanes wait for different jobs: waking one could wake the wrong one.
    wake_.notify_all();
}

PictureWorker::Batch::Batch(PictureWorker& w) : w_(w) {
    std::lock_guard<std::mutex> lock(w_.mutex_);
    w_.batching_ = true;
}

PictureWorker::Batch::~Batch() {
    std::lock_guard<std::mutex> lock(w_.mutex_);
    w_.batching_ = false;
    w_.wake_.notify_all();
}

bool PictureWorker::ready(bool urgentOnly) const {
    // Urgent jobs are at the front.
    return !queue_.empty() && !hold_ && !batching_ && (!urgentOnly || queue_.front().urgent);
}

void PictureWorker::loop(bool urgentOnly) {
    // Behind the frame's own threads (the game's and the GL rasteriser's) for the cores.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || ready(urgentOnly); });
        if (stop_) return;
        std::shared_ptr<PictureJob> job = std::move(queue_.front().job);
        queue_.pop_front();
        int queued = PictureJob::Queued;
        if (!job->state.compare_exchange_strong(queued, PictureJob::Running)) continue;
        lock.unlock();
        run(*job);
        lock.lock();
        job->state = PictureJob::Done;
        done_.notify_all();
    }
}

bool PictureWorker::finish(PictureJob& job) {
    int queued = PictureJob::Queued;
    if (job.text && threaded()) {
        job.state.compare_exchange_strong(queued, PictureJob::Dropped);
    } else if (job.state.compare_exchange_strong(queued, PictureJob::Running)) {
        run(job);
        std::lock_guard<std::mutex> lock(mutex_);
        job.state = PictureJob::Done;
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return job.state != PictureJob::Running; });
    return false;
}

void PictureWorker::drop(PictureJob& job) {
    int queued = PictureJob::Queued;
    job.state.compare_exchange_strong(queued, PictureJob::Dropped);
}

int PictureWorker::runFor(double seconds) {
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
    return queue_.size();
}

}  // namespace eng::render::detail
