#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace corvex::net::posix {

// Runs blocking jobs (host lookups) on at most a fixed number of helper threads, in the
// order they came. A thread is started only when a job waits and fewer threads run than
// allowed, and it ends as soon as the queue is empty, so no thread is left idle. The threads
// are detached: nothing ever waits for a slow job, neither the caller nor the program's end.
// The pool must outlive its threads; the lookups' pool is never destroyed.
class LookupWorkers {
public:
    using Job = std::function<void()>;

    explicit LookupWorkers(std::size_t limit);
    LookupWorkers(const LookupWorkers&) = delete;
    LookupWorkers& operator=(const LookupWorkers&) = delete;

    // Queues the job. False (and the job dropped) only when no thread runs and none can be
    // started.
    bool Run(Job job);

private:
    void Work();

    const std::size_t limit_;
    std::mutex mutex_;
    std::deque<Job> waiting_;
    std::size_t running_ = 0;
};

} // namespace corvex::net::posix
