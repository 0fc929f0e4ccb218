#pragma once

#include "Measurement.h"
#include "streams/Stream.h"

namespace corvex::bench {

// The three receivers' measurements of one stream.
struct StreamResult {
    Measurement plain;
    Measurement libvncclient;
    Measurement corvex;
};

// Whether all three receivers have a measurement.
bool AllMeasured(const StreamResult& result);

// Whether the viewer reaches its targets on this stream: Hextile, RRE, CoRRE and ZRLE at least
// twice libvncclient's megapixel rate; Raw and CopyRect at least libvncclient's megapixel rate
// and at least half the plain loop's byte rate.
bool TargetsMet(const support::Stream& stream, const StreamResult& result);

void PrintHeader();
void PrintRow(const support::Stream& stream, const StreamResult& result);

} // namespace corvex::bench
