#pragma once

#include "launch/ParseResult.h"

#include <string>

namespace corvex::launch {

// The password in a VNC password file as vncpasswd writes it: the first 8 bytes are the
// password, zero-padded, DES-encrypted under a key fixed by the file format. A file that
// cannot be read or is shorter than 8 bytes gives an error naming the file.
ParseResult<std::string> ReadVncPasswordFile(const std::string& path);

} // namespace corvex::launch
