/*
 * Reads and writes xz data by piping it through the external xz program with popen. PipeCloser
 * lets unique_ptr close the pipe if an exception leaves early. A nonzero status from pclose is
 * turned into std::runtime_error.
 */
#include "streams/XzFile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace corvex::support {

namespace {

struct PipeCloser {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

} // namespace

std::vector<std::uint8_t> ReadXzFile(const std::string& path) {
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error("missing file " + path);
    const std::string command = "xz -dc -- '" + path + "'";
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe)
        throw std::runtime_error("cannot run xz for " + path);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(1 << 20);
    // Reads in 1 MiB chunks until a read comes back short, which ends the loop at end of stream or
    // on a read error.
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get());
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < chunk.size())
            break;
    }
    // The pipe is released before pclose so the deleter does not close it a second time. xz's exit
    // status catches corrupt or unreadable input.
    if (pclose(pipe.release()) != 0)
        throw std::runtime_error("xz failed on " + path);
    return bytes;
}

void WriteXzFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string command = "xz -9e -T1 -c > '" + path + "'";
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "w"));
    if (!pipe)
        throw std::runtime_error("cannot run xz for " + path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), pipe.get()) == bytes.size();
    // The pipe is closed even after a short write, so xz gets its end of input and exits. Either
    // failure throws.
    if (pclose(pipe.release()) != 0 || !written)
        throw std::runtime_error("xz failed on " + path);
}

} // namespace corvex::support
