#include "viewer/CorvexVNCViewer.h"

namespace corvex::viewer {

// The encodings go again with the change, and a full update follows: the frame must come
// again with the server's pointer drawn into it, or without it.
void TCorvexVNCViewer::SetLocalCursor(bool v) {
    if (v == localCursor_)
        return;
    localCursor_ = v;
    if (!v)
        host_.ResetCursorShape();
    if (SessionRunning() && SendEncodings(codec_))
        RequestFullUpdate();
}

// A shape that arrives after the local pointer was switched off (sent before the server
// learnt of it) is not shown.
bool TCorvexVNCViewer::CursorShapeChanged(const std::optional<CursorShape>& shape) {
    if (!localCursor_)
        return true;
    if (shape)
        host_.SetCursorShape(*shape);
    else
        host_.ResetCursorShape();
    return true;
}

} // namespace corvex::viewer
