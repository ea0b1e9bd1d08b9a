#pragma once
// Timed routines: C++20 coroutines owned by a component and started by name.
//
//   Routine PlayerTips() {
//       for (;;) { float d = MoveFinger(...); co_await wait(d); co_await wait(2); }
//   }
//   startRoutine("PlayerTips", PlayerTips());
//
// A routine runs synchronously up to its first co_await. Waits resume in the frame loop's routine
// phase: wait(s) in the first later frame whose time is at least the start time + s, nextFrame()
// in the next frame, nextFixedStep() after the next physics step, waitFor(future) once the
// future is ready (its work may run on another thread; the routine resumes on the main thread).
#if __has_include(<coroutine>)
#include <coroutine>
namespace eng::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace eng::coro
#else
// The web toolchain's library still keeps coroutines under experimental.
#include <experimental/coroutine>
namespace eng::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace eng::coro
#endif
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <optional>

#include "engine/core/callback.hpp"
#include "engine/core/recycle.hpp"

namespace eng {

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Frame, Seconds, FixedStep, Poll };
        Wait wait = Wait::None;
        double due = 0;
        uint64_t frame = 0;
        Callback<bool()> ready;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // Routines are started by everything the game spawns: their frames are kept for reuse.
        static void* operator new(std::size_t n) { return recycle::take(n); }
        static void operator delete(void* p, std::size_t n) noexcept { recycle::give(p, n); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_{};
};

namespace detail {
void markSeconds(Routine::promise_type& p, double seconds);
void markFrame(Routine::promise_type& p);
}  // namespace detail

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::markSeconds(h.promise(), seconds); }
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return {seconds}; }

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::markFrame(h.promise()); }
    void await_resume() const noexcept {}
};
inline WaitFrame nextFrame() { return {}; }

struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = Routine::promise_type::Wait::FixedStep;
    }
    void await_resume() const noexcept {}
};
inline WaitFixedStep nextFixedStep() { return {}; }

// Resumes, on the main thread, once `pred` returns true (checked once per frame).
struct WaitUntil {
    Callback<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = Routine::promise_type::Wait::Poll;
        h.promise().ready = std::move(pred);
    }
    void await_resume() const noexcept {}
};
inline WaitUntil waitUntil(Callback<bool()> pred) { return {std::move(pred)}; }

// Waits for an asynchronous operation and yields its result on the main thread.
template <class T>
struct WaitFuture {
    std::shared_ptr<std::future<T>> future;
    bool await_ready() const {
        return future->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    void await_suspend(Routine::Handle h) const {
        auto f = future;
        h.promise().wait = Routine::promise_type::Wait::Poll;
        h.promise().ready = [f] {
            return f->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
    }
    T await_resume() const { return future->get(); }
};
template <class T>
WaitFuture<T> waitFor(std::future<T> f) {
    return {std::make_shared<std::future<T>>(std::move(f))};
}

}  // namespace eng
