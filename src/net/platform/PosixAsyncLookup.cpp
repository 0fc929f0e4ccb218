// Asynchronous host lookups: the resolver runs on one of a few helper threads; the result is
// written into the caller's buffer on the loop's thread just before the completion is
// delivered, so a cancelled request never touches the buffer.

#include "net/platform/PosixAsyncLookup.h"

#include "net/loop/LoopMailbox.h"
#include "net/platform/PosixErrors.h"
#include "net/platform/PosixLookupWorkers.h"
#include "net/platform/PosixProvider.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace corvex::net::posix {

namespace {

// What the helper thread works on; nothing else is shared with it.
struct LookupJob {
    // byAddress chooses what Resolve calls: ResolveAddress with address when set, otherwise the
    // captured resolveName with name.
    bool byAddress = false;
    std::string name;
    // Captured when the lookup starts, so ReplaceNameResolver changes only lookups started
    // afterwards, never one already queued.
    NameResolver resolveName = nullptr;
    std::uint32_t address = 0;
    // record and error are written by the helper thread in Resolve and read by Complete on the
    // loop's thread only after the posted completion task runs.
    HostRecord record;
    int error = 0;
    // Set when the request is cancelled or forgotten: a job still waiting is not resolved.
    std::atomic<bool> abandoned{false};
};

// Everything Complete needs to deliver a result: the window and message to send, the caller's
// buffer and its length, and the job that holds the answer.
struct Outstanding {
    TWindow window = 0;
    std::uint32_t msg = 0;
    char* buf = nullptr;
    int buflen = 0;
    std::shared_ptr<LookupJob> job;
};

// State shared by the loop's thread and the helper threads; outstanding is read and changed only
// under mutex, keyed by the handle the caller was given.
struct Lookups {
    std::mutex mutex;
    std::unordered_map<TLookupHandle, Outstanding> outstanding;
    // Starts at 1, so a handle is never 0, the value Start and the public calls return on failure.
    std::atomic<TLookupHandle> nextHandle{1};
    std::atomic<NameResolver> resolveName{&ResolveName};
    LookupWorkers workers{kLookupThreads};
};

// Never destroyed, like the socket table: its helper threads may outlive everything else.
Lookups& Registry() {
    // The pointer is set once, on the first call from any thread, and the object is never deleted.
    static Lookups* const lookups = new Lookups;
    return *lookups;
}

// Runs on a helper thread; a job abandoned while it waited in the queue skips the blocking
// resolver entirely.
void Resolve(LookupJob& job) {
    if (job.abandoned) {
        return; // its completion would be dropped
    }
    job.error = job.byAddress ? ResolveAddress(job.address, job.record)
                              : job.resolveName(job.name, job.record);
}

// Runs on the loop's thread as a posted task; taking the entry out under the lock means a later
// cancel finds nothing, and a cancel that came first leaves nothing to find, so the buffer is
// written only for live requests.
void Complete(TLookupHandle handle) {
    Outstanding done;
    {
        Lookups& lookups = Registry();
        std::lock_guard lock(lookups.mutex);
        const auto found = lookups.outstanding.find(handle);
        if (found == lookups.outstanding.end()) {
            return; // cancelled
        }
        done = std::move(found->second);
        lookups.outstanding.erase(found);
    }
    int error = done.job->error;
    std::uint32_t needed = 0;
    // The buffer is laid out only on success; a failed lookup leaves it untouched and reports just
    // the error.
    if (error == 0) {
        const auto size =
            LayOutHostEnt(done.job->record, done.buf, static_cast<std::size_t>(done.buflen));
        // LayOutHostEnt writes nothing when the size it needs exceeds buflen; the needed size is
        // capped at 0xFFFF, so needing 70000 bytes reports 65535.
        if (size > static_cast<std::size_t>(done.buflen)) {
            error = WSAENOBUFS;
            needed = static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFF));
        }
    }
    // The third field packs the needed size in the low 16 bits and the error in the high 16;
    // success gives 0.
    Message message{done.msg, handle,
                    static_cast<std::intptr_t>(needed | (static_cast<std::uint32_t>(error) << 16)),
                    0};
    EventLoop::Current().Send(done.window, message);
}

