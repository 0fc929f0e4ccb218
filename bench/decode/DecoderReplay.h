#pragma once

#include "streams/RgbFrame.h"
#include "streams/Stream.h"

namespace corvex::bench {

// One replay of a stream through the viewer's own message reader and decoders, with no
// socket and no control: the bytes go into the control's receive buffer in 256-byte chunks,
// as its data events put them there, and every chunk is decoded as far as it goes.
struct DecoderRun {
    double cpuSeconds = 0;   // the thread's processor time for the whole replay
    support::RgbFrame frame; // the frame buffer afterwards
};

// Throws std::runtime_error when the reader ends the session (a message it cannot go past)
// or the stream ends inside a message.
DecoderRun ReplayThroughDecoders(const support::Stream& stream);

} // namespace corvex::bench
