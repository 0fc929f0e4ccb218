/*
 * Drives a connected viewer session against a scripted RFB server and checks what the widget shows
 * and what it sends. Pictures are painted by sending whole-frame rectangles built from pixel
 * functions, and viewport screenshots are then compared pixel by pixel with the same functions.
 * Input tests read back the client messages the server recorded, by RFB message type (2
 * SetEncodings, 4 KeyEvent, 5 PointerEvent, 6 ClientCutText), and compare the decoded keysyms,
 * button masks or text with exact expected sequences. Each test uses WaitUntil for the server or
 * control to catch up before it asserts.
 */
#include "qt/ShellTestSupport.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// A picture whose every pixel differs from its neighbours: 0x00RRGGBB.
std::uint32_t PatternPixel(int x, int y) {
    // Red is x*7, green y*5 and blue x+y, each taken modulo 256; for example (3, 2) gives red 21,
    // green 10, blue 5, which is 0x150A05.
    return static_cast<std::uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 |
                                      ((x + y) & 0xFF));
}

// Solid 4 x 4 blocks, so that scaling by 3/4 maps each block onto 3 x 3 pixels.
std::uint32_t BlockPixel(int x, int y) {
    // Pixels (0..3, 0..3) all take PatternPixel(0, 0) and (4..7, 0..3) take PatternPixel(1, 0). At
    // 3/4 scale, screen column x shows block x/3; screen x 5 maps to source x 6, which lies in
    // block 1, and 5/3 is 1.
    return PatternPixel(x / 4, y / 4);
}

// A connected session of FrameWidth x FrameHeight that can paint the whole frame and grab what the
// viewport shows.
struct PaintedSession : ConnectedSession {
    PaintedSession() : ConnectedSession(FrameWidth, FrameHeight, "painted") {}

    // Sends the whole frame and waits until the control has it.
    bool SendFrame(std::uint32_t (*pixel)(int, int)) {
        // Rows are pushed top to bottom and left to right within each row, the order SendRect
        // expects for a FrameWidth-wide rectangle.
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < FrameHeight; ++y) {
            for (int x = 0; x < FrameWidth; ++x) {
                pixels.push_back(pixel(x, y));
            }
        }
        return SendRect(0, 0, FrameWidth, FrameHeight, pixels);
    }

    QImage Screenshot() {
        // Only the viewport is grabbed, so scroll bars are left out. RGB32 makes pixel() return
        // 0xFFRRGGBB.
        return View().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Counts the pixels of a screenshot that differ from the expected picture.
int Mismatches(const QImage& shot, const std::function<std::uint32_t(int, int)>& expected) {
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // The mask drops the 0xFF alpha byte that RGB32 adds, so the value can be compared
            // with a 0x00RRGGBB expectation.
            if ((shot.pixel(x, y) & 0xFFFFFFu) != expected(x, y)) {
                ++wrong;
            }
        }
    }
    return wrong;
}

TEST(ViewerWidgetTest, ShowsTheFrameBufferScrolledAndStretched) {
    PaintedSession session;
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(session.SendFrame(PatternPixel));
    ViewerWidget& view = session.View();
    // With the viewport exactly the frame's size, screenshot pixel (x, y) must be frame pixel (x,
    // y).
    ASSERT_EQ(view.viewport()->size(), QSize(FrameWidth, FrameHeight));
    EXPECT_EQ(Mismatches(session.Screenshot(), PatternPixel), 0);

    // Smaller than the frame: scroll bars, and the view shows the scrolled part.
    session.window->resize(200, 150);
    // The scroll bars appear only after the resize has been processed, so the test waits for them
    // before scrolling.
    ASSERT_TRUE(WaitUntil([&] { return view.horizontalScrollBar()->isVisible(); }));
    // The scroll values are frame pixels, so screenshot pixel (0, 0) must show frame pixel (70,
    // 40).
    view.horizontalScrollBar()->setValue(70);
    view.verticalScrollBar()->setValue(40);
    const QImage scrolled = session.Screenshot();
    EXPECT_EQ(scrolled.size(), view.viewport()->size());
    EXPECT_EQ(Mismatches(scrolled, [](int x, int y) { return PatternPixel(x + 70, y + 40); }), 0);

    // Stretched to three quarters, nearest-pixel: each 4 x 4 block becomes 3 x 3 pixels.
    ASSERT_TRUE(session.SendFrame(BlockPixel));
    // With nearest-pixel scaling each block keeps its exact colour; smooth scaling would blend the
    // colours at block edges and the comparison would fail.
    view.SetSmoothScaling(false);
    session.Control().SetStretch(true);
    session.window->resize(FrameWidth * 3 / 4, FrameHeight * 3 / 4);
    ASSERT_TRUE(WaitUntil(
        [&] { return view.viewport()->size() == QSize(FrameWidth * 3 / 4, FrameHeight * 3 / 4); }));
    // Stretching fits the whole frame into the viewport, so no scroll bar is left.
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(
        Mismatches(session.Screenshot(), [](int x, int y) { return PatternPixel(x / 3, y / 3); }),
        0);
}

