#include "launch/CodecNames.h"

#include <algorithm>
#include <array>

namespace corvex::launch {
namespace {

struct CodecName {
    std::string_view name;
    viewer::TVNCCodec codec;
};

// The one list of encodings the command line knows, in the order usage texts show them.
constexpr auto CodecNames = std::to_array<CodecName>({
    {"hextile", viewer::vncHextile},
    {"corre", viewer::vncCoRRE},
    {"rre", viewer::vncRRE},
    {"copyrect", viewer::vncCopyRect},
    {"raw", viewer::vncRAW},
    {"zrle", viewer::vncZRLE},
    {"tight", viewer::vncTight},
});

} // namespace

std::optional<viewer::TVNCCodec> CodecFromName(std::string_view name) {
    const auto* found = std::find_if(CodecNames.begin(), CodecNames.end(),
                                     [name](const CodecName& entry) { return entry.name == name; });
    if (found == CodecNames.end())
        return std::nullopt;
    return found->codec;
}

std::string CodecNameList() {
    std::string list;
    for (const CodecName& entry : CodecNames) {
        if (!list.empty())
            list += '|';
        list += entry.name;
    }
    return list;
}

} // namespace corvex::launch
