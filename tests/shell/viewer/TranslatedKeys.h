#pragma once

#include "shell/viewer/KeyTranslation.h"

#include <cstdint>

namespace corvex::shell::test {

// A key as the translation gives it: a virtual-key code, or a native X keysym.
constexpr TranslatedKey Vk(std::uint32_t code) {
    return {TranslatedKey::Kind::VirtualKey, code};
}
constexpr TranslatedKey Sym(std::uint32_t keysym) {
    return {TranslatedKey::Kind::KeySym, keysym};
}

} // namespace corvex::shell::test
