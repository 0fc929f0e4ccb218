#include "ProbeOptions.h"
#include "ProbeRun.h"
#include "launch/SshTunnel.h"

#include <iostream>
#include <thread>

namespace {

constexpr char ProgramName[] = "corvex-probe";

int Fail(const std::string& why, int exitCode) {
    std::cerr << ProgramName << ": " << why << "\n";
    return exitCode;
}

} // namespace

// corvex-probe: logs on to a VNC server with the viewer control, without any window, waits
// for a number of frame buffer updates and saves the frame as a PPM image.
int main(int argc, char** argv) {
    using namespace corvex;
    std::string error;
    const auto options = probe::ParseProbeOptions(argc, argv, error);
    if (!options)
        return launch::ReportArgumentError(ProgramName, error);
    if (options->help) {
        std::cout << probe::ProbeUsage();
        return 0;
    }
    const auto password = probe::ReadPassword(*options, error);
    if (!password)
        return Fail(error, options->connection.passwdFile.empty() ? 1 : 2);

    // The tunnel, when there is one, lives until the probe ends.
    std::optional<launch::SshTunnel> tunnel;
    net::UniqueFd stream;
    const launch::ConnectionOptions& connection = options->connection;
    if (connection.via) {
        tunnel.emplace(*connection.via, connection.server->host, connection.server->port);
        while (tunnel->Poll() == launch::SshTunnel::State::Starting)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (tunnel->Poll() == launch::SshTunnel::State::Failed)
            return Fail(tunnel->Failure(), 1);
        stream = tunnel->TakeStream();
    }
    return probe::RunProbe(*options, *password, connection.proxy, std::move(stream));
}
