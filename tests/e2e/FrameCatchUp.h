#pragma once

#include "ScreenImage.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <string>

namespace corvex::e2e {

// The control's frame as a picture to compare with the server's screen.
ScreenImage FrameImage(const viewer::FrameBitmap& frame);

// Points the control at the server on loopback with its password, starts the update timer as
// the viewer window does, and connects.
void ConnectToServer(viewer::TCorvexVNCViewer& viewer, const VncTestServer& server,
                     const std::string& password);

// Runs the loop until the frame, after at least one update, equals the screen (compared every
// few hundred milliseconds) or the generous limit passes. 8-bit colour: within one step of the
// 3-3-2 quantisation.
bool FrameCatchesUp(viewer::TCorvexVNCViewer& viewer, const VncTestServer& server,
                    const TempDir& dir, bool eightBit, Difference& last);

} // namespace corvex::e2e
