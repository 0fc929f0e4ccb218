#include "FrameCatchUp.h"

#include "net/loop/EventLoop.h"

#include <chrono>

namespace corvex::e2e {

ScreenImage FrameImage(const viewer::FrameBitmap& frame) {
    ScreenImage image;
    image.width = frame.Width();
    image.height = frame.Height();
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            image.pixels.push_back(frame.GetPixel(x, y));
    return image;
}

void ConnectToServer(viewer::TCorvexVNCViewer& viewer, const VncTestServer& server,
                     const std::string& password) {
    viewer.SetServer("127.0.0.1");
    viewer.SetPort(server.Port());
    viewer.SetPassword(password);
    viewer.SetFrameUpdateDelay(20);
    viewer.SetRequestFreames(true);
    viewer.Connect();
}

bool FrameCatchesUp(viewer::TCorvexVNCViewer& viewer, const VncTestServer& server,
                    const TempDir& dir, bool eightBit, Difference& last) {
    auto& loop = net::EventLoop::Current();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            loop.RunOnce(std::chrono::milliseconds(10));
        const auto screen = CaptureScreen(server.DisplayName(), dir.Path("screen.xwd"));
        if (!screen || viewer.Frame() == nullptr || viewer.UpdatesCompleted() == 0)
            continue;
        const ScreenImage frame = FrameImage(*viewer.Frame());
        last = eightBit ? Compare(frame, *screen, 37, 37, 85) : Compare(frame, *screen);
        if (last.count == 0)
            return true;
    }
    return false;
}

} // namespace corvex::e2e
