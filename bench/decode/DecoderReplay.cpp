/*
 * Times one replay of a recorded stream through ReaderReplay on the calling thread. Feed takes the
 * bytes 256 at a time, and thread CPU time brackets only that call. The checks after it turn a
 * closed session or a partial final message into exceptions before the frame is taken.
 */
#include "decode/DecoderReplay.h"

#include "streams/ReaderReplay.h"

#include <ctime>
#include <stdexcept>

namespace corvex::bench {

namespace {

constexpr std::size_t Chunk = 256;

double ThreadCpuSeconds() {
    timespec now{};
    // CLOCK_THREAD_CPUTIME_ID counts this thread alone, leaving out the work of other threads and
    // processes.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

DecoderRun ReplayThroughDecoders(const support::Stream& stream) {
    support::ReaderReplay replay(stream);
    DecoderRun run;
    const double start = ThreadCpuSeconds();
    const bool open = replay.Feed(stream.bytes, Chunk);
    run.cpuSeconds = ThreadCpuSeconds() - start;
    if (!open)
        throw std::runtime_error("the reader ended the session");
    if (!replay.AtMessageBoundary())
        throw std::runtime_error("the stream ends inside a message");
    run.frame = replay.Rgb();
    return run;
}

} // namespace corvex::bench
