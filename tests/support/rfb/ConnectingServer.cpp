/*
 * Runs a reverse-connection RFB server for tests. The constructor connects to the viewer's
 * loopback port at once, and a thread then serves the log-on and ServerInit over that socket,
 * storing the outcome in loggedOn_. The destructor shuts the socket down so that any wait in that
 * thread ends, then joins it.
 */
#include "rfb/ConnectingServer.h"

#include "rfb/Loopback.h"
#include "rfb/ServerBytes.h"
#include "rfb/ServerLogOn.h"
#include "wire/TestPixelFormats.h"

#include <sys/socket.h>

namespace corvex::support {
namespace {

using namespace std::chrono_literals;

// ServerInit for a 32-bit true-colour frame, red in bits 16-23.
Bytes ServerInitBytes(int width, int height, const std::string& name) {
    Bytes format(viewer::PixelFormat::WireSize);
    viewer::test::Format32().ToWire(format.data());
    return ServerInit(width, height, format, name);
}

} // namespace

// fd_ is declared before loggedOn_ and thread_, so it is connected before the thread uses it; a
// failed connect throws before any thread exists.
ConnectingServer::ConnectingServer(int port, int width, int height, std::string name,
                                   std::string password)
    : fd_(ConnectToLoopback(static_cast<std::uint16_t>(port))),
      thread_([this, width, height, name = std::move(name), password = std::move(password)] {
          const ClientExchange client{[this](void* data, std::size_t size) {
                                          return ReceiveExactly(fd_.get(), data, size, 30s);
                                      },
                                      [this](const Bytes& bytes) {
                                          return SendAll(fd_.get(), bytes.data(), bytes.size());
                                      }};
          loggedOn_ = ServeLogOn(client, password) &&
                      ServeInit(client, ServerInitBytes(width, height, name));
      }) {}

ConnectingServer::~ConnectingServer() {
    Leave();
    thread_.join();
}

void ConnectingServer::Leave() {
    ::shutdown(fd_.get(), SHUT_RDWR);
}

} // namespace corvex::support
