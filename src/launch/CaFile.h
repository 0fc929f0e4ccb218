#pragma once

#include <optional>
#include <string>

namespace corvex::launch {

// What is wrong with a file of certificate authorities (PEM) named by the user: nothing when
// it is a regular file that can be read, else the one line that says why it cannot be used.
// Looking never waits for a writer.
std::optional<std::string> CaFileError(const std::string& path);

} // namespace corvex::launch
