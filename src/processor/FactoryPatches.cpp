// The factory sounds as patch files in the patches folder, and the start-up load of the
// default patch.
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "state/FactorySounds.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"

#include <limits>

namespace
{
constexpr const char* factoryAuthor = "Factory";

// Keeps parameter changes and model setters from marking the sound dirty while it is rebuilt.
struct DirtyMarkingSuppressed
{
    explicit DirtyMarkingSuppressed (std::atomic<int>& d) : depth (d) { ++depth; }
    ~DirtyMarkingSuppressed() { --depth; }
    std::atomic<int>& depth;
};
} // namespace

//==============================================================================
juce::StringArray PALIXAudioProcessor::applyFactoryRecipe (const palix::PatchRecipe& recipe)
{
    const DirtyMarkingSuppressed suppress (editSuppressDepth);
    palix::FxEditScope scope (*this);

    resetToInit();
    setParameterPlain ("filter.0.keytrack", 1.0f);
    return palix::applyPatchRecipe (*this, recipe);
}

int PALIXAudioProcessor::installFactoryPatches()
{
    // The live sound, put back at the end through the host's restore path.
    juce::MemoryBlock kept;
    getStateInformation (kept);
    const auto keptName = getPatchName();
    const auto keptFile = getPatchFile().getFullPathName();

    const auto& recipes = palix::factoryRecipes();
    int present = 0, written = 0;
    juce::StringArray rootLocations;

    {
        const DirtyMarkingSuppressed suppress (editSuppressDepth);

        for (const auto& recipe : recipes)
        {
            const auto target = palix::patchFileIn (recipe.category, recipe.name);
            rootLocations.add (palix::patchFileFor (recipe.name).getFullPathName());

            if (target.existsAsFile())
            {
                ++present;
                continue;
            }

            // Without a target the save would fall back to the folder root: nothing is written.
            if (target == juce::File())
                continue;

            applyFactoryRecipe (recipe);
            if (savePatch (recipe.name, recipe.category, recipe.tags, factoryAuthor, target))
                ++written;
        }
    }

    const bool complete = present + written == (int) recipes.size();

    if (complete)
    {
        // Copies an older installation left directly in the patches folder go, but only the
        // factory's own: a user's patch of the same name stays. Regular files only (a link is
        // left alone), hidden ones included; a name that is not UTF-8 is no factory location
        // and is never made into a path.
        juce::Array<juce::File> candidates;
        if (const auto folder = palix::patchFolder(); folder.isDirectory())
            for (const auto& entry : palix::platform::listFolder (folder))
                if (entry.kind == palix::platform::FolderEntry::Kind::file && entry.name.endsWithIgnoreCase (".varn"))
                    if (const auto file = palix::platform::childOf (folder, entry.name);
                        rootLocations.contains (file.getFullPathName()))
                        candidates.add (file);

        for (const auto& file : candidates)
        {
            const auto info = readPatchInfo (file);
            if (info.getDynamicObject() != nullptr && info["author"].toString() == factoryAuthor)
                deletePatchFile (file);
        }
    }

    if (kept.getSize() <= (size_t) std::numeric_limits<int>::max())
        setStateInformation (kept.getData(), (int) kept.getSize());
    setPatchNameAndFile (keptName, keptFile);

    if (complete)
        palix::markFactoryPatchesInstalled();

    return written;
}

//==============================================================================
bool PALIXAudioProcessor::loadDefaultPatchOnce()
{
    if (defaultPatchChecked)
        return false;
    defaultPatchChecked = true;

    if (stateRestored.load() || patchDirty.load() || getPatchFile() != juce::File())
        return false;

    const auto rel = palix::defaultPatchPath();
    if (rel.isEmpty())
        return false;

    auto file = palix::resolvePatchFile (rel);

    // A bare file name may name a patch in any folder of the library.
    if (file == juce::File() && ! rel.containsChar ('/'))
    {
        if (const auto folder = palix::patchFolder(); folder.isDirectory())
        {
            juce::Array<juce::File> all;
            palix::collectPatchFiles (folder, 0, all);
            for (const auto& candidate : all)
            {
                if (candidate.getFileName().equalsIgnoreCase (rel))
                {
                    file = candidate;
                    break;
                }
            }
        }
    }

    if (! file.existsAsFile())
        return false;

    if (loadPresetFile (file, {}).isVoid())
        return false;

    // The start-up load is not an edit the user can undo.
    undoManager.clearUndoHistory();
    return true;
}

void PALIXAudioProcessor::tickDefaultPatchLoad()
{
    if (defaultPatchChecked)
        return;

    if (++startupTicks >= defaultPatchTicks)
        loadDefaultPatchOnce();
}