TEST(ViewerWidgetTest, RepaintsEachDecodedRectangle) {
    PaintedSession session;
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(session.SendFrame(PatternPixel));
    // The completed-update count is read before sending, so the wait below can detect that the
    // control has decoded the new rectangle.
    const std::uint64_t before = session.Control().UpdatesCompleted();
    session.server.SendRawRect(10, 20, 30, 40, std::vector<std::uint32_t>(30 * 40, 0x00FF00u));
    ASSERT_TRUE(WaitUntil([&] { return session.Control().UpdatesCompleted() > before; }));
    EXPECT_EQ(Mismatches(session.Screenshot(),
                         [](int x, int y) {
                             // The 30 x 40 rectangle at (10, 20) covers x from 10 to 39 and y from
                             // 20 to 59; every other pixel must keep the first frame.
                             const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
                             return inside ? 0x00FF00u : PatternPixel(x, y);
                         }),
              0);
}

// The keysyms of the KeyEvents the server received, with their down flags.
std::vector<std::pair<std::uint32_t, bool>> KeyEvents(const ScriptedRfbServer& server) {
    std::vector<std::pair<std::uint32_t, bool>> keys;
    for (const ClientMessage& message : server.MessagesOfType(4)) {
        // In a KeyEvent message, byte 1 is the down flag and the keysym starts at byte 4.
        keys.emplace_back(ReadU32(message.bytes, 4), message.bytes[1] != 0);
    }
    return keys;
}

struct Pointer {
    int mask, x, y;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of events.
    bool operator==(const Pointer&) const = default;
};

std::vector<Pointer> PointerEvents(const ScriptedRfbServer& server) {
    std::vector<Pointer> events;
    for (const ClientMessage& message : server.MessagesOfType(5)) {
        // In a PointerEvent message, byte 1 is the button mask and the x and y positions start at
        // bytes 2 and 4.
        events.push_back({message.bytes[1], ReadU16(message.bytes, 2), ReadU16(message.bytes, 4)});
    }
    return events;
}

using Keys = std::vector<std::pair<std::uint32_t, bool>>;

TEST(ViewerWidgetTest, KeysReachTheServer) {
    ConnectedSession session(FrameWidth, FrameHeight, "keys");
    ASSERT_TRUE(session.Shown());
    ViewerWidget& view = session.View();
    ASSERT_TRUE(Activate(*session.window));
    view.setFocus();

    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Tab);  // claimed: it does not move the focus
    QTest::keyClick(&view, Qt::Key_Left); // claimed: it does not scroll
    QTest::keyClick(&view, Qt::Key_A);
    QTest::keyClick(&view, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(&view, Qt::Key_F13);
    QTest::keyClick(&view, Qt::Key_Exclam);
    // Tab was sent to the server instead of moving the focus away from the view.
    EXPECT_TRUE(view.hasFocus());
    // Each click gives a press and then a release. For Shift+A, a Shift press comes before the
    // capital's keysym and the Shift release after it. Keypad 5 gets a keysym of its own, distinct
    // from the digit's.
    const Keys expected{{0xFF0D, true}, {0xFF0D, false}, {0xFF09, true}, {0xFF09, false},
                        {0xFF51, true}, {0xFF51, false}, {0x61, true},   {0x61, false},
                        {0xFFE1, true}, {0x41, true},    {0x41, false},  {0xFFE1, false},
                        {0xFFB5, true}, {0xFFB5, false}, {0xFFCA, true}, {0xFFCA, false},
                        {0x21, true},   {0x21, false}};
    // The test waits for at least as many events and then compares the whole list, so any extra
    // event also fails the test.
    ASSERT_TRUE(WaitUntil([&] { return KeyEvents(session.server).size() >= expected.size(); }));
    EXPECT_EQ(KeyEvents(session.server), expected);
}

