/*
 * Resolves stored file references to full paths and turns full paths back into folder-relative
 * ones. Both look-ups share one helper and differ only in folder and size, and both relative-path
 * functions go through relativePathInside. An empty string is the answer for every failure.
 */
#include "processor/ModelFiles.h"
#include "platform/FileAccess.h"
#include "state/PatchPaths.h"

namespace palix
{
juce::File irFolder() { return userSiblingFolder ("IRs"); }
juce::File samplesFolder() { return userSiblingFolder ("Samples"); }

namespace
{
    juce::String located (const juce::File& folder, const juce::String& path, const juce::String& rel, juce::int64 size)
    {
        // Without a folder the look-up ends here, so not even the absolute path is tried.
        if (folder == juce::File())
            return {};
        const auto file = locateReferencedFile (folder, path, rel, size);
        return file == juce::File() ? juce::String() : file.getFullPathName();
    }
} // namespace

juce::String locateIrFile (const juce::String& path, const juce::String& rel)
{
    // Size 0 leaves an IR search to go by file name alone.
    return located (irFolder(), path, rel, 0);
}

juce::String locateSampleFile (const juce::String& path, const juce::String& rel, juce::int64 size)
{
    return located (samplesFolder(), path, rel, size);
}

juce::String relativePathInside (const juce::File& folder, const juce::String& path)
{
    if (folder == juce::File() || isNetworkOrDevicePath (path))
        return {};
    // A full path in its plain form only, compared part by part.
    return platform::relativePathBelow (folder, platform::fileFromOutsidePath (path));
}

juce::String relativeIrPath (const juce::String& path) { return relativePathInside (irFolder(), path); }
juce::String relativeSamplePath (const juce::String& path) { return relativePathInside (samplesFolder(), path); }
} // namespace palix
