/*
 * Runs one headless session. It sets up the viewer control from the parsed options, connects
 * directly or over a given tunnel, then drives the event loop until the requested number of
 * updates has completed, a failure is recorded or the deadline passes. Every callback reports
 * trouble through one failure slot that keeps only the first reason. Afterwards the live frame, or
 * the copy saved when the connection closed, is written as a PPM file.
 */
#include "ProbeRun.h"

#include "PpmFile.h"
#include "ProbeCertificate.h"
#include "ResidentMemory.h"
#include "net/TUSocket.h"
#include "net/loop/EventLoop.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/HeadlessHost.h"

#include <chrono>
#include <iostream>
#include <optional>

namespace corvex::probe {

namespace {

void PrintMemory(const char* when, const ResidentMemory& memory) {
    std::cerr << "memory " << when << ": resident " << memory.currentKb << " kB, peak "
              << memory.peakKb << " kB\n";
}

// Printed however the session ended: a hostile server's session ends in a failure.
void PrintSessionMemory(const ResidentMemory& startUp) {
    // With a start-up resident size of 4000 kB and an end peak of 9000 kB, this prints 5000 kB
    // beyond start-up.
    const ResidentMemory end = ReadResidentMemory();
    PrintMemory("at end", end);
    std::cerr << "memory beyond start-up: peak " << end.peakKb - startUp.currentKb << " kB\n";
}

} // namespace

int RunProbe(const ProbeOptions& options, const std::string& password,
             const std::optional<launch::ProxySettings>& proxy, net::UniqueFd tunnel) {
    // Read before the viewer exists, so the baseline leaves out the session's own memory.
    const ResidentMemory startUp = ReadResidentMemory();
    if (options.stats)
        PrintMemory("at start", startUp);

    auto& loop = net::EventLoop::Current();
    viewer::HeadlessHost host;
    viewer::TCorvexVNCViewer viewer(host);
    std::optional<std::string> failure;
    // Keeps only the first reason, so a close that follows an authentication failure cannot
    // replace the real cause.
    const auto fail = [&](const std::string& reason) {
        if (!failure)
            failure = reason;
    };
    // With updates at 0 this is true at once and the loop below never runs.
    const auto done = [&] {
        return viewer.UpdatesCompleted() >= static_cast<std::uint64_t>(options.updates);
    };
    // A close frees the control's frame; one that comes in the same loop pass as the update
    // awaited must not take the picture with it.
    std::optional<viewer::FrameBitmap> frameAtClose;
    viewer.OnStatus = [](viewer::TCorvexVNCViewer&, std::string text) {
        std::cerr << text << (text.empty() || text.back() != '\n' ? "\n" : "");
    };
    viewer.OnConnectError = [&](viewer::TCorvexVNCViewer&, std::string text) { fail(text); };
    viewer.OnAuthFail = [&](viewer::TCorvexVNCViewer&) { fail("Auth fail!"); };
    viewer.OnCertificateCheck = CertificateCheck(options.x509Fingerprint, fail);
    // The frame is copied only once the awaited updates are in. The failure is still recorded, but
    // the check after the loop ignores it once done() holds.
    viewer.OnConnectClose = [&](viewer::TCorvexVNCViewer& sender) {
        if (done() && sender.Frame() != nullptr)
            frameAtClose = *sender.Frame();
        fail("Connection closed");
    };

    const launch::ConnectionOptions& connection = options.connection;
    viewer.SetServer(connection.server->host);
    viewer.SetPort(connection.server->port);
    viewer.SetPassword(password);
    viewer.SetUserName(connection.user.value_or(std::string()));
    viewer.SetEncryption(connection.encryption.value_or(viewer::EncryptionPolicy::Prefer));
    viewer.SetX509CaFile(connection.x509CaFile);
    viewer.SetShareDesktop(connection.shared.value_or(true));
    // Without a quality or --lossless, the quality follows the link.
    viewer.SetJpegQuality(connection.quality);
    viewer.SetAutoQuality(!connection.quality && !connection.lossless);
    viewer.SetCodec(connection.encoding.value_or(viewer::vncAuto));
    viewer.SetLocalCursor(options.localCursor);
    viewer.SetExtendedClipboard(true);
    viewer.SetPixelFormat(connection.eightBit ? viewer::VNC8Bit : viewer::VNCAuto);
    viewer.SetPacing(connection.timerPacing ? viewer::UpdatePacing::Timer
                                            : viewer::UpdatePacing::Pipelined);
    if (proxy)
        launch::ApplyProxy(viewer.Socket(), *proxy);
    viewer.SetFrameUpdateDelay(viewer.FrameUpdateDelay());
    viewer.SetRequestFreames(true);

    // A socket exception from connecting becomes a failure, so the loop below ends at once and the
    // probe returns 1.
    try {
        if (tunnel)
            viewer.ConnectOver(std::move(tunnel));
        else
            viewer.Connect();
    } catch (const net::ESocketException& e) {
        fail(e.what());
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    // Each pass waits at most 100 ms, so the deadline is checked at least that often even when
    // nothing arrives. With a timeout of 10 there are roughly 100 idle passes.
    while (!failure && !done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            fail("Timeout after " + std::to_string(options.timeoutSeconds) + " s");
            break;
        }
        loop.RunOnce(std::chrono::milliseconds(100));
    }
    if (options.stats)
        PrintSessionMemory(startUp);
    // A failure that comes after the awaited updates, such as the server closing, still counts as
    // success.
    if (failure && !done()) {
        std::cerr << "corvex-probe: " << *failure << "\n";
        return 1;
    }
    // Prefers the live frame and falls back to the copy taken in the close handler.
    const viewer::FrameBitmap* frame = viewer.Frame() != nullptr ? viewer.Frame()
                                       : frameAtClose            ? &*frameAtClose
                                                                 : nullptr;
    if (frame == nullptr || !WritePpm(*frame, options.out)) {
        std::cerr << "corvex-probe: cannot write " << options.out << "\n";
        return 1;
    }
    // Cleared first, so a close raised by this disconnect cannot run the handler and record a
    // failure.
    viewer.OnConnectClose = nullptr;
    viewer.Disconnect();
    return 0;
}

} // namespace corvex::probe
