/*
 * Turns a note model and the root, tune and scale values into a list of pitches. A base pitch is
 * fixed first from the model's source, then one loop adds the note offsets, fine tuning and tune
 * to it, and fills both the entries and the rounded lit notes. In scale mode the offsets are
 * degrees and go through scaleDegreeToSemitone. The results depend on the arguments alone, since
 * no state is kept between calls.
 */
#include "engine/fx/models/ResonatorPitches.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/models/ResonatorShapes.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
float clampUnit (float x) noexcept { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; } // NaN gives 0
} // namespace

ResonatorPitchList ResonatorModel::resolvePitches (const ResonatorRequest& r)
{
    ResonatorPitchList out;
    const auto& m = r.model;
    const int used = std::clamp (m.count, 1, maxNotes);
    // Half a semitone down to half up: 0.5 gives 0, 0.75 gives +0.25.
    const float tune = clampUnit (r.tuneValue) - 0.5f;

    // The root as a (fractional) note 12..96: a modulated p7 moves the root smoothly.
    const float root = 12.0f + std::clamp (85.0f * clampUnit (r.rootValue) - 0.5f, 0.0f, 84.0f);

    float base = root;
    if (m.source == 1)
    {
        // With no note to follow, the list goes back empty, so callers must expect a count of 0.
        if (r.notes.lastNote < 0)
            return out;
        // Root 48 leaves the played note as it is; root 55 puts it 7 semitones up, with the shift
        // held to two octaves either way.
        base = (float) std::min (r.notes.lastNote, 127) + std::clamp (root - 48.0f, -24.0f, 24.0f);
    }
    else if (m.source == 2)
    {
        base = root - 48.0f; // a scale degree over C3
    }

    const int scaleRoot = std::clamp ((int) r.scaleRoot, 0, 11);
    bool classes[12] = {};

    for (int i = 0; i < used; ++i)
    {
        const auto& note = m.notes[(size_t) i];
        // With the major scale, root 48 and scale root 0, offset 2 is degree 2, which is 4
        // semitones and so pitch 52.
        float pitch = m.source == 2
                          ? scaleDegreeToSemitone ((float) note.offset + base, (int) r.scaleMask & 0xFFF) + 48.0f
                                + (float) scaleRoot
                          : (float) note.offset + base;
        if (i == 0)
            out.rootPitch = pitch;
        pitch += (float) note.fine / 100.0f + tune;
        if (! std::isfinite (pitch))
            pitch = 60.0f;

        auto& e = out.entries[out.count++];
        e.pitch = pitch;
        // Gain counts half decibels: -12 is -6 dB, a factor of about 0.5.
        e.linGain = std::pow (10.0f, (float) note.gain / 40.0f);
        e.index = i;
        e.offset = note.offset;
        e.side = note.side;

        if (out.litCount < ResonatorPitchList::maxLit)
        {
            // The limit to 0..127 also keeps the index into classes from going negative. Lit notes
            // 48 and 60 are both listed but share one class.
            const int lit = std::clamp ((int) std::lround (pitch), 0, 127);
            out.litNotes[out.litCount++] = (uint8_t) lit;
            classes[lit % 12] = true;
        }
    }

    out.resolved = out.count;
    out.pitchClasses = (int32_t) std::count (std::begin (classes), std::end (classes), true);
    return out;
}

namespace fx
{
float resonatorDefaultValue (int index, int engine) noexcept
{
    const bool free = engine == 1;
    switch (index)
    {
        case 0: return 0.75f;
        case 2: return normFromFreq (4000.0);
        case 3: return free ? 0.35f : 0.7f;
        case 6: return 0.0f;
        case 7: return free ? freeRootDefault : tunedRootDefault;
        case 8: return 0.25f;
        case 9: return free ? 0.75f : 0.25f;
        default: return 0.5f; // p1, p4, p5
    }
}
} // namespace fx
} // namespace palix
