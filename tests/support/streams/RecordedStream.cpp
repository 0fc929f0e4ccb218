/*
 * Loads a recorded server stream from three files in one directory: a JSON description read by a
 * small scanner of quoted keys, the xz-compressed bytes, and an xz-compressed binary PPM of the
 * final frame. LoadRecordedStreamBytes fills every field but the final frame and checks the
 * decompressed byte count against the description. LoadRecordedStream calls it, then turns the PPM
 * into 0xRRGGBB values and requires the PPM's size to match the stream's. The JSON helpers do not
 * parse the document: each takes the first matching key after an offset. Any missing or malformed
 * input ends in std::runtime_error.
 */
#include "streams/RecordedStream.h"

#include "streams/XzFile.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvex::support {

namespace {

// Reads the whole file through its stream buffer; a file that cannot be opened throws rather than
// giving empty text.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("missing file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value text of "key" in the flat object that starts at from: a number or a string.
std::string JsonValue(const std::string& json, std::size_t from, const std::string& key) {
    // The key is searched with its quotes, so "pixel_format" does not match inside
    // "server_pixel_format", and the search starts at from so an object's fields can be read from
    // its own offset.
    const std::size_t at = json.find("\"" + key + "\"", from);
    // npos is carried through so that one check covers both a missing key and a missing colon.
    const std::size_t colon = at == std::string::npos ? at : json.find(':', at);
    if (colon == std::string::npos)
        throw std::runtime_error("no field " + key);
    std::size_t begin = colon + 1;
    while (begin < json.size() && std::isspace(static_cast<unsigned char>(json[begin])))
        ++begin;
    // A string value is the text up to the next quote, with no escape handling.
    if (begin < json.size() && json[begin] == '"') {
        const std::size_t end = json.find('"', begin + 1);
        return json.substr(begin + 1, end - begin - 1);
    }
    // A number is a run of digits, minus signs and points; for "width": 1024, the run is "1024"
    // and stops at the comma.
    std::size_t end = begin;
    while (end < json.size() && (std::isdigit(static_cast<unsigned char>(json[end])) ||
                                 json[end] == '-' || json[end] == '.'))
        ++end;
    if (end == begin)
        throw std::runtime_error("field " + key + " is not a number or a string");
    return json.substr(begin, end - begin);
}

long long JsonNumber(const std::string& json, std::size_t from, const std::string& key) {
    // std::stoll takes the leading integer of the text, so "1.5" gives 1.
    return std::stoll(JsonValue(json, from, key));
}

StreamFormat JsonPixelFormat(const std::string& json, const std::string& key) {
    // Each field is then the first with its name after this key, so an object's own fields must
    // come before any later object that uses the same names.
    const std::size_t at = json.find("\"" + key + "\"");
    if (at == std::string::npos)
        throw std::runtime_error("no " + key);
    // Plain fields narrow to 8 bits and maxima to 16, as StreamFormat stores them; the braces
    // below follow StreamFormat's member order.
    const auto field = [&](const char* key) {
        return static_cast<std::uint8_t>(JsonNumber(json, at, key));
    };
    const auto max = [&](const char* key) {
        return static_cast<std::uint16_t>(JsonNumber(json, at, key));
    };
    return StreamFormat{field("bpp"),    field("depth"), field("big_endian"), field("true_colour"),
                        max("rmax"),     max("gmax"),    max("bmax"),         field("rshift"),
                        field("gshift"), field("bshift")};
}

// Skips blanks and comment lines of a PPM header, then reads one decimal number.
int PpmNumber(const std::vector<std::uint8_t>& ppm, std::size_t& pos) {
    // Loops because blanks and comment lines may alternate, as in "\n# note\n 640".
    for (;;) {
        while (pos < ppm.size() && std::isspace(ppm[pos]))
            ++pos;
        if (pos < ppm.size() && ppm[pos] == '#') {
            while (pos < ppm.size() && ppm[pos] != '\n')
                ++pos;
            continue;
        }
        break;
    }
    int value = 0;
    const std::size_t start = pos;
    // At most six digits are taken per number, which keeps value well inside int.
    while (pos < ppm.size() && std::isdigit(ppm[pos]) && pos - start < 6)
        value = value * 10 + (ppm[pos++] - '0');
    // No digit here, at the end of the data or at any other character, means the header is
    // malformed.
    if (pos == start)
        throw std::runtime_error("malformed PPM header");
    return value;
}

RgbFrame ParsePpm(const std::vector<std::uint8_t>& ppm) {
    // Only the binary "P6" form, three bytes per pixel, is accepted.
    if (ppm.size() < 2 || ppm[0] != 'P' || ppm[1] != '6')
        throw std::runtime_error("not a binary PPM");
    std::size_t pos = 2;
    RgbFrame frame;
    frame.width = PpmNumber(ppm, pos);
    frame.height = PpmNumber(ppm, pos);
    // The maximum sample must be 255 so that each sample is a single byte.
    if (PpmNumber(ppm, pos) != 255)
        throw std::runtime_error("PPM is not 8 bits per channel");
    // Exactly one byte is skipped: a raster byte that happens to be a blank must not be skipped as
    // whitespace.
    ++pos; // the one blank before the pixels
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    // Checks that the whole raster is present before reading; bytes after it are ignored.
    if (ppm.size() < pos + count * 3)
        throw std::runtime_error("PPM is truncated");
    frame.pixels.resize(count);
    // Each R, G, B triple becomes one value; bytes 0x12 0x34 0x56 give 0x123456.
    for (std::size_t i = 0; i < count; ++i, pos += 3)
        frame.pixels[i] =
            (std::uint32_t{ppm[pos]} << 16) | (std::uint32_t{ppm[pos + 1]} << 8) | ppm[pos + 2];
    return frame;
}

} // namespace