TEST(ViewerWidgetTest, LosingTheFocusReleasesHeldKeys) {
    ConnectedSession session(FrameWidth, FrameHeight, "focus");
    ASSERT_TRUE(session.Shown());
    ViewerWidget& view = session.View();
    ASSERT_TRUE(Activate(*session.window));
    view.setFocus();
    // Ctrl is pressed and never released, so the only release the server can get is the one made
    // when the focus moves away.
    QTest::keyPress(&view, Qt::Key_Control);
    ASSERT_TRUE(WaitUntil([&] { return KeyEvents(session.server) == Keys{{0xFFE3, true}}; }));

    QWidget other;
    // Activating another window takes the focus from the view.
    ASSERT_TRUE(Activate(other));
    EXPECT_TRUE(WaitUntil([&] {
        return KeyEvents(session.server) == Keys{{0xFFE3, true}, {0xFFE3, false}};
    }));
    // After the synthetic release, the view no longer reports this key as held.
    EXPECT_FALSE(session.View().KeyDown(0x11));
}

// A key as the X platform delivers it: with its scan code and keysym.
void SendNativeKey(QWidget& view, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                   quint32 scanCode, quint32 keysym) {
    // The constructor takes the native scan code and keysym, with native modifiers 0. sendEvent
    // delivers the event at once, without the event queue.
    QKeyEvent event(type, key, modifiers, scanCode, keysym, 0);
    QApplication::sendEvent(&view, &event);
}

TEST(ViewerWidgetTest, RightShiftIsOneKeyAndGivesCapitals) {
    ConnectedSession session(FrameWidth, FrameHeight, "right shift");
    ASSERT_TRUE(session.Shown());
    ViewerWidget& view = session.View();
    ASSERT_TRUE(Activate(*session.window));
    view.setFocus();
    // The native keysym marks this Shift as the right one. The server must receive that keysym
    // rather than a generic Shift, and H must not be wrapped in an extra Shift press, since one is
    // already held.
    constexpr quint32 ShiftRScan = 62, HScan = 43, XkShiftR = 0xFFE2;
    SendNativeKey(view, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, ShiftRScan, XkShiftR);
    SendNativeKey(view, QEvent::KeyPress, Qt::Key_H, Qt::ShiftModifier, HScan, 'H');
    SendNativeKey(view, QEvent::KeyRelease, Qt::Key_H, Qt::ShiftModifier, HScan, 'H');
    SendNativeKey(view, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, ShiftRScan, XkShiftR);
    const Keys expected{{XkShiftR, true}, {'H', true}, {'H', false}, {XkShiftR, false}};
    ASSERT_TRUE(WaitUntil([&] { return KeyEvents(session.server).size() >= expected.size(); }));
    EXPECT_EQ(KeyEvents(session.server), expected);
}

// A release whose press went elsewhere (Enter choosing a menu entry, a key held while the
// window got the focus) is not the server's business.
TEST(ViewerWidgetTest, OnlyKeysPressedHereAreReleased) {
    ConnectedSession session(FrameWidth, FrameHeight, "releases");
    ASSERT_TRUE(session.Shown());
    ViewerWidget& view = session.View();
    ASSERT_TRUE(Activate(*session.window));
    view.setFocus();
    // This release has no press in the view, so it must send nothing. Only A's press and release
    // are expected.
    QTest::keyRelease(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_A);
    const Keys expected{{0x61, true}, {0x61, false}};
    ASSERT_TRUE(WaitUntil([&] { return KeyEvents(session.server).size() >= expected.size(); }));
    EXPECT_EQ(KeyEvents(session.server), expected);
}

