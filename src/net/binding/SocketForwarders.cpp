// One forwarder per entry point: binds it by name on first use, then calls it.

#include "net/binding/SocketBinding.h"
#include "net/binding/SocketEntryPoints.h"

namespace corvex::net {

namespace ws {

// Each forwarder calls its slot with its own parameters, binding the slot first if it is
// empty.
#define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments)                                   \
    result name parameters {                                                                       \
        return binding::Call<PFN_##name, binding::Entry::name> arguments;                          \
    }
#include "net/binding/SocketEntryPointList.h"
#undef CORVEX_SOCKET_ENTRY

} // namespace ws

} // namespace corvex::net
