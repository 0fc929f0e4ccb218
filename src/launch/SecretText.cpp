#include "launch/SecretText.h"

#include <cstring>
#include <sys/prctl.h>
#include <utility>

namespace corvex::launch {

// A short string lives inside the object, and a move leaves its bytes there: the object
// moved from is wiped as well.
SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) {
    other.Wipe();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        Wipe();
        text_ = std::move(other.text_);
        other.Wipe();
    }
    return *this;
}

SecretText::~SecretText() {
    Wipe();
}

void SecretText::Wipe() noexcept {
    ::explicit_bzero(text_.data(), text_.capacity());
    text_.clear();
}

void KeepOutOfCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace corvex::launch
