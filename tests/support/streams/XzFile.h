#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::support {

// The unpacked contents of an xz-compressed file (through the xz tool); throws
// std::runtime_error when the file cannot be unpacked.
std::vector<std::uint8_t> ReadXzFile(const std::string& path);
// Writes bytes xz-compressed (xz -9e) to path; throws std::runtime_error on failure.
void WriteXzFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace corvex::support
