// The binding: lazy loading, one start-up per load, the release driven by the component
// count, and the three failure messages, with a library whose behaviour the test controls.

#include "net/binding/SocketBinding.h"

#include "net/base/SocketException.h"
#include "net/platform/PosixSocketLibrary.h"
#include "support/PosixTestSupport.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvex::net::posixtest {
namespace {

// What the test library saw; the entry points it hands out are plain functions, so they
// report here.
struct Probe {
    // Counts calls to the fixture's loader, which creates one ProbeLibrary per load.
    int loads = 0;
    int startups = 0;
    // Holds the version the binding passed to the most recent WSAStartup call, so a test can check
    // it.
    std::uint16_t startupVersion = 0;
    int cleanups = 0;
    int releases = 0;
    std::vector<std::string> lookups;
    std::string missing;      // an entry point the library lacks
    bool startupOnly = false; // it has WSAStartup and WSACleanup and lacks the rest
    int startupResult = 0;    // what its WSAStartup returns
    // When set, the ProbeLibrary destructor writes the clean-up count to standard error, so the
    // program-end test can match it in the child's output.
    bool reportRelease = false;
};

// Plain pointers: in the program-end test they must outlive every static destructor.
Probe* probe = nullptr;
// Holds the real POSIX provider that ProbeLibrary forwards to. The fixture owns it and deletes it
// in its destructor.
SocketLibrary* posixLibrary = nullptr;

// Stands in for WSAStartup. It counts the call and keeps the version. A non-zero startupResult is
// returned as is, without the real start-up ever running; otherwise the call goes to the real
// provider.
int ProbeStartup(std::uint16_t version, WSAData* data) {
    ++probe->startups;
    probe->startupVersion = version;
    if (probe->startupResult != 0) {
        return probe->startupResult;
    }
    // Asks posixLibrary directly, not the ProbeLibrary, so this inner lookup never reaches
    // probe->lookups.
    return reinterpret_cast<PFN_WSAStartup>(posixLibrary->GetProc("WSAStartup"))(version, data);
}

// Stands in for WSACleanup. It counts each clean-up and then runs the real one, fetched straight
// from posixLibrary.
int ProbeCleanup() {
    ++probe->cleanups;
    return reinterpret_cast<PFN_WSACleanup>(posixLibrary->GetProc("WSACleanup"))();
}

// The POSIX provider, watched: start-up and clean-up counted, one entry point optionally
// missing.
class ProbeLibrary final : public SocketLibrary {
public:
    // One release is one destruction, so releases tells how many loaded libraries the binding let
    // go.
    ~ProbeLibrary() override {
        ++probe->releases;
        if (probe->reportRelease) {
            std::fprintf(stderr, "cleanups=%d released\n", probe->cleanups);
        }
    }
    // Records every name asked for, including those it then refuses. Names that are missing, or
    // that are not start-up or clean-up while startupOnly is set, get nullptr. Start-up and
    // clean-up get the probe functions, and every other name goes to the real provider.
    void* GetProc(const std::string& name) override {
        probe->lookups.push_back(name);
        if (name == probe->missing ||
            (probe->startupOnly && name != "WSAStartup" && name != "WSACleanup")) {
            return nullptr;
        }
        if (name == "WSAStartup") {
            return reinterpret_cast<void*>(&ProbeStartup);
        }
        if (name == "WSACleanup") {
            return reinterpret_cast<void*>(&ProbeCleanup);
        }
        return posixLibrary->GetProc(name);
    }
    // The binding puts this code into its not-found messages, which is where "Error #127" in the
    // tests below comes from.
    int LastError() const override { return 127; }
};

// Counts how often the binding asked the library for this name across every load in the test.
int Lookups(const std::string& name) {
    return static_cast<int>(std::count(probe->lookups.begin(), probe->lookups.end(), name));
}

class SocketBindingTest : public ::testing::Test {
protected:
    SocketBindingTest() {
        int error = 0;
        // release() takes the provider out of its unique_ptr, so the fixture now owns it. The load
        // error is not checked.
        posixLibrary = LoadPosixSocketLibrary(error).release();
        probe = &seen;
        // From here on every load by the binding creates a fresh ProbeLibrary and counts the load
        // in the current test's Probe.
        SetSocketLibraryLoader([](int&) -> std::unique_ptr<SocketLibrary> {
            ++probe->loads;
            return std::make_unique<ProbeLibrary>();
        });
    }
    ~SocketBindingTest() override {
        // An empty loader lets the binding load its library without the probe, as the cannot-load
        // test shows when it clears its failing loader and htons then works.
        SetSocketLibraryLoader({});
        probe = nullptr;
        delete posixLibrary;
        posixLibrary = nullptr;
    }

