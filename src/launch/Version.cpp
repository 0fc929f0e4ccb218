/*
 * Gives the build's CORVEX_VERSION a single definition the program links to.
 */
#include "launch/Version.h"

namespace corvex::launch {

const char* const Version = CORVEX_VERSION;

} // namespace corvex::launch
