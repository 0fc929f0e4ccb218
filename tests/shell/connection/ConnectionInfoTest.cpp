/*
 * Checks the text of the Connection Info box. ConnectionInfoText turns a ConnectionFacts value
 * into "Name: value" lines joined by CRLF, and PixelFormatText describes one pixel format. Most
 * tests start from default facts with one field set. They then match a single line framed by the
 * CRLFs of its neighbours, so each fact is checked without depending on the lines around it.
 */
#include "shell/connection/ConnectionInfo.h"

#include <QString>
#include <gtest/gtest.h>

namespace corvex::shell {
namespace {

// Builds a pixel format from plain values. A nonzero entry of maxima overrides max for that
// colour, so the 565 case passes max 0 and maxima {31, 63, 31} to get red 31, green 63 and blue
// 31.
viewer::PixelFormat FormatWith(int bitsPerPixel, int depth, bool bigEndian, bool trueColour,
                               std::uint16_t max, std::array<std::uint8_t, 3> shifts,
                               std::array<std::uint16_t, 3> maxima = {}) {
    viewer::PixelFormat format;
    format.bitsPerPixel = static_cast<std::uint8_t>(bitsPerPixel);
    format.depth = static_cast<std::uint8_t>(depth);
    format.bigEndian = bigEndian ? 1 : 0;
    format.trueColour = trueColour ? 1 : 0;
    format.redMax = maxima[0] != 0 ? maxima[0] : max;
    format.greenMax = maxima[1] != 0 ? maxima[1] : max;
    format.blueMax = maxima[2] != 0 ? maxima[2] : max;
    format.redShift = shifts[0];
    format.greenShift = shifts[1];
    format.blueShift = shifts[2];
    return format;
}

TEST(ConnectionInfoTest, OneLinePerFactWithASpaceAfterEachName) {
    viewer::SessionSecurity vncAuthentication;
    vncAuthentication.securityType = 2;
    // The desktop name is given with spaces around it, and the expected text shows it trimmed to
    // "office". The default 8-bit format is expected to read "true colour bgr233".
    const ConnectionFacts facts{" office ",
                                "10.0.0.5",
                                5900,
                                1024,
                                768,
                                viewer::vncZRLE,
                                viewer::PixelFormat::EightBit(),
                                viewer::RfbVersion::V3_3,
                                vncAuthentication};
    // Lines are joined by CRLF, with no separator after the last one.
    EXPECT_EQ(ConnectionInfoText(facts),
              "Connected to: office\r\nHost: 10.0.0.5:5900\r\nDesktop geometry: 1024 x 768\r\n"
              "Protocol: RFB 3.3\r\nSecurity: VNC authentication\r\nEncryption: not encrypted\r\n"
              "Encoding: ZRLE\r\nPixel format: depth 8 (8 bits per pixel), true colour bgr233");
}

// Over TLS: the version and cipher, whether the server was verified and its certificate's
// fingerprint, after the protocol.
TEST(ConnectionInfoTest, AnEncryptedSessionsProtection) {
    ConnectionFacts facts;
    facts.protocol = viewer::RfbVersion::V3_8;
    // Security type 19 with subtype 260 is expected to print as "VeNCrypt (X509None)". The TLS
    // version and cipher share the Encryption line, separated by a comma.
    facts.security.securityType = 19;
    facts.security.vencryptSubtype = 260;
    net::TlsPeerCertificate certificate;
    certificate.sha256Fingerprint = "01:AB";
    facts.security.tls = net::TlsSessionInfo{"TLS1.2", "AES-128-GCM", false, certificate};
    EXPECT_TRUE(ConnectionInfoText(facts).contains(
        "\r\nProtocol: RFB 3.8\r\nSecurity: VeNCrypt (X509None)\r\n"
        "Encryption: TLS1.2, AES-128-GCM\r\nServer certificate: verified\r\n"
        "Certificate SHA-256: 01:AB\r\nEncoding: "));
}

TEST(ConnectionInfoTest, TheNegotiatedProtocolVersion) {
    const std::pair<viewer::RfbVersion, const char*> versions[] = {
        {viewer::RfbVersion::V3_3, "3.3"},
        {viewer::RfbVersion::V3_7, "3.7"},
        {viewer::RfbVersion::V3_8, "3.8"}};
    // Each version is checked on its own default facts; the streamed number names the failing
    // case.
    for (const auto& [version, number] : versions) {
        ConnectionFacts facts;
        facts.protocol = version;
        EXPECT_TRUE(ConnectionInfoText(facts).contains(
            QStringLiteral("\r\nProtocol: RFB %1\r\n").arg(QLatin1String(number))))
            << number;
    }
}

TEST(ConnectionInfoTest, AnIPv6HostStandsApartFromItsPort) {
    ConnectionFacts facts;
    facts.server = "::1";
    facts.port = 5901;
    // The IPv6 address is bracketed so that the port's colon is not read as part of it, while the
    // IPv4 host in the first test stays bare.
    EXPECT_TRUE(ConnectionInfoText(facts).contains("\r\nHost: [::1]:5901\r\n"));
}

TEST(ConnectionInfoTest, EveryEncodingByItsName) {
    const std::pair<viewer::TVNCCodec, const char*> names[] = {
        {viewer::vncRAW, "Raw"},     {viewer::vncCopyRect, "CopyRect"}, {viewer::vncRRE, "RRE"},
        {viewer::vncCoRRE, "CoRRE"}, {viewer::vncHextile, "Hextile"},   {viewer::vncZRLE, "ZRLE"},
        {viewer::vncTight, "Tight"}};
    for (const auto& [codec, name] : names) {
        ConnectionFacts facts;
        facts.encoding = codec;
        EXPECT_TRUE(ConnectionInfoText(facts).contains(
            QStringLiteral("\r\nEncoding: %1\r\n").arg(QLatin1String(name))))
            << name;
    }
}

// The shifts decide the channel order, so {16, 8, 0} reads rgb888 and {0, 8, 16} reads bgr888. A
// format that is not true colour prints only "colour map", and the 8-bit cases shown carry no byte
// order.
TEST(ConnectionInfoTest, PixelFormats) {
    const struct {
        viewer::PixelFormat format;
        const char* text;
    } cases[] = {
        {FormatWith(32, 24, false, true, 255, {16, 8, 0}),
         "depth 24 (32 bits per pixel), little-endian, true colour rgb888"},
        {FormatWith(32, 24, true, true, 255, {0, 8, 16}),
         "depth 24 (32 bits per pixel), big-endian, true colour bgr888"},
        {FormatWith(16, 16, false, true, 0, {11, 5, 0}, {31, 63, 31}),
         "depth 16 (16 bits per pixel), little-endian, true colour rgb565"},
        {FormatWith(8, 8, false, false, 0, {0, 0, 0}), "depth 8 (8 bits per pixel), colour map"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PixelFormatText(c.format), c.text);
    }
}

} // namespace
} // namespace corvex::shell
