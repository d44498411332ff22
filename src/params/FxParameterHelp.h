#pragma once

// Tooltips of an FX slot's ten generic parameters p0..p9, whose meaning changes with the
// unit the slot runs: an id is resolved to the slot's unit and caption, and the tip is
// written from the unit type and the caption (a help text chosen by both, with notes on
// switching, key tracking, tempo sync and the right-click menu). The FX page's strips call
// fxParameterTip and fxFilterSlopeModeTip directly for the captions they show.
// Message thread; the slot's values are read through the tree's atomics.

#include <juce_audio_processors/juce_audio_processors.h>

namespace varn
{
// What an FX parameter id "fx.<slot>.p<k>" resolves to.
struct FxParamRef
{
    int type = 0;         // the slot's effective FX type (after the alias rules)
    int slot = -1;        // slot number from the id
    int index = -1;       // parameter index k from the id
    juce::String caption; // the parameter's caption in the slot's current state
    bool synced = true;   // the slot's sync switch is above 0.5
};

// Resolves "fx.<digits>.p<digits>"; anything else, a missing tree or an index above 9 gives
// the default (or, past the id's form, only slot and index). The caption is the entry of the
// caption row the slot's state selects: the fixed captions and fall-backs of the display
// ("FILTER TYPE", "TRIGGER", "MODE" ...) are not applied, so those parameters get none.
FxParamRef resolveFxParamId (const juce::String& id, const juce::AudioProcessorValueTreeState* tree);

// The help text of a caption on a unit type: the type's own table first, then the general
// one; empty when neither knows the caption.
juce::String fxHelpText (int type, const juce::String& caption);

// "DELAY · FEEDBACK — how much of each echo repeats; right-click: ..."
juce::String fxParameterTip (int type, const juce::String& caption);

// The tip of a STUTTER parameter that only works under SYNC, while the slot runs FREE.
juce::String stutterSyncOnlyTip (const juce::String& caption);

// The FILTER unit's SLOPE / MODE switch explained for the filter type it runs.
juce::String fxFilterSlopeModeTip (int filterType);
} // namespace varn
