/*
 * Runs one thread's event loop on a single epoll instance, where each registration carries a
 * 64-bit key in its event data and that key alone routes a ready event. Key 1 is the mailbox
 * eventfd, and every fd watch and timer takes the next key from one shared counter, so watches and
 * timers never share a key. RunOnce waits once, then Dispatch looks each event's key up in the
 * mailbox, the watches and the timers in that order, skipping a key found in none. Handlers are
 * held by shared_ptr and copied before the call, so a handler may unwatch, stop or destroy its own
 * registration while it runs.
 */
#include "net/loop/EventLoop.h"

#include "net/base/UniqueFd.h"
#include "net/loop/LoopMailbox.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace corvex::net {

namespace {

// Key of the mailbox's eventfd; nextKey starts after it, so no watch or timer can get it.
constexpr std::uint64_t kMailboxKey = 1;
// Most events taken from one epoll_wait; under level triggering, ready fds left over are reported
// again by the next call.
constexpr int kMaxEvents = 64;

// Reads errno while building the exception, so it must be called right after the failing system
// call.
[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

struct EventLoop::Impl {
    struct Watch {
        int fd = -1;
        std::uint32_t events = 0;
        std::shared_ptr<FdHandler> handler;
    };
    struct Timer {
        UniqueFd fd;
        std::shared_ptr<std::function<void()>> tick;
    };

    UniqueFd epoll;
    std::shared_ptr<LoopMailbox> mailbox = std::make_shared<LoopMailbox>();
    std::uint64_t nextKey = kMailboxKey + 1;
    // Kept in step with watchKeys: each watched fd has exactly one key there and one Watch under
    // that key here.
    std::unordered_map<std::uint64_t, Watch> watches; // by epoll key
    std::unordered_map<int, std::uint64_t> watchKeys; // by fd
    std::unordered_map<TimerId, Timer> timers;        // a timer's id is its epoll key
    std::unordered_map<TargetId, std::shared_ptr<MessageHandler>> targets;
    TargetId nextTarget = 1;
    std::atomic<bool> quit{false};

    void Control(int op, int fd, std::uint32_t events, std::uint64_t key) {
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = key;
        if (::epoll_ctl(epoll.get(), op, fd, &ev) != 0) {
            ThrowErrno("epoll_ctl");
        }
    }
    // Unlike Control, the epoll_ctl result is ignored, so removing an fd the kernel no longer
    // holds does not throw.
    void Forget(int fd) {
        epoll_event ev{};
        ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, fd, &ev); // the fd may be closed already
    }

    bool Dispatch(const epoll_event& event, EventLoop& loop);
    void DrainMailbox(EventLoop& loop);
};

EventLoop& EventLoop::Current() {
    // One loop per thread, built on that thread's first call and destroyed when the thread exits.
    thread_local EventLoop loop;
    return loop;
}

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {
    impl_->epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
    if (!impl_->epoll) {
        ThrowErrno("epoll_create1");
    }
    impl_->Control(EPOLL_CTL_ADD, impl_->mailbox->Fd(), EPOLLIN, kMailboxKey);
}

EventLoop::~EventLoop() {
    // Any holder of a Mailbox() pointer now has its later posts dropped instead of queued for a
    // loop that no longer exists.
    impl_->mailbox->Close();
}

int EventLoop::Fd() const {
    return impl_->epoll.get();
}

bool EventLoop::RunPending() {
    return RunOnce(std::chrono::milliseconds(0));
}

bool EventLoop::RunOnce(std::chrono::milliseconds timeout) {
    // A negative timeout becomes -1, which epoll_wait takes as waiting forever; a larger count is
    // clamped to INT_MAX to fit the int argument.
    const int ms =
        timeout.count() < 0
            ? -1
            : static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX));
    epoll_event events[kMaxEvents];
    const int count = ::epoll_wait(impl_->epoll.get(), events, kMaxEvents, ms);
    if (count < 0) {
        // A signal interrupted the wait: reported as nothing having run, not as an error.
        if (errno == EINTR) {
            return false;
        }
        ThrowErrno("epoll_wait");
    }
    bool ran = false;
    for (int i = 0; i < count; ++i) {
        // Dispatch is evaluated before ran, so no event is skipped by short-circuiting once ran is
        // true.
        ran = impl_->Dispatch(events[i], *this) || ran;
    }
    return ran;
}

bool EventLoop::Impl::Dispatch(const epoll_event& event, EventLoop& loop) {
    const std::uint64_t key = event.data.u64;
    if (key == kMailboxKey) {
        DrainMailbox(loop);
        return true;
    }
    if (const auto watch = watches.find(key); watch != watches.end()) {
        const auto handler = watch->second.handler; // survives an unwatch inside the call
        (*handler)(event.events);
        return true;
    }
    if (const auto timer = timers.find(key); timer != timers.end()) {
        std::uint64_t expirations = 0;
        // The read yields the expirations since the last read; a failed or short read, or zero,
        // counts as no work, and the tick runs once however many expirations piled up.
        if (::read(timer->second.fd.get(), &expirations, sizeof expirations) !=
                sizeof expirations ||
            expirations == 0) {
            return false;
        }
        // The copy keeps the callable alive if the tick stops its own timer.
        const auto tick = timer->second.tick;
        (*tick)();
        return true;
    }
    return false; // unwatched or stopped earlier in this batch
}

