// The platform the socket family is built with: the POSIX provider is the binding's default
// library and the target of the direct calls.

#include "net/binding/SocketBinding.h"
#include "net/platform/PosixProvider.h"
#include "net/platform/PosixSocketLibrary.h"

namespace corvex::net {

std::unique_ptr<SocketLibrary> LoadDefaultSocketLibrary(int& error) {
    return LoadPosixSocketLibrary(error);
}

namespace direct {

int setsockopt(TSocket s, int level, int optname, const char* optval, int optlen) {
    return posix::setsockopt(s, level, optname, optval, optlen);
}

std::uint32_t inet_addr(const char* cp) {
    return posix::inet_addr(cp);
}

TSocket AdoptStream(UniqueFd stream) {
    return posix::AdoptStream(std::move(stream));
}

} // namespace direct

} // namespace corvex::net
