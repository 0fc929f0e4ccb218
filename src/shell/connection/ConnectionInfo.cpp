/*
 * Gathers the facts of a session from the viewer control and turns them into the text of the
 * connection info box: desktop name, host and port, geometry, RFB version, the protection lines,
 * encoding and pixel format. FactsOf only reads the control's values, and ConnectionInfoText works
 * from the facts alone. PixelFormatText spells out a pixel format and works out the channel layout
 * from each channel's shift and maximum.
 */
#include "shell/connection/ConnectionInfo.h"

#include "shell/common/SecurityText.h"
#include "shell/common/TextConversion.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <bit>

namespace corvex::shell {
namespace {

// The encodings' names as RFB gives them.
QString EncodingName(viewer::TVNCCodec codec) {
    switch (codec) {
    case viewer::vncRAW:
        return QStringLiteral("Raw");
    case viewer::vncCopyRect:
        return QStringLiteral("CopyRect");
    case viewer::vncRRE:
        return QStringLiteral("RRE");
    case viewer::vncCoRRE:
        return QStringLiteral("CoRRE");
    case viewer::vncHextile:
        return QStringLiteral("Hextile");
    case viewer::vncZRLE:
        return QStringLiteral("ZRLE");
    case viewer::vncTight:
        return QStringLiteral("Tight");
    case viewer::vncAuto:
        return QStringLiteral("Auto");
    }
    // Reached only for a value outside the cases listed; the name is then empty.
    return {};
}

// "rgb888", "bgr233": each channel's letter and bits, the most significant first.
QString ChannelLayout(const viewer::PixelFormat& format) {
    struct Channel {
        char letter;
        std::uint16_t max;
        std::uint8_t shift;
    };
    std::array<Channel, 3> channels{{{'r', format.redMax, format.redShift},
                                     {'g', format.greenMax, format.greenShift},
                                     {'b', format.blueMax, format.blueShift}}};
    // Highest shift first; for equal shifts, stable_sort keeps the r, g, b order. Red shift 0,
    // green 3 and blue 6 sort to b, g, r.
    std::stable_sort(channels.begin(), channels.end(),
                     [](const Channel& a, const Channel& b) { return a.shift > b.shift; });
    QString letters;
    QString bits;
    for (const Channel& channel : channels) {
        letters += QLatin1Char(channel.letter);
        // The bit width of the maximum is the channel's bits: 255 gives 8 and 7 gives 3. So maxima
        // 7, 7, 3 with shifts 0, 3, 6 read "bgr233".
        bits += QString::number(std::bit_width(channel.max));
    }
    return letters + bits;
}

QString VersionText(viewer::RfbVersion version) {
    const std::string_view number = viewer::VersionNumber(version);
    // Converted with its length, so the view does not need to end in a null character.
    return QString::fromLatin1(number.data(), static_cast<qsizetype>(number.size()));
}

} // namespace

ConnectionFacts FactsOf(const viewer::TCorvexVNCViewer& control) {
    return {FromServerText(control.HostName()),
            QString::fromStdString(control.Server()),
            control.Port(),
            control.FrameWidth(),
            control.FrameHeight(),
            control.Codec(),
            control.ActivePixelFormat(),
            control.NegotiatedVersion(),
            control.Security()};
}

QString ConnectionInfoText(const ConnectionFacts& facts) {
    const QString server = facts.server.trimmed();
    // An IPv6 address goes in brackets, so that the port stands apart.
    const QString host =
        server.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(server) : server;
    QStringList lines{
        QStringLiteral("Connected to: ") + facts.desktopName.trimmed(),
        QStringLiteral("Host: %1:%2").arg(host).arg(facts.port),
        QStringLiteral("Desktop geometry: %1 x %2").arg(facts.width).arg(facts.height),
        QStringLiteral("Protocol: RFB ") + VersionText(facts.protocol),
    };
    lines << ProtectionLines(facts.security)
          << QStringLiteral("Encoding: ") + EncodingName(facts.encoding)
          << QStringLiteral("Pixel format: ") + PixelFormatText(facts.pixelFormat);
    return lines.join(QStringLiteral("\r\n"));
}

QString PixelFormatText(const viewer::PixelFormat& format) {
    QString text =
        QStringLiteral("depth %1 (%2 bits per pixel)").arg(format.depth).arg(format.bitsPerPixel);
    // Byte order matters only with more than one byte per pixel, so at 8 bits per pixel none is
    // shown.
    if (format.bitsPerPixel > 8) {
        text += format.bigEndian != 0 ? QStringLiteral(", big-endian")
                                      : QStringLiteral(", little-endian");
    }
    // Without true colour the colours come from a map, and no channel layout is shown.
    if (format.trueColour == 0) {
        return text + QStringLiteral(", colour map");
    }
    return text + QStringLiteral(", true colour ") + ChannelLayout(format);
}

} // namespace corvex::shell
