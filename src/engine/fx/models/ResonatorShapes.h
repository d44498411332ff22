#pragma once

#include <cstdint>

// The chord shapes a resonator note set can be filled from. Degree mode (source SCALE)
// has 7 shapes of 3..5 notes counted in scale degrees; the other sources have 18 shapes of
// 5 notes counted in semitones. Each shape lists the notes above its first note (offset 0).
namespace palix::resonator
{
struct ShapePreset
{
    const char* name;
    int32_t count;          // notes in the shape, the first one included
    int32_t offsets[4];     // offsets of notes 2..count over note 1
    int32_t fines[4];       // cents of notes 2..count (only UNISON SPREAD has any)
};

constexpr int numDegreeShapes = 7;
constexpr int numSemitoneShapes = 18;

int shapeCount (bool degreeMode) noexcept;

// Shape n of the mode, n limited to the mode's range.
const ShapePreset& shapePreset (bool degreeMode, int n) noexcept;

// The shape's caption, or "CUSTOM" for an index outside the mode's range (-1 included).
const char* shapeName (bool degreeMode, int n) noexcept;
} // namespace palix::resonator

namespace palix
{
// Semitones of a (fractional) scale degree: the scale's steps are the set bits of the
// 12-bit mask (bit k = k semitones; no bit set = one step, 0), 12 semitones per octave of
// steps, linear between neighbouring degrees. The degree is limited to -200..200 and a
// value that is not finite counts as 0.
float scaleDegreeToSemitone (float degree, int mask) noexcept;
} // namespace palix
