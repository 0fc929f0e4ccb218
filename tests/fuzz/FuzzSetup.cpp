/*
 * Reads and writes the setup header at the front of each fuzz input and builds the fixed server
 * handshake it describes. ReadSetup reads through a Reader that yields 0 past the end, so any
 * input, even an empty one, gives a setup, and it reports how many real bytes it used. WriteSetup
 * emits the same layout bit for bit. ServerPixelFormat maps each ServerFormat to a pixel format,
 * and ServerHandshake combines it with the frame size into a no-authentication handshake.
 */
#include "FuzzSetup.h"

#include "rfb/ScriptedSession.h"
#include "viewer/WireCursor.h"
#include "wire/TestPixelFormats.h"

#include <algorithm>

namespace corvex::viewer::fuzz {

namespace {

using test::TrueColour;

// Codec values 0 to 6; three bits are taken modulo this, so 7 reads as 0.
constexpr int CodecCount = 7;
// Each frame side comes from one byte modulo 64 plus 1, giving 1 to 64.
constexpr int MaxFrameSide = 64;
constexpr std::uint8_t PlayedHandshake = 1;
constexpr int PolicyShift = 1;
constexpr std::uint8_t PolicyAlways = 1;
constexpr std::uint8_t PolicyNever = 2;
constexpr std::uint8_t ExtendedClipboardBit = 8;
constexpr std::uint8_t PipelinedPacing = 16;

// The low two bits: 1 means Always, 2 means Never, and 0 or 3 mean Prefer.
EncryptionPolicy PolicyFrom(std::uint8_t bits) {
    switch (bits & 3) {
    case PolicyAlways:
        return EncryptionPolicy::Always;
    case PolicyNever:
        return EncryptionPolicy::Never;
    default:
        return EncryptionPolicy::Prefer;
    }
}

// The inverse of PolicyFrom; Prefer writes 0, which reads back as Prefer.
unsigned PolicyBits(EncryptionPolicy policy) {
    switch (policy) {
    case EncryptionPolicy::Always:
        return PolicyAlways;
    case EncryptionPolicy::Never:
        return PolicyNever;
    case EncryptionPolicy::Prefer:
        break;
    }
    return 0;
}

// Reads bytes in order; past the end every byte is 0.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> input) : input_(input) {}

    std::uint8_t Next() {
        const std::uint8_t b = pos_ < input_.size() ? input_[pos_] : 0;
        ++pos_;
        return b;
    }
    // Counts only bytes that exist, so for a short input the server's part starts at its end.
    std::size_t Taken() const { return std::min(pos_, input_.size()); }

private:
    std::span<const std::uint8_t> input_;
    std::size_t pos_ = 0;
};

} // namespace

FuzzSetup ReadSetup(std::span<const std::uint8_t> input, std::size_t& headerSize) {
    Reader in(input);
    FuzzSetup setup;
    const std::uint8_t source = in.Next();
    setup.handshake =
        (source & PlayedHandshake) != 0 ? HandshakeSource::Input : HandshakeSource::Fixed;
    // Policy bits are read only for a played handshake; the fixed one keeps Prefer.
    if (setup.handshake == HandshakeSource::Input)
        setup.encryption = PolicyFrom(source >> PolicyShift);
    setup.extendedClipboard = (source & ExtendedClipboardBit) != 0;
    setup.pipelined = (source & PipelinedPacing) != 0;
    const std::uint8_t flags = in.Next();
    // For example, flags 0x27 gives codec 7%7 = 0, no 8-bit, no stretch, and format 0x27>>5 = 1.
    setup.codec = static_cast<TVNCCodec>((flags & 7) % CodecCount);
    setup.eightBit = (flags & 8) != 0;
    setup.stretch = (flags & 16) != 0;
    if (setup.handshake == HandshakeSource::Fixed) {
        // The top three bits give 0 to 7, which covers every ServerFormat.
        setup.format = static_cast<ServerFormat>(flags >> 5);
        setup.width = 1 + (in.Next() % MaxFrameSide);
        setup.height = 1 + (in.Next() % MaxFrameSide);
        if (setup.format == ServerFormat::Custom) {
            // The 16 bytes go through PixelFormat::FromWire, as a ServerInit's format would.
            std::uint8_t wire[PixelFormat::WireSize];
            for (std::uint8_t& b : wire)
                b = in.Next();
            WireCursor fields(wire, sizeof wire);
            setup.custom = PixelFormat::FromWire(fields);
        }
    }
    // Bytes actually present: at most 2 for a played handshake, and 4, or 20 with a custom format,
    // for the fixed one.
    headerSize = in.Taken();
    return setup;
}

Bytes WriteSetup(const FuzzSetup& setup) {
    const bool fixed = setup.handshake == HandshakeSource::Fixed;
    Bytes out;
    // Policy bits are written only with the played-handshake bit, matching what ReadSetup reads.
    test::PutU8(out, (fixed ? 0 : PlayedHandshake | PolicyBits(setup.encryption) << PolicyShift) |
                         (setup.extendedClipboard ? ExtendedClipboardBit : 0) |
                         (setup.pipelined ? PipelinedPacing : 0));
    test::PutU8(out, static_cast<unsigned>(setup.codec) | (setup.eightBit ? 8 : 0) |
                         (setup.stretch ? 16 : 0) |
                         (fixed ? static_cast<unsigned>(setup.format) << 5 : 0));
    if (!fixed)
        return out;
    // Stored as side minus 1; only sides from 1 to 64 read back unchanged through the modulo.
    test::PutU8(out, static_cast<unsigned>(setup.width - 1));
    test::PutU8(out, static_cast<unsigned>(setup.height - 1));
    if (setup.format == ServerFormat::Custom) {
        Bytes wire(PixelFormat::WireSize);
        setup.custom.ToWire(wire.data());
        test::PutBytes(out, wire);
    }
    return out;
}

PixelFormat ServerPixelFormat(const FuzzSetup& setup) {
    switch (setup.format) {
    case ServerFormat::True32:
        return test::Format32();
    case ServerFormat::True16:
        return test::Format16();
    case ServerFormat::True8:
        return TrueColour(8, 8, 7, 7, 3, 5, 2, 0);
    case ServerFormat::ColourMapped8: {
        // A colour-mapped format: built with zero maxima and shifts, then true colour is cleared.
        PixelFormat f = TrueColour(8, 8, 0, 0, 0, 0, 0, 0);
        f.trueColour = 0;
        return f;
    }
    case ServerFormat::True24:
        return TrueColour(24, 24, 255, 255, 255, 16, 8, 0);
    case ServerFormat::ZeroMax:
        return TrueColour(32, 24, 255, 255, 0, 16, 8, 0);
    case ServerFormat::Swapped32:
        return TrueColour(32, 24, 255, 255, 255, 0, 8, 16);
    case ServerFormat::Custom:
        break;
    }
    // Custom returns the format read from the input's 16 bytes.
    return setup.custom;
}

Bytes ServerHandshake(const FuzzSetup& setup) {
    // A played handshake comes from the input itself, so nothing is added here.
    if (setup.handshake == HandshakeSource::Input)
        return {};
    return test::NoAuthHandshake(setup.width, setup.height, ServerPixelFormat(setup), "fuzz");
}

} // namespace corvex::viewer::fuzz
