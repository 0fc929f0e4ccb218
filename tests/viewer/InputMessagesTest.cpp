/*
 * Runs a TCorvexVNCViewer against a scripted RFB 3.3 server on a loopback socket and checks the
 * exact bytes of its key, pointer and clipboard messages. SetUp makes the viewer connect and
 * accepts it. Handshake sends the version, security type None and a ServerInit, then positions
 * readPos after the viewer's version and ClientInit. PumpUntil drives the viewer's event loop and
 * appends everything it writes to received. NextInputMessage walks those bytes with
 * ClientMessageSize, returns the next key, pointer or cut-text message, and skips the others.
 * RecordingHost supplies the scroll positions, key states and clipboard text that the viewer
 * reads.
 */
#include "host/RecordingHost.h"
#include "net/loop/EventLoop.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/input/KeyMap.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace corvex::viewer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// This bounds every PumpUntil wait, so a viewer that never answers fails the test instead of
// hanging it.
constexpr std::chrono::seconds Patience{30};

// Fd owns one descriptor and closes it on destruction; -1 means none.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        // Swapping hands the previous descriptor to the moved-from temporary, whose destructor
        // closes it.
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The size of the client message starting at bytes[at], or nothing while it is incomplete.
std::optional<std::size_t> ClientMessageSize(const Bytes& bytes, std::size_t at) {
    const std::size_t available = bytes.size() - at;
    const auto u16 = [&](std::size_t offset) {
        // RFB fields are big-endian.
        return static_cast<std::size_t>(bytes[at + offset] << 8 | bytes[at + offset + 1]);
    };
    const auto u32 = [&](std::size_t offset) { return u16(offset) << 16 | u16(offset + 2); };
    std::size_t size = 0;
    // -1 stands for "no byte yet" and cannot clash with a real type byte.
    switch (available == 0 ? -1 : bytes[at]) {
    case 0: // SetPixelFormat
        size = 20;
        break;
    case 2: // SetEncodings
        if (available < 4) {
            return std::nullopt;
        }
        // The count of 32-bit encodings sits at offset 2; five encodings, for example, give 4 + 20
        // = 24 bytes.
        size = 4 + 4 * u16(2);
        break;
    case 3: // FramebufferUpdateRequest
        size = 10;
        break;
    case 4: // KeyEvent
        size = 8;
        break;
    case 5: // PointerEvent
        size = 6;
        break;
    case 6: // ClientCutText
        if (available < 8) {
            return std::nullopt;
        }
        // The text length is a 32-bit field at offset 4. "abc" plus its zero has length 4, so the
        // message is 12 bytes.
        size = 8 + u32(4);
        break;
    case -1:
        return std::nullopt;
    default:
        // With no known size, parsing cannot step past this message, so it stops here.
        ADD_FAILURE() << "unknown client message type " << int{bytes[at]};
        return std::nullopt;
    }
    // An incomplete message yields nothing, so the caller waits for more bytes instead of reading
    // past the end.
    return available >= size ? std::optional(size) : std::nullopt;
}

// A connected, running viewer control on a loopback socket, and the server end: a scripted
// RFB 3.3 server without authentication that records what the control sends.
class InputMessagesTest : public testing::Test {
protected:
    void SetUp() override {
        // 800 x 600 is the client area that the stretch test divides by.
        host.clientWidth = 800;
        host.clientHeight = 600;
        viewer.SetAutoScroll(true);
        ListenOnLoopback();
        viewer.SetServer("127.0.0.1");
        viewer.SetPort(port);
        viewer.Connect();
        // The listener is non-blocking, so accepting is retried while the viewer's loop carries
        // the connect forward.
        ASSERT_TRUE(PumpUntil([this] { return Accept(); })) << "no connection";
        ASSERT_TRUE(PumpUntil([this] { return viewer.SocketConnected(); }));
    }

    void ListenOnLoopback() {
        // The address is left at port 0, so the system picks a free port, which getsockname reads
        // back.
        listener = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ASSERT_GE(listener.get(), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener.get(), 1), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
    }

