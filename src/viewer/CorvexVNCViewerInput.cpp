#include "viewer/CorvexVNCViewer.h"
#include "viewer/clipboard/ClipboardText.h"
#include "viewer/input/KeyMap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvex::viewer {

namespace {

// The control's mouse flags.
constexpr int LeftButtonFlag = 0x0001;
constexpr int RightButtonFlag = 0x0002;
constexpr int MiddleButtonFlag = 0x0010;

std::uint8_t ButtonMask(int flags) {
    std::uint8_t mask = 0;
    if (flags & LeftButtonFlag) {
        mask |= 1;
    }
    if (flags & MiddleButtonFlag) {
        mask |= 2;
    }
    if (flags & RightButtonFlag) {
        mask |= 4;
    }
    return mask;
}

// The letter keys are held as one key whichever case their press went out in.
bool SameKey(std::uint32_t a, std::uint32_t b) {
    const auto upper = [](std::uint32_t keysym) {
        return keysym >= 'a' && keysym <= 'z' ? keysym - 0x20 : keysym;
    };
    return upper(a) == upper(b);
}

} // namespace

bool TCorvexVNCViewer::KeyDown(int virtualKey, std::uint32_t scanCode) {
    return SendKeySym(KeysymForKey(virtualKey, host_), true, scanCode);
}

bool TCorvexVNCViewer::KeyUp(int virtualKey, std::uint32_t scanCode) {
    return SendKeySym(KeysymForKey(virtualKey, host_), false, scanCode);
}

bool TCorvexVNCViewer::SendKeySym(std::uint32_t keysym, bool down, std::uint32_t scanCode) {
    if (!SocketConnected() || !SessionRunning() || !transferKeys_) {
        return true;
    }
    const auto held = std::find_if(heldKeys_.begin(), heldKeys_.end(), [&](const HeldKey& h) {
        return h.scanCode == scanCode && SameKey(h.keysym, keysym);
    });
    if (down && held == heldKeys_.end()) {
        heldKeys_.push_back({keysym, scanCode});
    } else if (!down && held != heldKeys_.end()) {
        heldKeys_.erase(held);
    }
    if (scanCode != NoScanCode && ServerTakesScanCodes()) {
        return messages_.ExtendedKeyEvent(keysym, scanCode, down);
    }
    return messages_.KeyEvent(keysym, down);
}

bool TCorvexVNCViewer::ReleaseHeldKeys() {
    std::vector<HeldKey> held;
    held.swap(heldKeys_);
    // Last pressed first, so modifiers go up after the keys they modified.
    return std::all_of(held.rbegin(), held.rend(), [this](const HeldKey& key) {
        return SendKeySym(key.keysym, false, key.scanCode);
    });
}

bool TCorvexVNCViewer::ScanCodesWanted() {
    serverTakesScanCodes_ = true;
    return true;
}

bool TCorvexVNCViewer::MouseEvent(int flags, int x, int y) {
    return SendPointer(flags, x, y);
}

bool TCorvexVNCViewer::MouseWheel(int delta, int flags, int x, int y) {
    return SendWheelSteps(verticalWheel_, delta, WheelUpButton, flags, x, y);
}

bool TCorvexVNCViewer::MouseHorizontalWheel(int delta, int flags, int x, int y) {
    return SendWheelSteps(horizontalWheel_, delta, WheelLeftButton, flags, x, y);
}

// Each whole step of 120 is a click of the wheel's button: 4 up, 5 down, 6 left, 7 right
// (the button after the given one turns the other way). Fine-grained wheels add up their
// parts until a step is whole.
bool TCorvexVNCViewer::SendWheelSteps(int& pending, int delta, int towardsButton, int flags, int x,
                                      int y) {
    if (!SocketConnected() || !SessionRunning() || !transferMouse_) {
        return true;
    }
    pending += delta;
    const int steps = pending / WheelStep;
    pending -= steps * WheelStep;
    const int button = steps > 0 ? towardsButton : towardsButton + 1;
    const std::uint8_t held = ButtonMask(flags);
    const auto click = static_cast<std::uint8_t>(held | 1u << (button - 1));
    for (int step = 0; step < std::abs(steps); ++step) {
        if (!SendPointerMask(click, x, y) || !SendPointerMask(held, x, y)) {
            return false;
        }
    }
    return true;
}

bool TCorvexVNCViewer::SendPointer(int flags, int x, int y) {
    if (!SocketConnected() || !SessionRunning() || !transferMouse_) {
        return true;
    }
    return SendPointerMask(ButtonMask(flags), x, y);
}

bool TCorvexVNCViewer::SendPointerMask(std::uint8_t mask, int x, int y) {
    int frameX = 0;
    int frameY = 0;
    display_.ViewToFrame(x, y, frameX, frameY);
    return messages_.PointerEvent(mask, frameX, frameY);
}

bool TCorvexVNCViewer::CheckLocalClipboard() {
    if (!SessionRunning() || !transferLocalClipboard_) {
        return true;
    }
    const std::string text = host_.ClipboardText();
    if (text == lastClipboardText_) {
        return true;
    }
    lastClipboardText_ = text;
    if (ServerTakesClipboardText())
        return OfferClipboardText(text);
    // The text goes out in Latin-1 with a closing zero byte, counted in its length.
    std::string latin1 = Utf8ToLatin1(text);
    latin1.push_back('\0');
    return messages_.ClientCutText(latin1);
}

} // namespace corvex::viewer
