#pragma once

#include <exception>
#include <utility>

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using ::std::coroutine_handle;
using ::std::suspend_always;
}  // namespace engine::coro
#else
// The web toolchain's standard library still keeps coroutines under experimental.
#include <experimental/coroutine>
namespace engine::coro {
using ::std::experimental::coroutine_handle;
using ::std::experimental::suspend_always;
}  // namespace engine::coro
#endif

namespace engine {

class Engine;
class Component;

// A timed routine: a coroutine that waits for game time with `co_await WaitForSeconds{s}`.
// Made by calling a function that returns Routine; started with Component::startRoutine.
class Routine {
public:
    struct promise_type {
        Engine* engine = nullptr;
        double wakeTime = 0.0;
        long suspendFrame = 0;
        // The routine last waited with WaitForSeconds, and the frame it was last resumed in.
        bool timedWait = false;
        long resumeFrame = -1;
        Routine get_return_object() { return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)}; }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

double engineTime(const Engine& engine);
long engineFrame(const Engine& engine);

// Waits the given seconds of game time. The routine resumes on the first frame whose time has
// reached the wake time, and never in the frame that started the wait. A wait that follows
// straight on from another counts from when that one was due, not from the frame that ended
// it: the part of a frame it ran over is carried, so ten waits of 0.12 s last 1.2 s at any frame
// rate rather than ten whole frames more each.
struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        Routine::promise_type& p = h.promise();
        const double now = engineTime(*p.engine);
        const long frame = engineFrame(*p.engine);
        const bool straightOn = p.timedWait && p.resumeFrame == frame && p.wakeTime <= now;
        p.wakeTime = (straightOn ? p.wakeTime : now) + seconds;
        p.suspendFrame = frame;
        p.timedWait = true;
    }
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wakeTime = engineTime(*h.promise().engine);
        h.promise().suspendFrame = engineFrame(*h.promise().engine);
        h.promise().timedWait = false;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
