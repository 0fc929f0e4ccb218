#pragma once

#include "viewer/CursorShape.h"
#include "viewer/HeadlessHost.h"

#include <optional>
#include <set>
#include <vector>

namespace corvex::viewer {

// A headless host that records every drawing call and lets a test set the client size, the
// scroll bars, the clipboard and the key state. Scroll positions are stored as given.
class RecordingHost final : public HeadlessHost {
public:
    // One CopyToView call.
    struct Copy {
        const FrameBitmap* frame = nullptr;
        int srcX = 0, srcY = 0, w = 0, h = 0, dstX = 0, dstY = 0;
        bool operator==(const Copy&) const = default;
    };

    // One StretchToView call.
    struct Stretch {
        const FrameBitmap* frame = nullptr;
        int srcX = 0, srcY = 0, srcW = 0, srcH = 0, dstX = 0, dstY = 0, dstW = 0, dstH = 0;
        bool operator==(const Stretch&) const = default;
    };

    bool copyFails = false;
    std::vector<Copy> copies;
    std::vector<Stretch> stretches;
    int invalidations = 0;
    std::set<int> keysDown;
    std::set<int> keysToggled;
    int beeps = 0;
    // Every pointer change in order: a shape, or nothing for the host's own pointer.
    std::vector<std::optional<CursorShape>> cursorChanges;

    // Forgets the drawing recorded so far.
    void ClearDrawing() {
        copies.clear();
        stretches.clear();
        invalidations = 0;
    }

    bool CopyToView(const FrameBitmap& frame, int srcX, int srcY, int w, int h, int dstX,
                    int dstY) override {
        copies.push_back({&frame, srcX, srcY, w, h, dstX, dstY});
        return !copyFails;
    }
    void StretchToView(const FrameBitmap& frame, int srcX, int srcY, int srcW, int srcH, int dstX,
                       int dstY, int dstW, int dstH) override {
        stretches.push_back({&frame, srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH});
    }
    void Invalidate() override { ++invalidations; }

    bool KeyDown(int virtualKey) const override { return keysDown.contains(virtualKey); }
    bool KeyToggled(int virtualKey) const override { return keysToggled.contains(virtualKey); }

    void Beep() override { ++beeps; }

    void SetCursorShape(const CursorShape& shape) override { cursorChanges.emplace_back(shape); }
    void ResetCursorShape() override { cursorChanges.emplace_back(std::nullopt); }
};

} // namespace corvex::viewer
