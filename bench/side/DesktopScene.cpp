/*
 * Draws the benchmark desktop on an X display. The constructor opens one connection and paints the
 * background, the marker and the probe, and FlipProbe repaints the probe through that same
 * connection. StartAnimation runs Animate on a thread with its own display connection. Animate
 * prebuilds eight pattern images and cycles through them at a fixed rate, stamping the counter
 * patch into each before it is drawn. The thread runs until animating_ is cleared; StopAnimation
 * and the destructor clear the flag and join the thread.
 */
#include "side/DesktopScene.h"

#include "side/SceneColours.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <array>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace corvex::bench {

namespace {

// The number of distinct pattern images, built once and reused cyclically.
constexpr int Patterns = 8;
// Side of a pattern cell in pixels.
constexpr int Square = 16;
constexpr std::array<std::uint32_t, 6> Palette = {0xE04030, 0x30A050, 0x3060D0,
                                                  0xF0C020, 0x8040B0, 0x20B0C0};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

// The colour is set as the raw pixel value of the root window's default GC.
void Fill(Display* display, const Area& area, std::uint32_t colour) {
    const int screen = DefaultScreen(display);
    const GC gc = DefaultGC(display, screen);
    XSetForeground(display, gc, colour);
    XFillRectangle(display, RootWindow(display, screen), gc, area.x, area.y,
                   static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
}

// Pattern n of the animated area: squares shifted by n steps with a little texture, so that
// every frame changes every pixel and does not compress to nothing.
ImagePtr MakePattern(Display* display, const Area& area, int n) {
    const auto size = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
    // Allocated with malloc because XDestroyImage releases the image data with free once the image
    // owns it.
    auto* pixels = static_cast<std::uint32_t*>(std::malloc(size * sizeof(std::uint32_t)));
    if (pixels == nullptr)
        return nullptr;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            // For n=1 at (0,0): (0+3)/16 + 2*((0+2)/16) + 1 = 1, giving Palette[1]. At x=13,
            // (13+3)/16 = 1, so the cell becomes 2.
            const int cell = (x + 3 * n) / Square + 2 * ((y + 2 * n) / Square) + n;
            // The 4-bit texture times 0x010101 flips the same low bits in all three channels, e.g.
            // (1*7)&15 = 7 gives an XOR with 0x070707.
            const std::uint32_t texture = static_cast<std::uint32_t>((x * 7 + y * 13) & 0x0F);
            pixels[static_cast<std::size_t>(y) * area.width + x] =
                Palette[static_cast<std::size_t>(cell) % Palette.size()] ^ (texture * 0x010101);
        }
    const int screen = DefaultScreen(display);
    // Uses the default visual and depth, 32-bit padding, and 0 bytes per line so Xlib computes the
    // line length. On success the image owns pixels.
    ImagePtr image(XCreateImage(display, DefaultVisual(display, screen),
                                static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                reinterpret_cast<char*>(pixels), static_cast<unsigned>(area.width),
                                static_cast<unsigned>(area.height), 32, 0));
    // The image was not created, so nothing else will free the buffer.
    if (image == nullptr)
        std::free(pixels);
    return image;
}

void SetCounter(XImage& image, int counter) {
    // The counter wraps at 64 values; frame 70 shows counter colour 6.
    const std::uint32_t colour = CounterColour(counter % CounterValues);
    const Area patch = DesktopScene::CounterPatch({0, 0, image.width, image.height});
    // The patch is taken at the image's own origin and clipped to the image, so an area smaller
    // than 24x24 still works.
    for (int y = 0; y < patch.height && y < image.height; ++y)
        for (int x = 0; x < patch.width && x < image.width; ++x)
            XPutPixel(&image, x, y, colour);
}

void Animate(const std::string& name, Area area, int framesPerSecond,
             const std::atomic<bool>& animating) {
    // A separate connection for this thread; the constructor's connection is not used here.
    const DisplayPtr display(XOpenDisplay(name.c_str()));
    if (display == nullptr)
        return;
    std::vector<ImagePtr> patterns;
    for (int n = 0; n < Patterns; ++n) {
        patterns.push_back(MakePattern(display.get(), area, n));
        // Returning early ends the thread without drawing; images already made are freed with the
        // vector.
        if (patterns.back() == nullptr)
            return;
    }
    const int screen = DefaultScreen(display.get());
    // For example, 25 fps gives 40,000 µs per frame.
    const auto period = std::chrono::microseconds(1000000 / framesPerSecond);
    auto next = std::chrono::steady_clock::now();
    // The flag is checked once per frame, so a stop takes effect after the current frame's sleep.
    for (int frame = 0; animating; ++frame) {
        XImage& image = *patterns[static_cast<std::size_t>(frame % Patterns)];
        // The counter is written into the reused pattern image. Frame 8 therefore draws pattern 0
        // again, but with counter 8.
        SetCounter(image, frame);
        XPutImage(display.get(), RootWindow(display.get(), screen),
                  DefaultGC(display.get(), screen), &image, 0, 0, area.x, area.y,
                  static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
        XSync(display.get(), False);
        // next advances from its own previous value rather than from now, so a late frame shortens
        // the following sleep instead of shifting all later frames.
        next += period;
        std::this_thread::sleep_until(next);
    }
}

} // namespace

struct DesktopScene::Connection {
    DisplayPtr display;
};

DesktopScene::DesktopScene(const std::string& display)
    : display_(display), connection_(new Connection{DisplayPtr(XOpenDisplay(display.c_str()))}) {
    Display* x = connection_->display.get();
    if (x == nullptr)
        return;
    const int screen = DefaultScreen(x);
    // The background is painted first so the marker and probe are drawn over it.
    Fill(x, {0, 0, DisplayWidth(x, screen), DisplayHeight(x, screen)}, BackgroundColour);
    Fill(x, Marker, MarkerColour);
    Fill(x, Probe, ProbeColours[0]);
    XSync(x, False);
}

DesktopScene::~DesktopScene() {
    StopAnimation();
}

bool DesktopScene::Open() const {
    return connection_->display != nullptr;
}

void DesktopScene::FlipProbe(int colour) {
    Display* x = connection_->display.get();
    // Only the lowest bit of colour selects one of the two probe colours.
    Fill(x, Probe, ProbeColours[colour & 1]);
    XSync(x, False);
}

void DesktopScene::StartAnimation(const Area& area, int framesPerSecond) {
    // Joining any earlier thread first keeps at most one animation running.
    StopAnimation();
    animating_ = true;
    // The display name is copied into the thread. animating_ is passed by reference, so the thread
    // must be joined before the object is destroyed, which the destructor does.
    animation_ = std::thread(Animate, display_, area, framesPerSecond, std::cref(animating_));
}

void DesktopScene::StopAnimation() {
    animating_ = false;
    if (animation_.joinable())
        animation_.join();
}

} // namespace corvex::bench
