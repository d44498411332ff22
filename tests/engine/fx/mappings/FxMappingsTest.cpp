/*
 * Checks how normalised effect parameters, nominally 0 to 1, become choices, switches, tempo
 * divisions and physical values. Inputs outside that range and non-finite ones are tested too,
 * since each decoder has its own fallback. The sync tests follow one chain: a position gives a
 * division index, the index gives beats, and beats with a tempo give seconds or Hz, limited to
 * what the effect can do. That result also carries a normalised value, which some tests feed back
 * through the effect's own mapping to see that it returns the same time or rate. The tests share
 * only two constants and can run in any order.
 */
#include "engine/fx/FxMappings.h"
#include "params/FxValueUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace palix;

namespace
{
// Comparisons with NaN are false, so an ordinary clamp may let it through; the decoders need a
// defined answer for it.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinite = std::numeric_limits<float>::infinity();
} // namespace

TEST (FxDecoders, ChoicesAndSwitches)
{
    // The interval is cut into 18 equal steps. 10/18 plus a small margin lands in step 10, the
    // margin keeping float rounding from dropping it to 9. An input of 1.0 would give 18, so it
    // has to be held at the last index, 17.
    EXPECT_EQ (decodeFilterType (1.0f), 17);
    EXPECT_EQ (decodeFilterType (0.999f), 17);
    EXPECT_EQ (decodeFilterType (-0.5f), 0);
    EXPECT_EQ (decodeFilterType (10.0f / 18.0f + 0.001f), 10);
    EXPECT_EQ (decodeFilterType (notANumber), 0);

    EXPECT_EQ (decodeChoice3 (1.0f), 2);
    EXPECT_EQ (decodeChoice3 (0.34f), 1);

    // Five equal steps: 0.79 * 5 = 3.95 gives 3, while 0.8 is exactly where choice 4 begins.
    // Finite values below the range go to the first choice, but NaN goes to the middle one, unlike
    // decodeFilterType, where it gives 0.
    EXPECT_EQ (decodeChoice5 (1.0f), 4);
    EXPECT_EQ (decodeChoice5 (0.8f), 4);
    EXPECT_EQ (decodeChoice5 (0.79f), 3);
    EXPECT_EQ (decodeChoice5 (-1.0f), 0);
    EXPECT_EQ (decodeChoice5 (0.41f), 2);
    EXPECT_EQ (decodeChoice5 (notANumber), 2);
    EXPECT_EQ (decodeChoice5 (infinite), 2);  // not finite: the middle choice, not the last
    EXPECT_EQ (decodeChoice5 (-infinite), 2);

    EXPECT_TRUE (decodeSwitch (0.5f));
    EXPECT_FALSE (decodeSwitch (0.49f));
    EXPECT_FALSE (decodeSwitch (notANumber));
    // Infinity is above the threshold yet reads as off, so a plain comparison with 0.5 is not
    // enough here.
    EXPECT_FALSE (decodeSwitch (infinite));

    EXPECT_EQ (decodeOnOff (0.5f), 1);
    EXPECT_EQ (decodeOnOff (7.0f), 1);
    EXPECT_EQ (decodeOnOff (0.49f), 0);
    EXPECT_EQ (decodeOnOff (-1.0f), 0);
    EXPECT_EQ (decodeOnOff (notANumber), 0);
}

