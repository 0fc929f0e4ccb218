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

// The provider's function for each entry point, by the entry point's name. A plain array,
// so it is still there when the program-end release looks up WSACleanup during static
// destruction.
const Procedure kProcedures[] = {
#define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments)                                   \
    {#name, reinterpret_cast<void*>(&posix::name)},
#include "net/binding/SocketEntryPointList.h"
#undef CORVEX_SOCKET_ENTRY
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
