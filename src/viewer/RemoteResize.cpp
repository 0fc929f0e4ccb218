// The remote desktop following the view: the server's layouts and answers, and the sizes
// asked of it.

#include "viewer/CorvexVNCViewer.h"
#include "viewer/DesktopSizeThrottle.h"

#include <string>
#include <tuple>

namespace corvex::viewer {

namespace {

std::string RefusalText(std::uint16_t status) {
    const std::string refused = "Desktop Resize Refused:";
    switch (status) {
    case DesktopLayout::Prohibited:
        return refused + "Prohibited By Server";
    case DesktopLayout::OutOfResources:
        return refused + "Server Out Of Resources";
    case DesktopLayout::InvalidLayout:
        return refused + "Invalid Screen Layout";
    default:
        return refused + "Error " + std::to_string(status);
    }
}

} // namespace

// The encodings go again with the change; switched on, a full update follows, which the
// server answers with its layout, showing whether it takes size requests.
void TCorvexVNCViewer::SetResizeRemote(bool v) {
    if (v == resizeRemote_)
        return;
    resizeRemote_ = v;
    if (!v)
        desktopSizeThrottle_->Reset();
    if (SessionRunning() && SendEncodings(codec_) && v)
        RequestFullUpdate();
}

// A request forwarded elsewhere is answered again once it is carried out.
bool TCorvexVNCViewer::ExtendedDesktopSize(const DesktopLayout& layout) {
    if (layout.Unanswered())
        return layout.status == DesktopLayout::Forwarded || DoStatus(RefusalText(layout.status));
    // The view's own sizes while it takes the new one (scroll bars coming and going) are
    // not asked for.
    frameSizeAsked_ = layout.reason == DesktopLayout::ClientRequest;
    takingLayout_ = true;
    const bool open = DesktopSize(layout.width, layout.height);
    frameSizeAsked_ = false;
    takingLayout_ = false;
    if (!open)
        return false;
    // A layout that does not fit its desktop leaves the last one that did.
    if (LayoutFits(layout.screens, layout.width, layout.height))
        screens_ = layout.screens;
    const bool wasResizable = DesktopResizable();
    serverResizes_ = true;
    return wasResizable || !DesktopResizable() || Raise(OnDesktopResizable);
}

void TCorvexVNCViewer::RequestDesktopSize(int width, int height) {
    if (!DesktopResizable() || Stretch() || takingLayout_ || !FrameSizeAccepted(width, height))
        return;
    if (!desktopSizeThrottle_->InGap() && width == frameWidth_ && height == frameHeight_)
        return;
    desktopSizeThrottle_->Request(width, height);
}

void TCorvexVNCViewer::SendDesktopSize(int width, int height) {
    if (!SocketConnected())
        return;
    Screen screen = screens_.empty() ? Screen{} : screens_.front();
    screen.x = 0;
    screen.y = 0;
    screen.width = static_cast<std::uint16_t>(width);
    screen.height = static_cast<std::uint16_t>(height);
    // Nothing follows the request that a session it ends could stop.
    std::ignore = messages_.SetDesktopSize(screen.width, screen.height, {&screen, 1});
}

} // namespace corvex::viewer
