#include "viewer/CorvexVNCViewer.h"
#include "viewer/input/KeyMap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvex::viewer {

namespace {

enum InputMessageType : std::uint8_t {
    cmKeyEvent = 4,
    cmPointerEvent = 5,
    cmClientCutText = 6,
};

// The control's mouse flags.
constexpr int LeftButtonFlag = 0x0001;
constexpr int RightButtonFlag = 0x0002;
constexpr int MiddleButtonFlag = 0x0010;

void PutUint16(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

void PutUint32(std::uint8_t* out, std::uint32_t value) {
    PutUint16(out, value >> 16);
    PutUint16(out + 2, value);
}

std::array<std::uint8_t, 8> KeyEventMessage(std::uint32_t keysym, bool down) {
    std::array<std::uint8_t, 8> message{cmKeyEvent, static_cast<std::uint8_t>(down ? 1 : 0), 1, 1};
    PutUint32(message.data() + 4, keysym);
    return message;
}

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

// A pointer position on the wire: positions left of or above the frame go out as 0 rather
// than wrapping round to the far edge.
std::uint32_t WirePosition(int position) {
    return static_cast<std::uint32_t>(std::clamp(position, 0, 0xFFFF));
}

std::array<std::uint8_t, 6> PointerEventMessage(std::uint8_t mask, int x, int y) {
    std::array<std::uint8_t, 6> message{cmPointerEvent, mask};
    PutUint16(message.data() + 2, WirePosition(x));
    PutUint16(message.data() + 4, WirePosition(y));
    return message;
}

// The letter keys are held as one key whichever case their press went out in.
bool SameKey(std::uint32_t a, std::uint32_t b) {
    const auto upper = [](std::uint32_t keysym) {
        return keysym >= 'a' && keysym <= 'z' ? keysym - 0x20 : keysym;
    };
    return upper(a) == upper(b);
}

} // namespace

void TCorvexVNCViewer::KeyDown(int virtualKey) {
    SendKeySym(KeysymForKey(virtualKey, host_), true);
}

void TCorvexVNCViewer::KeyUp(int virtualKey) {
    SendKeySym(KeysymForKey(virtualKey, host_), false);
}

void TCorvexVNCViewer::SendKeySym(std::uint32_t keysym, bool down) {
    if (!SocketConnected() || !SessionRunning() || !transferKeys_) {
        return;
    }
    const auto held = std::find_if(heldKeySyms_.begin(), heldKeySyms_.end(),
                                   [keysym](std::uint32_t h) { return SameKey(h, keysym); });
    if (down && held == heldKeySyms_.end()) {
        heldKeySyms_.push_back(keysym);
    } else if (!down && held != heldKeySyms_.end()) {
        heldKeySyms_.erase(held);
    }
    const auto message = KeyEventMessage(keysym, down);
    SendBytes(message.data(), message.size());
}

void TCorvexVNCViewer::ReleaseHeldKeys() {
    std::vector<std::uint32_t> held;
    held.swap(heldKeySyms_);
    // Last pressed first, so modifiers go up after the keys they modified.
    for (auto keysym = held.rbegin(); keysym != held.rend(); ++keysym) {
        SendKeySym(*keysym, false);
    }
}

void TCorvexVNCViewer::MouseEvent(int flags, int x, int y) {
    SendPointer(flags, x, y);
}

void TCorvexVNCViewer::MouseWheel(int delta, int flags, int x, int y) {
    SendWheelSteps(verticalWheel_, delta, WheelUpButton, flags, x, y);
}

void TCorvexVNCViewer::MouseHorizontalWheel(int delta, int flags, int x, int y) {
    SendWheelSteps(horizontalWheel_, delta, WheelLeftButton, flags, x, y);
}

// Each whole step of 120 is a click of the wheel's button: 4 up, 5 down, 6 left, 7 right
// (the button after the given one turns the other way). Fine-grained wheels add up their
// parts until a step is whole.
void TCorvexVNCViewer::SendWheelSteps(int& pending, int delta, int towardsButton, int flags, int x,
                                      int y) {
    if (!SocketConnected() || !SessionRunning() || !transferMouse_) {
        return;
    }
    pending += delta;
    while (pending >= WheelStep || pending <= -WheelStep) {
        const bool towards = pending > 0;
        pending += towards ? -WheelStep : WheelStep;
        const int button = towards ? towardsButton : towardsButton + 1;
        const std::uint8_t held = ButtonMask(flags);
        SendPointerMask(static_cast<std::uint8_t>(held | 1u << (button - 1)), x, y);
        SendPointerMask(held, x, y);
    }
}

void TCorvexVNCViewer::SendPointer(int flags, int x, int y) {
    if (!SocketConnected() || !SessionRunning() || !transferMouse_) {
        return;
    }
    SendPointerMask(ButtonMask(flags), x, y);
}

void TCorvexVNCViewer::SendPointerMask(std::uint8_t mask, int x, int y) {
    int frameX = 0;
    int frameY = 0;
    display_.ViewToFrame(x, y, frameX, frameY);
    const auto message = PointerEventMessage(mask, frameX, frameY);
    SendBytes(message.data(), message.size());
}

void TCorvexVNCViewer::CheckLocalClipboard() {
    if (!SessionRunning() || !transferLocalClipboard_) {
        return;
    }
    std::string text = host_.ClipboardText();
    if (text == lastClipboardText_) {
        return;
    }
    lastClipboardText_ = text;
    std::array<std::uint8_t, 8> header{cmClientCutText};
    PutUint32(header.data() + 4, static_cast<std::uint32_t>(text.size() + 1));
    SendBytes(header.data(), header.size());
    text.push_back('\0');
    SendStr(text);
}

} // namespace corvex::viewer
