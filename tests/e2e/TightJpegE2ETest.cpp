// Tight with JPEG from real servers showing a photo-like desktop: the frame is within a PSNR
// of 30 dB of the server's screen, and JPEG really was used (the frame is not exact); without
// a quality the same desktop arrives exact.

#include "PhotoDesktop.h"
#include "ProbeSupport.h"
#include "ScreenImage.h"
#include "xservers/X11vncServer.h"
#include "xservers/XvncServer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvex::e2e {
namespace {

struct JpegCase {
    const char* name;
    const VncServerKind* server;
    const char* quality; // nullptr: --lossless, no JPEG
};

void PrintTo(const JpegCase& c, std::ostream* out) {
    *out << c.name;
}

// Compares only the low 24 bits of each pixel, one byte per channel, so both images must hold the
// same number of pixels. The mean squared error is taken over 3 × pixels channel values, and PSNR
// = 10·log10(255² / mse). For example, mse 65.025 gives 65025 / 65.025 = 1000, which is 30 dB.
double Psnr(const ScreenImage& a, const ScreenImage& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = static_cast<double>((a.pixels[i] >> shift) & 255u) -
                             static_cast<double>((b.pixels[i] >> shift) & 255u);
            squares += d * d;
        }
    }
    const double mse = squares / (3.0 * static_cast<double>(a.pixels.size()));
    // Identical images would give an infinite PSNR, so 99 dB is returned in its place.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class TightJpegE2ETest : public ::testing::TestWithParam<JpegCase> {};

TEST_P(TightJpegE2ETest, FrameIsCloseToTheScreen) {
    const JpegCase& c = GetParam();
    if (!c.server->available())
        GTEST_SKIP() << c.server->programs << " are needed (scripts/setup.sh installs them)";
    // The handle stays in started for the whole test, and server refers into it.
    const auto started = c.server->start({.width = 640, .height = 480, .depth = 24});
    const VncTestServer& server = *started;
    ASSERT_TRUE(server.Running());
    TempDir dir;
    const auto photo = ShowPhoto(server, dir);
    std::vector<std::string> args = {"--encoding", "tight", "--timeout",
                                     "60",         "--out", dir.Path("frame.ppm")};
    // A quality and --lossless are never passed together; the case's quality chooses between them.
    if (c.quality != nullptr)
        args.insert(args.end(), {"--quality", c.quality});
    else
        args.emplace_back("--lossless");
    args.insert(args.end(), {"127.0.0.1", std::to_string(server.Port())});
    const ProbeRun run = RunProbe(dir, args);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto frame = ReadPpm(dir.Path("frame.ppm"));
    // The screen is captured after the probe has finished, so the frame is compared with what is
    // shown at that point.
    const auto screen = CaptureScreen(server.DisplayName(), dir.Path("screen.xwd"));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(screen);
    // Psnr reads b.pixels[i] for every index of a, so equal sizes must hold before it is called.
    ASSERT_EQ(frame->pixels.size(), screen->pixels.size());
    const Difference d = Compare(*frame, *screen);
    if (c.quality == nullptr) {
        EXPECT_EQ(d.count, 0) << "first difference at " << d.firstX << "," << d.firstY;
        return;
    }
    // A lossy frame must differ in at least one pixel, which shows JPEG was used; it must then
    // still reach the 30 dB floor.
    EXPECT_GT(d.count, 0) << "no pixel changed: was JPEG used?";
    const double psnr = Psnr(*frame, *screen);
    EXPECT_GE(psnr, 30.0);
    RecordProperty("psnr", std::to_string(psnr));
}

// Each case's name becomes its test name through the lambda.
INSTANTIATE_TEST_SUITE_P(Servers, TightJpegE2ETest,
                         ::testing::Values(JpegCase{"xvnc_lossless", &XvncKind, nullptr},
                                           JpegCase{"xvnc_quality_9", &XvncKind, "9"},
                                           JpegCase{"xvnc_quality_5", &XvncKind, "5"},
                                           JpegCase{"xvnc_quality_2", &XvncKind, "2"},
                                           JpegCase{"x11vnc_lossless", &X11vncKind, nullptr},
                                           JpegCase{"x11vnc_quality_9", &X11vncKind, "9"},
                                           JpegCase{"x11vnc_quality_5", &X11vncKind, "5"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::e2e
