#include "net/PosixErrors.h"
#include "net/PosixProvider.h"
#include "net/PosixSocket.h"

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
    return all;
}

std::shared_ptr<PosixSocket> UseSocket(TSocket handle) {
    if (!CheckStarted()) {
        return nullptr;
    }
    auto socket = FindSocket(handle);
    if (!socket) {
        Fail(WSAENOTSOCK);
    }
    return socket;
}

} // namespace corvex::net::posix
