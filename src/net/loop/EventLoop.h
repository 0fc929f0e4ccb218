#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvex::net {

// A private message for a message target (the socket's "hidden window").
struct Message {
    std::uint32_t msg = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::intptr_t result = 0;
};

using TargetId = std::uint32_t; // 0 is never a valid target
using TimerId = std::uint64_t;  // 0 is never a valid timer

class LoopMailbox;

// The thread's event loop: fd readiness (epoll, level-triggered), messages posted to
// targets (eventfd), timers (timerfd) and a cross-thread wake-up. Everything is delivered
// on the loop's own thread, one at a time. A GUI loop watches Fd() and calls RunPending()
// when it becomes readable; tools and tests call RunOnce()/Run() themselves.
class EventLoop {
public:
    // The calling thread's loop, created on first use.
    static EventLoop& Current();

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Readable whenever work is pending.
    int Fd() const;

    // Dispatches what is ready now, without waiting. Returns true if anything ran.
    bool RunPending();
    // Waits up to timeout (negative: forever) for work, then dispatches it.
    bool RunOnce(std::chrono::milliseconds timeout);
    // Runs until Quit(); the quit request is consumed when Run returns.
    void Run();
    // Thread-safe.
    void Quit();
    bool QuitRequested() const;
    void ClearQuit();

    // File descriptor readiness; events are EPOLLIN/EPOLLOUT/... bits. Events 0 watches
    // nothing at all (not even errors or hang-ups) until ModifyFd asks for events again.
    // Watching a watched fd again replaces its handler.
    using FdHandler = std::function<void(std::uint32_t events)>;
    void WatchFd(int fd, std::uint32_t events, FdHandler handler);
    void ModifyFd(int fd, std::uint32_t events);
    void UnwatchFd(int fd);

    // Message targets. Messages for a destroyed target are dropped.
    using MessageHandler = std::function<void(Message&)>;
    TargetId CreateTarget(MessageHandler handler);
    void DestroyTarget(TargetId target);
    bool TargetExists(TargetId target) const;
    // Thread-safe; delivered in posting order from the loop.
    void Post(TargetId target, const Message& message);
    // Whether a message is queued for target (optionally only of one number).
    bool HasPending(TargetId target, std::uint32_t msg = 0) const;
    // Runs the target's handler now, on the calling thread (the loop's). False when the
    // target does not exist.
    bool Send(TargetId target, Message& message);
    // Thread-safe: runs task on the loop, in posting order with the posted messages.
    void PostTask(std::function<void()> task);
    // The loop's thread-safe inbox. It may be kept beyond the loop's life: posting to it then
    // does nothing, and LoopAlive() tells whether the loop still exists.
    std::shared_ptr<LoopMailbox> Mailbox() const;

    // Repeating timers; an interval below 1 ms counts as 1 ms.
    TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick);
    void StopTimer(TimerId timer);

    // Thread-safe: makes a waiting RunOnce() return.
    void Wake();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvex::net
