#pragma once
// PNG pictures written off the frame loop: the loop hands over read-back pixels and goes on;
// one worker thread encodes (fast zlib level) and writes each file atomically. The queue is
// bounded, so a loop faster than the disk waits instead of piling up pictures.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng::render {

// Encodes RGBA rows (top first) into `path` through a temporary file beside it; on failure the
// reason is in `error` and nothing stays under `path` or the temporary name. Thread-safe.
bool encodePng(const std::string& path, const std::uint8_t* rgba, int width, int height, std::string& error);

class PngWriter {
  public:
    static constexpr size_t kMaxPending = 3;
    PngWriter() = default;
    ~PngWriter();  // waits for every picture handed over
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // A buffer for the next picture, recycled from written ones: steady runs allocate nothing.
    std::vector<std::uint8_t> takeBuffer();
    // Writes the picture under each path (one picture, several names when shots coincide).
    // Blocks while kMaxPending pictures are still waiting.
    void submit(std::vector<std::uint8_t>&& rgba, int width, int height, const std::vector<std::string>& paths);
    // Returns when every picture handed over is on disk (or failed); logs the failures.
    void wait();
    // Pictures that could not be written so far.
    std::uint64_t failures();

  private:
    struct Job {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        std::vector<std::string> paths;
    };
    void run();
    void logFailures();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::vector<std::string> errors_;
    std::thread worker_;
    bool busy_ = false, stop_ = false;
    std::uint64_t failures_ = 0;
};

}  // namespace eng::render
