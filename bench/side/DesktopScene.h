#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace corvex::bench {

// An area of the server's desktop.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The desktop the viewers watch, drawn on the server's X display: a grey background with a
// marker square at its top-left corner, a probe square whose colour flips on demand, and an
// animation of one area at a fixed rate: a moving pattern with a counter patch in its
// top-left corner that changes with every frame.
class DesktopScene {
public:
    static constexpr Area Marker{0, 0, 16, 16};
    static constexpr Area Probe{40, 8, 48, 48};

    explicit DesktopScene(const std::string& display);
    ~DesktopScene();
    DesktopScene(const DesktopScene&) = delete;
    DesktopScene& operator=(const DesktopScene&) = delete;

    bool Open() const;
    // Paints the probe in one of its two colours and waits until the server has it.
    void FlipProbe(int colour);
    // Animates the area (at most one at a time) until StopAnimation.
    void StartAnimation(const Area& area, int framesPerSecond);
    void StopAnimation();
    // Where the counter of the animated area is shown.
    static Area CounterPatch(const Area& animated) { return {animated.x, animated.y, 24, 24}; }

private:
    struct Connection;

    std::string display_;
    std::unique_ptr<Connection> connection_;
    std::atomic<bool> animating_{false};
    std::thread animation_;
};

} // namespace corvex::bench
