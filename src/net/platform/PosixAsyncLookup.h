#pragma once

#include "net/platform/PosixHostRecord.h"

#include <cstddef>
#include <string>

namespace corvex::net::posix {

// How many helper threads the asynchronous host lookups use at most; more lookups wait.
constexpr std::size_t kLookupThreads = 4;

// The blocking name resolver the asynchronous lookups run (ResolveName unless replaced).
using NameResolver = int (*)(const std::string& name, HostRecord& record);

// Tests: replaces the resolver for the lookups started from now on; returns the one before.
NameResolver ReplaceNameResolver(NameResolver resolver);

} // namespace corvex::net::posix
