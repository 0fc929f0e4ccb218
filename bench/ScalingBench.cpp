// Repaint time of a whole 1920 x 1080 frame shrunk to 1280 x 720, drawn smooth (filtered)
// and nearest-pixel by the viewer window's own stretched drawing, onto an image in the
// window's pixel format. The two alternate repaint by repaint, so that a busy machine slows
// both alike; the median and the fastest repaint of each, and their ratios, are printed.

#include "CommandLine.h"
#include "shell/viewer/StretchDrawing.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace corvex::bench;
using corvex::shell::DrawStretched;

namespace {

constexpr QSize Frame(1920, 1080);
constexpr QSize View(1280, 720);
constexpr double Target = 2.0; // smooth within this many times nearest

struct Options {
    int runs = 9;
    int repaints = 30;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    ParseOptions(argc, argv, "[--runs N] [--repaints N]",
                 {{"--runs", [&](const char* v) { options.runs = AtLeastOne(v); }},
                  {"--repaints", [&](const char* v) { options.repaints = AtLeastOne(v); }}});
    return options;
}

// A desktop-like frame: a gradient with one-pixel lines and dots, as text and window edges
// have them.
QImage DesktopFrame() {
    QImage frame(Frame, QImage::Format_RGB32);
    for (int y = 0; y < Frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < Frame.width(); ++x) {
            const bool ink = (y % 16 < 10) && ((x * 7 + y * 3) % 5 == 0 || y % 16 == 9);
            row[x] = ink ? qRgb(20, 20, 20)
                         : qRgb(x * 255 / Frame.width(), 200, y * 255 / Frame.height());
        }
    }
    return frame;
}

// Seconds for one repaint.
double RepaintSeconds(const QImage& frame, QImage& view, bool smooth) {
    const auto start = std::chrono::steady_clock::now();
    {
        QPainter painter(&view);
        DrawStretched(painter, frame, QRect(QPoint(0, 0), Frame), QRect(QPoint(0, 0), View),
                      smooth);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The median and the fastest of a mode's repaints, in milliseconds. On a busy machine the
// fastest is the one least disturbed by other work.
struct Summary {
    double median = 0;
    double fastest = 0;
};

Summary Summarise(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return {seconds[seconds.size() / 2] * 1000, seconds.front() * 1000};
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    const QImage frame = DesktopFrame();
    QImage view(View, QImage::Format_RGB32);
    std::vector<double> nearest;
    std::vector<double> smooth;
    RepaintSeconds(frame, view, false); // warm-up
    RepaintSeconds(frame, view, true);
    for (int i = 0; i < options.runs * options.repaints; ++i) {
        nearest.push_back(RepaintSeconds(frame, view, false));
        smooth.push_back(RepaintSeconds(frame, view, true));
    }
    const Summary n = Summarise(nearest);
    const Summary s = Summarise(smooth);
    // Judged on the fastest: the medians move with the machine's load.
    const double ratio = s.fastest / n.fastest;
    std::printf("repaint of %dx%d shrunk to %dx%d, %d repaints each, alternating\n", Frame.width(),
                Frame.height(), View.width(), View.height(), options.runs * options.repaints);
    std::printf("  nearest  median %8.3f ms  fastest %8.3f ms\n", n.median, n.fastest);
    std::printf("  smooth   median %8.3f ms  fastest %8.3f ms\n", s.median, s.fastest);
    std::printf("  smooth / nearest  fastest %.2f (target within %.1f: %s), medians %.2f\n", ratio,
                Target, ratio <= Target ? "met" : "missed", s.median / n.median);
    return 0;
}
