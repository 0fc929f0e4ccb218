/*
 * Helpers that let window tests check pixels and clicks end to end. A picture whose colours encode
 * their own positions goes out through the scripted server and is read back from the screen or
 * matched with the pointer events the server received. The waiting helpers poll Qt's event loop,
 * through WaitUntil or a 10 ms timer, until an update, click, menu or settled window appears.
 */
#include "WindowTestSupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace corvex::shell::test {

// The column goes in the bits above 12 and the row in the low 12, so both must stay under 4096.
// Pixel (37, 15) becomes 0x2500F, and CodedPlace(0x2500F) gives back (37, 15).
std::uint32_t CodedPixel(int x, int y) {
    return (static_cast<std::uint32_t>(x) << 12) | static_cast<std::uint32_t>(y);
}

QPoint CodedPlace(QRgb colour) {
    const std::uint32_t rgb = colour & 0xFFFFFFu;
    return {static_cast<int>(rgb >> 12), static_cast<int>(rgb & 0xFFFu)};
}

bool SendCodedPicture(ScriptedRfbServer& server, const viewer::TCorvexVNCViewer& control, int width,
                      int height) {
    constexpr int BandRows = 128;
    // Each band waits for its own completed update before the next is written. A 240-row frame
    // goes as rows 0 to 127, then 128 to 239.
    for (int top = 0; top < height; top += BandRows) {
        const int rows = std::min(BandRows, height - top);
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
        for (int y = top; y < top + rows; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(CodedPixel(x, y));
            }
        }
        const std::uint64_t before = control.UpdatesCompleted();
        server.SendRawRect(0, top, width, rows, pixels);
        if (!WaitUntil([&] { return control.UpdatesCompleted() > before; })) {
            return false;
        }
    }
    return true;
}

namespace {

constexpr std::uint8_t PointerEventType = 5;
constexpr std::uint8_t LeftButton = 0x01;

} // namespace

std::size_t PointerEventCount(const ScriptedRfbServer& server) {
    return server.MessagesOfType(PointerEventType).size();
}

QPoint ClickReached(const ScriptedRfbServer& server, std::size_t before) {
    QPoint reached(-1, -1);
    const bool pressed = WaitUntil([&] {
        const std::vector<ClientMessage> sent = server.MessagesOfType(PointerEventType);
        for (std::size_t i = before; i < sent.size(); ++i) {
            // Byte 1 is the button mask and bytes 2 and 4 hold the position, as in the RFB pointer
            // event. The first pressed event after before is the one taken.
            if ((sent[i].bytes[1] & LeftButton) != 0) {
                reached = QPoint(ReadU16(sent[i].bytes, 2), ReadU16(sent[i].bytes, 4));
                return true;
            }
        }
        return false;
    });
    const bool released = pressed && WaitUntil([&] {
                              const std::vector<ClientMessage> sent =
                                  server.MessagesOfType(PointerEventType);
                              // The click counts only once the newest pointer event has the left
                              // button up again.
                              return (sent.back().bytes[1] & LeftButton) == 0;
                          });
    return released ? reached : QPoint(-1, -1);
}

QPoint PlaceShownAt(const QWidget& window, QPoint at) {
    const QPoint global = window.mapToGlobal(at);
    const QImage shot = window.screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.isNull() ? QPoint(-1, -1) : CodedPlace(shot.pixel(0, 0));
}

QMargins FrameMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

QPoint FramePosition(const QWidget& window) {
    const QMargins frame = FrameMargins(window);
    return window.geometry().topLeft() - QPoint(frame.left(), frame.top());
}

ShownMenuEntry UseMenuEntry(const std::function<void()>& open, const QString& caption,
                            bool choose) {
    ShownMenuEntry entry;
    QTimer poll;
    // The timer fires only inside an event loop run by open, so the entry is read only if the
    // popup shows before open returns. If several visible entries have the caption, the last one
    // wins.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && action->text() == caption) {
                entry = {true, action->isCheckable(), action->isChecked()};
                if (choose) {
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                }
            }
        }
        // Clicking the entry may already have closed the menu.
        if (menu->isVisible()) {
            menu->close();
        }
    });
    poll.start(10);
    open();
    return entry;
}

bool Settled(const QWidget& window) {
    constexpr int StillMilliseconds = 400;
    QRect last;
    QElapsedTimer still;
    return WaitUntil([&] {
        const QRect now = window.geometry();
        const bool framed = FrameMargins(window).top() > 0;
        // Any move, resize or missing title bar restarts the 400 ms stillness clock.
        if (now != last || !framed) {
            last = now;
            still.start();
            return false;
        }
        return still.elapsed() >= StillMilliseconds;
    });
}

} // namespace corvex::shell::test
