/*
 * Reads an Operator preset file, converts it to a recipe, applies that to the processor and tells
 * the user what was lost. runOperatorImport drives the sequence and hands its own recipe down as
 * the holder, so the notes gathered during conversion are still there for the report. The
 * remaining functions decide which dropped paths are accepted and which folder to start from.
 */
#include "state/OperatorImport.h"
#include "platform/FileAccess.h"
#include "platform/UserFolders.h"

#include "processor/PluginProcessor.h"

namespace varn
{
namespace
{
// Counts note lines only; headings, blank lines and the closing "more" line come on top.
constexpr int maxReportLines = 20;
} // namespace

// The processor is reached only after a successful read, so a failed read leaves both it and the
// holder untouched. The holder may be null.
OperatorImportResult importOperatorPreset (PALIXAudioProcessor& processor, const juce::File& file, OperatorImportRecipe* holder)
{
    OperatorImportResult result;

    const auto read = readOperatorPresetFile (file);
    if (! read.ok)
    {
        result.error = read.error;
        return result;
    }

    const OperatorImportTuning tuning;
    OperatorImportRecipe recipe;
    convertOperatorPreset (recipe, read.preset, tuning);

    result.name = operatorPatchName (read.preset.name);
    result.internal = processor.applyOperatorImport (recipe, result.name);
    result.noteCount = (int) recipe.notes.size();
    result.ok = true;

    // Must stay last: the recipe is moved from here, so applying it and counting its notes have to
    // come first.
    if (holder != nullptr)
        *holder = std::move (recipe);
    return result;
}

// Groups notes by kind, keeping their order within each. With 12 approximated, 10 clipped and 3
// skipped notes, it writes 12 and 8, then "... and 5 more".
juce::String formatImportReport (const OperatorImportRecipe& recipe)
{
    static constexpr const char* headings[3] = { "APPROXIMATED", "CLIPPED", "SKIPPED" };
    juce::String text;
    int written = 0;

    for (int kind = 0; kind < 3; ++kind)
    {
        bool headed = false;
        for (const auto& n : recipe.notes)
        {
            if (n.kind != kind || written >= maxReportLines)
                continue;
            // Written with the first note that fits, so a kind with no notes, or none within the
            // limit, gets no heading.
            if (! headed)
            {
                if (text.isNotEmpty())
                    text << "\n";
                text << headings[kind] << ":\n";
                headed = true;
            }
            text << "  " << n.text << "\n";
            ++written;
        }
    }

    // Notes of a kind outside 0..2 are never written; they count as left out.
    if (written < (int) recipe.notes.size())
        text << "  ... and " << (int) recipe.notes.size() - written << " more\n";
    return text;
}

bool isOperatorPresetDrop (const juce::StringArray& paths)
{
    // A full path in its plain form only (a name that is not UTF-8 makes no file).
    return paths.size() == 1 && palix::platform::fileFromOutsidePath (paths[0]).hasFileExtension ("adv;adg");
}

// Music wins over documents; the profile folder is the fallback, and an empty File means that none
// exists.
juce::File defaultOperatorPresetFolder (const juce::File& music, const juce::File& documents, const juce::File& profile)
{
    for (const auto* base : { &music, &documents })
    {
        if (*base == juce::File())
            continue;
        const auto folder = base->getChildFile ("Ableton/User Library/Presets/Instruments/Operator");
        if (folder.isDirectory())
            return folder;
    }
    return profile != juce::File() && profile.isDirectory() ? profile : juce::File();
}

juce::File defaultOperatorPresetFolder()
{
    // The home folder is the user's profile folder on Windows.
    return defaultOperatorPresetFolder (palix::platform::userMusicFolder(), palix::platform::userDocumentsFolder(),
                                        palix::platform::userHomeFolder());
}

// Returns true even when notes or internal messages are shown; only a failed read gives false. An
// import with neither stays silent.
bool runOperatorImport (PALIXAudioProcessor& processor, OperatorImportPresenter& presenter, const juce::File& file)
{
    OperatorImportRecipe holder;
    const auto result = importOperatorPreset (processor, file, &holder);

    if (! result.ok)
    {
        presenter.showImportAlert ("Import failed",
                                   file.getFileName() + ": " + result.error + ". The current sound is unchanged.");
        return false;
    }

    if (! holder.notes.empty() || ! result.internal.isEmpty())
    {
        auto message = formatImportReport (holder);
        if (! result.internal.isEmpty())
            message << "\nINTERNAL:\n  " << result.internal.joinIntoString ("\n  ");
        presenter.showImportAlert ("Imported " + result.name, message);
    }
    return true;
}
} // namespace varn
