#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class PALIXAudioProcessor;

namespace palix
{
// "op." + letter + "." + suffix.
juce::String opParamId (char letter, const juce::String& suffix);

// A whole sound written as data. A recipe is put together by a chain of builder calls, each
// appending to the lists and returning the recipe, and is made live by applyPatchRecipe. The
// builder checks nothing: ids, letters, indices and captions are checked when the recipe is
// applied. Only `macro` and `macroRoute` need n from 1 to 8: `macro` ignores any other number
// and `macroRoute` then appends a row from no source, which the applier reports.
struct PatchRecipe
{
    struct WaveOp
    {
        int op = 0;                    // 0..3 for A..D
        juce::String preset;           // empty when amplitudes are given
        std::vector<float> amplitudes; // partial 1 first
    };

    struct ParamValue
    {
        juce::String id;
        float value = 0.0f;            // plain, unnormalised units
    };

    struct ChoiceValue
    {
        juce::String id;
        juce::String text;             // the caption of one of the parameter's choices
    };

    struct ModRoute
    {
        int source = 0;                // modulation source index 0..31
        juce::String target;
        float depth = 0.0f;            // -1..1
        bool bipolar = false;
    };

    struct CurveEntry
    {
        int index = 0;                 // modulation curve 0..6
        std::vector<float> points;     // (x, y, curve) triples
    };

    // Tags are the tag text split at spaces; an empty text gives none.
    PatchRecipe (juce::String name, juce::String category, const juce::String& tagText, int note);

    juce::String name, category;
    juce::StringArray tags;
    int note = 60;                     // a MIDI note in the sound's register; not read when applying

    std::vector<WaveOp> waveOps;
    std::vector<ParamValue> params;
    std::vector<ChoiceValue> choices;
    std::vector<ModRoute> routes;
    std::vector<CurveEntry> curves;
    std::array<juce::String, 8> macroNames;
    std::array<float, 8> macroValues {};
    std::array<bool, 8> macroSet {};
    int fxSlotCount = 0;               // highest slot written by fx, plus one

    //==========================================================================
    PatchRecipe& wave (int op, const juce::String& presetName);
    PatchRecipe& waveAmps (int op, std::vector<float> amplitudes);
    PatchRecipe& param (const juce::String& id, float value);
    PatchRecipe& choice (const juce::String& id, const juce::String& caption);

    PatchRecipe& volume (float value);
    PatchRecipe& level (char letter, float value);
    // Fine is written only when it is not 0.
    PatchRecipe& ratio (char letter, int coarse, float fine = 0.0f);
    // Tuning in semitones; octaves and semitones are written only when not 0.
    PatchRecipe& semis (char letter, int octaves = 0, int semitones = 0);
    PatchRecipe& unison (char letter, int voices, float detune);
    PatchRecipe& pan (char letter, float value);
    // The amount by which the modulator frequency-modulates the carrier.
    PatchRecipe& fm (char modulator, char carrier, float amount);
    PatchRecipe& feedback (char letter, float value);
    PatchRecipe& source (char letter, const juce::String& sourceCaption);
    PatchRecipe& sync (char target, char sourceLetter);
    PatchRecipe& ring (char target, char sourceLetter, float mix);
    // For every letter of the text; the three curves are written only when not 0.
    PatchRecipe& ampEnv (const juce::String& letters, float attack, float decay, float sustain, float release,
                         float attackCurve = 0.0f, float decayCurve = 0.0f, float releaseCurve = 0.0f);
    // Modulation envelope 2..4; the decay curve is written only when not 0.
    PatchRecipe& modEnv (int n, float attack, float decay, float sustain, float release, float decayCurve = 0.0f);
    PatchRecipe& mono (float glide);
    // Filter 0 or 1. Drive is written only when not 0, the slope only when a caption is given,
    // the key tracking only when it is 0 or more.
    PatchRecipe& filter (int n, const juce::String& type, float cutoff, float resonance, float drive = 0.0f,
                         const juce::String& slope = {}, float keytrack = -1.0f);
    PatchRecipe& route (int sourceIndex, const juce::String& target, float depth, bool bipolar);
    // Modulation generator n (0..3) looping a named shape: "triangle", "sawUp", "sawDown",
    // "square" or "sh", compared exactly; any other name is the sine.
    PatchRecipe& lfo (int n, const juce::String& shapeName, float rate);
    PatchRecipe& lfoPoints (int n, std::vector<float> points, float rate);
    PatchRecipe& oneShotCurve (std::vector<float> points, float rate);
    PatchRecipe& macro (int n, const juce::String& macroName, float value);
    // Macros M1..M8 are modulation sources 16..23.
    PatchRecipe& macroRoute (int n, const juce::String& target, float depth, bool bipolar);
    PatchRecipe& fx (int slot, const juce::String& type, float mix, const std::vector<float>& values);
};

// The position (1..33) of a wave preset name in the harmonic editor's list, ignoring case; 0 when
// the name is not there.
int wavePresetNumber (const juce::String& presetName);

// Sets one parameter from a plain value: clamped to the range, snapped to its steps and set with
// host notification. Returns the problem as text (empty when none): an unknown id writes nothing;
// a value more than 0.0001 outside the range is reported and still applied at the nearest end;
// a value that is not a number is reported and not written.
juce::String setRecipeParam (PALIXAudioProcessor& processor, const juce::String& id, float value);

// Writes the recipe into the processor's parameters and model, item by item. Every bad item is
// skipped (or clamped) and adds one text "<recipe name>: <problem>" to the result; the rest is
// applied. The whole modulation matrix is replaced, the envelope links are set from the result,
// and everything else the recipe does not mention keeps its value, so callers reset first.
// Message thread, or the thread constructing the processor.
juce::StringArray applyPatchRecipe (PALIXAudioProcessor& processor, const PatchRecipe& recipe);
} // namespace palix
