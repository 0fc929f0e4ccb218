/*
 * Runs a stream through libvncclient as a reference decoder. A StreamServer serves the stream on
 * loopback, and an rfbClient connects with the stream's pixel format and encoding. The client
 * handles server messages until the server closes the connection or a wait fails. Its frame buffer
 * is then converted to an RgbFrame. The time runs from the server's stream start to the end of the
 * message loop, and the frame conversion is not counted.
 */
#include "reference/LibVncClientPeer.h"

#include "rfb/StreamServer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <rfb/rfbclient.h>

namespace corvex::bench {

namespace {

// A log sink that discards everything, installed for both libvncclient log and error output.
void Quiet(const char*, ...) {}

// Owns an rfbClient and the frame buffer its default allocator made.
struct ClientDeleter {
    // The frame buffer pointer is read before rfbClientCleanup frees the client struct, then
    // released with std::free after it.
    void operator()(rfbClient* client) const {
        std::uint8_t* frame = client->frameBuffer;
        rfbClientCleanup(client);
        std::free(frame);
    }
};
using ClientPtr = std::unique_ptr<rfbClient, ClientDeleter>;

void UseStreamFormat(rfbClient& client, const support::StreamFormat& format) {
    client.format.bitsPerPixel = format.bitsPerPixel;
    client.format.depth = format.depth;
    client.format.bigEndian = format.bigEndian;
    client.format.trueColour = format.trueColour;
    client.format.redMax = format.redMax;
    client.format.greenMax = format.greenMax;
    client.format.blueMax = format.blueMax;
    client.format.redShift = format.redShift;
    client.format.greenShift = format.greenShift;
    client.format.blueShift = format.blueShift;
}

// Assembles each pixel from bytesPerPixel bytes, least significant first, and converts it with the
// stream format. For example, 4 bytes 10 20 30 00 give 0x00302010. The buffer is walked as
// width*height tightly packed pixels.
support::RgbFrame FrameOf(const rfbClient& client, const support::StreamFormat& format) {
    support::RgbFrame frame;
    frame.width = client.width;
    frame.height = client.height;
    const int bytesPerPixel = format.BytesPerPixel();
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    frame.pixels.resize(count);
    const std::uint8_t* p = client.frameBuffer;
    for (std::size_t i = 0; i < count; ++i, p += bytesPerPixel) {
        std::uint32_t value = 0;
        for (int b = 0; b < bytesPerPixel; ++b)
            value |= std::uint32_t{p[b]} << (8 * b);
        frame.pixels[i] = format.ToRgb(value);
    }
    return frame;
}

} // namespace

Reception ReceiveWithLibVncClient(const support::Stream& stream) {
    rfbClientLog = Quiet;
    rfbClientErr = Quiet;
    Reception result;
    support::StreamServer server(stream);
    // The pixel format made here is then overwritten field by field with the stream's own.
    ClientPtr client(rfbGetClient(8, 3, 4));
    UseStreamFormat(*client, stream.format);
    // This points into stream.encoding, which outlives the client because the client is reset
    // before the function returns.
    client->appData.encodingsString = stream.encoding.c_str();
    // The default host string is freed and replaced by a heap copy, so client cleanup can free it
    // like the original.
    std::free(client->serverHost);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = server.Port();
    // On failure rfbInitClient has already cleaned the client up.
    if (!rfbInitClient(client.get(), nullptr, nullptr)) {
        client.release();
        result.error = "libvncclient handshake failed";
        server.Finish();
        return result;
    }
    bool serverClosed = false;
    while (!serverClosed) {
        // Waits up to 1,000,000 microseconds (1 s). Zero means nothing arrived yet, so the loop
        // simply waits again. A negative result leaves serverClosed false, which is reported as
        // "libvncclient wait failed".
        const int ready = WaitForMessage(client.get(), 1000000);
        if (ready < 0)
            break;
        if (ready > 0)
            serverClosed = !HandleRFBServerMessage(client.get());
    }
    const auto end = std::chrono::steady_clock::now();
    if (client->frameBuffer)
        result.frame = FrameOf(*client, stream.format);
    // Closes the client side before Finish waits for the server session.
    client.reset();
    const support::ServedSession served = server.Finish();
    result.time = end - served.streamStart;
    result.bytes = stream.bytes.size();
    // Success needs both a clean server session and a loop that ended by the server closing.
    result.ok = served.ok && serverClosed;
    result.error = served.ok ? (serverClosed ? "" : "libvncclient wait failed") : served.error;
    return result;
}

} // namespace corvex::bench