TEST (FxModes, ReverbAlgorithmAndEffectiveType)
{
    // The steps match decodeChoice5, but NaN must give algorithm 0 here, not the middle one.
    EXPECT_EQ (fx::reverbAlgorithm (0.0f), 0);
    EXPECT_EQ (fx::reverbAlgorithm (notANumber), 0);
    EXPECT_EQ (fx::reverbAlgorithm (0.8f), 4);
    EXPECT_EQ (fx::reverbAlgorithm (1.0f), 4);
    EXPECT_EQ (fx::reverbAlgorithm (0.79f), 3);
    // Algorithm 4 turns the reverb into type code 90, which has its own division table and
    // pre-delay range. The switch happens exactly at 0.8, and the same position leaves other types
    // as they are.
    EXPECT_EQ (fx::effectiveType (fxtype::reverb, 0.8f), 90);
    EXPECT_EQ (fx::effectiveType (fxtype::reverb, 0.79f), fxtype::reverb);
    EXPECT_EQ (fx::effectiveType (fxtype::delay, 0.9f), fxtype::delay);

    // Position 1.0 selects the last entry of the type's own table, so the result is the table's
    // length minus one: 12 entries for the stutter, 14 for the delay and 11 for code 90. The same
    // position therefore means different divisions for different types.
    EXPECT_EQ (fx::syncDivisionOf (1.0f, fxtype::stutter), 11);
    EXPECT_EQ (fx::syncDivisionOf (1.0f, fxtype::delay), 13);
    EXPECT_EQ (fx::syncDivisionOf (1.0f, 90), 10);
    EXPECT_EQ (fx::syncDivisionOf (-1.0f, fxtype::delay), 0);
    EXPECT_EQ (fx::syncDivisionOf (0.5f, fxtype::delay), 7);
}

TEST (FxSync, TimesAndRatesFollowTheTempo)
{
    // 2 BAR at 60 BPM is 8 s: limited to the delay's 2 s.
    auto r = fx::syncedParamValue (fxtype::delay, 0, 60.0f, false);
    // Limiting the value does not cancel the sync: synced stays 1 and outOfRange reports the limit
    // separately. With isRate at 0, physical is in seconds.
    EXPECT_EQ (r.synced, 1);
    EXPECT_EQ (r.outOfRange, 1);
    EXPECT_EQ (r.isRate, 0);
    EXPECT_FLOAT_EQ (r.physical, 2.0f);
    EXPECT_FLOAT_EQ (r.normalised, 1.0f);

    // 1/4 at 120 BPM is half a second, inside the range; the normalised value plays it back.
    r = fx::syncedParamValue (fxtype::delay, 5, 120.0f, false);
    EXPECT_EQ (r.outOfRange, 0);
    EXPECT_FLOAT_EQ (r.physical, 0.5f);
    // The normalised value has to be the inverse of the effect's own curve, so it is checked by
    // mapping it forward again; the tolerance covers float error in the round trip.
    EXPECT_NEAR (fx::delayTimeSeconds (r.normalised), 0.5f, 1.0e-5f);

    // STUTTER runs at 120 BPM without a tempo.
    r = fx::syncedParamValue (fxtype::stutter, 0, 0.0f, false);
    EXPECT_EQ (r.synced, 1);
    EXPECT_FLOAT_EQ (r.physical, 0.5f);
    EXPECT_NEAR (fx::stutterRepeatSeconds (r.normalised), 0.5f, 1.0e-5f);

    // 1/32 at 120 BPM is 16 Hz, above the flanger's 5 Hz.
    r = fx::syncedParamValue (fxtype::flanger, 13, 120.0f, false);
    EXPECT_EQ (r.isRate, 1);
    EXPECT_EQ (r.outOfRange, 1);
    EXPECT_FLOAT_EQ (r.physical, 5.0f);

    // For rate effects the value is beats per second divided by the division's beats: 120 BPM is 2
    // beats per second, and a 1/4 is one beat, so 2 Hz.
    r = fx::syncedParamValue (fxtype::chorus, 5, 120.0f, false);
    EXPECT_FLOAT_EQ (r.physical, 2.0f);
    EXPECT_NEAR (fx::chorusRateHz (r.normalised), 2.0f, 1.0e-5f);

    // The gater's step range reaches 64 Hz.
    r = fx::syncedParamValue (fxtype::gater, 13, 240.0f, false);
    // 240 BPM is 4 beats per second, and 4 / 0.125 = 32 Hz. The last argument selects the range:
    // false limits the result to 20 Hz, true leaves 32 Hz untouched, and the normalised value then
    // belongs to the step-rate curve.
    EXPECT_EQ (r.outOfRange, 1);
    EXPECT_FLOAT_EQ (r.physical, 20.0f);
    r = fx::syncedParamValue (fxtype::gater, 13, 240.0f, true);
    EXPECT_EQ (r.outOfRange, 0);
    EXPECT_FLOAT_EQ (r.physical, 32.0f);
    EXPECT_NEAR (fx::gaterStepRateHz (r.normalised), 32.0f, 1.0e-4f);

    // The IR pre-delay: "OFF" is zero, "1/4" at 60 BPM is 1 s, limited to 0.5 s.
    r = fx::syncedParamValue (90, 0, 120.0f, false);
    // "OFF" still counts as synced. Its physical value is 0 just as in the unsynced case below, so
    // synced is what tells the two apart.
    EXPECT_EQ (r.synced, 1);
    EXPECT_FLOAT_EQ (r.physical, 0.0f);
    EXPECT_FLOAT_EQ (r.normalised, 0.0f);
    r = fx::syncedParamValue (90, 10, 60.0f, false);
    EXPECT_EQ (r.outOfRange, 1);
    EXPECT_FLOAT_EQ (r.physical, 0.5f);
    EXPECT_FLOAT_EQ (r.normalised, 1.0f);

    // No tempo, or a type without sync: nothing.
    for (auto [code, bpm] : { std::pair { (int) fxtype::delay, 0.0f }, { (int) fxtype::reverb, 120.0f },
                              { (int) fxtype::eq, 120.0f } })
    {
        // Callers can recognise this case by synced being 0; the remaining values are plain zeros,
        // not a usable time or rate.
        r = fx::syncedParamValue (code, 3, bpm, false);
        EXPECT_EQ (r.synced, 0);
        EXPECT_EQ (r.physical, 0.0f);
        EXPECT_EQ (r.normalised, 0.0f);
    }

    // Divisions outside their table count as its ends.
    EXPECT_FLOAT_EQ (fx::syncedParamValue (fxtype::delay, -4, 120.0f, false).physical, 2.0f);
    // Index 99 is read as 13, a 1/32 of 0.125 beats, and 0.125 * 0.5 s = 0.0625 s. Index -4 above
    // is read as 0, whose 4 s are then limited to 2 s.
    EXPECT_FLOAT_EQ (fx::syncedParamValue (fxtype::delay, 99, 120.0f, false).physical, 0.0625f);
}

