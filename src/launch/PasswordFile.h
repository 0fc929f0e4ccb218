#pragma once

#include "launch/ParseResult.h"
#include "launch/SecretText.h"

#include <string>

namespace corvex::launch {

// The password in a VNC password file as vncpasswd writes it: the first 8 bytes are the
// password, zero-padded, DES-encrypted under a key fixed by the file format. A file that
// cannot be opened, is not a regular file or is shorter than 8 bytes gives an error naming
// the file. Reading never waits for a writer, and keeps the process out of core dumps.
ParseResult<SecretText> ReadVncPasswordFile(const std::string& path);

} // namespace corvex::launch
