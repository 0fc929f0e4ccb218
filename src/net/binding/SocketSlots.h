#pragma once

// The binding's slots: one per entry point, holding its address once it has been looked up.

#include <atomic>
#include <cstddef>

namespace corvex::net::binding {

// One slot per entry point, named after it; Count is their number.
enum class Entry : std::size_t {
#define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments) name,
#include "net/binding/SocketEntryPointList.h"
#undef CORVEX_SOCKET_ENTRY
    Count
};

// Each entry point's address, or null while it has not been looked up. Unloading the
// library empties them all.
inline std::atomic<void*> slots[static_cast<std::size_t>(Entry::Count)] = {};

} // namespace corvex::net::binding
