#pragma once

// The POSIX provider as a loadable socket library.

#include "net/binding/SocketBinding.h"

#include <memory>

namespace corvex::net {

// Never fails: error is set to 0.
std::unique_ptr<SocketLibrary> LoadPosixSocketLibrary(int& error);

} // namespace corvex::net
