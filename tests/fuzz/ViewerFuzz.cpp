// libFuzzer target: the input chooses a session setup (codec, the viewer's 8-bit switch and,
// with a fixed handshake, the server pixel format and frame size) and then plays the server,
// either after that fixed handshake or from its version text on. The bytes reach the viewer
// control through a real loopback connection and its event loop.
//
// One control serves every input, reconnecting each time as a user would; only the
// Hextile colours carry over from one session to the next. A new control per input would
// spend most of the time setting up its multi-megabyte receive buffer under the sanitizers.

#include "CheckingHost.h"
#include "FuzzSetup.h"
#include "LoopbackServer.h"
#include "PauseSkipper.h"

#include <cstdio>
#include <cstdlib>

using namespace corvex::viewer;

namespace {

struct Fixture {
    Fixture() {
        viewer.OnConnectClose = [this](TCorvexVNCViewer&) { closed = true; };
        viewer.SetServer("127.0.0.1");
        viewer.SetPort(server.Port());
        // Answers any VNC authentication challenge or Plain log-on; the fuzzed server never
        // checks them.
        viewer.SetPassword("fuzz");
        viewer.SetUserName("fuzz");
        // The desktop follows a view one pixel larger each way, as a window would ask.
        viewer.SetResizeRemote(true);
        viewer.OnDesktopResizable = [](TCorvexVNCViewer& sender) {
            sender.RequestDesktopSize(sender.FrameWidth() + 1, sender.FrameHeight() + 1);
        };
    }

    fuzz::LoopbackServer server;
    fuzz::CheckingHost host;
    TCorvexVNCViewer viewer{host};
    bool closed = false;
};

} // namespace

// Every input frees a few socket buffers; with the default quarantine of freed memory they
// are never reused warm and page faults take half the time. 16 MB still spans many inputs.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Thread-local, so that it goes before the thread's event loop, which it made first.
    thread_local Fixture fixture;
    TCorvexVNCViewer& viewer = fixture.viewer;

    std::size_t headerSize = 0;
    const fuzz::FuzzSetup setup = fuzz::ReadSetup({data, size}, headerSize);
    fuzz::Bytes stream = fuzz::ServerHandshake(setup);
    stream.insert(stream.end(), data + headerSize, data + size);

    viewer.SetCodec(setup.codec);
    viewer.SetPixelFormat(setup.eightBit ? VNC8Bit : VNCAuto);
    viewer.SetStretch(setup.stretch);
    viewer.SetEncryption(setup.encryption);
    viewer.SetLocalCursor(true); // Cursor rectangles are asked for and shown
    viewer.SetExtendedClipboard(setup.extendedClipboard);
    viewer.SetKeysByPosition(true);
    viewer.SetPacing(setup.pipelined ? UpdatePacing::Pipelined : UpdatePacing::Timer);
    fixture.closed = false;

    const fuzz::PauseSkipper noPauses;
    viewer.Connect();
    switch (fixture.server.Serve(stream, [] { return fixture.closed; })) {
    case fuzz::LoopbackServer::Outcome::Closed:
        return 0;
    case fuzz::LoopbackServer::Outcome::NoConnection:
        std::fputs("the viewer did not connect\n", stderr);
        break;
    case fuzz::LoopbackServer::Outcome::NoClose:
        std::fputs("the session did not end after the server closed\n", stderr);
        break;
    }
    std::abort();
}
