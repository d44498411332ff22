#pragma once

// The scale tool on the editor side: its parameters read into one record, the fixed scale types
// with their masks, toggling one note in or out of the scale, the user's own scales kept as JSON
// files in the "Scales" folder beside the patches folder, finding the USER scale that matches the
// current notes, the name shown for a scale and applying a USER scale. Masks hold 12 bits, bit i =
// the note i semitones above the root. Message thread; nothing but the parameters' addresses
// (ScaleParameters) is kept.

#include "ui/keys/ParameterSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
constexpr int numScaleTypes = 15;
constexpr int customScaleType = 14;

// The masks of the fixed types 0..13 (MAJOR .. CHROMATIC), as the note chain applies them.
extern const std::array<std::uint16_t, customScaleType> scaleTypeMasks;

// The scale tool's parameters in one record.
struct ScaleState
{
    ScaleState() = default;

    bool on = false;                  // "scale.on" is at least 0.5
    bool drop = false;                // the mode is DROP
    int mode = 0;                     // "scale.mode", 0..2 (SNAP, DROP, SHADE)
    int root = 0;                     // "scale.root", 0..11 (C .. B)
    int type = 0;                     // "scale.type", 0..14
    std::uint16_t switches = 0x0AB5;  // bit i: "scale.n<i>" is at least 0.5
    std::uint16_t activeMask = 0x0AB5; // the type's mask, or the switches for CUSTOM
};

// One USER scale: its name, its 12-bit mask and the file it was read from.
struct UserScale
{
    juce::String name;
    std::uint16_t mask = 0;
    juce::File file;
};

// The scale tool's parameters found once, for a poll that reads them every tick.
struct ScaleParameters
{
    explicit ScaleParameters (const juce::AudioProcessorValueTreeState& tree);
    ParameterRef on, mode, root, type;
    std::array<ParameterRef, 12> notes;
};

// The scale state from the parameters; a missing parameter reads as 0.
ScaleState readScaleState (const juce::AudioProcessorValueTreeState& tree);
ScaleState readScaleState (const ScaleParameters& parameters);

// Flips the pitch class of a note (any number; its pitch class counts) in the scale as one undo
// step "Scale: + <note>" or "Scale: − <note>", making the type CUSTOM. Starts from the CUSTOM
// switches when they hold notes, else from the active mask (no notes counts as all twelve).
// Always true.
bool toggleScaleNote (PALIXAudioProcessor& processor, int note);

//==============================================================================
// Scale files: "<name>.json" holding {"name", "degrees"}.

// The "Scales" folder beside the patches folder; not created.
juce::File scalesFolder();

// The scales folder's "<safe name>.json"; an empty file when the name gives no safe file name.
juce::File userScaleFile (const juce::String& name);

// Reads a scale file's object: "degrees" must be a non-empty array whose whole numbers 0..11 set
// their bits (at least one); "name" is read as text and trimmed. False, and `out` unchanged, else.
bool parseUserScale (const juce::var& json, UserScale& out);

// The USER scales of the scales folder, at most 500, sorted by name (natural order, case ignored);
// an empty name becomes the file name without ".json". Refused files are skipped; when `skipped` is
// given, each adds "<file name>: <reason>" to it.
std::vector<UserScale> loadUserScales (juce::StringArray* skipped = nullptr);

// Where a scale saved under the name goes (the listed scale of that name, case ignored, else the
// first free numbered file); an empty file when the name gives no safe file name.
juce::File fileForScaleName (const juce::String& name, const std::vector<UserScale>& userScales);

// Writes {"name": trimmed name, "degrees": the set bits 0..11 ascending}, creating the folder when
// needed. False when no file can be chosen, no bit 0..11 is set or the write failed.
bool saveUserScale (const juce::String& name, std::uint16_t mask, const std::vector<UserScale>& userScales);

// "Scale n" for the first n = 1, 2 ... that neither names an existing scale file nor a listed scale.
juce::String nextScaleName (const std::vector<UserScale>& userScales);

// While the type is CUSTOM: the place of a USER scale whose mask equals the switches, the one named
// `preferredName` (case ignored) before the first one; -1 when none matches or the type is another.
int matchUserScale (const ScaleState& state, const std::vector<UserScale>& userScales,
                    const juce::String& preferredName);

// The matching USER scale's name in capitals (longer than 10 characters: the first 9, trailing
// blanks removed, and "…"), else the type's name.
juce::String scaleDisplayName (const ScaleState& state, const std::vector<UserScale>& userScales,
                               const juce::String& preferredName);

// Makes the mask the CUSTOM scale as one undo step "Scale: <name>"; root, mode and "scale.on" stay.
// False, and no step, when the type is CUSTOM with these switches already.
bool applyUserScale (PALIXAudioProcessor& processor, std::uint16_t mask, const juce::String& name);
} // namespace varn
