// The blocking host, service and protocol lookups; each thread keeps its last result.

#include "net/platform/PosixErrors.h"
#include "net/platform/PosixHostRecord.h"
#include "net/platform/PosixProvider.h"

#include <cstring>
#include <netdb.h>
#include <strings.h>

namespace corvex::net::posix {

namespace {

// Null-terminated pointers to the strings of a list (which must outlive them).
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    // The pointers aim into the strings' own storage, so the strings must not change or move while
    // they are used; the last entry is nullptr.
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Copies a null-terminated list of C strings; a null list yields an empty vector.
std::vector<std::string> Strings(char** list) {
    std::vector<std::string> strings;
    for (; list != nullptr && *list != nullptr; ++list) {
        strings.emplace_back(*list);
    }
    return strings;
}

// Per-thread result of gethostbyname; aliases and addressList point into record, so they are
// rebuilt after each assignment to it.
struct HostStorage {
    HostRecord record;
    std::vector<char*> aliases;
    std::vector<char*> addressList;
    HostEnt entry;
};

struct ServStorage {
    std::string name;
    std::string proto;
    std::vector<std::string> aliasTexts;
    std::vector<char*> aliases;
    ServEnt entry;
};

struct ProtoStorage {
    std::string name;
    std::vector<std::string> aliasTexts;
    std::vector<char*> aliases;
    ProtoEnt entry;
};

// Used when the system has no protocol database.
struct KnownProtocol {
    const char* name;
    int number;
};
// Matched case-insensitively by name, only when the system's lookup fails.
constexpr KnownProtocol kKnownProtocols[] = {{"ip", 0}, {"icmp", 1}, {"tcp", 6}, {"udp", 17}};

} // namespace

HostEnt* gethostbyname(const char* name) {
    if (!CheckStarted()) {
        return nullptr;
    }
    if (name == nullptr) {
        Fail(WSAEFAULT);
        return nullptr;
    }
    // One storage per thread: each successful call overwrites the previous result of the same
    // thread.
    thread_local HostStorage storage;
    // Resolved into a local first, so a failed lookup leaves this thread's previous result intact.
    HostRecord record;
    if (const int error = ResolveName(name, record); error != 0) {
        Fail(error);
        return nullptr;
    }
    storage.record = std::move(record);
    storage.aliases = Pointers(storage.record.aliases);
    storage.addressList.clear();
    // Each entry points at one 4-byte address held in the stored record.
    for (std::uint32_t& address : storage.record.addresses) {
        storage.addressList.push_back(reinterpret_cast<char*>(&address));
    }
    storage.addressList.push_back(nullptr);
    storage.entry.h_name = storage.record.name.data();
    storage.entry.h_aliases = storage.aliases.data();
    storage.entry.h_addrtype = AF_INET_;
    storage.entry.h_length = sizeof(std::uint32_t);
    storage.entry.h_addr_list = storage.addressList.data();
    return &storage.entry;
}

ServEnt* getservbyname(const char* name, const char* proto) {
    if (!CheckStarted()) {
        return nullptr;
    }
    if (name == nullptr) {
        Fail(WSAEFAULT);
        return nullptr;
    }
    servent found{};
    servent* result = nullptr;
    char scratch[4096];
    // A system failure and a name not found both report WSANO_DATA.
    if (::getservbyname_r(name, proto, &found, scratch, sizeof scratch, &result) != 0 ||
        result == nullptr) {
        Fail(WSANO_DATA);
        return nullptr;
    }
    thread_local ServStorage storage;
    // Copied out because found's strings live in the stack scratch buffer, which ends with this
    // call.
    storage.name = found.s_name;
    storage.proto = found.s_proto;
    storage.aliasTexts = Strings(found.s_aliases);
    storage.aliases = Pointers(storage.aliasTexts);
    storage.entry.s_name = storage.name.data();
    storage.entry.s_aliases = storage.aliases.data();
    storage.entry.s_port = static_cast<std::int16_t>(found.s_port); // already network order
    storage.entry.s_proto = storage.proto.data();
    return &storage.entry;
}

ProtoEnt* getprotobyname(const char* name) {
    if (!CheckStarted()) {
        return nullptr;
    }
    if (name == nullptr) {
        Fail(WSAEFAULT);
        return nullptr;
    }
    thread_local ProtoStorage storage;
    protoent found{};
    protoent* result = nullptr;
    char scratch[1024];
    if (::getprotobyname_r(name, &found, scratch, sizeof scratch, &result) == 0 &&
        result != nullptr) {
        storage.name = found.p_name;
        storage.aliasTexts = Strings(found.p_aliases);
        storage.entry.p_proto = static_cast<std::int16_t>(found.p_proto);
    } else {
        const KnownProtocol* known = nullptr;
        // The scan continues past a match; the names are distinct, so at most one can match.
        for (const KnownProtocol& protocol : kKnownProtocols) {
            if (::strcasecmp(protocol.name, name) == 0) {
                known = &protocol;
            }
        }
        if (known == nullptr) {
            Fail(WSANO_DATA);
            return nullptr;
        }
        storage.name = known->name;
        storage.aliasTexts.clear();
        storage.entry.p_proto = static_cast<std::int16_t>(known->number);
    }
    // Rebuilt after aliasTexts is set in either branch, so the pointers match the current texts.
    storage.aliases = Pointers(storage.aliasTexts);
    storage.entry.p_name = storage.name.data();
    storage.entry.p_aliases = storage.aliases.data();
    return &storage.entry;
}

} // namespace corvex::net::posix
