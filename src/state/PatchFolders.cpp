#include "state/PatchFolders.h"
#include "state/PatchPaths.h"
#include "platform/FileAccess.h"
#include "platform/TextRules.h"

namespace palix
{
namespace
{
// Longest ".default-patch" read: a relative path never comes near it.
constexpr juce::int64 maxDefaultPatchFileBytes = 64 * 1024;

// A missing patches folder gives an empty file; the files below are then neither read nor written.
juce::File fileInPatchFolder (const char* name)
{
    const auto folder = patchFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

// UTF-8 without byte order mark, "\n" written as "\r\n", through a hidden temporary file. Never
// over a link (a pack unpacked into the folder may ship one).
void replaceText (const juce::File& file, const juce::String& text)
{
    if (file != juce::File() && refusalToWriteUserFile (file).isEmpty())
        file.replaceWithText (text, false, false, "\r\n");
}
} // namespace

juce::File defaultPatchFile() { return fileInPatchFolder (".default-patch"); }

juce::File factoryMarkerFile() { return fileInPatchFolder (".factory-installed"); }

juce::String setDefaultPatch (const juce::String& relativePath)
{
    // The listing's path of a patch stays as it is (a folder's name may end in a blank).
    const auto clean = cleanRelativePathIn (patchFolder(), relativePath);
    const auto file = defaultPatchFile();
    if (file == juce::File())
        return {};
    if (auto refusal = refusalToWriteUserFile (file); refusal.isNotEmpty())
        return refusal;

    if (clean.isNotEmpty())
        replaceText (file, clean);
    else if (file.existsAsFile())
        file.deleteFile();
    return {};
}

juce::String defaultPatchPath()
{
    const auto file = defaultPatchFile();
    if (! file.existsAsFile())
        return {};
    // Blanks after the path are no part of it (a patch file's name ends in ".varn"); blanks before
    // it are, when they begin the name of a folder or file that is there.
    // Bytes that are not UTF-8 name no path (no text function may walk them).
    auto text = platform::readRegularFileText (file, maxDefaultPatchFileBytes);
    if (! platform::isOutsideTextUtf8 (text))
        return {};
    text = text.trimEnd();
    return entryNamedExactly (patchFolder(), text) != juce::File() ? text : text.trimStart();
}

bool factoryPatchesInstalled()
{
    const auto marker = factoryMarkerFile();
    // The marker holds a short number; anything large is not a marker this code wrote.
    if (! marker.existsAsFile())
        return false;
    auto text = platform::readRegularFileText (marker, 32);
    if (! platform::isOwnTextUtf8 (text))
        return false;
    text = text.trim();
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.getLargeIntValue() > 0;
}

void markFactoryPatchesInstalled()
{
    replaceText (factoryMarkerFile(), "1");
}
} // namespace palix
