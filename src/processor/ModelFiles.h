#pragma once

// The folders and file look-ups of the files that operator and FX models name:
// impulse responses (the "IRs" folder) and operator samples (the "Samples" folder),
// both beside the patches folder. Neither folder is created here.

#include <juce_core/juce_core.h>

namespace palix
{
juce::File irFolder();
juce::File samplesFolder();

// A stored file reference as a full path, or empty when no such file is found: the
// relative path inside the folder, else the absolute path when it lies inside the
// user's folders, else a search of the folder by file name (and by size when above 0).
juce::String locateIrFile (const juce::String& path, const juce::String& rel);
juce::String locateSampleFile (const juce::String& path, const juce::String& rel, juce::int64 size);

// The path of a file inside the folder relative to it, with "/" separators; empty when
// the path is not a full path in the plain form (platform::fileFromOutsidePath) or lies
// outside the folder.
juce::String relativeIrPath (const juce::String& path);
juce::String relativeSamplePath (const juce::String& path);
juce::String relativePathInside (const juce::File& folder, const juce::String& path);
} // namespace palix