TEST (FxSync, DivisionTablesInTheirOrder)
{
    // Beats are quarter notes: a dotted value is 1.5 times its plain length and a triplet two
    // thirds of it, so "1/8." is 0.75 and "1/8T" is 1/3.
    struct Table
    {
        int code;
        std::vector<const char*> names;
        std::vector<double> beats;
    };
    // The order is part of what is tested, because a parameter position selects an index. It is
    // not strictly by length: the delay has "1/8T" (0.333) before "1/16." (0.375), and the IR
    // table has "1/16." before "1/8T". Sorting a table would change what existing positions mean.
    const Table tables[] = {
        { fxtype::delay,
          { "2 BAR", "1 BAR", "1/2.", "1/2", "1/4.", "1/4", "1/8.", "1/4T", "1/8", "1/8T", "1/16.", "1/16", "1/16T", "1/32" },
          { 8, 4, 3, 2, 1.5, 1, 0.75, 2.0 / 3, 0.5, 1.0 / 3, 0.375, 0.25, 1.0 / 6, 0.125 } },
        { fxtype::stutter,
          { "1/4", "1/8.", "1/4T", "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/32T", "1/64" },
          { 1, 0.75, 2.0 / 3, 0.5, 0.375, 1.0 / 3, 0.25, 0.1875, 1.0 / 6, 0.125, 1.0 / 12, 0.0625 } },
        { fxtype::reverbIr,
          { "OFF", "1/64", "1/32", "1/16T", "1/16", "1/16.", "1/8T", "1/8", "1/8.", "1/4T", "1/4" },
          { 0, 0.0625, 0.125, 1.0 / 6, 0.25, 0.375, 1.0 / 3, 0.5, 0.75, 2.0 / 3, 1 } },
    };
    for (const auto& t : tables)
    {
        const auto& names = varn::syncDivisionNamesForCode (t.code);
        // Names and beats come from separate functions and must stay in step. Both sizes are
        // asserted, not merely expected, because the loop below indexes the names by the number of
        // beats.
        ASSERT_EQ (fx::syncDivisionCount (t.code), (int) t.beats.size()) << t.code;
        ASSERT_EQ (names.size(), (int) t.names.size()) << t.code;
        for (int i = 0; i < (int) t.beats.size(); ++i)
        {
            EXPECT_EQ (names[i], t.names[(size_t) i]) << t.code << " " << i;
            EXPECT_NEAR (fx::syncDivisionBeatsOf (t.code, i), t.beats[(size_t) i], 1e-12) << t.code << " " << i;
        }
    }
    // Indices past either end are held at the first and last entries; 8 and 0.125 are exact in
    // binary, so no tolerance is needed.
    EXPECT_EQ (fx::syncDivisionBeatsOf (fxtype::delay, -3), 8.0);
    EXPECT_EQ (fx::syncDivisionBeatsOf (fxtype::delay, 99), 0.125);
}

