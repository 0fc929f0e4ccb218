#pragma once

#include "reference/Reception.h"
#include "streams/Stream.h"

namespace corvex::bench {

// The decoder most Linux viewers use: libvncclient takes the stream over loopback in the
// stream's own pixel format, announcing the stream's encoding, into its default frame buffer.
Reception ReceiveWithLibVncClient(const support::Stream& stream);

} // namespace corvex::bench
