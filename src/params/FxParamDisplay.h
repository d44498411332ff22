#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include <limits>

// What each of an FX slot's ten generic parameters p0..p9 means for the slot's type and
// mode: its caption, how its 0..1 value is shown (a choice, a step, a tempo-sync division
// or a number with a unit through the unit's mapping) and how a typed text becomes a
// 0..1 value again. Pure functions of the context they are given; any thread.
namespace palix
{
// Everything the display rules need of a slot.
struct FxParamContext
{
    int type = 0;        // the slot's FX type, 0..25
    bool synced = false; // the slot's sync switch
    float p4 = 0.5f;     // PITCH: frequency-shift switch
    float p5 = 0.5f;     // REVERB: algorithm
    float p0 = 0.0f;     // FILTER: filter type
    float p9 = 0.0f;     // DISTORTION phase, DEGRADE engine, GATER mode, RESONATOR mode
    float bpm = 0.0f;    // host tempo
};

// Display units beyond the number units of FxValueUnits.h.
inline constexpr int fxUnitChoice = 29;
inline constexpr int fxUnitSyncDivision = 30;
inline constexpr int fxUnitSteps = 31;

using FxDisplayMap = double (*) (double);

// The display rule of one slot parameter. map turns the 0..1 value into the shown value
// (none: the raw value); with fxUnitSteps it gives the step index.
struct FxParamDisplay
{
    int unit = 0;
    FxDisplayMap map = nullptr;
    const juce::StringArray* names = nullptr;
};

// The caption of parameter index 0..9 for the slot's type, values (nullptr: none) and sync
// switch; empty when the parameter has none.
juce::String fxParamCaption (int type, const float* values, bool synced, int index);

// Entry index of the caption row that the slot's state selects, as it stands in the row
// (none of fxParamCaption's fixed captions and fall-backs); with values nullptr, the entry
// of the type's main row. Empty for an index outside 0..9 or an empty entry.
juce::String fxCaptionRowEntry (int type, const float* values, bool synced, int index);

bool isReverbIrMode (float p5);

int fxChoiceIndex (int type, int index, float value, float second);
float fxChoiceValue (int type, int index, int i, int count);

FxParamDisplay fxParamDisplay (const FxParamContext& context, int index);

juce::String fxParamValueText (const FxParamContext& context, int index, float value);

// The 0..1 value a typed text gives. currentValue, when known, is what a text that names
// a state the parameter cannot reach by itself leaves unchanged (typing "PHASE" into a
// DISTORTION type, which the slot's PHASE switch selects).
float fxParamValueFromText (const FxParamContext& context, int index, const juce::String& text,
                            float currentValue = std::numeric_limits<float>::quiet_NaN());

// The 0..1 value whose mapping gives the target (the middle of the range of values that
// give it when the mapping is stepped).
float invertFxMapping (FxDisplayMap map, double target);

// The index of a typed text in a list of names; never negative.
int matchChoiceText (const juce::StringArray& list, const juce::String& text);

// Attaches the display rule's texts to one of a slot's p0..p9: context reads the slot's
// current state each time a text is asked for; currentValue (may be empty) reads the
// parameter's own value.
juce::AudioParameterFloatAttributes withFxParamText (std::function<FxParamContext()> context, int index,
                                                      std::function<float()> currentValue,
                                                      juce::AudioParameterFloatAttributes attributes);
} // namespace palix

namespace varn
{
// The FX type's name; FREQSHIFT is shown as "PITCH".
juce::String fxTypeDisplayName (int type);

// The value names of a choice parameter of a type, nullptr for a pair without a list.
const juce::StringArray* fxChoiceValueNames (int type, int index);

// The step names of STUTTER's rate (7), length (9) and offset (anything else).
const juce::StringArray& fxStepValueNames (int which);
} // namespace varn