    bool Accept() {
        // A non-blocking server end lets ReadFromClient drain what is there and return instead of
        // waiting.
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK);
        if (fd < 0) {
            return false;
        }
        server = Fd(fd);
        return true;
    }

    // Runs the control's event loop and collects what reaches the server until done()
    // holds; false when it does not within a generous wait.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            net::EventLoop::Current().RunOnce(std::chrono::milliseconds(10));
            ReadFromClient();
        }
        return true;
    }

    void ReadFromClient() {
        if (server.get() < 0) {
            return;
        }
        std::uint8_t chunk[4096];
        ssize_t n = 0;
        // The loop ends on 0 (closed) or -1 (nothing more for now on a non-blocking socket).
        while ((n = ::read(server.get(), chunk, sizeof chunk)) > 0) {
            received.insert(received.end(), chunk, chunk + n);
        }
    }

    void SendToClient(const Bytes& bytes) {
        ASSERT_EQ(::write(server.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Version, no authentication, ServerInit of a 1024 x 768 true-colour desktop.
    void Handshake() {
        SendToClient({'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '3', '\n'});
        // Waits for the viewer's 12-byte version reply.
        ASSERT_TRUE(PumpUntil([this] { return received.size() >= 12; }));
        // RFB 3.3 sends the security type as a 32-bit value; 1 means none.
        SendToClient({0, 0, 0, 1});
        // The one-byte ClientInit brings the total to 13.
        ASSERT_TRUE(PumpUntil([this] { return received.size() >= 13; }));
        // The pixel format is 32 bpp, depth 24, little-endian, true colour, maximum 255 per
        // channel with shifts 16, 8 and 0, plus padding. A 4-byte name length and the name follow.
        SendToClient({0x04, 0x00, 0x03, 0x00, // 1024 x 768
                      32,   24,   0,    1,    0, 255, 0, 255, 0,   255, 16,  8,
                      0,    0,    0,    0,    0, 0,   0, 4,   't', 'e', 's', 't'});
        ASSERT_TRUE(PumpUntil([this] { return viewer.SessionRunning(); }));
        // Parsing starts after the 13 handshake bytes, at the viewer's first normal message.
        readPos = 13;
    }

    // The next message the control sent of the input types (key, pointer, clipboard);
    // the control's own messages in between are skipped.
    Bytes NextInputMessage() {
        Bytes message;
        const bool found = PumpUntil([&] {
            while (const auto size = ClientMessageSize(received, readPos)) {
                const auto begin = received.begin() + static_cast<std::ptrdiff_t>(readPos);
                // readPos advances before the type check, so skipped messages are consumed too.
                readPos += *size;
                // Types 4, 5 and 6 are key, pointer and cut text. SetPixelFormat, SetEncodings and
                // update requests are passed over.
                if (*begin >= 4) {
                    message.assign(begin, begin + static_cast<std::ptrdiff_t>(*size));
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(found) << "no input message arrived";
        return message;
    }

    // Sends a key press that marks the end of a stretch in which nothing should have been
    // sent, and checks that it is the next input message.
    void ExpectNothingSentBeforeMarker() {
        // Key transfer is switched back on so the marker goes out even after a view-only test.
        viewer.SetTransferKeys(true);
        viewer.SendKeySym(0xFFC8, true); // F11
        // Because NextInputMessage returns the first input message it finds, any stray earlier
        // message would appear here instead of F11.
        EXPECT_EQ(NextInputMessage(), (Bytes{4, 1, 1, 1, 0, 0, 0xFF, 0xC8}));
    }

    RecordingHost host;
    TCorvexVNCViewer viewer{host};
    Fd listener;
    Fd server;
    int port = 0;
    Bytes received;
    // This is the offset in received of the first byte not yet parsed.
    std::size_t readPos = 0;
};

TEST_F(InputMessagesTest, PointerPositionFollowsTheScrollOffsets) {
    Handshake();
    host.horizontal.position = 100;
    host.vertical.position = 50;
    viewer.MouseEvent(0x1, 10, 20);
    // (10, 20) plus the scroll offsets (100, 50) gives (110, 70) = 0x6E, 0x46; flag 0x1 gives mask
    // bit 1.
    EXPECT_EQ(NextInputMessage(), (Bytes{0x05, 0x01, 0x00, 0x6E, 0x00, 0x46}));
    viewer.MouseEvent(0x0, 10, 20);
    EXPECT_EQ(NextInputMessage(), (Bytes{0x05, 0x00, 0x00, 0x6E, 0x00, 0x46}));
}

TEST_F(InputMessagesTest, ButtonFlagsBecomeTheButtonMask) {
    Handshake();
    const struct {
        int flags;
        std::uint8_t mask;
    } cases[] = {{0x2, 4}, {0x10, 2}, {0x1 | 0x2, 5}, {0x4, 0}, {0x8 | 0x1, 1}, {0x1F, 7}};
    for (const auto& c : cases) {
        viewer.MouseEvent(c.flags, 1, 2);
        EXPECT_EQ(NextInputMessage(), (Bytes{5, c.mask, 0, 1, 0, 2})) << "flags " << c.flags;
    }
}

TEST_F(InputMessagesTest, StretchedPointerUsesTheDrawnRatio) {
    // Stretch is set before the handshake, so the desktop size from ServerInit is stretched from
    // the start.
    viewer.SetStretch(true);
    Handshake();
    viewer.MouseEvent(0, 400, 300); // the picture fills the control: 1024:800 and 768:600
    // 400 * 1024 / 800 = 512 and 300 * 768 / 600 = 384.
    EXPECT_EQ(NextInputMessage(), (Bytes{5, 0, 0x02, 0x00, 0x01, 0x80})); // (512, 384)
}

TEST_F(InputMessagesTest, PositionsLeftOfOrAboveTheFrameAreSentAsZero) {
    Handshake();
    viewer.MouseEvent(0x1, -1, -30);
    // Negative positions with no scroll are clamped to 0.
    EXPECT_EQ(NextInputMessage(), (Bytes{5, 1, 0, 0, 0, 0}));
    host.horizontal.position = 100;
    host.vertical.position = 50;
    viewer.MouseEvent(0x1, -1, -30);
    // With scrolling, 100 - 1 = 99 and 50 - 30 = 20 are inside the desktop and go out unchanged.
    EXPECT_EQ(NextInputMessage(), (Bytes{5, 1, 0, 99, 0, 20}));
}

TEST_F(InputMessagesTest, EnterPressAndRelease) {
    Handshake();
    viewer.KeyDown(vk::Enter);
    EXPECT_EQ(NextInputMessage(), (Bytes{0x04, 0x01, 0x01, 0x01, 0x00, 0x00, 0xFF, 0x0D}));
    viewer.KeyUp(vk::Enter);
    EXPECT_EQ(NextInputMessage(), (Bytes{0x04, 0x00, 0x01, 0x01, 0x00, 0x00, 0xFF, 0x0D}));
}

TEST_F(InputMessagesTest, LettersFollowCapsLockAndLeftShift) {
    Handshake();
    host.keysDown.insert(vk::LeftShift);
    viewer.KeyDown(vk::LeftShift);
    EXPECT_EQ(NextInputMessage(), (Bytes{4, 1, 1, 1, 0, 0, 0xFF, 0xE1}));
    viewer.KeyDown(vk::LetterA);
    // With Shift held, the A key gives upper-case 0x41.
    EXPECT_EQ(NextInputMessage(), (Bytes{4, 1, 1, 1, 0, 0, 0x00, 0x41}));
    host.keysToggled.insert(vk::CapsLock);
    viewer.KeyDown(vk::LetterA + 1);
    // Shift held and Caps Lock on together give lower-case b (0x62).
    EXPECT_EQ(NextInputMessage(), (Bytes{4, 1, 1, 1, 0, 0, 0x00, 0x62}));
}

TEST_F(InputMessagesTest, NativeKeysymsGoOutWhole) {
    Handshake();
    viewer.SendKeySym(0x010020AC, true); // the euro sign as a Unicode keysym
    EXPECT_EQ(NextInputMessage(), (Bytes{4, 1, 1, 1, 0x01, 0x00, 0x20, 0xAC}));
}

TEST_F(InputMessagesTest, LosingTheFocusReleasesHeldKeys) {
    Handshake();
    viewer.KeyDown(vk::LeftCtrl);
    viewer.KeyDown(vk::Tab);
    viewer.KeyUp(vk::Tab);
    host.keysDown.insert(vk::LeftShift);
    viewer.KeyDown(vk::LetterA + 2); // sent as C, held as the C key
    viewer.KeyDown(vk::LetterA + 2); // auto-repeat
    viewer.KeyDown(vk::LetterA + 3);
    host.keysDown.clear();
    viewer.KeyUp(vk::LetterA + 3); // sent as d: the D key is up again
    for (int i = 0; i < 7; ++i) {
        // These are the seven messages before the release: Ctrl, Tab down, Tab up, C, C repeated,
        // D down, d up.
        NextInputMessage();
    }
    viewer.ReleaseHeldKeys();
    // Held keys go up last-pressed first. C goes up as 0x43, the keysym it went down with, even
    // though Shift is now up.
    EXPECT_EQ(NextInputMessage(), (Bytes{4, 0, 1, 1, 0, 0, 0x00, 0x43}));
    EXPECT_EQ(NextInputMessage(), (Bytes{4, 0, 1, 1, 0, 0, 0xFF, 0xE3}));
    // The first release forgot the keys it sent up, so this call sends nothing.
    viewer.ReleaseHeldKeys(); // nothing is held any more
    ExpectNothingSentBeforeMarker();
}

TEST_F(InputMessagesTest, ClipboardTextIsSentOncePerChange) {
    Handshake();
    host.clipboard = "abc";
    viewer.CheckLocalClipboard();
    // The message is type 6, three padding bytes, length 4, then "abc" with its terminating zero.
    EXPECT_EQ(NextInputMessage(), (Bytes{0x06, 0, 0, 0, 0, 0, 0, 0x04, 0x61, 0x62, 0x63, 0x00}));
    // The text is unchanged, so nothing is sent again.
    viewer.CheckLocalClipboard();
    ExpectNothingSentBeforeMarker();
    host.clipboard.clear();
    viewer.CheckLocalClipboard();
    // Empty text still counts as a change and goes out as just the zero byte.
    EXPECT_EQ(NextInputMessage(), (Bytes{0x06, 0, 0, 0, 0, 0, 0, 0x01, 0x00}));
}

TEST_F(InputMessagesTest, EmptyClipboardAtStartSendsNothing) {
    Handshake();
    viewer.CheckLocalClipboard();
    // An empty clipboard at start is not sent.
    ExpectNothingSentBeforeMarker();
}

TEST_F(InputMessagesTest, NothingIsSentBeforeTheHandshakeEnds) {
    host.clipboard = "abc";
    viewer.KeyDown(vk::Enter);
    viewer.MouseEvent(0x1, 5, 5);
    viewer.CheckLocalClipboard();
    // Parsing starts at offset 13, so an Enter or pointer message sent before the handshake would
    // be the first message found below.
    Handshake();
    // The clipboard was not taken as sent.
    viewer.CheckLocalClipboard();
    EXPECT_EQ(NextInputMessage(), (Bytes{0x06, 0, 0, 0, 0, 0, 0, 0x04, 0x61, 0x62, 0x63, 0x00}));
}

TEST_F(InputMessagesTest, ViewOnlyStopsInputAtOnce) {
    Handshake();
    viewer.SetTransferKeys(false);
    viewer.SetTransferMouse(false);
    viewer.SetTransferLocalClipboard(false);
    host.clipboard = "abc";
    viewer.KeyDown(vk::Enter);
    viewer.SendKeySym(0x61, true);
    viewer.MouseEvent(0x1, 5, 5);
    viewer.CheckLocalClipboard();
    ExpectNothingSentBeforeMarker();
}

// Each wheel step is a click of buttons 4 to 7, made with the buttons already held.
TEST_F(InputMessagesTest, WheelStepsAreClicksOfButtonsFourToSeven) {
    Handshake();
    // One step is 120 units.
    viewer.MouseWheel(120, 0, 5, 6);
    viewer.MouseWheel(-240, 0x1, 5, 6); // two steps down with the left button held
    viewer.MouseHorizontalWheel(120, 0, 5, 6);
    viewer.MouseHorizontalWheel(-120, 0, 5, 6);
    // Button 4 (8) is clicked once. Two downward steps with the left button held give 16|1 then 1,
    // twice. The horizontal steps click button 6 (32) and button 7 (64).
    const std::vector<std::uint8_t> masks{8, 0, 17, 1, 17, 1, 32, 0, 64, 0};
    for (const std::uint8_t mask : masks) {
        EXPECT_EQ(NextInputMessage(), (Bytes{5, mask, 0, 5, 0, 6})) << "mask " << int{mask};
    }
    ExpectNothingSentBeforeMarker();
}

// A high-resolution wheel reports parts of a step; they count once they make a whole one.
TEST_F(InputMessagesTest, PartsOfAWheelStepAddUp) {
    Handshake();
    viewer.MouseWheel(60, 0, 1, 1);
    viewer.MouseWheel(30, 0, 1, 1);
    viewer.MouseWheel(30, 0, 1, 1);
    // 60 + 30 + 30 = 120 makes one whole step.
    EXPECT_EQ(NextInputMessage(), (Bytes{5, 8, 0, 1, 0, 1}));
    EXPECT_EQ(NextInputMessage(), (Bytes{5, 0, 0, 1, 0, 1}));
    // Half a step in the other direction does not reach a whole one, so nothing is sent.
    viewer.MouseWheel(-60, 0, 1, 1);
    ExpectNothingSentBeforeMarker();
}

TEST_F(InputMessagesTest, ViewOnlySendsNoWheel) {
    Handshake();
    viewer.SetTransferMouse(false);
    // Wheel steps go out as pointer messages, so turning off mouse transfer stops them too.
    viewer.MouseWheel(120, 0, 5, 5);
    viewer.MouseHorizontalWheel(-120, 0x1, 5, 5);
    ExpectNothingSentBeforeMarker();
}

} // namespace
} // namespace corvex::viewer
