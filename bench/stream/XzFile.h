#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::bench {

// The unpacked contents of an xz-compressed file (through the xz tool); throws
// std::runtime_error when the file cannot be unpacked.
std::vector<std::uint8_t> ReadXzFile(const std::string& path);

} // namespace corvex::bench
