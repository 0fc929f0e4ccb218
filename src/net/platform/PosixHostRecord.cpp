/*
 * Runs blocking name and address lookups through the system resolver into a HostRecord, then lays
 * a record out as a HostEnt inside one caller buffer. LayOutHostEnt computes every offset first
 * and writes only when the whole layout fits, returning the byte count either way so a caller can
 * report the size it needs. Pointer tables are aligned relative to the buffer's real address.
 */
#include "net/platform/PosixHostRecord.h"

#include "net/platform/PosixErrors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace corvex::net::posix {

namespace {

// Pointer tables inside the caller's buffer must be aligned for pointers.
std::size_t AlignUp(const char* base, std::size_t offset) {
    // Alignment is measured on the real address: if base+offset is 1004 and pointers need 8, the
    // misalignment is 4 and offset+4 is returned.
    const auto address = reinterpret_cast<std::uintptr_t>(base) + offset;
    const auto misalign = address % alignof(char*);
    return misalign == 0 ? offset : offset + alignof(char*) - misalign;
}

struct AddrInfoFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

} // namespace

int ResolveName(const std::string& name, HostRecord& record) {
    // IPv4 only, one socket type so each address comes back once per socket type, and the
    // canonical name requested.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (status != 0) {
        return ErrorFromLookup(status);
    }
    const std::unique_ptr<addrinfo, AddrInfoFree> list(found);
    record = HostRecord{};
    // The canonical name comes from the first entry; without one, the queried name is kept.
    record.name = found->ai_canonname != nullptr ? found->ai_canonname : name;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) {
            continue;
        }
        sockaddr_in address;
        std::memcpy(&address, entry->ai_addr, sizeof address);
        // Duplicate addresses are kept once, in the order found.
        if (std::find(record.addresses.begin(), record.addresses.end(), address.sin_addr.s_addr) ==
            record.addresses.end()) {
            record.addresses.push_back(address.sin_addr.s_addr);
        }
    }
    // A name with no usable IPv4 address fails with WSANO_DATA.
    return record.addresses.empty() ? WSANO_DATA : 0;
}

int ResolveAddress(std::uint32_t address, HostRecord& record) {
    sockaddr_in query{};
    query.sin_family = AF_INET;
    query.sin_addr.s_addr = address;
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes the lookup fail when no name exists, instead of returning the address as
    // text.
    const int status = ::getnameinfo(reinterpret_cast<const sockaddr*>(&query), sizeof query, host,
                                     sizeof host, nullptr, 0, NI_NAMEREQD);
    if (status != 0) {
        return ErrorFromLookup(status);
    }
    record = HostRecord{};
    record.name = host;
    record.addresses.push_back(address);
    return 0;
}

std::size_t LayOutHostEnt(const HostRecord& record, char* buf, std::size_t buflen) {
    // Order: HostEnt, alias pointers, address pointers, addresses, name, alias texts; with 8-byte
    // pointers, no aliases, one address and name "a", the sizes after the HostEnt are 8, 16, 4 and
    // 2 bytes.
    const std::size_t aliasesAt = AlignUp(buf, sizeof(HostEnt));
    const std::size_t addrListAt = aliasesAt + (record.aliases.size() + 1) * sizeof(char*);
    const std::size_t addressesAt = addrListAt + (record.addresses.size() + 1) * sizeof(char*);
    const std::size_t nameAt = addressesAt + record.addresses.size() * sizeof(std::uint32_t);
    std::size_t needed = nameAt + record.name.size() + 1;
    for (const std::string& alias : record.aliases) {
        needed += alias.size() + 1;
    }
    // A null buffer only asks for the size; nothing is written.
    if (buf == nullptr || needed > buflen) {
        return needed;
    }

    std::vector<char*> aliases;
    std::size_t textAt = nameAt + record.name.size() + 1;
    std::memcpy(buf + nameAt, record.name.c_str(), record.name.size() + 1);
    for (const std::string& alias : record.aliases) {
        std::memcpy(buf + textAt, alias.c_str(), alias.size() + 1);
        aliases.push_back(buf + textAt);
        textAt += alias.size() + 1;
    }
    aliases.push_back(nullptr);

    std::vector<char*> addressList;
    for (std::size_t i = 0; i < record.addresses.size(); ++i) {
        char* slot = buf + addressesAt + i * sizeof(std::uint32_t);
        std::memcpy(slot, &record.addresses[i], sizeof(std::uint32_t));
        addressList.push_back(slot);
    }
    addressList.push_back(nullptr);

    // The pointer tables are copied in last, as the contents they point at are already in place.
    std::memcpy(buf + aliasesAt, aliases.data(), aliases.size() * sizeof(char*));
    std::memcpy(buf + addrListAt, addressList.data(), addressList.size() * sizeof(char*));
    HostEnt entry;
    entry.h_name = buf + nameAt;
    entry.h_aliases = reinterpret_cast<char**>(buf + aliasesAt);
    entry.h_addrtype = AF_INET_;
    entry.h_length = sizeof(std::uint32_t);
    entry.h_addr_list = reinterpret_cast<char**>(buf + addrListAt);
    // The entry is copied in with memcpy, as the buffer's start need not be aligned for a HostEnt.
    std::memcpy(buf, &entry, sizeof entry);
    return needed;
}

} // namespace corvex::net::posix
