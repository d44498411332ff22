#pragma once

#include <juce_core/juce_core.h>

// The two files in the patches folder that belong to the installation rather than to one sound:
// ".default-patch" names the patch a fresh instance loads, ".factory-installed" records that the
// factory sounds have been written as patch files.
namespace palix
{
// The ".default-patch" file itself (need not exist).
juce::File defaultPatchFile();

// Writes the sanitised relative path into ".default-patch" (UTF-8, no byte order mark, through a
// hidden temporary file that then replaces it). A path that is empty or refused deletes the file.
// A ".default-patch" that is a link is neither written nor deleted: the reason is returned (empty
// otherwise; a failed write reports nothing).
juce::String setDefaultPatch (const juce::String& relativePath);

// The trimmed text of ".default-patch"; empty when it is missing, is a folder or is far larger
// than any relative path.
juce::String defaultPatchPath();

// The ".factory-installed" file itself (need not exist).
juce::File factoryMarkerFile();

// True when the ".factory-installed" marker in the patch folder (palix::patchFolder)
// holds an integer above 0.
bool factoryPatchesInstalled();

// Writes "1" into the marker, the same way setDefaultPatch writes its file (never over a link).
void markFactoryPatchesInstalled();
} // namespace palix
