/*
 * Holds the chord shape tables and looks them up by mode and index, and converts scale degrees to
 * semitones. The conversion lists the set bits of the scale mask, then reads off the two whole
 * degrees around the wanted one and interpolates.
 */
#include "engine/fx/models/ResonatorShapes.h"

#include <algorithm>
#include <cmath>

namespace palix::resonator
{
namespace
{
// A shape's index is its place in the table, so a new order changes what an index selects. Unused
// offsets are 0; readers must go by the count.
const ShapePreset degreeShapes[numDegreeShapes] = {
    { "TRIAD", 3, { 2, 4 }, {} },
    { "SEVENTH", 4, { 2, 4, 6 }, {} },
    { "NINTH", 5, { 2, 4, 6, 8 }, {} },
    { "SUS", 3, { 1, 4 }, {} },
    { "QUARTAL", 3, { 3, 6 }, {} },
    { "FIFTHS", 4, { 4, 8, 12 }, {} },
    { "OCTAVES", 5, { 7, 7, 14, 14 }, {} },
};

const ShapePreset semitoneShapes[numSemitoneShapes] = {
    { "MAJOR", 5, { 4, 7, 12, 16 }, {} },
    { "MINOR", 5, { 3, 7, 12, 15 }, {} },
    { "SUS2", 5, { 2, 7, 12, 14 }, {} },
    { "SUS4", 5, { 5, 7, 12, 17 }, {} },
    { "MAJOR 7", 5, { 4, 7, 11, 12 }, {} },
    { "MINOR 7", 5, { 3, 7, 10, 12 }, {} },
    { "DOMINANT 7", 5, { 4, 7, 10, 12 }, {} },
    { "MAJOR 9", 5, { 4, 7, 11, 14 }, {} },
    { "MINOR 9", 5, { 3, 7, 10, 14 }, {} },
    { "ADD 9", 5, { 4, 7, 12, 14 }, {} },
    { "DIMINISHED 7", 5, { 3, 6, 9, 12 }, {} },
    { "UNISON SPREAD", 5, { 0, 0, 0, 0 }, { -7, 7, -14, 14 } },
    { "OCTAVES", 5, { 12, 12, 24, 24 }, {} },
    { "5TH + OCTAVE", 5, { 7, 12, 19, 24 }, {} },
    { "FIFTHS", 5, { 7, 14, 21, 24 }, {} },
    { "QUARTAL", 5, { 5, 10, 15, 20 }, {} },
    { "WHOLE TONE", 5, { 2, 4, 6, 8 }, {} },
    { "SUB OCTAVES", 5, { -12, -12, -24, -24 }, {} },
};
} // namespace

int shapeCount (bool degreeMode) noexcept
{
    return degreeMode ? numDegreeShapes : numSemitoneShapes;
}

// The reference points into a static table and stays valid for the whole run.
const ShapePreset& shapePreset (bool degreeMode, int n) noexcept
{
    const int i = std::clamp (n, 0, shapeCount (degreeMode) - 1);
    return degreeMode ? degreeShapes[i] : semitoneShapes[i];
}

const char* shapeName (bool degreeMode, int n) noexcept
{
    // Tested before the lookup, because shapePreset would turn an outside index into the first or
    // last shape.
    if (n < 0 || n >= shapeCount (degreeMode))
        return "CUSTOM";
    return shapePreset (degreeMode, n).name;
}
} // namespace palix::resonator

namespace palix
{
float scaleDegreeToSemitone (float degree, int mask) noexcept
{
    int steps[12] = {};
    int count = 0;
    for (int k = 0; k < 12; ++k)
        if (((unsigned) mask >> k) & 1u)
            steps[count++] = k;
    // Also prevents a division by zero below; steps[0] is still 0 from its initialisation.
    if (count == 0)
        count = 1; // a scale of one step, 0: every degree an octave

    const double x = std::isfinite (degree) ? std::clamp ((double) degree, -200.0, 200.0) : 0.0;

    const auto semitones = [&] (int k)
    {
        // Plain division would round towards zero. In a seven-step major scale degree -1 gives
        // octave -1 and step 6, so 11 - 12 = -1 semitone.
        const int octave = (k >= 0) ? k / count : -((-k + count - 1) / count); // floor division
        return steps[k - octave * count] + 12 * octave;
    };

    // Floor keeps the fraction in 0..1 below zero too. Major degree 7.5 lies between 12 and 14
    // semitones and gives 13.
    const int i = (int) std::floor (x);
    const int low = semitones (i);
    return (float) (low + (semitones (i + 1) - low) * (x - i));
}
} // namespace palix
