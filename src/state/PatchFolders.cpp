#include "state/PatchFolders.h"

namespace palix
{
juce::File patchFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("VARN_PATCHES_DIR", {}).trim();
    const auto folder = fromEnvironment.isNotEmpty()
                          ? juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment)
                          : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                .getChildFile ("VARN").getChildFile ("Patches");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File irFolder() { return patchFolder().getParentDirectory().getChildFile ("IRs"); }
juce::File samplesFolder() { return patchFolder().getParentDirectory().getChildFile ("Samples"); }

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
