/*
 * Keeps the held physical keys, each with what its first press was sent as, and a set of toggled
 * keys. Press and Release are paired by physical key. Down searches the held translations by
 * value. Toggled reads a set that Press flips and that SyncCapsLock overwrites for Caps Lock.
 */
#include "shell/viewer/HeldKeys.h"

#include <algorithm>

namespace corvex::shell {

TranslatedKey HeldKeys::Press(std::uint64_t physicalKey, TranslatedKey key) {
    // try_emplace keeps the first translation of a key already held, so an auto-repeat returns the
    // original and does not flip the toggle again.
    const auto [it, first] = held_.try_emplace(physicalKey, key);
    if (first && key.kind == TranslatedKey::Kind::VirtualKey) {
        const int code = static_cast<int>(key.value);
        // Any virtual key's first press flips its toggle, not only lock keys'; erase returns 0
        // when the code was absent, and it is then inserted.
        if (!toggled_.erase(code)) {
            toggled_.insert(code);
        }
    }
    return it->second;
}

std::optional<TranslatedKey> HeldKeys::Release(std::uint64_t physicalKey) {
    const auto it = held_.find(physicalKey);
    if (it == held_.end()) {
        return std::nullopt;
    }
    const TranslatedKey key = it->second;
    held_.erase(it);
    return key;
}

void HeldKeys::SyncCapsLock(bool on) {
    if (on) {
        toggled_.insert(VkCapital);
    } else {
        toggled_.erase(VkCapital);
    }
}

bool HeldKeys::Down(int virtualKey) const {
    switch (virtualKey) {
    case VkShift:
        return HeldVirtualKey(VkLeftShift) || HeldVirtualKey(VkRightShift);
    case VkControl:
        return HeldVirtualKey(VkLeftControl) || HeldVirtualKey(VkRightControl);
    case VkAlt:
        return HeldVirtualKey(VkLeftAlt) || HeldVirtualKey(VkRightAlt);
    default:
        return HeldVirtualKey(virtualKey);
    }
}

// A linear scan by value; only virtual-key translations can match, so a key sent as a keysym never
// counts as down here.
bool HeldKeys::HeldVirtualKey(int virtualKey) const {
    return std::any_of(held_.begin(), held_.end(), [virtualKey](const auto& entry) {
        return entry.second == TranslatedKey{TranslatedKey::Kind::VirtualKey,
                                             static_cast<std::uint32_t>(virtualKey)};
    });
}

} // namespace corvex::shell
