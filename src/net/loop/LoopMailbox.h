#pragma once

#include "net/base/UniqueFd.h"
#include "net/loop/EventLoop.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace corvex::net {

// The thread-safe inbox of one EventLoop: messages and tasks posted from any thread, and the
// eventfd that tells the loop about them. Holders may keep it after the loop is gone; it then
// drops whatever is posted.
class LoopMailbox {
public:
    struct Item {
        TargetId target = 0;
        Message message;
        std::function<void()> task; // set for a task, empty for a message
    };

    LoopMailbox();
    LoopMailbox(const LoopMailbox&) = delete;
    LoopMailbox& operator=(const LoopMailbox&) = delete;

    int Fd() const { return fd_.get(); }
    void Post(TargetId target, const Message& message);
    void PostTask(std::function<void()> task);
    void Wake();
    bool LoopAlive() const { return open_.load(std::memory_order_acquire); }

    // The loop's side. BeginDrain resets the wake-up and tells how many items are queued
    // now; Take pops the oldest; EndDrain signals again when items remain.
    std::size_t BeginDrain();
    std::optional<Item> Take();
    void EndDrain();
    bool HasPending(TargetId target, std::uint32_t msg) const;
    // The loop is gone: drop what is queued and refuse what comes.
    void Close();

private:
    void Push(Item item);
    void SignalLocked();

    mutable std::mutex mutex_;
    std::deque<Item> items_;
    bool signalled_ = false;
    std::atomic<bool> open_{true};
    UniqueFd fd_;
};

} // namespace corvex::net
