// Address text and byte order conversions.

#include "net/platform/PosixErrors.h"
#include "net/platform/PosixProvider.h"

#include <arpa/inet.h>
#include <bit>
#include <cctype>
#include <cstdio>

namespace corvex::net::posix {

namespace {

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One part of a dotted address: decimal, octal with a leading 0, hex with 0x.
bool ReadPart(const char*& cp, std::uint64_t& value) {
    // A part must start with a digit, so an empty part, a sign or a lone dot fails.
    if (std::isdigit(static_cast<unsigned char>(*cp)) == 0) {
        return false;
    }
    unsigned base = 10;
    bool digits = false;
    if (*cp == '0') {
        ++cp;
        if (*cp == 'x' || *cp == 'X') {
            base = 16;
            ++cp;
        } else {
            base = 8;
            // A lone "0" counts as an octal part already holding digits, so it reads as zero; "0x"
            // with no hex digits fails because digits stays false.
            digits = true;
        }
    }
    value = 0;
    for (;; ++cp) {
        const auto c = static_cast<unsigned char>(*cp);
        unsigned digit;
        if (std::isdigit(c) != 0) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c) != 0) {
            digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
        } else {
            break;
        }
        // E.g. "08" fails, since 8 is not below base 8.
        if (digit >= base) {
            return false;
        }
        value = value * base + digit;
        // Checked after each digit, so anything above 32 bits fails and the 64-bit value cannot
        // overflow.
        if (value > 0xFFFFFFFFu) {
            return false;
        }
        digits = true;
    }
    return digits;
}

// The system's family for one of the socket library's, or -1.
int NativeFamily(int af) {
    switch (af) {
    case AF_INET_:
        return AF_INET;
    case AF_INET6_:
        return AF_INET6;
    default:
        return -1;
    }
}

std::uint32_t ToNetworkOrder(std::uint32_t host) {
    return std::endian::native == std::endian::little ? __builtin_bswap32(host) : host;
}

} // namespace

std::uint32_t inet_addr(const char* cp) {
    if (cp == nullptr) {
        return INADDR_NONE_;
    }
    while (IsSpace(*cp)) {
        ++cp;
    }
    std::uint64_t parts[4] = {};
    int count = 0;
    for (;;) {
        // At most four parts: a fifth dotted part fails.
        if (count == 4 || !ReadPart(cp, parts[count])) {
            return INADDR_NONE_;
        }
        ++count;
        if (*cp != '.') {
            break;
        }
        ++cp;
    }
    // Trailing whitespace ends the address; any other character after the last part fails.
    if (*cp != '\0' && !IsSpace(*cp)) {
        return INADDR_NONE_;
    }
    // The last part fills the bytes the earlier parts leave.
    const int lastBits = 8 * (5 - count);
    for (int i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF) {
            return INADDR_NONE_;
        }
    }
    // lastBits is 32, 24, 16 or 8 for one to four parts; e.g. "10.1" gives 10 << 24 | 1, the
    // address 10.0.0.1.
    if (lastBits < 32 && parts[count - 1] >> lastBits != 0) {
        return INADDR_NONE_;
    }
    std::uint64_t host = parts[count - 1];
    for (int i = 0; i + 1 < count; ++i) {
        host |= parts[i] << (24 - 8 * i);
    }
    return ToNetworkOrder(static_cast<std::uint32_t>(host));
}

char* inet_ntoa(InAddr in) {
    thread_local char text[16];
    // The byte swap is its own inverse, so it also turns network order back into host order.
    const std::uint32_t host = ToNetworkOrder(in.s_addr_);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF,
                  (host >> 8) & 0xFF, host & 0xFF);
    return text;
}

int inet_pton(int af, const char* src, void* dst) {
    const int family = NativeFamily(af);
    if (family < 0) {
        return Fail(WSAEAFNOSUPPORT);
    }
    if (src == nullptr || dst == nullptr) {
        return Fail(WSAEFAULT);
    }
    // The system result is passed through: 1 for success, 0 when src is not a valid address of the
    // family.
    return ::inet_pton(family, src, dst);
}

const char* inet_ntop(int af, const void* src, char* dst, int size) {
    const int family = NativeFamily(af);
    if (family < 0) {
        Fail(WSAEAFNOSUPPORT);
        return nullptr;
    }
    if (src == nullptr || dst == nullptr || size <= 0 ||
        ::inet_ntop(family, src, dst, static_cast<socklen_t>(size)) == nullptr) {
        Fail(WSAEFAULT);
        return nullptr;
    }
    return dst;
}

std::uint16_t htons(std::uint16_t v) {
    return std::endian::native == std::endian::little ? __builtin_bswap16(v) : v;
}

std::uint16_t ntohs(std::uint16_t v) {
    // The same swap works both ways.
    return htons(v);
}

} // namespace corvex::net::posix
