#pragma once

#include <stdexcept>
#include <string>

namespace corvex::net {

// The exception class of the socket family.
class ESocketException : public std::runtime_error {
public:
    explicit ESocketException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace corvex::net
