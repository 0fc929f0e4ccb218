// The POSIX provider as a loadable library: its entry points by name.

#include "net/platform/PosixSocketLibrary.h"

#include "net/binding/SocketBinding.h"

#include <gtest/gtest.h>
#include <set>

namespace corvex::net::posixtest {
namespace {

// The socket library's names for its thirty-two entry points.
constexpr const char* kEntryPointNames[] = {
    "WSAStartup",
    "WSACleanup",
    "WSASetLastError",
    "WSAGetLastError",
    "WSAAsyncSelect",
    "WSAAsyncGetHostByName",
    "WSAAsyncGetHostByAddr",
    "WSACancelAsyncRequest",
    "gethostbyname",
    "getservbyname",
    "getprotobyname",
    "socket",
    "bind",
    "listen",
    "accept",
    "connect",
    "shutdown",
    "closesocket",
    "setsockopt",
    "ioctlsocket",
    "getsockname",
    "getpeername",
    "send",
    "recv",
    "sendto",
    "recvfrom",
    "htons",
    "ntohs",
    "inet_addr",
    "inet_ntoa",
    "inet_pton",
    "inet_ntop",
};

// Loads the provider and looks up every name in the table, requiring a non-null address for each.
// Collecting the addresses in a set means two names that share one function would bring the count
// below 32.
TEST(PosixSocketLibraryTest, HandsOutEachOfTheThirtyTwoEntryPointsByName) {
    int error = -1;
    // error starts at -1, so expecting 0 afterwards shows that the loader really wrote it.
    const auto library = LoadPosixSocketLibrary(error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error, 0);
    std::set<void*> addresses;
    for (const char* name : kEntryPointNames) {
        void* const address = library->GetProc(name);
        EXPECT_NE(address, nullptr) << name;
        addresses.insert(address);
    }
    EXPECT_EQ(addresses.size(), 32u) << "each name has a function of its own";
}

// Lookups match exactly and are case-sensitive. A lowercase spelling, a suffixed name, the empty
// string and names not in the table all give null and set the last error to 127.
TEST(PosixSocketLibraryTest, OtherNamesAreNotFound) {
    int error = -1;
    const auto library = LoadPosixSocketLibrary(error);
    for (const char* name : {"", "wsastartup", "WSAStartupX", "gethostbyaddr", "select"}) {
        EXPECT_EQ(library->GetProc(name), nullptr) << name;
        EXPECT_EQ(library->LastError(), 127) << name;
    }
}

} // namespace
} // namespace corvex::net::posixtest
