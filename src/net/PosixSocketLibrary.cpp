// The POSIX provider as a loadable socket library: its start-up and clean-up, and its
// entry points by name.

#include "net/PosixErrors.h"
#include "net/PosixProvider.h"

#include <atomic>
#include <cstring>
#include <unordered_map>

namespace corvex::net {

namespace posix {

namespace {

// Version 1.1. The major number is in the low byte and the minor in the high, as WSAStartup reads
// them, so both bytes are 1.
constexpr std::uint16_t kVersion = 0x0101;
// What GetProc leaves in LastError for a name it does not know.
constexpr int kProcedureNotFound = 127;

// Successful WSAStartup calls not yet matched by WSACleanup; CheckStarted passes only while this
// is above zero.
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
    // 0x0202 asks for 2.2 and is granted 1.1; 0x0001 asks for 1.0 and is refused. Failures return
    // the code itself and leave the count unchanged.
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
    // Counted only once the request is accepted, so a failed call needs no WSACleanup.
    ++startups;
    return 0;
}

int WSACleanup() {
    int current = startups.load();
    // The compare-exchange lowers the count only from a value above zero, so racing cleanups
    // cannot take it below zero or both see the last one.
    do {
        if (current <= 0) {
            return Fail(WSANOTINITIALISED);
        }
    } while (!startups.compare_exchange_weak(current, current - 1));
    // current holds the value before this call's decrement. The call that takes the count from 1
    // to 0 closes every socket and forgets all lookups.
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

class PosixSocketLibrary final : public SocketLibrary {
public:
    // A found name leaves lastError_ as it was.
    void* GetProc(const std::string& name) override {
        const auto found = Procedures().find(name);
        if (found == Procedures().end()) {
            lastError_ = posix::kProcedureNotFound;
            return nullptr;
        }
        return found->second;
    }
    int LastError() const override { return lastError_; }

private:
    // The pointers are stored untyped; each caller must cast one back to its function's own type
    // before calling it.
    template <typename Fn> static void* Address(Fn fn) { return reinterpret_cast<void*>(fn); }

    // Built on first use; a function-local static is initialised once even when threads race to
    // it.
    static const std::unordered_map<std::string, void*>& Procedures() {
        static const std::unordered_map<std::string, void*> procedures = {
            {"WSAStartup", Address(&posix::WSAStartup)},
            {"WSACleanup", Address(&posix::WSACleanup)},
            {"WSASetLastError", Address(&posix::WSASetLastError)},
            {"WSAGetLastError", Address(&posix::WSAGetLastError)},
            {"WSACancelAsyncRequest", Address(&posix::WSACancelAsyncRequest)},
            {"WSAAsyncGetHostByName", Address(&posix::WSAAsyncGetHostByName)},
            {"WSAAsyncGetHostByAddr", Address(&posix::WSAAsyncGetHostByAddr)},
            {"WSAAsyncSelect", Address(&posix::WSAAsyncSelect)},
            {"getservbyname", Address(&posix::getservbyname)},
            {"getprotobyname", Address(&posix::getprotobyname)},
            {"gethostbyname", Address(&posix::gethostbyname)},
            {"socket", Address(&posix::socket)},
            {"shutdown", Address(&posix::shutdown)},
            {"setsockopt", Address(&posix::setsockopt)},
            {"sendto", Address(&posix::sendto)},
            {"send", Address(&posix::send)},
            {"recv", Address(&posix::recv)},
            {"recvfrom", Address(&posix::recvfrom)},
            {"ntohs", Address(&posix::ntohs)},
            {"listen", Address(&posix::listen)},
            {"ioctlsocket", Address(&posix::ioctlsocket)},
            {"inet_ntoa", Address(&posix::inet_ntoa)},
            {"inet_addr", Address(&posix::inet_addr)},
            {"htons", Address(&posix::htons)},
            {"getsockname", Address(&posix::getsockname)},
            {"getpeername", Address(&posix::getpeername)},
            {"connect", Address(&posix::connect)},
            {"closesocket", Address(&posix::closesocket)},
            {"bind", Address(&posix::bind)},
            {"accept", Address(&posix::accept)},
        };
        return procedures;
    }

    int lastError_ = 0;
};

} // namespace

// Loading never fails and starts nothing: WSAStartup through the returned entry points is still
// needed before CheckStarted passes.
std::unique_ptr<SocketLibrary> LoadPosixSocketLibrary(int& error) {
    error = 0;
    return std::make_unique<PosixSocketLibrary>();
}

} // namespace corvex::net
