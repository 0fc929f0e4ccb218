#include "net/PosixErrors.h"
#include "net/PosixProvider.h"
#include "net/PosixSocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace corvex::net::posix {

namespace {

struct SocketTable {
    std::mutex mutex;
    std::unordered_map<TSocket, std::shared_ptr<PosixSocket>> sockets;
    TSocket nextHandle = 0x100;
};

// Never destroyed: the program-end release of the library closes sockets through it
// during static destruction.
SocketTable& Table() {
    static SocketTable* const table = new SocketTable;
    return *table;
}

// Counts the removals from the table (changed under its mutex): a handle found while the
// count was the same is still there.
std::atomic<std::uint64_t> removals{0};
constexpr std::uint64_t kNeverCounted = UINT64_MAX;

// The socket the thread used last, taken without the lock while the count of removals is
// the one it was found with: it is still in the table then. The holder below keeps a
// reference, so it outlives a removal by another thread while this thread's call uses it.
struct LastUsed {
    TSocket handle = INVALID_SOCKET;
    std::uint64_t removals = kNeverCounted;
    PosixSocket* socket = nullptr;
    bool holderGone = false; // after the thread's end has released the holder
};
thread_local LastUsed lastUsed;

struct LastUsedHolder {
    std::shared_ptr<PosixSocket> socket;
    ~LastUsedHolder() { lastUsed = {INVALID_SOCKET, kNeverCounted, nullptr, true}; }
};
thread_local LastUsedHolder lastUsedHolder;

void Forget() {
    if (!lastUsed.holderGone) {
        lastUsed = {};
        lastUsedHolder.socket.reset();
    }
}

// The locked lookup, kept out of UseSocket's way.
[[gnu::noinline]] PosixSocket* LookUp(TSocket handle) {
    if (!CheckStarted()) {
        return nullptr;
    }
    std::shared_ptr<PosixSocket> socket;
    std::uint64_t count = 0;
    {
        SocketTable& table = Table();
        std::lock_guard lock(table.mutex);
        const auto found = table.sockets.find(handle);
        if (found == table.sockets.end()) {
            Fail(WSAENOTSOCK);
            return nullptr;
        }
        socket = found->second;
        count = removals.load();
    }
    PosixSocket* const used = socket.get();
    if (!lastUsed.holderGone) {
        lastUsed = {handle, count, used};
        // The socket used before may be released here, outside the lock.
        lastUsedHolder.socket = std::move(socket);
    }
    return used;
}

} // namespace

std::shared_ptr<PosixSocket> AddSocket(UniqueFd fd, int type) {
    SocketTable& table = Table();
    std::lock_guard lock(table.mutex);
    const TSocket handle = table.nextHandle++;
    auto socket = std::make_shared<PosixSocket>(std::move(fd), type, handle);
    table.sockets.emplace(handle, socket);
    return socket;
}

std::shared_ptr<PosixSocket> FindSocket(TSocket handle) {
    SocketTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto found = table.sockets.find(handle);
    return found == table.sockets.end() ? nullptr : found->second;
}

std::shared_ptr<PosixSocket> RemoveSocket(TSocket handle) {
    SocketTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto found = table.sockets.find(handle);
    if (found == table.sockets.end()) {
        return nullptr;
    }
    auto socket = std::move(found->second);
    table.sockets.erase(found);
    ++removals;
    if (lastUsed.handle == handle) {
        Forget(); // not the last reference: the caller gets one
    }
    return socket;
}

std::vector<std::shared_ptr<PosixSocket>> RemoveAllSockets() {
    SocketTable& table = Table();
    std::lock_guard lock(table.mutex);
    std::vector<std::shared_ptr<PosixSocket>> all;
    all.reserve(table.sockets.size());
    for (auto& [handle, socket] : table.sockets) {
        all.push_back(std::move(socket));
    }
    table.sockets.clear();
    // The threads' last-used sockets are left alone (the program-end release runs after they
    // are gone): the count makes them stale.
    ++removals;
    return all;
}

PosixSocket* UseSocket(TSocket handle) {
    // A socket still in the table means a started library: the last clean-up removes all.
    if (lastUsed.handle == handle && lastUsed.removals == removals.load()) {
        return lastUsed.socket;
    }
    return LookUp(handle);
}

} // namespace corvex::net::posix