TEST(ViewerWidgetTest, MouseReachesTheServerAndTakesTheFocus) {
    ConnectedSession session(FrameWidth, FrameHeight, "mouse");
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(Activate(*session.window));
    ViewerWidget& view = session.View();
    QWidget* viewport = view.viewport();
    // The focus is cleared first, so the assertion after the press shows that the click itself
    // gave the view the focus.
    view.clearFocus();

    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_TRUE(view.hasFocus());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mousePress(viewport, Qt::RightButton, Qt::ShiftModifier, QPoint(11, 21));
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::ShiftModifier, QPoint(11, 21));
    QTest::mousePress(viewport, Qt::MiddleButton, {}, QPoint(12, 22));
    QTest::mouseRelease(viewport, Qt::MiddleButton, {}, QPoint(12, 22));
    // The second press of a double click reaches the server as a press.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(13, 23),
                            viewport->mapToGlobal(QPointF(13, 23)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(viewport, &doubleClick);
    // A wheel step up, then one to the right: clicks of buttons 4 and 7.
    for (const QPoint turn : {QPoint(0, 120), QPoint(-120, 0)}) {
        QWheelEvent wheel(QPointF(14, 24), viewport->mapToGlobal(QPointF(14, 24)), QPoint(), turn,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    // The mask bits are 1 for left, 2 for middle, 4 for right, 8 for wheel up and 64 for wheel
    // right. Each wheel step is a press and then a release at the same point. The double click
    // leaves the left button bit set with no release, yet the wheel masks are 8 and 64 alone,
    // because the wheel events carry Qt::NoButton.
    const std::vector<Pointer> expected{{1, 10, 20}, {0, 10, 20},  {4, 11, 21}, {0, 11, 21},
                                        {2, 12, 22}, {0, 12, 22},  {1, 13, 23}, {8, 14, 24},
                                        {0, 14, 24}, {64, 14, 24}, {0, 14, 24}};
    ASSERT_TRUE(WaitUntil([&] { return PointerEvents(session.server).size() >= expected.size(); }));
    EXPECT_EQ(PointerEvents(session.server), expected);
}

TEST(ViewerWidgetTest, ClipboardBothWays) {
    ConnectedSession session(FrameWidth, FrameHeight, "clipboard");
    ASSERT_TRUE(session.Shown());
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Lines end with LF alone both ways, as on the local clipboard.
    session.server.SendCutText("from the server \xE9\nr2\n");
    // The server's byte 0xE9 must arrive on the clipboard as U+00E9.
    EXPECT_TRUE(WaitUntil(
        [&] { return clipboard->text() == QStringLiteral("from the server \u00E9\nr2\n"); }));

    clipboard->setText(QStringLiteral("to the server \u00FC\nl2\n"));
    // The explicit length of 20 keeps the trailing zero byte: 19 characters of text, with ü as the
    // single byte 0xFC, and then the terminator.
    const std::string sent("to the server \xFC\nl2\n\0", 20);
    EXPECT_TRUE(WaitUntil([&] {
        for (const ClientMessage& message : session.server.MessagesOfType(6)) {
            // A ClientCutText message has an 8-byte header (type, padding, length), so the text
            // starts at byte 8.
            if (std::string(message.bytes.begin() + 8, message.bytes.end()) == sent) {
                return true;
            }
        }
        return false;
    }));
}

TEST(ViewerWidgetTest, ViewOnlyStopsInputAtOnce) {
    ConnectedSession session(FrameWidth, FrameHeight, "view only");
    ASSERT_TRUE(session.Shown());
    ViewerWidget& view = session.View();
    QWidget* viewport = view.viewport();
    TOption_F& options = session.options;

    // Sets "View Only" through "Connection &Options" and OK.
    auto setViewOnly = [&](bool on) {
        ASSERT_TRUE(Activate(*session.window));
        QObject guard;
        // The zero-delay timer is queued before Options1Click, so the checkbox is set and OK
        // pressed while the options are showing. The timer is tied to guard, so a callback that
        // has not run when the lambda returns is dropped.
        QTimer::singleShot(0, &guard, [&] {
            options.chkViewOnly()->setChecked(on);
            options.accept();
        });
        session.form.Options1Click();
        view.setFocus();
    };
    const auto encodings = [&] { return session.server.MessagesOfType(2).size(); };

    setViewOnly(true);
    // TransferKeys must be false as soon as the options are applied, before any input is sent.
    EXPECT_FALSE(session.Control().TransferKeys());
    QTest::keyClick(&view, Qt::Key_B);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, 5));
    const std::size_t before = encodings();
    setViewOnly(false);
    // A new SetEncodings message serves as the sign that the second application of the options has
    // reached the server.
    ASSERT_TRUE(WaitUntil([&] { return encodings() > before; }));
    QTest::keyClick(&view, Qt::Key_C);
    ASSERT_TRUE(WaitUntil([&] { return KeyEvents(session.server).size() >= 2; }));

    // Between the two applications of the options nothing of the input went out.
    const std::vector<ClientMessage> messages = session.server.Messages();
    std::vector<std::uint8_t> types;
    for (const ClientMessage& message : messages) {
        types.push_back(message.type);
    }
    // The earlier click produced no PointerEvent at all, and the earlier B keystroke is absent
    // from the key events below.
    EXPECT_EQ(std::count(types.begin(), types.end(), 5), 0);
    EXPECT_EQ(KeyEvents(session.server), (Keys{{0x63, true}, {0x63, false}}));
}

} // namespace
} // namespace corvex::shell::test