void EventLoop::Impl::DrainMailbox(EventLoop& loop) {
    struct DrainEnd {
        LoopMailbox& mailbox;
        ~DrainEnd() { mailbox.EndDrain(); }
    };
    // The local copy keeps the mailbox alive for the whole drain; DrainEnd calls EndDrain even
    // when a task throws, so items left behind signal the eventfd again.
    const auto box = mailbox;
    const DrainEnd end{*box};
    // Only what is queued now: a handler that keeps posting cannot starve the loop.
    for (std::size_t left = box->BeginDrain(); left > 0; --left) {
        auto item = box->Take();
        if (!item) {
            break; // a nested loop took it
        }
        if (item->task) {
            item->task();
        } else {
            // Messages go through Send, so one for a destroyed target finds no handler and is
            // dropped.
            loop.Send(item->target, item->message);
        }
    }
}

void EventLoop::Run() {
    while (!QuitRequested()) {
        RunOnce(std::chrono::milliseconds(-1));
    }
    // Consuming the request lets a later Run start again instead of returning at once.
    ClearQuit();
}

void EventLoop::Quit() {
    impl_->quit = true;
    // The wake makes a blocked epoll_wait return so the loop sees the quit flag.
    Wake();
}

bool EventLoop::QuitRequested() const {
    return impl_->quit;
}

void EventLoop::ClearQuit() {
    impl_->quit = false;
}

void EventLoop::WatchFd(int fd, std::uint32_t events, FdHandler handler) {
    // Dropping the old watch first gives the fd a new key; events for the old key still in the
    // current batch then find no watch and are skipped.
    UnwatchFd(fd);
    const std::uint64_t key = impl_->nextKey++;
    // With no events the fd is not added to epoll at all, only recorded.
    if (events != 0) {
        impl_->Control(EPOLL_CTL_ADD, fd, events, key);
    }
    impl_->watches.emplace(
        key, Impl::Watch{fd, events, std::make_shared<FdHandler>(std::move(handler))});
    impl_->watchKeys.emplace(fd, key);
}

void EventLoop::ModifyFd(int fd, std::uint32_t events) {
    const auto key = impl_->watchKeys.find(fd);
    if (key == impl_->watchKeys.end()) {
        return;
    }
    Impl::Watch& watch = impl_->watches.at(key->second);
    if (events == watch.events) {
        return;
    }
    // Going to 0 removes the fd from epoll, so coming back from 0 must use ADD rather than MOD.
    if (events == 0) {
        impl_->Forget(fd);
    } else {
        impl_->Control(watch.events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, events, key->second);
    }
    watch.events = events;
}

void EventLoop::UnwatchFd(int fd) {
    const auto key = impl_->watchKeys.find(fd);
    if (key == impl_->watchKeys.end()) {
        return;
    }
    // Only an fd with events was added to epoll, so only it is removed.
    if (impl_->watches.at(key->second).events != 0) {
        impl_->Forget(fd);
    }
    impl_->watches.erase(key->second);
    impl_->watchKeys.erase(key);
}

TargetId EventLoop::CreateTarget(MessageHandler handler) {
    // Skips 0 and every id still in use, so wrap-around of the 32-bit counter never hands out a
    // live target.
    while (impl_->nextTarget == 0 || impl_->targets.count(impl_->nextTarget) != 0) {
        ++impl_->nextTarget;
    }
    const TargetId target = impl_->nextTarget++;
    impl_->targets.emplace(target, std::make_shared<MessageHandler>(std::move(handler)));
    return target;
}

void EventLoop::DestroyTarget(TargetId target) {
    impl_->targets.erase(target);
}

bool EventLoop::TargetExists(TargetId target) const {
    return impl_->targets.count(target) != 0;
}

void EventLoop::Post(TargetId target, const Message& message) {
    impl_->mailbox->Post(target, message);
}

bool EventLoop::HasPending(TargetId target, std::uint32_t msg) const {
    return impl_->mailbox->HasPending(target, msg);
}

bool EventLoop::Send(TargetId target, Message& message) {
    const auto found = impl_->targets.find(target);
    if (found == impl_->targets.end()) {
        return false;
    }
    const auto handler = found->second; // survives DestroyTarget inside the call
    (*handler)(message);
    return true;
}

void EventLoop::PostTask(std::function<void()> task) {
    impl_->mailbox->PostTask(std::move(task));
}

std::shared_ptr<LoopMailbox> EventLoop::Mailbox() const {
    return impl_->mailbox;
}

TimerId EventLoop::StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
    UniqueFd fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!fd) {
        ThrowErrno("timerfd_create");
    }
    // Clamped to 1 ms because an all-zero itimerspec would disarm the timer; e.g. 1500 ms gives 1
    // s and 500000000 ns.
    const auto ms = std::max<std::chrono::milliseconds::rep>(interval.count(), 1);
    itimerspec spec{};
    spec.it_interval.tv_sec = static_cast<time_t>(ms / 1000);
    spec.it_interval.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // The first expiry comes one interval after the start, not at once.
    spec.it_value = spec.it_interval;
    if (::timerfd_settime(fd.get(), 0, &spec, nullptr) != 0) {
        ThrowErrno("timerfd_settime");
    }
    const TimerId timer = impl_->nextKey++;
    impl_->Control(EPOLL_CTL_ADD, fd.get(), EPOLLIN, timer);
    impl_->timers.emplace(timer, Impl::Timer{std::move(fd), std::make_shared<std::function<void()>>(
                                                                std::move(tick))});
    return timer;
}

void EventLoop::StopTimer(TimerId timer) {
    const auto found = impl_->timers.find(timer);
    if (found == impl_->timers.end()) {
        return;
    }
    // Taken out of epoll before the entry, and its fd, is erased.
    impl_->Forget(found->second.fd.get());
    impl_->timers.erase(found);
}

void EventLoop::Wake() {
    impl_->mailbox->Wake();
}

} // namespace corvex::net
