// The debug log: an exception the socket drops by design leaves one line when the log is on,
// and none when it is off.

#include "net/base/DebugLog.h"

#include "support/USocketTestSupport.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::net::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A connected socket without OnBgException meets an exception inside a notification: it is
// aborted without a message.
void AbortWithoutAHandler() {
    ConnectedPair pair;
    EventLoop::Current().Post(pair.socket.NotifyWindow(), Message{MsgTestException, 0, 0, 0});
    ASSERT_TRUE(RunUntil([&] { return pair.socket.State() == wsClosed; }));
}

std::vector<std::string> LinesOfAnAbort(bool logOn) {
    std::vector<std::string> lines;
    {
        const ScopedDebugLogCapture capture(
            logOn, [&](std::string_view line) { lines.emplace_back(line); });
        AbortWithoutAHandler();
    }
    return lines;
}

TEST(DebugLogTest, OnItTracesTheDroppedExceptionWithWhereAndWhat) {
    EXPECT_THAT(LinesOfAnAbort(true),
                ElementsAre("corvex-net: discarded in TCustomUSocket::HandleBgException: "
                            "Test exception in USocket"));
}

TEST(DebugLogTest, OffItWritesNothing) {
    EXPECT_THAT(LinesOfAnAbort(false), IsEmpty());
}

// The variable is read once, so the check runs in a fresh copy of this program.
TEST(DebugLogDeathTest, TheEnvironmentVariableSwitchesTheLogOnToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("CORVEX_DEBUG_LOG", "1", 1);
            AbortWithoutAHandler();
            std::_Exit(DebugLogOn() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "corvex-net: discarded in TCustomUSocket::HandleBgException: Test exception in USocket\n");
}

} // namespace
} // namespace corvex::net::test