    // Each test gets a zeroed Probe, and probe points here for the life of the fixture.
    Probe seen;
};

// Returns the text of an ESocketException thrown by the call, or "no exception". Exceptions of any
// other type propagate into the test.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ESocketException& e) {
        return e.what();
    }
    return "no exception";
}

TEST_F(SocketBindingTest, ComponentsThatNeverCallLoadNothing) {
    IncrementSocketInstanceCount();
    EXPECT_EQ(SocketInstanceCount(), 1);
    EXPECT_EQ(DecrementSocketInstanceCount(), 0);
    EXPECT_FALSE(SocketLibraryLoaded());
    EXPECT_EQ(seen.loads, 0);
    EXPECT_EQ(seen.cleanups, 0);
}

TEST_F(SocketBindingTest, FirstCallLoadsAndStartsVersionOneOneOnceAndLooksUpEachEntryOnce) {
    // The first call through ws loads and starts the library. Swapping the two bytes of 0x1234
    // gives 0x3412.
    EXPECT_EQ(ws::htons(0x1234), 0x3412);
    EXPECT_TRUE(SocketLibraryLoaded());
    EXPECT_EQ(seen.loads, 1);
    EXPECT_EQ(seen.startups, 1);
    EXPECT_EQ(seen.startupVersion, 0x0101);

    // socket reaches the real provider through ProbeLibrary's fallback. The lookup counts below
    // show that repeated calls reuse the cached entry point.
    const TSocket s = ws::socket(AF_INET_, SOCK_STREAM_, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(ws::closesocket(s), 0);
    EXPECT_EQ(ws::htons(1), 0x0100);
    EXPECT_EQ(seen.loads, 1);
    EXPECT_EQ(seen.startups, 1);
    EXPECT_EQ(Lookups("htons"), 1);
    EXPECT_EQ(Lookups("socket"), 1);
    EXPECT_EQ(LoadSocketProc(""), nullptr) << "an empty name only makes sure of the load";
}

// Two components are registered and one call loads the library. The first decrement returns 1 and
// keeps it loaded. The second returns 0, which triggers one clean-up and one release.
TEST_F(SocketBindingTest, LastComponentReleasesAndTheNextCallStartsAfresh) {
    IncrementSocketInstanceCount();
    IncrementSocketInstanceCount();
    ws::htons(1);
    EXPECT_EQ(DecrementSocketInstanceCount(), 1);
    EXPECT_TRUE(SocketLibraryLoaded()) << "one component is still alive";
    EXPECT_EQ(seen.cleanups, 0);

    EXPECT_EQ(DecrementSocketInstanceCount(), 0);
    EXPECT_FALSE(SocketLibraryLoaded());
    EXPECT_EQ(seen.cleanups, 1);
    EXPECT_EQ(seen.releases, 1);

    // After the release, the next call loads and starts the library again, so the load, start-up
    // and lookup counts each reach 2.
    IncrementSocketInstanceCount();
    ws::htons(1);
    EXPECT_EQ(seen.loads, 2);
    EXPECT_EQ(seen.startups, 2);
    EXPECT_EQ(Lookups("htons"), 2) << "every entry point is looked up anew";
    EXPECT_EQ(DecrementSocketInstanceCount(), 0);
}

// Two components are counted while nothing is loaded. Unloading sets the count to 0 and calls no
// clean-up.
TEST_F(SocketBindingTest, UnloadResetsTheCountLoadedOrNot) {
    IncrementSocketInstanceCount();
    IncrementSocketInstanceCount();
    UnloadSocketLibrary();
    EXPECT_EQ(SocketInstanceCount(), 0);
    EXPECT_EQ(seen.cleanups, 0) << "nothing was loaded";
}

TEST_F(SocketBindingTest, CountIsAtomicAcrossThreads) {
    std::vector<std::thread> threads;
    // Four threads each add 1000 and remove 999. If the count is atomic, it ends at exactly 4 ×
    // (1000 − 999) = 4.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                IncrementSocketInstanceCount();
            }
            for (int i = 0; i < 999; ++i) {
                DecrementSocketInstanceCount();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(SocketInstanceCount(), 4);
    // Brings the shared count back to zero, because the fixture does not reset it.
    UnloadSocketLibrary();
}

TEST_F(SocketBindingTest, LibraryThatCannotLoadFailsEveryAttemptUntilItLoads) {
    int attempts = 0;
    // The loader fails with error 126. The binding asks the loader again on each call, so three
    // calls give three attempts and three identical messages.
    SetSocketLibraryLoader([&](int& error) -> std::unique_ptr<SocketLibrary> {
        ++attempts;
        error = 126;
        return nullptr;
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MessageOf([] { ws::htons(1); }), "Unable to load wsock32.dll Error #126");
    }
    EXPECT_EQ(attempts, 3);
    EXPECT_FALSE(SocketLibraryLoaded());

    // Once the failing loader is removed, the next call loads without the probe and succeeds.
    SetSocketLibraryLoader({});
    EXPECT_EQ(ws::htons(1), 0x0100);
}

TEST_F(SocketBindingTest, MissingEntryPointFailsEveryCallWhileOthersWork) {
    // The library refuses getservbyname. Each call looks it up again and fails the same way, while
    // htons, fetched from the same library, keeps working.
    seen.missing = "getservbyname";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MessageOf([] { ws::getservbyname("http", "tcp"); }),
                  "Procedure getservbyname not found in wsock32.dll Error #127");
        EXPECT_EQ(ws::htons(1), 0x0100);
    }
    EXPECT_EQ(Lookups("getservbyname"), 3) << "the empty slot is looked up again each time";
    // A different lookup-by-name entry still works while getservbyname is missing.
    EXPECT_NE(ws::getprotobyname("tcp"), nullptr);
}

