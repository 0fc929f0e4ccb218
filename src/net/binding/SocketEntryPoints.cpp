/*
 * Builds the name table from the same entry list, in the same order as Entry, so indexing by an
 * entry yields its own name.
 */
#include "net/binding/SocketEntryPoints.h"

#include <array>
#include <cstddef>

namespace corvex::net::binding {

namespace {

// The name each slot is looked up by.
constexpr std::array<const char*, static_cast<std::size_t>(Entry::Count)> kNames = {
#define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments) #name,
#include "net/binding/SocketEntryPointList.h"
#undef CORVEX_SOCKET_ENTRY
};

} // namespace

void* BindSlot(Entry entry) {
    // LoadSocketProc throws for an unknown name, so a slot is only ever filled with a real
    // address.
    void* const address = LoadSocketProc(kNames[static_cast<std::size_t>(entry)]);
    slots[static_cast<std::size_t>(entry)].store(address, std::memory_order_relaxed);
    return address;
}

} // namespace corvex::net::binding
