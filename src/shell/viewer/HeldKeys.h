#pragma once

#include "shell/viewer/KeyTranslation.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace corvex::shell {

// The keys held down on the view, each with what its press was sent as, so that its
// release goes out as the same key whatever happened to the modifiers meanwhile; and the
// toggle state of the lock keys. Physical keys are identified by the caller (scan code).
class HeldKeys {
public:
    // Records a press and returns what to send: the key itself, or for an auto-repeat of a
    // held key what its first press was sent as.
    TranslatedKey Press(std::uint64_t physicalKey, TranslatedKey key);
    // What the key's press was sent as, or nothing when no press was seen; forgets it.
    std::optional<TranslatedKey> Release(std::uint64_t physicalKey);
    // Forgets every held key (the view lost the keyboard focus).
    void Clear() { held_.clear(); }

    // Caps Lock's state as the windowing system reports it (before the current event).
    void SyncCapsLock(bool on);

    // Key state by virtual-key code; the generic Shift, Ctrl and Alt codes are down when
    // either side is.
    bool Down(int virtualKey) const;
    bool Toggled(int virtualKey) const { return toggled_.contains(virtualKey); }

private:
    bool HeldVirtualKey(int virtualKey) const;

    std::map<std::uint64_t, TranslatedKey> held_;
    std::set<int> toggled_;
};

} // namespace corvex::shell
