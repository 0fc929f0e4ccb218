/*
 * Replays whole recorded server streams through a scripted session and checks the final frame
 * against the one recorded with them. Each stream's name is a test parameter, and the three
 * instantiations take their names from the plain, ZRLE and Tight recording lists. When a stream
 * was recorded in a format other than the server's own, the viewer asks for 8 bits. The test then
 * checks that the active format equals the recorded one before delivering.
 */
#include "rfb/ScriptedSession.h"
#include "streams/BitmapFrame.h"
#include "streams/ReaderReplay.h"
#include "streams/RecordedStream.h"
#include "viewer/FrameBitmap.h"

#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

class SessionStreamReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SessionStreamReplayTest, FinalFrameEqualsTheRecordedOne) {
    const support::Stream stream = support::LoadRecordedStream(CORVEX_STREAMS_DIR, GetParam());
    const PixelFormat streamFormat = support::ViewerFormat(stream.format);
    const PixelFormat serverFormat = support::ViewerFormat(stream.serverFormat);

    ScriptedSession s;
    s.viewer.SetCodec(support::ViewerCodec(stream.encoding));
    // The only switch this test can make is to 8 bits; the ActivePixelFormat assertion fails for
    // any recorded format that switch does not reach.
    if (!(streamFormat == serverFormat))
        s.viewer.SetPixelFormat(VNC8Bit);
    ASSERT_TRUE(s.StartRunning(stream.width, stream.height, serverFormat));
    ASSERT_EQ(s.viewer.ActivePixelFormat(), streamFormat);
    ASSERT_TRUE(s.Deliver(stream.bytes));
    // The update count, an empty receive buffer and an open session together show that the stream
    // was consumed exactly.
    EXPECT_EQ(s.viewer.UpdatesCompleted(), stream.updates);
    EXPECT_FALSE(s.Closed());
    EXPECT_EQ(s.viewer.RecvBuffer().RecvCount(), 0u);

    // Both frames are compared as RGB, and not one pixel may differ.
    EXPECT_EQ(support::DifferingPixels(support::RgbFrameOf(*s.viewer.Frame()), stream.finalFrame),
              0u);
}

std::string StreamTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    // gtest test names may hold only letters, digits and underscores, so hyphens in stream names
    // become underscores.
    for (char& c : n)
        if (c == '-')
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(RecordedServers, SessionStreamReplayTest,
                         ::testing::ValuesIn(support::RecordedStreamNames()), StreamTestName);
INSTANTIATE_TEST_SUITE_P(RecordedZrleServers, SessionStreamReplayTest,
                         ::testing::ValuesIn(support::RecordedZrleStreamNames()), StreamTestName);
INSTANTIATE_TEST_SUITE_P(RecordedTightServers, SessionStreamReplayTest,
                         ::testing::ValuesIn(support::RecordedTightStreamNames()), StreamTestName);

} // namespace
} // namespace corvex::viewer::test
