// libvncclient, a decoder written apart from this project, must rebuild the generator's final
// frame from every generated stream served over loopback: that proves the encoders, the
// stream server's handshake and the framing. It must also rebuild the recorded streams'
// reference frames.

#include "reference/LibVncClientPeer.h"
#include "reference/PlainRecvLoop.h"
#include "streams/RecordedStream.h"
#include "streams/StreamGenerator.h"

#include <gtest/gtest.h>
#include <ostream>

namespace corvex::bench {
namespace {

struct Case {
    const char* encoding;
    support::StreamFormat format;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.encoding << " at " << int{c.format.bitsPerPixel} << " bits per pixel";
}

class GeneratedStreamTest : public ::testing::TestWithParam<Case> {};

// An odd size leaves partial Hextile tiles and CoRRE blocks at the right and bottom edges.
constexpr int Width = 1000;
constexpr int Height = 700;

TEST_P(GeneratedStreamTest, LibVncClientRebuildsTheFinalFrame) {
    const support::Stream stream =
        support::GenerateStream(GetParam().encoding, GetParam().format, Width, Height, 0);
    ASSERT_FALSE(stream.bytes.empty());
    const Reception received = ReceiveWithLibVncClient(stream);
    ASSERT_TRUE(received.ok) << received.error;
    EXPECT_EQ(received.frame.width, Width);
    EXPECT_EQ(received.frame.height, Height);
    EXPECT_TRUE(received.frame == stream.finalFrame);
}

TEST(PlainLoopTest, TakesEveryByte) {
    const support::Stream stream =
        support::GenerateStream("hextile", support::StreamFormat::EightBit332(), Width, Height, 0);
    const Reception received = ReceiveWithPlainLoop(stream);
    ASSERT_TRUE(received.ok) << received.error;
    EXPECT_EQ(received.bytes, stream.bytes.size());
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const support::StreamFormat& format :
         {support::StreamFormat::TrueColour32(), support::StreamFormat::EightBit332()}) {
        for (const char* encoding : {"raw", "copyrect", "rre", "corre", "hextile"})
            cases.push_back({encoding, format});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllEncodings, GeneratedStreamTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.encoding) +
                                    std::to_string(info.param.format.bitsPerPixel);
                         });

TEST(RecordedStreamTest, LibVncClientRebuildsTheRecordedFinalFrame) {
    const support::Stream stream =
        support::LoadRecordedStream(CORVEX_STREAMS_DIR, "xvnc-hextile-8");
    EXPECT_EQ(stream.width, 1024);
    EXPECT_EQ(stream.format.bitsPerPixel, 8);
    EXPECT_EQ(stream.format.blueShift, 6);
    const Reception received = ReceiveWithLibVncClient(stream);
    ASSERT_TRUE(received.ok) << received.error;
    EXPECT_TRUE(received.frame == stream.finalFrame);
}

// The ZRLE streams' reference frames are libvncclient's; this keeps the files, the loader and
// the replay consistent with them.
class RecordedZrleStreamTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedZrleStreamTest, LibVncClientRebuildsTheRecordedFinalFrame) {
    const support::Stream stream = support::LoadRecordedStream(CORVEX_STREAMS_DIR, GetParam());
    EXPECT_EQ(stream.encoding, "zrle");
    const Reception received = ReceiveWithLibVncClient(stream);
    ASSERT_TRUE(received.ok) << received.error;
    EXPECT_EQ(support::DifferingPixels(received.frame, stream.finalFrame), 0u);
}

INSTANTIATE_TEST_SUITE_P(RecordedServers, RecordedZrleStreamTest,
                         ::testing::ValuesIn(support::RecordedZrleStreamNames()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST(RecordedStreamTest, AMissingStreamIsReported) {
    EXPECT_THROW(support::LoadRecordedStream(CORVEX_STREAMS_DIR, "no-such-stream"),
                 std::runtime_error);
}

} // namespace
} // namespace corvex::bench
