// Every benchmark program starts on a patches folder of its own, so that no processor a
// benchmark makes writes the factory sounds into the user's folder.
#include "PrivatePatches.h"

namespace
{
const bool privatePatchesFolder = []
{
    varn::bench::usePrivatePatchesFolder();
    return true;
}();
} // namespace
