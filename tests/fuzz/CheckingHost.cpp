#include "CheckingHost.h"

#include "viewer/FrameBitmap.h"

#include <cstdio>
#include <cstdlib>

namespace corvex::viewer::fuzz {

namespace {

[[noreturn]] void Fail(const char* what, const FrameBitmap& frame, int x, int y, int w, int h) {
    std::fprintf(stderr, "%s: area %d,%d %dx%d of a %dx%d frame\n", what, x, y, w, h, frame.Width(),
                 frame.Height());
    std::abort();
}

} // namespace

bool CheckingHost::CopyToView(const FrameBitmap& frame, int srcX, int srcY, int w, int h, int,
                              int) {
    if (srcX < 0 || srcY < 0 || w < 0 || h < 0 || srcX > frame.Width() - w ||
        srcY > frame.Height() - h)
        Fail("copy to the view outside the frame", frame, srcX, srcY, w, h);
    return true;
}

void CheckingHost::StretchToView(const FrameBitmap& frame, int srcX, int srcY, int srcW, int srcH,
                                 int, int, int, int) {
    if (srcX < 0 || srcY < 0 || srcW < 0 || srcH < 0 || srcX >= frame.Width() ||
        srcY >= frame.Height())
        Fail("stretch to the view from outside the frame", frame, srcX, srcY, srcW, srcH);
}

} // namespace corvex::viewer::fuzz
