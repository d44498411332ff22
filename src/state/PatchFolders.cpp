#include "state/PatchFolders.h"
#include "state/PatchPaths.h"

namespace palix
{
bool factoryPatchesInstalled()
{
    const auto marker = patchFolder().getChildFile (".factory-installed");
    // The marker holds a short number; anything large is not a marker this code wrote.
    if (! marker.existsAsFile() || marker.getSize() > 32)
        return false;
    const auto text = marker.loadFileAsString().trim();
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.getLargeIntValue() > 0;
}
} // namespace palix
