#pragma once

#include "xservers/ChildProcess.h"

#include <memory>
#include <string>

namespace corvex::e2e {

// A plain X server (Xvfb, depth 24) on a free display, stopped with the object.
class XvfbDisplay {
public:
    XvfbDisplay(int width, int height);
    bool Running() const { return display_ >= 0; }
    std::string Name() const;

private:
    bool Start(int display, int width, int height);

    TempDir dir_;
    std::unique_ptr<ChildProcess> process_;
    int display_ = -1;
};

} // namespace corvex::e2e