// The entry is registered before the job is queued, so it exists whenever the completion task
// runs; the job is moved into the helper's closure.
TLookupHandle Start(TWindow window, std::uint32_t msg, char* buf, int buflen,
                    std::shared_ptr<LookupJob> job) {
    if (buf == nullptr || buflen <= 0) {
        Fail(WSAEFAULT);
        return 0;
    }
    if (window == 0) {
        Fail(WSAEINVAL);
        return 0;
    }
    Lookups& lookups = Registry();
    const TLookupHandle handle = lookups.nextHandle++;
    {
        std::lock_guard lock(lookups.mutex);
        lookups.outstanding.emplace(handle, Outstanding{window, msg, buf, buflen, job});
    }
    const bool queued = lookups.workers.Run(
        [job = std::move(job), mailbox = EventLoop::Current().Mailbox(), handle] {
            Resolve(*job);
            // Posted even for an abandoned job; Complete then finds no entry and delivers nothing.
            mailbox->PostTask([handle] { Complete(handle); });
        });
    // When the workers refuse the job, the entry just added is removed so no completion can ever
    // match the handle.
    if (!queued) {
        std::lock_guard lock(lookups.mutex);
        lookups.outstanding.erase(handle);
        Fail(WSAENOBUFS);
        return 0;
    }
    return handle;
}

// Forgets the request; false when it was not outstanding.
bool Abandon(Lookups& lookups, TLookupHandle handle) {
    std::lock_guard lock(lookups.mutex);
    const auto found = lookups.outstanding.find(handle);
    if (found == lookups.outstanding.end()) {
        return false;
    }
    found->second.job->abandoned = true;
    lookups.outstanding.erase(found);
    return true;
}

} // namespace

// The name is copied into the job, so the caller's string need not outlive this call.
TLookupHandle WSAAsyncGetHostByName(TWindow window, std::uint32_t msg, const char* name, char* buf,
                                    int buflen) {
    if (!CheckStarted()) {
        return 0;
    }
    if (name == nullptr) {
        Fail(WSAEFAULT);
        return 0;
    }
    auto job = std::make_shared<LookupJob>();
    job->name = name;
    job->resolveName = Registry().resolveName;
    return Start(window, msg, buf, buflen, std::move(job));
}

TLookupHandle WSAAsyncGetHostByAddr(TWindow window, std::uint32_t msg, const char* addr, int len,
                                    int type, char* buf, int buflen) {
    if (!CheckStarted()) {
        return 0;
    }
    // Only IPv4 is accepted; the first four bytes at addr are copied as they stand, and a shorter
    // len fails with WSAEFAULT.
    if (type != AF_INET_) {
        Fail(WSAEAFNOSUPPORT);
        return 0;
    }
    if (addr == nullptr || len < static_cast<int>(sizeof(std::uint32_t))) {
        Fail(WSAEFAULT);
        return 0;
    }
    auto job = std::make_shared<LookupJob>();
    job->byAddress = true;
    std::memcpy(&job->address, addr, sizeof job->address);
    return Start(window, msg, buf, buflen, std::move(job));
}

// Returns 0, or SOCKET_ERROR with WSAEINVAL when the handle is not outstanding, including one
// already completed or cancelled.
int WSACancelAsyncRequest(TLookupHandle request) {
    if (!CheckStarted()) {
        return SOCKET_ERROR;
    }
    return Abandon(Registry(), request) ? 0 : Fail(WSAEINVAL);
}

// Every job is marked abandoned and every entry dropped, so no completion is delivered afterwards;
// queued jobs skip resolving.
void ForgetAllLookups() {
    Lookups& lookups = Registry();
    std::lock_guard lock(lookups.mutex);
    for (auto& entry : lookups.outstanding) {
        entry.second.job->abandoned = true;
    }
    lookups.outstanding.clear();
}

// Atomic exchange, so a lookup starting on another thread sees either the old or the new resolver.
NameResolver ReplaceNameResolver(NameResolver resolver) {
    return Registry().resolveName.exchange(resolver);
}

} // namespace corvex::net::posix
