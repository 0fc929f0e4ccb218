#pragma once

#include "xservers/XvncServer.h"

namespace corvex::e2e {

// x11vnc serving a display of its own Xvfb. It polls the screen (no damage reports, no
// cursor, no selection or bell traffic), so what it sends depends on the screen alone.
class X11vncServer : public VncTestServer {
public:
    static bool Available();

    explicit X11vncServer(const Options& options);

private:
    bool Start(const Options& options, int display, int port);

    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> x11vnc_; // declared last: stops before its display
};

extern const VncServerKind X11vncKind;

} // namespace corvex::e2e
