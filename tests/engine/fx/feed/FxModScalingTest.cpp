// KEY modulation scaling: which FX parameters follow the played key, and how a shift in
// semitones moves their 0..1 values.
#include "engine/fx/FxMappings.h"
#include "engine/fx/FxModScaling.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace palix;

namespace
{
// Returns ten parameter values that are all 0 except index 9, which the RESONATOR, GATER and
// DEGRADE cases below use to choose a mode. The tests pass the array on as a bare pointer, so they
// keep it in a named variable that outlives the call.
std::array<float, 10> withP9 (float p9)
{
    std::array<float, 10> v {};
    v[9] = p9;
    return v;
}

std::array<float, 10> withP5 (float p5)
{
    std::array<float, 10> v {};
    v[5] = p5;
    return v;
}

} // namespace

//==============================================================================
TEST (FxModScaling, DescriptorsOfTheOctaveRangeParameters)
{
    // One array serves several types, so the names fit just some of the cases: for the RESONATOR,
    // p9 = 1 means FREE and p9 = 0 means TUNED.
    const auto tape = withP9 (1.0f), lfo = withP9 (0.0f);
    struct Case
    {
        const char* what;
        int type, index;
        float sampleRate;
        const float* values;
        float octaves; // 0: no descriptor
    };
    // The expected width is log2 (top / bottom) in octaves. DELAY HI-CUT starts at 800 Hz: at 48
    // kHz that gives log2 (22.5) = 4.49, and at 32 kHz the top drops to 0.45 x 32000 = 14400 Hz,
    // so log2 (18) = 4.17. Note ranges divide their semitones by 12 instead: notes 12 to 120 span
    // 108 semitones, or 9 octaves.
    const Case cases[] = {
        { "DELAY HI-CUT at 48 kHz tops at 18 kHz", fxtype::delay, 2, 48000.0f, nullptr, std::log2 (18000.0f / 800.0f) },
        { "DELAY HI-CUT at 32 kHz tops at 0.45 x rate", fxtype::delay, 2, 32000.0f, nullptr, std::log2 (14400.0f / 800.0f) },
        { "PHASER CENTER", fxtype::phaser, 4, 48000.0f, nullptr, std::log2 (20.0f) },
        { "DISTORTION POST-FILT", fxtype::distortion, 5, 48000.0f, nullptr, std::log2 (9.0f) },
        { "FILTER CUTOFF", fxtype::filter, 1, 48000.0f, nullptr, std::log2 (1000.0f) },
        { "EQ FREQ", fxtype::eq, 0, 48000.0f, nullptr, std::log2 (1000.0f) },
        { "EXCITER FREQ", fxtype::exciter, 1, 48000.0f, nullptr, std::log2 (10.0f) },
        { "MULTIBAND XOVER LOW", fxtype::multiband, 6, 48000.0f, nullptr, std::log2 (36.0f) },
        { "MULTIBAND XOVER HIGH", fxtype::multiband, 7, 48000.0f, nullptr, std::log2 (25.0f) },
        { "RESONATOR NOTE without values: notes 12..120", fxtype::resonator, 7, 48000.0f, nullptr, 9.0f },
        { "RESONATOR NOTE in FREE mode", fxtype::resonator, 7, 48000.0f, tape.data(), 9.0f },
        { "RESONATOR NOTE in TUNED mode: 85 semitones", fxtype::resonator, 7, 48000.0f, lfo.data(), 85.0f / 12.0f },
        { "RESONATOR FILTER in TUNED mode", fxtype::resonator, 2, 48000.0f, lfo.data(), std::log2 (1000.0f) },
        { "RESONATOR FILTER in FREE mode: none", fxtype::resonator, 2, 48000.0f, tape.data(), 0.0f },
        { "FILTER's other values: none", fxtype::filter, 0, 48000.0f, nullptr, 0.0f },
        { "NONE: none", fxtype::none, 0, 48000.0f, nullptr, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto spec = fx::fxParamModSpec (c.type, c.index, false, c.sampleRate, c.values);
        // The exact comparison works because 0 is written literally in the table as a marker. The
        // other fields are left unchecked for a parameter without a descriptor.
        if (c.octaves == 0.0f)
        {
            EXPECT_EQ (spec.kind, ModScaleSpec::none);
            continue;
        }
        EXPECT_EQ (spec.kind, ModScaleSpec::octaveRange);
        EXPECT_NEAR (spec.octaves, c.octaves, 1e-4f);
        // An octave range is shifted by arithmetic on the 0..1 value alone, so it carries no
        // mapping function, and its direction is upwards.
        EXPECT_EQ (spec.mapping, nullptr);
        EXPECT_EQ (spec.direction, 1.0f);
    }
}

TEST (FxModScaling, ModesAndSyncChooseTheDescriptor)
{
    const auto room = withP5 (0.1f), ir = withP5 (0.9f);
    // The values 0.7 and 0.2 lie on either side of the mode switch. The NaN array checks that a
    // mode which is not a number picks no descriptor, rather than falling into one of the two
    // modes.
    const auto steps = withP9 (0.7f), lfo = withP9 (0.2f), nanMode = withP9 (std::nanf (""));
    struct Case
    {
        const char* what;
        int type, index;
        bool synced;
        const float* values;
        uint32_t kind;
        // Tells apart the two reasons for kind none: a synced rate reports none with this flag
        // set, while a parameter that has no descriptor in its mode reports none with it clear.
        bool tempoSynced;
        float physicalAtOne; // the mapping's value at 1 (kind 6 only)
    };
    // The same index can change meaning with the mode. REVERB index 7 is a pre-delay of up to 0.5
    // s in IR mode but has no descriptor in a room, and GATER RATE tops at 64 in step mode and at
    // 20 in LFO mode. The null rows pin the mode assumed when no values are given.
    const Case cases[] = {
        { "DELAY TIME", fxtype::delay, 0, false, nullptr, ModScaleSpec::mappingFunction, false, 2.0f },
        { "DELAY TIME synced takes no shift", fxtype::delay, 0, true, nullptr, ModScaleSpec::none, true, 0.0f },
        { "DELAY PREDELAY is no synced rate", fxtype::delay, 9, true, nullptr, ModScaleSpec::mappingFunction, false, 0.25f },
        { "STUTTER REPEAT synced", fxtype::stutter, 0, true, nullptr, ModScaleSpec::none, true, 0.0f },
        { "STUTTER REPEAT", fxtype::stutter, 0, false, nullptr, ModScaleSpec::mappingFunction, false, 2.0f },
        { "REVERB PREDELAY of a room", fxtype::reverb, 4, false, room.data(), ModScaleSpec::mappingFunction, false, 0.15f },
        { "REVERB PREDELAY without values: a room", fxtype::reverb, 4, false, nullptr, ModScaleSpec::mappingFunction, false, 0.15f },
        { "REVERB PREDELAY in IR mode: none", fxtype::reverb, 4, false, ir.data(), ModScaleSpec::none, false, 0.0f },
        { "REVERB IR pre-delay", fxtype::reverb, 7, false, ir.data(), ModScaleSpec::mappingFunction, false, 0.5f },
        { "REVERB IR pre-delay synced", fxtype::reverb, 7, true, ir.data(), ModScaleSpec::none, true, 0.0f },
        { "REVERB p7 of a room: none", fxtype::reverb, 7, false, room.data(), ModScaleSpec::none, false, 0.0f },
        { "GATER RATE in step mode", fxtype::gater, 0, false, steps.data(), ModScaleSpec::mappingFunction, false, 64.0f },
        { "GATER RATE in LFO mode", fxtype::gater, 0, false, lfo.data(), ModScaleSpec::mappingFunction, false, 20.0f },
        { "GATER RATE without values: LFO", fxtype::gater, 0, false, nullptr, ModScaleSpec::mappingFunction, false, 20.0f },
        { "GATER RATE synced", fxtype::gater, 0, true, steps.data(), ModScaleSpec::none, true, 0.0f },
        { "DEGRADE AGE in tape mode", fxtype::degrade, 8, false, steps.data(), ModScaleSpec::mappingFunction, false, 2400.0f },
        { "DEGRADE AGE in crush mode: none", fxtype::degrade, 8, false, lfo.data(), ModScaleSpec::none, false, 0.0f },
        { "DEGRADE AGE without values: none", fxtype::degrade, 8, false, nullptr, ModScaleSpec::none, false, 0.0f },
        { "DEGRADE AGE with a broken mode: none", fxtype::degrade, 8, false, nanMode.data(), ModScaleSpec::none, false, 0.0f },
        { "DISTORTION PRE-FILT", fxtype::distortion, 4, false, nullptr, ModScaleSpec::squaredLog, false, 0.0f },
        { "DYNAMICS HOLD", fxtype::dynamics, 3, false, nullptr, ModScaleSpec::mappingFunction, false, 0.5f },
        { "COMPRESSION ATTACK", fxtype::compression, 2, false, nullptr, ModScaleSpec::mappingFunction, false, 0.1f },
        { "GATE RELEASE", fxtype::gate, 3, false, nullptr, ModScaleSpec::mappingFunction, false, 1.0f },
        { "TRANSIENT SPEED", fxtype::transient, 8, false, nullptr, ModScaleSpec::mappingFunction, false, 4.0f },
        { "UTILITY BASS MONO", fxtype::utility, 1, false, nullptr, ModScaleSpec::mappingFunction, false, 500.0f },
        { "PITCH WINDOW", fxtype::pitch, 2, false, nullptr, ModScaleSpec::mappingFunction, false, 0.12f },
        { "MULTIBAND TIME", fxtype::multiband, 1, false, nullptr, ModScaleSpec::mappingFunction, false, 6.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto spec = fx::fxParamModSpec (c.type, c.index, c.synced, 48000.0f, c.values);
        EXPECT_EQ (spec.kind, c.kind);
        EXPECT_EQ (spec.tempoSynced != 0, c.tempoSynced);
        if (c.kind == ModScaleSpec::mappingFunction)
        {
            // This has to be an ASSERT, since the next line calls through the pointer.
            ASSERT_NE (spec.mapping, nullptr);
            // The tolerance is relative because the tops range from 0.1 to 2400: it allows 0.00001
            // at the first and 0.24 at the second.
            EXPECT_NEAR (spec.mapping (1.0f), c.physicalAtOne, c.physicalAtOne * 1e-4f);
        }
        if (c.kind == ModScaleSpec::squaredLog)
        {
            EXPECT_NEAR (spec.octaves, std::log2 (50.0f), 1e-5f);
        }
    }

    // BASS MONO reaches down to 0 Hz, where a ratio in semitones has no meaning, so its descriptor
    // also carries a floor of 1 Hz.
    const auto bass = fx::fxParamModSpec (fxtype::utility, 1, false, 48000.0f, nullptr);
    EXPECT_EQ (bass.hasFloor, 1);
    EXPECT_EQ (bass.floorValue, 1.0f);
}

// Every mapping descriptor: a shift inside the range moves the physical value by
// exactly that many semitones (up for rates and frequencies, down for times).
TEST (FxModScaling, MappingShiftsFollowTheKeyForEveryParameter)
{
    // With the null pointer these sets reach mappings that exist in one mode only, such as DEGRADE
    // AGE in tape mode and the IR pre-delay. A parameter that ignores the mode is simply checked
    // four times.
    const auto tape = withP9 (1.0f), room = withP5 (0.0f), ir = withP5 (0.9f);
    // Counts the comparisons really made, because the loops skip many combinations and would
    // otherwise pass even if they skipped them all.
    int checked = 0;
    for (int type = 1; type <= fxtype::resonator; ++type)
        for (int index = 0; index < 10; ++index)
            for (const float* values : { (const float*) nullptr, tape.data(), room.data(), ir.data() })
            {
                const auto spec = fx::fxParamModSpec (type, index, false, 48000.0f, values);
                if (spec.kind != ModScaleSpec::mappingFunction)
                    continue;
                for (const float v : { 0.3f, 0.6f })
                    for (const float s : { -5.0f, 3.0f, 7.0f })
                    {
                        SCOPED_TRACE (testing::Message() << "type " << type << " p" << index << " v " << v << " s " << s);
                        const float y = spec.mapping (v);
                        // The direction turns the shift round for times: 1 s shifted by 7
                        // semitones with direction -1 should become 2^(-7/12) = 0.667 s.
                        const float want = y * std::exp2 (s * spec.direction / 12.0f);
                        // The ends are sorted because a mapping may fall as its value rises, as
                        // DEGRADE AGE does.
                        const float lo = std::min (spec.mapping (0.0f), spec.mapping (1.0f));
                        const float hi = std::max (spec.mapping (0.0f), spec.mapping (1.0f));
                        // Leaves out the cases where an exact shift is impossible: a physical
                        // value of 0 stays 0 under any ratio, a target at or beyond an end
                        // saturates, and one at the floor is held there. EdgesOfTheMappingShift
                        // covers these.
                        if (y == 0.0f || want <= lo || want >= hi || (spec.hasFloor && want <= spec.floorValue * 1.001f))
                            continue;
                        const float r = fx::modShiftByMapping (spec, v, s);
                        EXPECT_GE (r, 0.0f);
                        EXPECT_LE (r, 1.0f);
                        // The result is checked by mapping it back, so the test needs no inverse
                        // of its own. The tolerance of 0.001 is about 1.7 cents.
                        EXPECT_NEAR (spec.mapping (r) / want, 1.0f, 1e-3f);
                        // applyModShift has to choose the mapping shift from the kind and return
                        // the identical number.
                        EXPECT_EQ (fx::applyModShift (spec, v, s), r);
                        ++checked;
                    }
            }
    EXPECT_GT (checked, 100);
}

TEST (FxModScaling, EdgesOfTheMappingShift)
{
    const auto delay = fx::fxParamModSpec (fxtype::delay, 0, false, 48000.0f, nullptr);
    const float t = fx::delayTimeSeconds (0.5f);
    // A delay is a time, so an octave up halves it and an octave down doubles it.
    EXPECT_NEAR (fx::delayTimeSeconds (fx::modShiftByMapping (delay, 0.5f, 12.0f)), t / 2.0f, t * 1e-4f);
    EXPECT_NEAR (fx::delayTimeSeconds (fx::modShiftByMapping (delay, 0.5f, -12.0f)), t * 2.0f, t * 1e-4f);
    // Beyond +240 the shift is +240: the time reaches its 1 ms end whatever the value.
    for (const float v : { 0.1f, 0.5f, 1.0f })
    {
        // 240 semitones are 20 octaves, a factor of about a million, so even the longest time of 2
        // s would land near 2 microseconds, far below the 1 ms end. The result must be exactly 0,
        // not merely close to it.
        EXPECT_EQ (fx::modShiftByMapping (delay, v, 240.0f), 0.0f);
        EXPECT_EQ (fx::modShiftByMapping (delay, v, 1.0e6f), 0.0f);
    }
    EXPECT_EQ (fx::modShiftByMapping (delay, 0.5f, -1.0e6f), 1.0f);

    // This parameter has two signs, with 0 Hz at the centre value 0.5. Shifting multiplies the
    // frequency, so the centre cannot move.
    const auto shift = fx::fxParamModSpec (fxtype::freqshift, 0, false, 48000.0f, nullptr);
    for (const float s : { -24.0f, 5.0f, 240.0f })
        EXPECT_EQ (fx::modShiftByMapping (shift, 0.5f, s), 0.5f) << "0 Hz stays";
    // The distance from the centre acts as a square: 0.75 is half way up, giving 0.25 of the top.
    // An octave doubles that to 0.5, whose root is 0.707, so the value becomes 0.5 + 0.5 x 0.707 =
    // 0.854.
    EXPECT_NEAR (fx::modShiftByMapping (shift, 0.75f, 12.0f), 0.5f + 0.5f * std::sqrt (0.5f), 1e-5f);

    // BASS MONO: at 1 Hz or below nothing moves; above it a shift never reaches 1 Hz.
    const auto bass = fx::fxParamModSpec (fxtype::utility, 1, false, 48000.0f, nullptr);
    EXPECT_EQ (fx::modShiftByMapping (bass, 0.002f, 24.0f), 0.002f);
    EXPECT_EQ (fx::modShiftByMapping (bass, 0.0f, 24.0f), 0.0f);
    // Dividing by 2^20 would land far below the floor, so the second shift proves that the result
    // is held above it. Falling to 1 Hz would leave the value stuck, since from there no shift
    // moves it.
    for (const float s : { -12.0f, -240.0f })
        EXPECT_GT (fx::bassMonoHz (fx::modShiftByMapping (bass, 0.01f, s)), 1.0f);

    // DEGRADE AGE falls from 20 kHz to 2.4 kHz: beyond either end the value saturates.
    const auto tapeValues = withP9 (1.0f);
    const auto age = fx::fxParamModSpec (fxtype::degrade, 8, false, 48000.0f, tapeValues.data());
    // The whole range spans log2 (20000 / 2400) = 3.06 octaves, so 4 octaves overshoot from any
    // starting value. A shift up ends at 0 because the highest frequency lies there.
    EXPECT_EQ (fx::modShiftByMapping (age, 0.3f, 48.0f), 0.0f);
    EXPECT_EQ (fx::modShiftByMapping (age, 0.3f, -48.0f), 1.0f);

    // No mapping, or a value that is not a number.
    ModScaleSpec bare;
    bare.kind = ModScaleSpec::mappingFunction;
    // With the kind set but no function to call, the value comes back unchanged.
    EXPECT_EQ (fx::modShiftByMapping (bare, 0.4f, 12.0f), 0.4f);
    // A value that is not a number counts as 0, and on the next line such a shift counts as no
    // shift at all.
    EXPECT_EQ (fx::modShiftByMapping (delay, std::nanf (""), 12.0f), fx::modShiftByMapping (delay, 0.0f, 12.0f));
    EXPECT_EQ (fx::modShiftByMapping (delay, 0.5f, std::nanf ("")), fx::modShiftByMapping (delay, 0.5f, 0.0f));
}

TEST (FxModScaling, SquaredLogAndOctaveRangeShifts)
{
    // 20 * 50^(p^2) Hz: from 0 by an octave, r = 12 / (12 log2 50).
    EXPECT_NEAR (fx::modShiftSquaredLog (0.0f, 12.0f), std::sqrt (1.0f / std::log2 (50.0f)), 1e-6f);
    // The same result as a plain number: log2 (50) = 5.644, 1 / 5.644 = 0.177, and its root is
    // 0.421.
    EXPECT_NEAR (fx::modShiftSquaredLog (0.0f, 12.0f), 0.421f, 0.001f);
    for (const float v : { 0.3f, 0.7f })
    {
        // The shift adds to the square of the value: from 0.3, 0.09 + 7 / (12 x 5.644) = 0.193, so
        // r = 0.440. Both starting values stay below 1, so the ratio of the frequencies is exact.
        const float r = fx::modShiftSquaredLog (v, 7.0f);
        EXPECT_NEAR (fx::distortionPreFiltHz (r) / fx::distortionPreFiltHz (v), std::exp2 (7.0f / 12.0f), 1e-4f);
    }
    // Here the square would be 0.04 - 3.54, which is negative. The result has to be 0 and not the
    // NaN that its root would give.
    EXPECT_EQ (fx::modShiftSquaredLog (0.2f, -240.0f), 0.0f);
    EXPECT_EQ (fx::modShiftSquaredLog (0.9f, 240.0f), 1.0f);

    const auto cutoff = destModSpec (61);
    EXPECT_EQ (cutoff.kind, ModScaleSpec::octaveRange);
    EXPECT_NEAR (cutoff.octaves, 9.966f, 0.001f);
    // One octave of 9.966 moves the value by 1 / 9.966 = 0.1003. Two octaves from 0.95 would give
    // 1.15, which the next line expects to be cut to 1.
    EXPECT_NEAR (fx::applyModShift (cutoff, 0.5f, 12.0f) - 0.5f, 0.1003f, 0.0001f);
    EXPECT_EQ (fx::applyModShift (cutoff, 0.95f, 24.0f), 1.0f);
    EXPECT_EQ (fx::applyModShift (cutoff, 0.5f, 1.0e6f), 1.0f) << "the shift is limited to 240, still past the top";

    // An empty range, a bottom of 0 and reversed ends would give a width of zero, infinity or a
    // negative number, so each yields no descriptor.
    EXPECT_EQ (fx::makeOctaveRangeSpec (100.0f, 100.0f).kind, ModScaleSpec::none);
    EXPECT_EQ (fx::makeOctaveRangeSpec (0.0f, 100.0f).kind, ModScaleSpec::none);
    EXPECT_EQ (fx::makeOctaveRangeSpec (200.0f, 100.0f).kind, ModScaleSpec::none);
    EXPECT_NEAR (fx::makeOctaveRangeSpec (100.0f, 800.0f).octaves, 3.0f, 1e-6f);
}

TEST (FxModScaling, EngineDestinations)
{
    struct Case
    {
        int destination;
        uint32_t kind;
    };
    // The numbers probe the edges of each block of destinations: 61 and 62 with their neighbours
    // 60 and 63, the last operator 36 with 37 after it, and 703 with 704 after it. The numbers -1
    // and 753 must also give none.
    for (const auto c : { Case { 61, ModScaleSpec::octaveRange }, Case { 62, ModScaleSpec::octaveRange },
                          Case { 60, ModScaleSpec::none }, Case { 63, ModScaleSpec::none },
                          Case { 33, ModScaleSpec::operatorFreq }, Case { 36, ModScaleSpec::operatorFreq },
                          Case { 37, ModScaleSpec::none }, Case { 668, ModScaleSpec::crunch },
                          Case { 671, ModScaleSpec::crunch }, Case { 700, ModScaleSpec::frequencyShift },
                          Case { 703, ModScaleSpec::frequencyShift }, Case { 704, ModScaleSpec::none },
                          Case { -1, ModScaleSpec::none }, Case { 753, ModScaleSpec::none } })
    {
        SCOPED_TRACE (c.destination);
        const auto spec = destModSpec (c.destination);
        EXPECT_EQ (spec.kind, c.kind);
        // The voice engine shifts kinds 3..5 itself: here the value is only clamped.
        if (c.kind >= ModScaleSpec::operatorFreq)
        {
            // An octave leaves 0.4 as it was, so a caller that relies on applyModShift alone gets
            // no key shift for these kinds.
            EXPECT_EQ (fx::applyModShift (spec, 0.4f, 12.0f), 0.4f);
            EXPECT_EQ (fx::applyModShift (spec, 1.4f, 12.0f), 1.0f);
        }
    }
}
