/*
 * Encodes RGBA pictures as PNG files, directly through encodePng() or on a worker thread through
 * PngWriter. submit() moves a picture into a bounded queue; run() takes it out, writes it under
 * each path with the mutex released, and puts the pixel buffer on a spare list for takeBuffer().
 * Error lines collect under the mutex until the next submit() or wait() logs them on the caller's
 * thread.
 */
#include "engine/render/png_writer.hpp"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>

#include "engine/core/log.hpp"

namespace eng::render {

namespace {

// Lives in encodePng()'s frame, outside the function the longjmp lands in, so the message survives
// the jump. Long messages are cut to 159 characters.
struct PngFailure {
    char message[160] = {};
};

// libpng does not allow an error handler to return, hence the jump back to the setjmp in
// encodeTo().
void onPngError(png_structp png, png_const_charp msg) {
    auto* f = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(f->message, sizeof f->message, "%s", msg);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

// Only plain locals here: libpng leaves by longjmp.
bool encodeTo(std::FILE* file, const std::uint8_t* rgba, int w, int h, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Reached a second time, with setjmp giving 1, when a libpng call below fails.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    // Speed over size. Our flat cartoon frames come out smaller unfiltered than with any
    // filter at this level, and a third faster (bench/README.md).
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rgba + static_cast<size_t>(y) * static_cast<size_t>(w) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encodePng(const std::string& path, const std::uint8_t* rgba, int w, int h, std::string& error) {
    if (!rgba || w <= 0 || h <= 0) {
        error = "empty picture";
        return false;
    }
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        error = "cannot write " + part;
        return false;
    }
    PngFailure failure;
    bool ok = encodeTo(f, rgba, w, h, failure);
    // Closing flushes the last buffered bytes, so a full disk may show only here. It stands before
    // `&& ok` so that the file is closed after a failed encode too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = failure.message[0] ? failure.message : "write failed";
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(part, path, ec);
        if (ec) {
            error = ec.message();
            ok = false;
        }
    }
    if (!ok) std::filesystem::remove(part, ec);
    return ok;
}

// stop_ is set under the lock so the worker cannot test its condition just before and then miss
// the wake-up.
PngWriter::~PngWriter() {
    wait();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// The buffer may be empty or still hold an older picture, so the caller must size it, as
// Renderer::readPixels() does.
std::vector<std::uint8_t> PngWriter::takeBuffer() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    std::vector<std::uint8_t> b = std::move(spare_.back());
    spare_.pop_back();
    return b;
}

void PngWriter::submit(std::vector<std::uint8_t>&& rgba, int w, int h, const std::vector<std::string>& paths) {
#ifdef __EMSCRIPTEN__
    // No threads on the web: written where it is asked for.
    for (const std::string& p : paths) {
        std::string why;
        if (!encodePng(p, rgba.data(), w, h, why)) {
            log::write("screenshot " + p + ": " + why);
            ++failures_;
        }
    }
    return;
#else
    logFailures();
    {
        std::unique_lock lock(mutex_);
        // The picture being written is no longer in the queue, so up to four are held at once:
        // three waiting and one with the worker.
        done_.wait(lock, [&] { return queue_.size() < kMaxPending; });
        Job job;
        job.rgba = std::move(rgba);
        job.w = w;
        job.h = h;
        job.paths = paths;
        queue_.push_back(std::move(job));
        // The thread starts with the first picture, so a run without screenshots has none.
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
#endif
}

void PngWriter::wait() {
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the last picture may still be being written, which busy_
        // shows.
        done_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }
    logFailures();
}

std::uint64_t PngWriter::failures() {
    std::lock_guard lock(mutex_);
    return failures_;
}

void PngWriter::logFailures() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        lines.swap(errors_);
    }
    // On the loop's thread: log sinks and the trace are not the worker's to call.
    for (const std::string& l : lines) log::write(l);
}

void PngWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        // Empty here means stop_ was set; queued pictures are still written before the thread
        // ends.
        if (queue_.empty()) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Set before unlocking, or wait() could return between the pop and the write.
        busy_ = true;
        lock.unlock();
        std::vector<std::string> failed;
        for (const std::string& p : job.paths) {
            std::string why;
            if (!encodePng(p, job.rgba.data(), job.w, job.h, why)) failed.push_back("screenshot " + p + ": " + why);
        }
        lock.lock();
        busy_ = false;
        failures_ += failed.size();
        for (auto& f : failed) errors_.push_back(std::move(f));
        if (spare_.size() < kMaxPending + 1) spare_.push_back(std::move(job.rgba));
        // submit() and wait() sleep on the same condition variable for different reasons, so all
        // are woken.
        done_.notify_all();
    }
}

}  // namespace eng::render