// Every forwarder asks the library for its entry point by the socket library's name for it,
// written out here: a library that has only start-up and clean-up names each one missing.
TEST_F(SocketBindingTest, EachOfTheThirtyTwoEntryPointsIsLookedUpByItsOwnName) {
    // Only start-up and clean-up exist, so every forwarder fails on its first call. That adds
    // exactly one lookup per name, in call order.
    seen.startupOnly = true;
    // Shared by the bind, connect and sendto lambdas, which capture it by reference.
    const SockAddr address;
    const std::pair<std::string, std::function<void()>> calls[] = {
        {"WSASetLastError", [] { ws::WSASetLastError(0); }},
        {"WSAGetLastError", [] { ws::WSAGetLastError(); }},
        {"WSAAsyncSelect", [] { ws::WSAAsyncSelect(INVALID_SOCKET, 0, 0, 0); }},
        {"WSAAsyncGetHostByName", [] { ws::WSAAsyncGetHostByName(0, 0, "localhost", nullptr, 0); }},
        {"WSAAsyncGetHostByAddr",
         [] { ws::WSAAsyncGetHostByAddr(0, 0, nullptr, 0, AF_INET_, nullptr, 0); }},
        {"WSACancelAsyncRequest", [] { ws::WSACancelAsyncRequest(0); }},
        {"gethostbyname", [] { ws::gethostbyname("localhost"); }},
        {"getservbyname", [] { ws::getservbyname("http", "tcp"); }},
        {"getprotobyname", [] { ws::getprotobyname("tcp"); }},
        {"socket", [] { ws::socket(AF_INET_, SOCK_STREAM_, 0); }},
        {"bind", [&] { ws::bind(INVALID_SOCKET, &address, sizeof address); }},
        {"listen", [] { ws::listen(INVALID_SOCKET, 1); }},
        {"accept", [] { ws::accept(INVALID_SOCKET, nullptr, nullptr); }},
        {"connect", [&] { ws::connect(INVALID_SOCKET, &address, sizeof address); }},
        {"shutdown", [] { ws::shutdown(INVALID_SOCKET, SD_BOTH); }},
        {"closesocket", [] { ws::closesocket(INVALID_SOCKET); }},
        {"setsockopt", [] { ws::setsockopt(INVALID_SOCKET, SOL_SOCKET_, SO_KEEPALIVE_, "", 0); }},
        {"ioctlsocket", [] { ws::ioctlsocket(INVALID_SOCKET, FIONREAD_, nullptr); }},
        {"getsockname", [] { ws::getsockname(INVALID_SOCKET, nullptr, nullptr); }},
        {"getpeername", [] { ws::getpeername(INVALID_SOCKET, nullptr, nullptr); }},
        {"send", [] { ws::send(INVALID_SOCKET, "", 0, 0); }},
        {"recv", [] { ws::recv(INVALID_SOCKET, nullptr, 0, 0); }},
        {"sendto", [&] { ws::sendto(INVALID_SOCKET, "", 0, 0, &address, sizeof address); }},
        {"recvfrom", [] { ws::recvfrom(INVALID_SOCKET, nullptr, 0, 0, nullptr, nullptr); }},
        {"htons", [] { ws::htons(1); }},
        {"ntohs", [] { ws::ntohs(1); }},
        {"inet_addr", [] { ws::inet_addr("127.0.0.1"); }},
        {"inet_ntoa", [] { ws::inet_ntoa(InAddr{}); }},
        {"inet_pton", [] { ws::inet_pton(AF_INET6_, "::1", nullptr); }},
        {"inet_ntop", [] { ws::inet_ntop(AF_INET6_, nullptr, nullptr, 0); }},
    };
    // The load asks for WSAStartup before any forwarder's own name.
    std::vector<std::string> expected = {"WSAStartup"};
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(MessageOf(call), "Procedure " + name + " not found in wsock32.dll Error #127");
        expected.push_back(name);
    }
    // The release looks up WSACleanup, which closes the expected list.
    UnloadSocketLibrary();
    expected.push_back("WSACleanup");
    // The total is 1 start-up + 30 forwarders + 1 clean-up = 32 names.
    ASSERT_EQ(expected.size(), 32u);
    EXPECT_EQ(seen.lookups, expected);
}

