/*
 * Maps the encryption policy words to policies and back through a single NameTable table, so the
 * parser, the saved form of a policy and the usage text all use the same words.
 */
#include "launch/EncryptionNames.h"

#include "launch/NameTable.h"

namespace corvex::launch {
namespace {

constexpr auto EncryptionNames = std::to_array<NamedValue<viewer::EncryptionPolicy>>({
    {"always", viewer::EncryptionPolicy::Always},
    {"prefer", viewer::EncryptionPolicy::Prefer},
    {"never", viewer::EncryptionPolicy::Never},
});

} // namespace

std::optional<viewer::EncryptionPolicy> EncryptionFromName(std::string_view name) {
    return ValueNamed(EncryptionNames, name);
}

// Gives an empty view for a policy the table does not hold.
std::string_view EncryptionName(viewer::EncryptionPolicy policy) {
    return NameOf(EncryptionNames, policy);
}

std::string EncryptionNameList() {
    return NameList(EncryptionNames);
}

} // namespace corvex::launch
