#pragma once

#include "reference/Reception.h"
#include "streams/Stream.h"

namespace corvex::bench {

// The product: a TCorvexVNCViewer with its TUSocket and a headless host, driven by the event
// loop on the calling thread, with the codec and pixel format set to the stream's and the
// update timer running as a viewer window runs it.
Reception ReceiveWithViewer(const support::Stream& stream);

} // namespace corvex::bench
