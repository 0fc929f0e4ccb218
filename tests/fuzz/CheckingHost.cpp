/*
 * Aborts the fuzzed process with a message on stderr when the viewer asks the host to show pixels
 * from outside the frame. It does the same when a cursor shape's pixels and hot spot do not fit
 * its size, so the fuzzer records the input as a crash.
 */
#include "CheckingHost.h"

#include "viewer/CursorShape.h"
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
    // Written as srcX > width - w instead of srcX + w > width, so the sum cannot overflow. For
    // example, width 40 and w 10 allow srcX up to 30.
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

void CheckingHost::SetCursorShape(const CursorShape& shape) {
    // An all-zero shape with no pixels passes; any other shape must be fully covered.
    const bool empty = shape.width == 0 && shape.height == 0 && shape.argb.empty();
    const bool covered =
        shape.width > 0 && shape.height > 0 &&
        shape.argb.size() == static_cast<std::size_t>(shape.width) * shape.height &&
        shape.hotX >= 0 && shape.hotX < shape.width && shape.hotY >= 0 && shape.hotY < shape.height;
    if (!empty && !covered) {
        std::fprintf(stderr, "cursor shape %dx%d, hot spot %d,%d, %zu pixels\n", shape.width,
                     shape.height, shape.hotX, shape.hotY, shape.argb.size());
        std::abort();
    }
}

} // namespace corvex::viewer::fuzz
