#pragma once

// The binding's table of entry-point slots, shared by LoadSocketProc and the forwarders.

#include "net/binding/SocketBinding.h"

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

// The slots of the entry points: each one's address, or null while it has not been looked
// up. Unloading the library empties them all.
extern std::atomic<void*> slots[static_cast<std::size_t>(Entry::Count)];

// Looks the entry point up by name and fills its slot; raises what LoadSocketProc raises.
void* BindSlot(Entry entry);

// The first call of an entry point: binds it, then calls it.
template <typename Fn, Entry entry, typename... Args>
[[gnu::noinline, gnu::cold]] auto BindAndCall(Args... args) {
    return reinterpret_cast<Fn>(BindSlot(entry))(args...);
}

// Calls the entry point, bound by name on first use.
template <typename Fn, Entry entry, typename... Args> auto Call(Args... args) {
    void* const address = slots[static_cast<std::size_t>(entry)].load(std::memory_order_relaxed);
    if (address == nullptr) [[unlikely]] {
        return BindAndCall<Fn, entry>(args...);
    }
    return reinterpret_cast<Fn>(address)(args...);
}

} // namespace corvex::net::binding