TEST_F(SocketBindingTest, FailedStartupIsReportedOnceAndTheLibraryStaysLoaded) {
    // ProbeStartup returns this code in place of the real start-up. The failure is reported once,
    // and the library stays loaded without having been started.
    seen.startupResult = 10091;
    EXPECT_EQ(MessageOf([] { ws::htons(1); }), "wsock32.dll: WSAStartup error #10091");
    EXPECT_TRUE(SocketLibraryLoaded());

    // The real provider was never started, so later calls fail with its own not-initialised code
    // instead of throwing.
    EXPECT_EQ(ws::socket(AF_INET_, SOCK_STREAM_, 0), INVALID_SOCKET)
        << "later calls fail with the library's own code";
    EXPECT_EQ(ws::WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(seen.startups, 1) << "no second start-up until a release";

    // Start-up is tried again only after the library has been released, which brings the start-up
    // count to 2.
    UnloadSocketLibrary();
    seen.startupResult = 0;
    EXPECT_NE(ws::socket(AF_INET_, SOCK_STREAM_, 0), INVALID_SOCKET);
    EXPECT_EQ(seen.startups, 2);
}

TEST_F(SocketBindingTest, ReleaseClosesTheSocketsThatAreStillOpen) {
    const TSocket s = ws::socket(AF_INET_, SOCK_STREAM_, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    // The release closes the socket, so closing it again afterwards fails with WSAENOTSOCK.
    UnloadSocketLibrary();
    EXPECT_EQ(ws::closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(SocketBindingTest, DirectCallsWorkWithoutLoading) {
    EXPECT_EQ(direct::inet_addr("127.0.0.1"), ws::inet_addr("127.0.0.1"));
    UnloadSocketLibrary();
    // direct calls never load the library. The bytes 10, 0, 0, 1, read back with the first byte
    // lowest, give 0x0100000A.
    EXPECT_EQ(direct::inet_addr("10.0.0.1"), 0x0100000Au);
    EXPECT_FALSE(SocketLibraryLoaded());
}

// The threadsafe style runs this block in a new run of the program. std::exit runs the static
// destructors, and the binding's release shows up on standard error after one clean-up.
TEST(SocketBindingProgramEndTest, ProgramEndReleasesALoadedLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            probe = new Probe;
            probe->reportRelease = true;
            int error = 0;
            posixLibrary = LoadPosixSocketLibrary(error).release();
            SetSocketLibraryLoader([](int&) -> std::unique_ptr<SocketLibrary> {
                return std::make_unique<ProbeLibrary>();
            });
            ws::htons(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "cleanups=1 released");
}

} // namespace
} // namespace corvex::net::posixtest
