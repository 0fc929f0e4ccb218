/*
 * Builds the list of test streams. Recorded streams come first, in the order of the three name
 * lists, then generated streams for each format and encoding. Only the streams whose name contains
 * the filter are kept.
 */
#include "streams/StreamSet.h"

#include "streams/RecordedStream.h"
#include "streams/StreamGenerator.h"

namespace corvex::support {

std::vector<Stream> LoadStreams(const std::string& streamsDir, const std::string& only) {
    std::vector<Stream> streams;
    const auto wanted = [&](const std::string& name) {
        return only.empty() || name.find(only) != std::string::npos;
    };
    for (const auto& names :
         {RecordedStreamNames(), RecordedZrleStreamNames(), RecordedTightStreamNames()}) {
        for (const std::string& name : names) {
            if (wanted(name))
                streams.push_back(LoadRecordedStream(streamsDir, name));
        }
    }
    for (const StreamFormat& format : {StreamFormat::TrueColour32(), StreamFormat::EightBit332()}) {
        for (const std::string& encoding : GeneratedEncodings()) {
            // Generated streams are matched against a name built here: encoding raw with 32 bits
            // per pixel gives gen-raw-32, so a filter of gen-raw picks both formats of that
            // encoding.
            if (wanted("gen-" + encoding + "-" + std::to_string(format.bitsPerPixel)))
                streams.push_back(GenerateStream(encoding, format));
        }
    }
    return streams;
}

} // namespace corvex::support
