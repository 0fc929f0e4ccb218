/*
 * Turns a StreamDescription into indented JSON text of format "rfb-stream-1". StreamJson writes
 * every field in a fixed order. It hands strings to Quoted, fractional seconds to Fixed3, both
 * pixel formats to FormatJson and the per-name tallies to CountsJson. The helpers return nested
 * objects whose closing brace is indented one space to match the outer object.
 */
#include "record/StreamDescription.h"

#include "streams/Stream.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace corvex::bench {

namespace {

// Escapes each quote and backslash with a backslash and drops every byte below 0x20, so a newline
// disappears rather than becoming \n. Bytes 0x80 and above pass through unchanged. For example,
// a"b\c becomes "a\"b\\c".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

// Always three decimals, so 1.23456 is written as 1.235 and 2 as 2.000.
std::string Fixed3(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string FormatJson(const support::StreamFormat& f) {
    std::ostringstream out;
    // int{} makes the small pixel-format fields print as numbers. A char-sized field streamed
    // directly would come out as a character instead.
    out << "{\n  \"bpp\": " << int{f.bitsPerPixel} << ",\n  \"depth\": " << int{f.depth}
        << ",\n  \"big_endian\": " << int{f.bigEndian}
        << ",\n  \"true_colour\": " << int{f.trueColour} << ",\n  \"rmax\": " << f.redMax
        << ",\n  \"gmax\": " << f.greenMax << ",\n  \"bmax\": " << f.blueMax
        << ",\n  \"rshift\": " << int{f.redShift} << ",\n  \"gshift\": " << int{f.greenShift}
        << ",\n  \"bshift\": " << int{f.blueShift} << "\n }";
    return out.str();
}

std::string CountsJson(const std::map<std::string, std::uint64_t>& counts) {
    std::ostringstream out;
    out << "{";
    // The separator starts as a bare newline and becomes ",\n" after the first entry, so no comma
    // trails the last one. An empty map gives "{\n }".
    const char* separator = "\n";
    // std::map visits names in sorted order, so the same tally always produces the same text.
    for (const auto& [name, count] : counts) {
        out << separator << "  " << Quoted(name) << ": " << count;
        separator = ",\n";
    }
    out << "\n }";
    return out.str();
}

} // namespace

std::string StreamJson(const StreamDescription& d) {
    std::ostringstream out;
    // The encoding number is derived from the encoding name at write time rather than stored.
    // Flags inside pixel formats are written as 0/1, while set_pixel_format_sent is written as
    // true/false.
    out << "{\n"
        << " \"format\": \"rfb-stream-1\",\n"
        << " \"description\": \"server-to-client RFB bytes after ServerInit and the desktop "
           "name, cut at a message boundary\",\n"
        << " \"label\": " << Quoted(d.label) << ",\n"
        << " \"server_version\": " << Quoted(d.serverVersion) << ",\n"
        << " \"server_name\": " << Quoted(d.serverName) << ",\n"
        << " \"width\": " << d.width << ",\n"
        << " \"height\": " << d.height << ",\n"
        << " \"pixel_format\": " << FormatJson(d.pixelFormat) << ",\n"
        << " \"server_pixel_format\": " << FormatJson(d.serverPixelFormat) << ",\n"
        << " \"set_pixel_format_sent\": " << (d.setPixelFormatSent ? "true" : "false") << ",\n"
        << " \"encoding\": " << Quoted(d.encoding) << ",\n"
        << " \"encoding_number\": " << support::EncodingNumber(d.encoding) << ",\n"
        << " \"request_interval_s\": " << d.requestInterval << ",\n"
        << " \"requests_sent\": " << d.requestsSent << ",\n"
        << " \"bytes\": " << d.bytes << ",\n"
        << " \"seconds\": " << Fixed3(d.seconds) << ",\n"
        << " \"drain_seconds\": " << Fixed3(d.drainSeconds) << ",\n"
        << " \"total_rect_pixels\": " << d.tally.TotalRectPixels() << ",\n"
        << " \"updates\": " << d.tally.updates << ",\n"
        << " \"rects\": " << CountsJson(d.tally.rects) << ",\n"
        << " \"rect_pixels\": " << CountsJson(d.tally.rectPixels) << ",\n"
        << " \"rect_bytes\": " << CountsJson(d.tally.rectBytes) << ",\n"
        << " \"bells\": " << d.tally.bells << ",\n"
        << " \"cut_texts\": " << d.tally.cutTexts << ",\n"
        << " \"colour_maps\": " << d.tally.colourMaps << "\n"
        << "}";
    return out.str();
}

} // namespace corvex::bench
