/*
 * Writes a frame as a binary PPM, filling and writing one row buffer at a time.
 */
#include "PpmFile.h"

#include "viewer/FrameBitmap.h"

#include <fstream>
#include <vector>

namespace corvex::probe {

bool WritePpm(const viewer::FrameBitmap& frame, const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "P6\n" << frame.Width() << " " << frame.Height() << "\n255\n";
    std::vector<char> row(static_cast<std::size_t>(frame.Width()) * 3);
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint32_t* pixels = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x) {
            // Alpha is dropped and each channel is truncated to a byte: 0xFF336699 becomes 0x33,
            // 0x66, 0x99.
            const std::uint32_t stored = pixels[x]; // 0xFFRRGGBB
            row[3 * x] = static_cast<char>(stored >> 16);
            row[3 * x + 1] = static_cast<char>(stored >> 8);
            row[3 * x + 2] = static_cast<char>(stored);
        }
        file.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    file.close();
    // A file that failed to open, a failed write or a failed close all leave the stream false.
    return static_cast<bool>(file);
}

} // namespace corvex::probe
