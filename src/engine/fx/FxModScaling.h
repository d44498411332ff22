#pragma once

// How a KEY modulation in semitones moves a 0..1 parameter so that the parameter's
// physical value (a frequency, a rate, a time) follows the played key chromatically,
// whatever curve turns the 0..1 value into the physical one.
//
// The processor applies these once a block on the audio thread to every FX parameter
// that carries a shift; the editor uses them to decide whether a parameter can take a
// KEY modulation, to size a ring's one-octave depth and to draw a key-tracked cut-off.
// Everything here is pure, allocates nothing and may run on any thread.

#include <cstdint>

namespace palix
{
struct ModScaleSpec
{
    enum Kind : uint32_t
    {
        none = 0,
        octaveRange = 1,   // the parameter spans `octaves` octaves, log-linear in its value
        squaredLog = 2,    // the curve 20 * 50^(p^2) Hz
        operatorFreq = 3,  // shifted by the voice engine itself
        crunch = 4,        // shifted by the voice engine itself
        frequencyShift = 5, // shifted by the voice engine itself
        mappingFunction = 6 // the physical value is mapping(p)
    };

    uint32_t kind = none;
    float octaves = 0.0f;
    float (*mapping) (float) = nullptr;
    float direction = 1.0f;  // -1 for times: an octave up halves them
    float floorValue = 0.0f; // with hasFloor: physical values at or below it count as off
    uint8_t hasFloor = 0;
    uint8_t tempoSynced = 0; // a time or rate that is synced now and takes no shift
};

// The modulation descriptor of an engine destination 0..752 (section filter cut-offs,
// operator frequencies, crunch and frequency shift; every other destination: none).
ModScaleSpec destModSpec (int destination) noexcept;

namespace fx
{
// Kind 1 with octaves = log2(hi / lo) when 0 < lo < hi, else kind 0.
ModScaleSpec makeOctaveRangeSpec (float lo, float hi) noexcept;

// The descriptor of parameter `index` (0..9) of an FX slot of `type` (after the alias
// rules). Of `values` only p5 (REVERB algorithm) and p9 (mode of DEGRADE, GATER and
// RESONATOR) are read; null counts as absent. The sample rate only matters for the
// cut-offs whose top depends on it.
ModScaleSpec fxParamModSpec (int type, int index, bool tempoSynced, float sampleRate, const float* values) noexcept;

// Shifts a 0..1 value by `semitones` (limited to -240..240) as the descriptor says;
// the result is in 0..1. Kinds without a rule here only clamp the value.
float applyModShift (const ModScaleSpec& spec, float value, float semitones) noexcept;

// Kind 2: moves the curve 20 * 50^(p^2) Hz by the shift.
float modShiftSquaredLog (float value, float semitones) noexcept;

// Kind 6: the value whose mapped physical value is the shifted one (found by bisection).
float modShiftByMapping (const ModScaleSpec& spec, float value, float semitones) noexcept;
} // namespace fx
} // namespace palix