TEST (FxSync, SyncedValuesOfEachCode)
{
    // One row holds the arguments of syncedParamValue followed by the expected result fields;
    // physical is in Hz when isRate is 1 and in seconds otherwise.
    struct Case
    {
        const char* what;
        int type, division;
        float tempo;
        bool step;
        uint8_t synced, outOfRange, isRate;
        float physical;
    };
    // The gater step row needs its step flag: 200 / 60 / 0.125 = 26.67 Hz lies above the 20 Hz
    // limit that applies without it. Unsynced rows also expect isRate to be 0.
    const Case cases[] = {
        { "STUTTER at no tempo uses 120", fxtype::stutter, 0, 0.0f, false, 1, 0, 0, 0.5f },
        { "2 BAR at 60 BPM is clamped", fxtype::delay, 0, 60.0f, false, 1, 1, 0, 2.0f },
        { "1/4 at 120", fxtype::delay, 5, 120.0f, false, 1, 0, 0, 0.5f },
        { "FLANGER 1/32 at 120 is 16 Hz, held at 5", fxtype::flanger, 13, 120.0f, false, 1, 1, 1, 5.0f },
        { "CHORUS 1 BAR at 120", fxtype::chorus, 1, 120.0f, false, 1, 0, 1, 0.5f },
        { "PHASER 1/4 at 120", fxtype::phaser, 5, 120.0f, false, 1, 0, 1, 2.0f },
        { "GATER LFO 1/32 at 120", fxtype::gater, 13, 120.0f, false, 1, 0, 1, 16.0f },
        { "GATER steps 1/32 at 200", fxtype::gater, 13, 200.0f, true, 1, 0, 1, 26.6666667f },
        { "IR pre-delay OFF", fxtype::reverbIr, 0, 120.0f, false, 1, 0, 0, 0.0f },
        { "IR pre-delay 1/4 at 120", fxtype::reverbIr, 10, 120.0f, false, 1, 0, 0, 0.5f },
        { "no tempo", fxtype::delay, 5, 0.0f, false, 0, 0, 0, 0.0f },
        { "REVERB rooms are not synced", fxtype::reverb, 5, 120.0f, false, 0, 0, 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto v = fx::syncedParamValue (c.type, c.division, c.tempo, c.step);
        EXPECT_EQ (v.synced, c.synced) << c.what;
        EXPECT_EQ (v.outOfRange, c.outOfRange) << c.what;
        EXPECT_EQ (v.isRate, c.isRate) << c.what;
        EXPECT_NEAR (v.physical, c.physical, 1e-5f) << c.what;
    }
    // At the ends of a range the normalised value must be exactly 1 or 0, with no rounding left
    // over from inverting the curve.
    EXPECT_EQ (fx::syncedParamValue (fxtype::delay, 0, 60.0f, false).normalised, 1.0f);
    EXPECT_EQ (fx::syncedParamValue (fxtype::reverbIr, 0, 120.0f, false).normalised, 0.0f);
    EXPECT_EQ (fx::syncedParamValue (fxtype::reverb, 5, 120.0f, false).normalised, 0.0f);
}

TEST (FxMappings, CurvesAtTheirLandmarks)
{
    struct Case { const char* name; float (*map) (float); float p; float expected; };
    // Rows sit at ends, jumps and dead zones, where a changed curve shows first. The compressor
    // ratio is 20^p, so sqrt(20) at the middle, but reaches 1000 by 0.971. The delay's 0.250875 s
    // is 0.001 + 1.999 * 0.5^3. NaN has no common result: bipolar24 gives its lower end, -24,
    // while bipolarDeadZone gives its centre, 0.
    const Case cases[] = {
        { "compressorRatio", fx::compressorRatio, 0.0f, 1.0f },
        { "compressorRatio", fx::compressorRatio, 0.5f, std::sqrt (20.0f) },
        { "compressorRatio", fx::compressorRatio, 0.971f, 1000.0f },
        { "compressorRatio", fx::compressorRatio, -1.0f, 1.0f },
        { "degradeLevelDb", fx::degradeLevelDb, 0.0f, -1000.0f },
        { "degradeLevelDb", fx::degradeLevelDb, 1.0f, -24.0f },
        { "degradeLevelDb", fx::degradeLevelDb, notANumber, -1000.0f },
        { "degradeRateHz", fx::degradeRateHz, 1.0f, 6.0f },
        { "degradeRateHz", fx::degradeRateHz, 0.0005f, 0.0f },
        { "bipolarDeadZone", fx::bipolarDeadZone, 0.505f, 0.0f },
        { "bipolarDeadZone", fx::bipolarDeadZone, 1.0f, 1.0f },
        { "bipolarDeadZone", fx::bipolarDeadZone, 0.0f, -1.0f },
        { "bipolarDeadZone", fx::bipolarDeadZone, notANumber, 0.0f },
        { "utilityGainDb", fx::utilityGainDb, 0.002f, -1000.0f },
        { "utilityGainDb", fx::utilityGainDb, 1.0f, 24.0f },
        { "utilityGainDb", fx::utilityGainDb, 0.5f, 0.0f },
        { "utilityGainDb", fx::utilityGainDb, 0.01f, 60.0f * -(0.49f - 0.01f) / 0.49f },
        { "stutterLoopRate", fx::stutterLoopRate, 7.0f / 12.0f, 2.0f },
        { "stutterLoopRate", fx::stutterLoopRate, 1.0f, 2.0f * std::pow (2.0f, 3.0f) },
        { "irToneAmount", fx::irToneAmount, 0.502f, 0.0f },
        { "irToneAmount", fx::irToneAmount, -0.1f, -1.0f },
        { "irToneAmount", fx::irToneAmount, 1.0f, 1.0f },
        { "irEarlyAmount", fx::irEarlyAmount, 1.0f, 0.95f },
        { "irEarlyAmount", fx::irEarlyAmount, 0.0001f, 0.0f },
        { "multibandLowHz", fx::multibandLowHz, 0.5f, 120.0f },
        { "multibandHighHz", fx::multibandHighHz, 0.5f, 2500.0f },
        { "freqFromNorm", fx::freqFromNorm, 1.0f, 20000.0f },
        { "bipolar24", fx::bipolar24, -0.5f, -24.0f },
        { "bipolar24", fx::bipolar24, notANumber, -24.0f },
        { "bipolar099", fx::bipolar099, 1.0f, 0.99f },
        { "freq500x36", fx::freq500x36, 1.0f, 18000.0f },
        { "delayTimeSeconds", fx::delayTimeSeconds, 1.0f, 2.0f },
        { "delayTimeSeconds", fx::delayTimeSeconds, 0.5f, 0.250875f },
        { "delayPredelaySeconds", fx::delayPredelaySeconds, -0.5f, 0.0f },
        { "delayPredelaySeconds", fx::delayPredelaySeconds, 1.0f, 0.25f },
        { "irPredelaySeconds", fx::irPredelaySeconds, notANumber, 0.0f },
        { "irPredelaySeconds", fx::irPredelaySeconds, 1.0f, 0.5f },
        { "holdSeconds", fx::holdSeconds, 0.0039f, 0.0f },
        { "holdSeconds", fx::holdSeconds, 1.0f, 0.5f },
        { "tapeAgeHz", fx::tapeAgeHz, -1.0f, 20000.0f },
        { "tapeAgeHz", fx::tapeAgeHz, 1.0f, 2400.0f },
        { "freqShiftHz", fx::freqShiftHz, 0.25f, -250.0f },
        { "freqShiftHz", fx::freqShiftHz, 0.75f, 250.0f },
        { "gaterLfoRateHz", fx::gaterLfoRateHz, -1.0f, 0.1f },
        { "gaterStepRateHz", fx::gaterStepRateHz, 1.0f, 64.0f },
        { "transientSpeed", fx::transientSpeed, 0.0f, 0.25f },
        { "transientSpeed", fx::transientSpeed, 1.0f, 4.0f },
        { "phaserCenterHz", fx::phaserCenterHz, 0.0f, 120.0f },
        { "phaserCenterHz", fx::phaserCenterHz, 1.0f, 2400.0f },
        { "distortionPreFiltHz", fx::distortionPreFiltHz, 1.0f, 1000.0f },
        { "combHzFromNorm", fx::combHzFromNorm, 0.5f, 440.0f * std::pow (2.0f, (66.0f - 69.0f) / 12.0f) },
    };

    // The tolerance is relative, 1e-5 of the expected size, so 20000 Hz may be off by 0.2. The
    // floor of 1 keeps it from shrinking to nothing for expected values at or near 0.
    for (const auto& c : cases)
        EXPECT_NEAR (c.map (c.p), c.expected, std::max (std::abs (c.expected), 1.0f) * 1.0e-5f) << c.name << " of " << c.p;
}

TEST (FxMappings, SteppedMappings)
{
    // The count moves in even numbers from 2 to 8, and inputs below the range give the lowest.
    EXPECT_EQ (fx::phaserStageCount (0.0f), 2);
    EXPECT_EQ (fx::phaserStageCount (0.25f), 4);
    EXPECT_EQ (fx::phaserStageCount (0.74f), 6);
    EXPECT_EQ (fx::phaserStageCount (1.0f), 8);
    EXPECT_EQ (fx::phaserStageCount (-3.0f), 2);

    // Notes 12 to 96 are 85 values. 0.42941177 is 36.5 / 85, the middle of step 36, and 12 + 36 =
    // 48; staying clear of a step's edge keeps float rounding from deciding the result.
    EXPECT_EQ (fx::noteFromNorm (0.0f), 12);
    EXPECT_EQ (fx::noteFromNorm (1.0f), 96);
    EXPECT_EQ (fx::noteFromNorm (0.42941177f), 48);
    EXPECT_EQ (fx::noteFromNorm (5.0f), 96);

    // Note 69 is the 440 Hz reference, and 12 notes more double the frequency.
    EXPECT_FLOAT_EQ (noteToHz (69.0f), 440.0f);
    EXPECT_FLOAT_EQ (noteToHz (81.0f), 880.0f);
}