std::vector<std::string> RecordedStreamNames() {
    return {"xvnc-raw-32",     "xvnc-copyrect-32", "xvnc-rre-32",
            "xvnc-hextile-32", "xvnc-hextile-8",   "x11vnc-corre-32"};
}

std::vector<std::string> RecordedZrleStreamNames() {
    return {"xvnc-zrle-32", "xvnc-zrle-8", "x11vnc-zrle-32", "xvnc-zrle-photo-32",
            "xvnc-zrle-photo-8"};
}

std::vector<std::string> RecordedTightStreamNames() {
    return {"xvnc-tight-32", "xvnc-tight-photo-32"};
}

// Top-level keys are searched from offset 0, so each takes the first occurrence of its name
// anywhere in the file.
Stream LoadRecordedStreamBytes(const std::string& dir, const std::string& name) {
    const std::string base = dir + "/" + name;
    const std::string json = ReadTextFile(base + ".json");
    Stream stream;
    stream.name = name;
    stream.encoding = JsonValue(json, 0, "encoding");
    stream.width = static_cast<int>(JsonNumber(json, 0, "width"));
    stream.height = static_cast<int>(JsonNumber(json, 0, "height"));
    stream.format = JsonPixelFormat(json, "pixel_format");
    stream.serverFormat = JsonPixelFormat(json, "server_pixel_format");
    stream.rectPixels = static_cast<std::uint64_t>(JsonNumber(json, 0, "total_rect_pixels"));
    stream.updates = static_cast<std::uint64_t>(JsonNumber(json, 0, "updates"));
    stream.bytes = ReadXzFile(base + ".rfb.xz");
    // The described byte count catches a recording whose decompressed size differs from its
    // description.
    if (stream.bytes.size() != static_cast<std::uint64_t>(JsonNumber(json, 0, "bytes")))
        throw std::runtime_error(name + ": the stream's size differs from its description");
    return stream;
}

Stream LoadRecordedStream(const std::string& dir, const std::string& name) {
    const std::string base = dir + "/" + name;
    Stream stream = LoadRecordedStreamBytes(dir, name);
    // The frame is checked against the described width and height before the stream is returned.
    stream.finalFrame = ParsePpm(ReadXzFile(base + ".final.ppm.xz"));
    if (stream.finalFrame.width != stream.width || stream.finalFrame.height != stream.height)
        throw std::runtime_error(name + ": final frame size differs from the stream's");
    return stream;
}

} // namespace corvex::support
