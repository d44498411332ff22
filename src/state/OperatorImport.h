#pragma once

#include "state/OperatorConversion.h"

class PALIXAudioProcessor;

// The import command: an Operator preset file becomes the current sound as one undo step, and
// the user is told what could not be carried over, or why the file was refused. The editor
// starts it (from its chooser or a drop) and shows the outcome through a presenter of its own.
// Message thread only.
namespace varn
{
struct OperatorImportResult
{
    bool ok = false;             // read, converted and applied
    juce::String name;           // the sound's name
    juce::String error;          // the reader's reason when refused
    int noteCount = 0;           // conversion notes
    juce::StringArray internal;  // what the recipe applier could not apply
};

// Shows the outcome of an import to the user. The editor plugs in its alert; tests record.
class OperatorImportPresenter
{
public:
    virtual ~OperatorImportPresenter() = default;
    virtual void showImportAlert (const juce::String& title, const juce::String& message) = 0;
};

// Reads, converts and applies. A refused file changes nothing. With a holder, the converted
// recipe (and its notes) is moved into it.
OperatorImportResult importOperatorPreset (PALIXAudioProcessor& processor, const juce::File& file,
                                           OperatorImportRecipe* holder = nullptr);

// The notes grouped under "APPROXIMATED", "CLIPPED" and "SKIPPED", at most 20 lines in all.
juce::String formatImportReport (const OperatorImportRecipe& recipe);

// True for a drop of exactly one file whose extension is "adv" or "adg", in any case.
bool isOperatorPresetDrop (const juce::StringArray& paths);

// Where the chooser of Operator presets opens: Live's Operator folder of the user library under
// the Music folder, else under Documents, else the user's profile folder, else nothing.
juce::File defaultOperatorPresetFolder();
juce::File defaultOperatorPresetFolder (const juce::File& music, const juce::File& documents, const juce::File& profile);

// Runs the import and presents the report ("Imported <name>", only when there is something to
// tell) or the refusal ("Import failed"). True when the sound was imported.
bool runOperatorImport (PALIXAudioProcessor& processor, OperatorImportPresenter& presenter, const juce::File& file);
} // namespace varn
