#pragma once

#include "rfb/LoopbackPeer.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvex::viewer::fuzz {

using test::Bytes;

// The pixel formats a fuzzed server announces in ServerInit.
enum class ServerFormat : std::uint8_t {
    True32,        // 32 bpp, depth 24, red at 16, green at 8, blue at 0
    True16,        // 16 bpp 5-6-5
    True8,         // 8 bpp 3-3-2, red at 5, green at 2, blue at 0
    ColourMapped8, // 8 bpp, no true colour
    True24,        // 24 bpp true colour
    ZeroMax,       // 32 bpp with a blue maximum of 0
    Swapped32,     // 32 bpp, red at 0, green at 8, blue at 16
    Custom,        // the 16 wire bytes that follow the setup
};

// Where the server's handshake comes from.
enum class HandshakeSource : std::uint8_t {
    Fixed, // version, security type None and ServerInit, built from the setup
    Input, // the input itself, from the version text on
};

// How the session of one fuzz input is set up. An input starts with
//   byte 0: bit 0 set: the input plays the server's handshake as well, and bits 1-2 then
//           give the viewer's encryption policy (1 always, 2 never, otherwise prefer); bit 3
//           announces the extended clipboard; bit 4 set: pipelined pacing (continuous
//           updates and fences announced); the other bits are ignored;
//   byte 1: bits 0-2 codec (taken modulo 7), bit 3 the viewer's 8-bit switch, bit 4
//           stretched display, bits 5-7 the server format (ignored when the input plays the
//           handshake);
// and, for the fixed handshake only,
//   byte 2: frame width - 1 (6 bits);
//   byte 3: frame height - 1 (6 bits);
//   16 bytes of pixel format, for ServerFormat::Custom only.
// The rest is what the server sends: everything, or what follows the fixed handshake.
// Missing bytes read as 0.
struct FuzzSetup {
    HandshakeSource handshake = HandshakeSource::Fixed;
    EncryptionPolicy encryption = EncryptionPolicy::Prefer; // for a played handshake only
    TVNCCodec codec = vncRAW;
    bool eightBit = false;
    bool stretch = false;
    bool extendedClipboard = false;
    bool pipelined = false;
    ServerFormat format = ServerFormat::True32;
    PixelFormat custom; // for ServerFormat::Custom
    int width = 1;      // 1..64
    int height = 1;     // 1..64
};

// The setup at the front of an input; headerSize is set to the bytes it took.
FuzzSetup ReadSetup(std::span<const std::uint8_t> input, std::size_t& headerSize);
// The bytes that ReadSetup reads back as this setup.
Bytes WriteSetup(const FuzzSetup& setup);

PixelFormat ServerPixelFormat(const FuzzSetup& setup);
// The fixed handshake: version, security type None, ServerInit and the desktop name. Empty
// when the input plays the handshake.
Bytes ServerHandshake(const FuzzSetup& setup);

} // namespace corvex::viewer::fuzz
