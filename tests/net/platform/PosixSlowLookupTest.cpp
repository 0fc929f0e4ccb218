// Asynchronous host lookups against a resolver that holds every caller until the test lets
// it go: many lookups at once share a few helper threads, all of them complete, and the
// cancelled ones are neither delivered nor written.

#include "net/platform/PosixAsyncLookup.h"
#include "support/PosixTestSupport.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

namespace corvex::net::posixtest {
namespace {

std::size_t ThreadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Every call waits until the gate opens, then finds the name at 127.0.0.1. Never destroyed:
// a helper thread may still leave it while the program ends.
class Gate {
public:
    static Gate& Instance() {
        static Gate* const gate = new Gate;
        return *gate;
    }

    static int Resolve(const std::string& name, posix::HostRecord& record) {
        Gate& gate = Instance();
        std::unique_lock lock(gate.mutex_);
        ++gate.waiting_;
        gate.mostWaiting_ = std::max(gate.mostWaiting_, gate.waiting_);
        gate.changed_.notify_all();
        gate.changed_.wait(lock, [&] { return gate.open_; });
        --gate.waiting_;
        record = posix::HostRecord{name, {}, {::htonl(INADDR_LOOPBACK)}};
        return 0;
    }

    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
        mostWaiting_ = 0;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool AwaitWaiting(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return waiting_ >= count; });
    }
    std::size_t MostWaiting() {
        std::lock_guard lock(mutex_);
        return mostWaiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    std::size_t waiting_ = 0;
    std::size_t mostWaiting_ = 0;
};

struct Request {
    std::string name;
    TLookupHandle handle = 0;
    bool cancelled = false;
    alignas(HostEnt) unsigned char buffer[kBufferSize];
};

class PosixSlowLookupTest : public ::testing::Test {
protected:
    PosixSlowLookupTest() : previous_(posix::ReplaceNameResolver(&Gate::Resolve)) {
        Gate::Instance().Close();
    }
    ~PosixSlowLookupTest() override {
        Gate::Instance().Open();
        posix::ReplaceNameResolver(previous_);
    }

    const Message* Completion(TLookupHandle handle) const {
        for (const Message& message : recorder.messages) {
            if (message.msg == kLookupMsg && message.wParam == handle) {
                return &message;
            }
        }
        return nullptr;
    }

    PosixLibrary library;
    Recorder recorder;

private:
    posix::NameResolver previous_;
};

TEST_F(PosixSlowLookupTest, ManyWaitingLookupsShareAFewThreadsAndAllComplete) {
    const std::size_t threadsBefore = ThreadCount();
    std::array<Request, 4 * posix::kLookupThreads> requests;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        Request& request = requests[i];
        request.name = "slow-" + std::to_string(i) + ".example";
        std::memset(request.buffer, kUntouched, sizeof request.buffer);
        request.handle =
            ws::WSAAsyncGetHostByName(recorder.Target(), kLookupMsg, request.name.c_str(),
                                      reinterpret_cast<char*>(request.buffer), kBufferSize);
        ASSERT_NE(request.handle, 0u);
    }
    // Some while their resolver runs, the others while they wait for a thread.
    for (std::size_t i = 1; i < requests.size(); i += 3) {
        EXPECT_EQ(ws::WSACancelAsyncRequest(requests[i].handle), 0);
        requests[i].cancelled = true;
    }

    ASSERT_TRUE(Gate::Instance().AwaitWaiting(posix::kLookupThreads));
    EXPECT_LE(ThreadCount(), threadsBefore + posix::kLookupThreads);
    Gate::Instance().Open();

    ASSERT_TRUE(RunUntil([&] {
        for (const Request& request : requests) {
            if (!request.cancelled && Completion(request.handle) == nullptr) {
                return false;
            }
        }
        return true;
    }));
    // Once the helper threads are gone, any late completion is queued on the loop.
    ASSERT_TRUE(RunUntil([&] { return ThreadCount() <= threadsBefore; }));
    Settle();

    EXPECT_LE(Gate::Instance().MostWaiting(), posix::kLookupThreads);
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        if (request.cancelled) {
            EXPECT_EQ(Completion(request.handle), nullptr);
            EXPECT_EQ(std::count(std::begin(request.buffer), std::end(request.buffer), kUntouched),
                      kBufferSize);
            continue;
        }
        ASSERT_NE(Completion(request.handle), nullptr);
        EXPECT_EQ(Completion(request.handle)->lParam, 0);
        const auto* host = reinterpret_cast<const HostEnt*>(request.buffer);
        EXPECT_STREQ(host->h_name, request.name.c_str());
    }
}

} // namespace
} // namespace corvex::net::posixtest
