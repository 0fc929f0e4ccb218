#pragma once

#include "wire/ByteWriter.h"

#include <cstddef>
#include <functional>
#include <string>

namespace corvex::support {

// A connected client as a scripted server's handshake sees it: blocking reads of exactly so
// many bytes and writes of all bytes, each false once the client has gone (or, for a server
// that bounds its waits, kept it waiting too long).
struct ClientExchange {
    std::function<bool(void* data, std::size_t size)> read;
    std::function<bool(const Bytes& bytes)> write;
};

// The server's side of an RFB 3.3 log-on: the version, then security None or, given a
// password, VNC authentication with a fixed challenge (challenged() is called as it goes
// out) and its result. False when the client left or answered with no RFB 3 version before
// the result was sent; a wrong password still ends in true, the client is told it failed.
bool ServeLogOn(const ClientExchange& client, const std::string& password = {},
                const std::function<void()>& challenged = {});
// Waits for ClientInit and answers with ServerInit; false when the client left.
bool ServeInit(const ClientExchange& client, const Bytes& serverInit);

} // namespace corvex::support
