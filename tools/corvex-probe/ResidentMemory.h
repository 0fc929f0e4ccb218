#pragma once

namespace corvex::probe {

// The process's resident set now and at its peak, in kB (from /proc/self/status); -1 when
// unknown.
struct ResidentMemory {
    long currentKb = -1;
    long peakKb = -1;
};

ResidentMemory ReadResidentMemory();

} // namespace corvex::probe
