/*
 * Sorts VeNCrypt subtypes by their number ranges, names them for status text, and picks one
 * against the user's encryption policy. ChooseSubtype walks the preference list and takes the
 * first subtype that is both offered and allowed. NoSubtypeReason explains a failed choice with
 * the same sorting, so its checks must agree with SubtypeAllowed.
 */
#include "viewer/VeNCrypt.h"

#include "viewer/SecurityChoice.h"

#include <algorithm>

namespace corvex::viewer {

namespace {

// Only subtypes in the preference list count, so any other number the server offers is never
// chosen or counted as encrypted.
bool Known(std::uint32_t subtype) {
    return std::ranges::find(PreferredVeNCryptSubtypes, subtype) != PreferredVeNCryptSubtypes.end();
}

bool AnyOffered(std::span<const std::uint32_t> offered, bool (*wanted)(std::uint32_t)) {
    return std::ranges::any_of(offered, [&](std::uint32_t s) { return Known(s) && wanted(s); });
}

} // namespace

// Relies on the numbering being contiguous: 257 to 262 all wrap a TLS session, and only Plain
// (256) does not.
bool RunsOverTls(std::uint32_t subtype) {
    return subtype >= vencryptTlsNone && subtype <= vencryptX509Plain;
}

// Only the X509 subtypes, 260 to 262, ask for the server's certificate to be checked.
bool ChecksCertificate(std::uint32_t subtype) {
    return subtype >= vencryptX509None && subtype <= vencryptX509Plain;
}

VeNCryptLogOn LogOnOf(std::uint32_t subtype) {
    switch (subtype) {
    case vencryptTlsNone:
    case vencryptX509None:
        return VeNCryptLogOn::None;
    case vencryptTlsVnc:
    case vencryptX509Vnc:
        return VeNCryptLogOn::VncAuth;
    // The Plain subtypes end up here, and so does any other number, known or not.
    default:
        return VeNCryptLogOn::Plain;
    }
}

std::string SubtypeName(std::uint32_t subtype) {
    switch (subtype) {
    case vencryptPlain:
        return "Plain";
    case vencryptTlsNone:
        return "TLSNone";
    case vencryptTlsVnc:
        return "TLSVnc";
    case vencryptTlsPlain:
        return "TLSPlain";
    case vencryptX509None:
        return "X509None";
    case vencryptX509Vnc:
        return "X509Vnc";
    case vencryptX509Plain:
        return "X509Plain";
    default:
        return std::to_string(subtype);
    }
}

std::string OfferedSubtypesText(std::span<const std::uint32_t> offered) {
    std::string text;
    for (const std::uint32_t subtype : offered) {
        if (!text.empty())
            text += ", ";
        text += SubtypeName(subtype);
    }
    return text;
}

bool SubtypeAllowed(std::uint32_t subtype, EncryptionPolicy policy) {
    // An unknown subtype is refused under every policy. For a known one, Never allows Plain alone,
    // and any other policy allows only the six TLS subtypes.
    if (!Known(subtype))
        return false;
    // Plain alone sends the password as it is: only for a user who turned encryption off.
    return RunsOverTls(subtype) ? policy != EncryptionPolicy::Never
                                : policy == EncryptionPolicy::Never;
}

std::optional<std::uint32_t> ChooseSubtype(std::span<const std::uint32_t> offered,
                                           EncryptionPolicy policy) {
    // Example: the server offers TLSVnc and Plain under a policy other than Never. The walk passes
    // the three X509 subtypes and TLSPlain, since none is offered, and returns TLSVnc before it
    // reaches Plain. Under Never it returns Plain.
    for (const std::uint32_t subtype : PreferredVeNCryptSubtypes) {
        if (SubtypeAllowed(subtype, policy) && std::ranges::find(offered, subtype) != offered.end())
            return subtype;
    }
    return std::nullopt;
}

std::string NoSubtypeReason(std::span<const std::uint32_t> offered, EncryptionPolicy policy) {
    const std::string named = OfferedSubtypesText(offered);
    const bool encryptedOffered = AnyOffered(offered, RunsOverTls);
    if (policy == EncryptionPolicy::Always && !encryptedOffered)
        return EncryptionRequiredReason("VeNCrypt subtypes: " + named);
    if (policy == EncryptionPolicy::Never && encryptedOffered)
        return "Encryption is turned off, but the server offers only encrypted VeNCrypt "
               "subtypes: " +
               named;
    // After a failed choice, an offered Plain means the policy was not Never. The hint therefore
    // names the setting that would allow it.
    if (std::ranges::find(offered, std::uint32_t{vencryptPlain}) != offered.end())
        return "The server offers only VeNCrypt Plain, which sends the password unencrypted: "
               "allow unencrypted log-on to use it";
    return "No supported VeNCrypt subtype: the server offers " + named;
}

} // namespace corvex::viewer
