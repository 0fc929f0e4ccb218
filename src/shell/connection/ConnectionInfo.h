#pragma once

#include "viewer/CorvexVNCViewer.h"
#include "viewer/PixelFormat.h"
#include "viewer/RfbVersion.h"
#include "viewer/SessionSecurity.h"

#include <QString>

namespace corvex::shell {

// What "Connection &Info" tells of a session.
struct ConnectionFacts {
    QString desktopName;
    QString server;
    int port = 0;
    int width = 0;
    int height = 0;
    viewer::TVNCCodec encoding = viewer::vncHextile;
    viewer::PixelFormat pixelFormat;
    viewer::RfbVersion protocol = viewer::RfbVersion::V3_3;
    viewer::SessionSecurity security;
};

// The facts of a control's session.
ConnectionFacts FactsOf(const viewer::TCorvexVNCViewer& control);

// The text of "Connection &Info": one line per fact, separated by CR LF; the lines on the
// session's protection follow the protocol's.
QString ConnectionInfoText(const ConnectionFacts& facts);

// A pixel format as a person reads it: "depth 24 (32 bits per pixel), little-endian, true
// colour rgb888", the channels from the most significant down.
QString PixelFormatText(const viewer::PixelFormat& format);

} // namespace corvex::shell
