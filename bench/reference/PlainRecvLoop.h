#pragma once

#include "reference/Reception.h"
#include "streams/Stream.h"

namespace corvex::bench {

// The I/O limit: a client that does the least handshake it can, then takes the stream with
// blocking 64 KiB recv calls until the server closes, decoding nothing.
Reception ReceiveWithPlainLoop(const support::Stream& stream);

} // namespace corvex::bench
