// The POSIX provider as a loadable socket library: its start-up and clean-up, and its
// entry points by name.

#include "net/platform/PosixSocketLibrary.h"

#include "net/platform/PosixErrors.h"
#include "net/platform/PosixProvider.h"

#include <atomic>
#include <cstring>

namespace corvex::net {

namespace posix {

namespace {

constexpr std::uint16_t kVersion = 0x0101;
constexpr int kProcedureNotFound = 127;

std::atomic<int> startups{0};

} // namespace

bool CheckStarted() {
    if (startups.load() > 0) {
        return true;
    }
    Fail(WSANOTINITIALISED);
    return false;
}

int WSAStartup(std::uint16_t version, WSAData* data) {
    // Version 1.1 or later requested: 1.1 is what is offered.
    const int major = version & 0xFF;
    const int minor = version >> 8;
    if (major < 1 || (major == 1 && minor < 1)) {
        return WSAVERNOTSUPPORTED;
    }
    if (data == nullptr) {
        return WSAEFAULT;
    }
    *data = WSAData{};
    data->wVersion = kVersion;
    data->wHighVersion = kVersion;
    std::strcpy(data->szDescription, "Corvex POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    ++startups;
    return 0;
}

int WSACleanup() {
    int current = startups.load();
    do {
        if (current <= 0) {
            return Fail(WSANOTINITIALISED);
        }
    } while (!startups.compare_exchange_weak(current, current - 1));
    if (current == 1) {
        CloseAllSockets();
        ForgetAllLookups();
    }
    return 0;
}

void WSASetLastError(int error) {
    SetLastError(error);
}

int WSAGetLastError() {
    return GetLastError();
}

} // namespace posix

namespace {

struct Procedure {
    const char* name;
    void* address;
};

// A plain array, so it is still there when the program-end release looks up WSACleanup
// during static destruction.
const Procedure kProcedures[] = {
    {"WSAStartup", reinterpret_cast<void*>(&posix::WSAStartup)},
    {"WSACleanup", reinterpret_cast<void*>(&posix::WSACleanup)},
    {"WSASetLastError", reinterpret_cast<void*>(&posix::WSASetLastError)},
    {"WSAGetLastError", reinterpret_cast<void*>(&posix::WSAGetLastError)},
    {"WSACancelAsyncRequest", reinterpret_cast<void*>(&posix::WSACancelAsyncRequest)},
    {"WSAAsyncGetHostByName", reinterpret_cast<void*>(&posix::WSAAsyncGetHostByName)},
    {"WSAAsyncGetHostByAddr", reinterpret_cast<void*>(&posix::WSAAsyncGetHostByAddr)},
    {"WSAAsyncSelect", reinterpret_cast<void*>(&posix::WSAAsyncSelect)},
    {"getservbyname", reinterpret_cast<void*>(&posix::getservbyname)},
    {"getprotobyname", reinterpret_cast<void*>(&posix::getprotobyname)},
    {"gethostbyname", reinterpret_cast<void*>(&posix::gethostbyname)},
    {"socket", reinterpret_cast<void*>(&posix::socket)},
    {"shutdown", reinterpret_cast<void*>(&posix::shutdown)},
    {"setsockopt", reinterpret_cast<void*>(&posix::setsockopt)},
    {"sendto", reinterpret_cast<void*>(&posix::sendto)},
    {"send", reinterpret_cast<void*>(&posix::send)},
    {"recv", reinterpret_cast<void*>(&posix::recv)},
    {"recvfrom", reinterpret_cast<void*>(&posix::recvfrom)},
    {"ntohs", reinterpret_cast<void*>(&posix::ntohs)},
    {"listen", reinterpret_cast<void*>(&posix::listen)},
    {"ioctlsocket", reinterpret_cast<void*>(&posix::ioctlsocket)},
    {"inet_ntoa", reinterpret_cast<void*>(&posix::inet_ntoa)},
    {"inet_addr", reinterpret_cast<void*>(&posix::inet_addr)},
    {"htons", reinterpret_cast<void*>(&posix::htons)},
    {"getsockname", reinterpret_cast<void*>(&posix::getsockname)},
    {"getpeername", reinterpret_cast<void*>(&posix::getpeername)},
    {"connect", reinterpret_cast<void*>(&posix::connect)},
    {"closesocket", reinterpret_cast<void*>(&posix::closesocket)},
    {"bind", reinterpret_cast<void*>(&posix::bind)},
    {"accept", reinterpret_cast<void*>(&posix::accept)},
};

class PosixSocketLibrary final : public SocketLibrary {
public:
    void* GetProc(const std::string& name) override {
        for (const Procedure& procedure : kProcedures) {
            if (name == procedure.name) {
                return procedure.address;
            }
        }
        lastError_ = posix::kProcedureNotFound;
        return nullptr;
    }
    int LastError() const override { return lastError_; }

private:
    int lastError_ = 0;
};

} // namespace

std::unique_ptr<SocketLibrary> LoadPosixSocketLibrary(int& error) {
    error = 0;
    return std::make_unique<PosixSocketLibrary>();
}

} // namespace corvex::net
