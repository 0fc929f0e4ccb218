#pragma once

#include "xservers/ChildProcess.h"
#include "xservers/XvfbDisplay.h"

#include <memory>
#include <string>

namespace corvex::shell::test {

// An X display of its own (Xvfb) whose windows openbox manages: it frames them with a
// title bar and border and places them. Both stop with the object.
class ManagedDisplay {
public:
    ManagedDisplay(int width, int height);
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;

    // Whether the display runs and the window manager has taken it over.
    bool Running() const { return managed_; }
    std::string Name() const { return display_.Name(); }

private:
    bool WindowManagerRunning();

    e2e::XvfbDisplay display_;
    e2e::TempDir dir_;
    std::unique_ptr<e2e::ChildProcess> openbox_;
    bool managed_ = false;
};

} // namespace corvex::shell::test
