#include "SessionHarness.h"
#include "viewer/FrameBitmap.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace corvex::viewer::test {
namespace {

const std::string StreamsDir = CORVEX_STREAMS_DIR;

Bytes Unpack(const std::string& path) {
    Bytes out;
    const std::string command = "xz -dc '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0)
        out.insert(out.end(), chunk, chunk + n);
    return out;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number after "key": in text, searching from the given position.
long JsonNumber(const std::string& text, const std::string& key, std::size_t from = 0) {
    const std::size_t at = text.find("\"" + key + "\"", from);
    if (at == std::string::npos)
        return -1;
    return std::stol(text.substr(text.find(':', at) + 1));
}

std::string JsonString(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\"" + key + "\"");
    const std::size_t open = text.find('"', text.find(':', at) + 1);
    return text.substr(open + 1, text.find('"', open + 1) - open - 1);
}

PixelFormat JsonFormat(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\"" + key + "\"");
    PixelFormat f;
    f.bitsPerPixel = static_cast<std::uint8_t>(JsonNumber(text, "bpp", at));
    f.depth = static_cast<std::uint8_t>(JsonNumber(text, "depth", at));
    f.bigEndian = static_cast<std::uint8_t>(JsonNumber(text, "big_endian", at));
    f.trueColour = static_cast<std::uint8_t>(JsonNumber(text, "true_colour", at));
    f.redMax = static_cast<std::uint16_t>(JsonNumber(text, "rmax", at));
    f.greenMax = static_cast<std::uint16_t>(JsonNumber(text, "gmax", at));
    f.blueMax = static_cast<std::uint16_t>(JsonNumber(text, "bmax", at));
    f.redShift = static_cast<std::uint8_t>(JsonNumber(text, "rshift", at));
    f.greenShift = static_cast<std::uint8_t>(JsonNumber(text, "gshift", at));
    f.blueShift = static_cast<std::uint8_t>(JsonNumber(text, "bshift", at));
    return f;
}

TVNCCodec CodecNamed(const std::string& name) {
    if (name == "raw")
        return vncRAW;
    if (name == "copyrect")
        return vncCopyRect;
    if (name == "rre")
        return vncRRE;
    if (name == "corre")
        return vncCoRRE;
    return vncHextile;
}

struct Ppm {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

Ppm ParsePpm(const Bytes& file) {
    Ppm ppm;
    std::string header(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 64));
    std::istringstream in(header);
    std::string magic;
    int maxValue = 0;
    in >> magic >> ppm.width >> ppm.height >> maxValue;
    if (magic != "P6" || maxValue != 255)
        return {};
    const auto start = static_cast<std::size_t>(in.tellg()) + 1;
    ppm.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
    return ppm;
}

class SessionStreamReplayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SessionStreamReplayTest, FinalFrameEqualsTheRecordedOne) {
    const std::string name = GetParam();
    const std::string json = ReadText(StreamsDir + "/" + name + ".json");
    ASSERT_FALSE(json.empty()) << "missing " << name << ".json";
    const int width = static_cast<int>(JsonNumber(json, "width"));
    const int height = static_cast<int>(JsonNumber(json, "height"));
    const PixelFormat streamFormat = JsonFormat(json, "pixel_format");
    const PixelFormat serverFormat = JsonFormat(json, "server_pixel_format");
    const Bytes stream = Unpack(StreamsDir + "/" + name + ".rfb.xz");
    const Ppm expected = ParsePpm(Unpack(StreamsDir + "/" + name + ".final.ppm.xz"));
    ASSERT_EQ(static_cast<long>(stream.size()), JsonNumber(json, "bytes"));
    ASSERT_EQ(expected.width, width);
    ASSERT_EQ(expected.height, height);

    ScriptedSession s;
    s.viewer.SetCodec(CodecNamed(JsonString(json, "encoding")));
    if (!(streamFormat == serverFormat))
        s.viewer.SetPixelFormat(VNC8Bit);
    ASSERT_TRUE(s.StartRunning(width, height, serverFormat));
    ASSERT_EQ(s.viewer.ActivePixelFormat(), streamFormat);
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_EQ(static_cast<long>(s.viewer.UpdatesCompleted()), JsonNumber(json, "updates"));
    EXPECT_FALSE(s.Closed());
    EXPECT_EQ(s.viewer.RecvBuffer().RecvCount(), 0u);

    const FrameBitmap& frame = *s.viewer.Frame();
    long differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            const std::uint32_t want =
                expected.rgb[i] | (expected.rgb[i + 1] << 8) | (expected.rgb[i + 2] << 16);
            if (frame.GetPixel(x, y) != want && differing++ == 0)
                ADD_FAILURE() << "first difference at " << x << "," << y;
        }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(RecordedServers, SessionStreamReplayTest,
                         ::testing::Values("xvnc-raw-32", "xvnc-copyrect-32", "xvnc-rre-32",
                                           "xvnc-hextile-32", "xvnc-hextile-8", "x11vnc-corre-32"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

} // namespace
} // namespace corvex::viewer::test
