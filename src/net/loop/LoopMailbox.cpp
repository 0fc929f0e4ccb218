/*
 * Queues posted messages and tasks under one mutex and tells the loop through a nonblocking
 * eventfd. signalled_ keeps the eventfd written at most once between drains: SignalLocked writes
 * only when the flag is clear, and BeginDrain reads the counter back to zero and clears it.
 * EndDrain signals again when items remain, so a drain cut short still wakes the loop.
 */
#include "net/loop/LoopMailbox.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace corvex::net {

LoopMailbox::LoopMailbox() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!fd_) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

void LoopMailbox::Post(TargetId target, const Message& message) {
    Push(Item{target, message, {}});
}

void LoopMailbox::PostTask(std::function<void()> task) {
    // An empty task is dropped, since an Item with an empty task is read as a message.
    if (task) {
        Push(Item{0, Message{}, std::move(task)});
    }
}

void LoopMailbox::Push(Item item) {
    std::lock_guard lock(mutex_);
    // Checked under the mutex, so nothing is queued once Close has run.
    if (!LoopAlive()) {
        return;
    }
    items_.push_back(std::move(item));
    SignalLocked();
}

void LoopMailbox::Wake() {
    std::lock_guard lock(mutex_);
    if (LoopAlive()) {
        SignalLocked();
    }
}

void LoopMailbox::SignalLocked() {
    if (signalled_) {
        return;
    }
    signalled_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
}

std::size_t LoopMailbox::BeginDrain() {
    std::lock_guard lock(mutex_);
    if (signalled_) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(fd_.get(), &count, sizeof count);
        signalled_ = false;
    }
    return items_.size();
}

std::optional<LoopMailbox::Item> LoopMailbox::Take() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) {
        return std::nullopt;
    }
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
}

void LoopMailbox::EndDrain() {
    std::lock_guard lock(mutex_);
    if (!items_.empty()) {
        SignalLocked();
    }
}

bool LoopMailbox::HasPending(TargetId target, std::uint32_t msg) const {
    std::lock_guard lock(mutex_);
    for (const Item& item : items_) {
        if (!item.task && item.target == target && (msg == 0 || item.message.msg == msg)) {
            return true;
        }
    }
    return false;
}

void LoopMailbox::Close() {
    std::deque<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        open_.store(false, std::memory_order_release);
        // The queued items are destroyed when dropped leaves scope, after the lock is released, so
        // destructors of queued tasks run without the mutex held.
        dropped.swap(items_);
    }
}

} // namespace corvex::net
