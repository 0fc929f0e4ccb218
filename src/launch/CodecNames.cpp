#include "launch/CodecNames.h"

#include "launch/NameTable.h"

namespace corvex::launch {
namespace {

// The one list of encodings the command line knows, in the order usage texts show them.
constexpr auto CodecNames = std::to_array<NamedValue<viewer::TVNCCodec>>({
    {"auto", viewer::vncAuto},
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
    return ValueNamed(CodecNames, name);
}

std::string CodecNameList() {
    return NameList(CodecNames);
}

} // namespace corvex::launch
