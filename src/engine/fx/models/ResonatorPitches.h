#pragma once

// How a RESONATOR slot's note model, its root (p7) and tune (p4) values and the notes
// being played become at most five resonator pitches, each with a gain and a side. The
// unit resolves once for every change of model or notes; the FX page's visual and the
// editor call the same function for drawing and editing. Pure, allocation-free, any thread.

#include "engine/fx/models/ResonatorModel.h"
#include "engine/voice/HeldKeys.h"

#include <cstdint>

namespace palix
{
// The input of the pitch resolution.
struct ResonatorRequest
{
    ResonatorModel model;
    float rootValue = 0.5f;     // p7, 0..1
    float tuneValue = 0.5f;     // p4, 0..1: -50..+50 cents
    HeldNoteList notes;         // the followed held-note list
    int32_t scaleRoot = 0;      // 0..11
    int16_t scaleMask = 2741;   // 12 bits, bit k = k semitones above the scale root
    // Filled only by the visual; the resolution does not read them.
    int32_t visualMode = 0;
    float visualLow = 90.0f;
    float visualHigh = 4000.0f;

    // The default model, both values 0.5, an empty list (last note -1, not valid), scale
    // root 0 and the major scale.
    void setDefaults() noexcept { *this = ResonatorRequest {}; }
};

// The result of a resolution.
struct ResonatorPitchList
{
    static constexpr int maxEntries = 33;
    static constexpr int maxLit = 32;

    struct Entry
    {
        float pitch = 60.0f;    // MIDI note number with fraction
        float linGain = 1.0f;
        int32_t index = 0;      // the note entry it came from
        int32_t offset = 0;     // that entry's offset
        int32_t side = 0;       // 0 L+R, 1 L, 2 R
    };

    int32_t count = 0;
    Entry entries[maxEntries] {};
    int32_t litCount = 0;
    uint8_t litNotes[maxLit] {};    // the pitches rounded to MIDI notes 0..127
    int32_t resolved = 0;           // equal to count
    int32_t pitchClasses = 0;       // distinct pitch classes among the lit notes
    float rootPitch = 0.0f;         // entry 0's pitch before fine and tune
};

namespace fx
{
// The default 0..1 value of a RESONATOR parameter (index 0..9) for an engine (1 FREE,
// anything else TUNED); the FX page resets to it and the unit puts it in place of a NaN.
float resonatorDefaultValue (int index, int engine) noexcept;

// The TUNED engine's default root (note 48, C3) and the FREE engine's (note 57).
inline constexpr float tunedRootDefault = 0.42941177f;
inline constexpr float freeRootDefault = 0.41666666f;
} // namespace fx
} // namespace palix
