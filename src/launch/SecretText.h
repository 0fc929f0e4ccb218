#pragma once

#include <string>
#include <string_view>

namespace corvex::launch {

// A password on its way from where it is read to where it is used. Its bytes are wiped when
// it goes, and a move leaves none behind in the object moved from; it cannot be copied.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();

    const std::string& Text() const { return text_; }

private:
    void Wipe() noexcept;

    std::string text_;
};

// Keeps the process out of core dumps and away from other users' debuggers from now on:
// called before a password is read, as the program may hold it until it ends.
void KeepOutOfCoreDumps();

} // namespace corvex::launch
