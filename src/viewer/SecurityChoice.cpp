/*
 * Chooses a security type from what a server offers under an encryption policy, and words the
 * choices for the user. Each policy maps to a fixed preference order. Choosing, the refusal reason
 * and the list of names all walk that order, and the list of names expands VeNCrypt into the
 * subtypes the policy allows.
 */
#include "viewer/SecurityChoice.h"

#include "viewer/VeNCrypt.h"

#include <algorithm>
#include <array>

namespace corvex::viewer {

namespace {

constexpr std::array<std::uint8_t, 1> EncryptedTypes{secVeNCrypt};
constexpr std::array<std::uint8_t, 3> PreferredTypes{secVeNCrypt, secVncAuth, secNone};
constexpr std::array<std::uint8_t, 3> ClearTypesFirst{secVncAuth, secNone, secVeNCrypt};

} // namespace

std::span<const std::uint8_t> PreferredSecurityTypes(EncryptionPolicy policy) {
    switch (policy) {
    case EncryptionPolicy::Always:
        return EncryptedTypes;
    case EncryptionPolicy::Never:
        return ClearTypesFirst;
    case EncryptionPolicy::Prefer:
        break;
    }
    return PreferredTypes;
}

std::optional<std::uint8_t> ChooseSecurityType(std::span<const std::uint8_t> offered,
                                               EncryptionPolicy policy) {
    // The control's order decides, not the server's: offered {1, 2, 19} under Never gives 2.
    for (const std::uint8_t type : PreferredSecurityTypes(policy)) {
        if (std::ranges::find(offered, type) != offered.end())
            return type;
    }
    return std::nullopt;
}

std::string NoSecurityTypeReason(std::span<const std::uint8_t> offered, EncryptionPolicy policy) {
    // Whether the server offers any type the control can follow at all, judged by the full
    // preference list whatever the policy.
    const bool followed = std::ranges::any_of(offered, [](std::uint8_t type) {
        return std::ranges::find(PreferredTypes, type) != PreferredTypes.end();
    });
    // Offered {2} under Always reads as encryption required (security types: 2), while offered {5,
    // 16} reads as no supported type.
    if (policy == EncryptionPolicy::Always && followed)
        return EncryptionRequiredReason("security types: " + OfferedTypesText(offered));
    return "No supported security type: the server offers " + OfferedTypesText(offered);
}

std::string OfferedTypesText(std::span<const std::uint8_t> offered) {
    std::string text;
    for (const std::uint8_t type : offered) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(type);
    }
    return text;
}

std::vector<std::string> SecurityOrderNames(EncryptionPolicy policy) {
    std::vector<std::string> names;
    for (const std::uint8_t type : PreferredSecurityTypes(policy)) {
        if (type != secVeNCrypt) {
            names.push_back(SecurityName(type));
            continue;
        }
        // Each allowed subtype becomes its own entry, in the order of PreferredVeNCryptSubtypes.
        for (const std::uint32_t subtype : PreferredVeNCryptSubtypes) {
            if (SubtypeAllowed(subtype, policy))
                names.push_back(SecurityName(type, subtype));
        }
    }
    return names;
}

std::string SecurityName(std::uint8_t type, std::uint32_t vencryptSubtype) {
    switch (type) {
    case secNone:
        return "None";
    case secVncAuth:
        return "VNC authentication";
    case secVeNCrypt:
        // Subtype 0 gives the bare name.
        return vencryptSubtype == 0 ? "VeNCrypt" : "VeNCrypt " + SubtypeName(vencryptSubtype);
    default:
        // Types the control does not know show as their number.
        return std::to_string(type);
    }
}

std::string EncryptionRequiredReason(const std::string& offered) {
    return "Encryption is required, but the server offers no encrypted log-on (" + offered + ")";
}

} // namespace corvex::viewer
