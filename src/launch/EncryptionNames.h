#pragma once

#include "viewer/SessionSecurity.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvex::launch {

// The encryption policy a word stands for: "always", "prefer" or "never".
std::optional<viewer::EncryptionPolicy> EncryptionFromName(std::string_view name);

// The word for a policy, as the command line and the remembered servers write it.
std::string_view EncryptionName(viewer::EncryptionPolicy policy);

// Every word, separated by '|', for usage texts.
std::string EncryptionNameList();

} // namespace corvex::launch
