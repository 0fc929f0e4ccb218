#pragma once

// Calling an entry point through its slot, binding it by name on first use: what the
// forwarders are made of.

#include "net/binding/SocketBinding.h"
#include "net/binding/SocketSlots.h"

namespace corvex::net::binding {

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
