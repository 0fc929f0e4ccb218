#include "net/platform/PosixErrors.h"
#include "net/platform/PosixProvider.h"
#include "net/platform/PosixSocket.h"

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

// The holder keeps a reference to the thread's last-used socket, so it outlives a removal
// by another thread while this thread's call uses it.
struct LastUsedHolder {
    std::shared_ptr<PosixSocket> socket;
    ~LastUsedHolder() { lastUsedSocket = {INVALID_SOCKET, kNeverCounted, nullptr, true}; }
};
thread_local LastUsedHolder lastUsedHolder;

void Forget() {
    if (!lastUsedSocket.holderGone) {
        lastUsedSocket = {};
        lastUsedHolder.socket.reset();
    }
}

} // namespace

std::atomic<std::uint64_t> socketRemovals{0};
thread_local constinit ThreadLastUse lastUsedSocket;

PosixSocket* LookUpSocket(TSocket handle) {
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
        count = socketRemovals.load();
    }
    PosixSocket* const used = socket.get();
    if (!lastUsedSocket.holderGone) {
        lastUsedSocket = {handle, count, used};
        // The socket used before may be released here, outside the lock.
        lastUsedHolder.socket = std::move(socket);
    }
    return used;
}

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
    ++socketRemovals;
    if (lastUsedSocket.handle == handle) {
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
    ++socketRemovals;
    return all;
}

} // namespace corvex::net::posix
