// The faster paths of the FX units give the very floats of the plain ones: the LFO
// sine against the library sine, the paired sine against the single one and the batch
// of pairs against the pair, PHASER's coefficients against the library's sine and
// tangent, the reverb's stretch path against sample by sample, and CHORUS and PHASER in
// the slot blend against their plain scalar steps.

#include "engine/fx/FxMappings.h"
#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/DelayLine.h"
#include "engine/fx/units/Lfo.h"
#include "engine/fx/units/LfoSineBatch.h"
#include "engine/fx/units/Phaser.h"
#include "engine/fx/units/Reverb.h"

#include "SlotDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;

// Feeds the same input to a fast path and to a slower reference and compares the results, mostly
// to the bit. The sine checks build on one another: the single sine is held to the library, the
// pair to the single sine and the batch to the pair. For the slot blend and the reverb both sides
// start in the same state and carry it from block to block, so a slip in one block can also show
// in later ones. Two comparisons with the library's formulas leave room for a rare difference in
// rounding.
TEST (LfoSine, MatchesTheLibrarySineRoundedToFloat)
{
    // every 1000th float phase in 0..1 and the fold points themselves
    int apart = 0;
    double worst = 0.0;
    auto check = [&] (float p)
    {
        // Worked out in double and rounded once, which gives the float the fast sine has to hit.
        const float want = (float) std::sin (6.283185307179586 * (double) p);
        const float got = lfoSine (p);
        if (got != want)
            ++apart;
        worst = std::max (worst, (double) std::abs (got - want));
    };
    const float one = 1.0f;
    uint32_t end = 0;
    std::memcpy (&end, &one, sizeof end);
    // The bit patterns of positive floats rise with their values, so counting up to the pattern of
    // 1.0 walks through 0..1. The steps crowd towards zero: of about 1,065,000 phases only some
    // 8,400 lie between 0.5 and 1, which is why the fold points are added by hand.
    for (uint32_t bits = 0; bits < end; bits += 1000)
    {
        float p = 0.0f;
        std::memcpy (&p, &bits, sizeof p);
        check (p);
    }
    for (float p : { 0.25f, 0.5f, 0.75f, std::nextafter (0.25f, 0.0f), std::nextafter (0.75f, 1.0f),
                     std::nextafter (1.0f, 0.0f) })
        check (p);
    EXPECT_LE (apart, 2); // sin (pi) is 1.2e-16 from the library, 0 here
    // Neighbouring floats just below 1 are about 6e-8 apart, so this bound allows a difference
    // only where the sine itself is next to zero.
    EXPECT_LT (worst, 1.0e-15);
}

namespace
{
// Stricter than ==, which takes 0 and -0 for equal; it also lets two NaNs with the same bits
// match, where == would not.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

TEST (LfoSine, PairGivesTheSingleSineOfEachLane)
{
    // a dense sweep of float phases in 0..1 (the second lane runs it backwards) and the
    // fold points with their neighbours, each lane against lfoSine to the bit
    const float one = 1.0f;
    uint32_t end = 0;
    std::memcpy (&end, &one, sizeof end);
    std::vector<float> phases;
    for (uint32_t bits = 0; bits < end; bits += 97)
    {
        float p = 0.0f;
        std::memcpy (&p, &bits, sizeof p);
        phases.push_back (p);
    }
    // The neighbours of 0 and 1 that would leave the range fall back on the fold itself, and the
    // test below drops 1.0, as a phase stays under one cycle. That leaves 13 entries, each added
    // 64 times.
    for (float fold : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        for (float p : { std::nextafter (fold, 0.0f), fold, std::nextafter (fold, 1.0f) })
            if (p < 1.0f)
                for (int k = 0; k < 64; ++k)
                    phases.push_back (p); // against many partners in the other lane

    int apart = 0;
    const size_t n = phases.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Running the second lane backwards sets tiny phases against large ones, so the two lanes
        // often sit in different parts of the cycle.
        const float a = phases[i], b = phases[n - 1 - i];
        float sa = 0.0f, sb = 0.0f;
        lfoSinePair (a, b, sa, sb);
        // Every mismatch is counted, but only the first five are printed; the sweep has about 11
        // million phases.
        if (! sameBits (sa, lfoSine (a)) || ! sameBits (sb, lfoSine (b)))
            if (++apart <= 5)
                ADD_FAILURE() << "phases " << a << ", " << b;
    }
    EXPECT_EQ (apart, 0);
}

namespace
{
// The slot blend as a plain loop around a unit's step.
template <typename Unit>
void referenceBlend (float& ramp, float& cursor, float step, float target, float rampStep, float* left,
                     float* right, int n, Unit& unit)
{
    for (int j = 0; j < n; ++j)
    {
        // The mix and the ramp both move before they are used, so the first sample already has one
        // step of each. The min and max stop the ramp exactly on its target.
        cursor += step;
        if (ramp < target)
            ramp = std::min (ramp + rampStep, target);
        else if (ramp > target)
            ramp = std::max (ramp - rampStep, target);
        const float r = ramp, m = cursor;
        const float dryL = left[j];
        const float dryR = right != nullptr ? right[j] : 0.0f;
        // The unit hears the input scaled by the ramp, and the part held back is added to its
        // output below. At a ramp of 0.5 it gets half the input and the other half passes dry.
        float wetL = r * dryL, wetR = r * dryR;
        unit.processSample (wetL, wetR);
        if (r < 1.0f)
        {
            wetL += (1.0f - r) * dryL;
            wetR += (1.0f - r) * dryR;
        }
        // The ramp counts a second time here, together with the mix: a ramp of 0.5 and a mix of
        // 0.4 give 20 percent of the way from dry to wet. In mono the unit still runs its right
        // side, on silence.
        left[j] = dryL + r * m * (wetL - dryL);
        if (right != nullptr)
            right[j] = dryR + r * m * (wetR - dryR);
    }
}

// CHORUS as a plain scalar step: one lfoSine per tap.
struct PlainChorus
{
    double sr = 48000.0;
    SweptLines lines;
    Lfo lfo;
    float depth = 0.0f, smoothedCentre = 0.0f, targetCentre = 0.0f, centreCoef = 0.0f, feedback = 0.0f,
          width = 0.0f;

    PlainChorus()
    {
        lines.allocate (sr, 0.06);
        // A one-pole glide with a time constant of 30 ms, stepped once per sample.
        centreCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.03)));
    }

    void update (const std::array<float, 10>& p)
    {
        const auto rate = (float) sr;
        // Hertz over the sample rate gives cycles per sample, the unit in which the phase
        // advances. Depth and centre become samples in the same way: 1 ms is 48 samples.
        lfo.rate = chorusRateHz (clamp01 (p[0])) / rate;
        depth = chorusDepthSeconds (clamp01 (p[1])) * rate;
        feedback = clamp01 (p[2]) * 0.7f;
        width = clamp01 (p[3]);
        targetCentre = chorusOffsetSeconds (clamp01 (p[4])) * rate;
    }

    void reset() { smoothedCentre = targetCentre; }

    void processSample (float& left, float& right)
    {
        lfo.step();
        const float sL = lfoSine (lfo.phase);
        smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
        // Keeps the sweep from reaching closer than 2 samples to the write point. With a centre of
        // 100 and a depth of 150 samples, d is 98 and the tap moves between 2 and 198; a centre
        // below 2 gives no sweep.
        const float d = std::min (std::max (smoothedCentre - 2.0f, 0.0f), depth);
        const float sR = lfoSine (lfoPhaseAhead (lfo.phase, 0.25f * width));
        const float tapL = lines.left.read (smoothedCentre + d * sL);
        const float tapR = lines.right.read (smoothedCentre + d * sR);
        // The feedback is the tap of the previous sample, because lastLeft and lastRight are
        // renewed only after both writes. Storing the new taps first would shorten the loop by a
        // sample and change the floats.
        lines.left.write (left + lines.lastLeft * feedback);
        lines.right.write (right + lines.lastRight * feedback);
        lines.lastLeft = tapL;
        lines.lastRight = tapR;
        left = tapL;
        right = tapR;
    }
};

// PHASER as a plain scalar step: allpassChain per channel.
struct PlainPhaser
{
    double sr = 48000.0;
    Lfo lfo;
    float depth = 0.0f, feedback = 0.0f, smoothedCentre = 0.0f, targetCentre = 0.0f;
    // The centre moves once per 8 samples, so the 20 ms time constant is worked out for steps of
    // 8.
    float centreCoef = (float) (1.0 - std::exp (-8.0 / (48000.0 * 0.02)));
    int stages = 2, countdown = 0;
    float coefLeft = 0.0f, coefRight = 0.0f, lastLeft = 0.0f, lastRight = 0.0f;
    float statesLeft[8] {}, statesRight[8] {};

    void update (const std::array<float, 10>& p)
    {
        lfo.rate = phaserRateHz (clamp01 (p[0])) / (float) sr;
        depth = clamp01 (p[1]) * 2.5f;
        feedback = clamp01 (p[2]) * 0.85f;
        stages = phaserStageCount (p[3]);
        targetCentre = phaserCenterHz (p[4]);
    }

    void reset() { smoothedCentre = targetCentre; }

    float coefficientFor (float phase) const
    {
        const double pi = 3.141592653589793;
        // The depth counts in octaves: at the full 2.5 the sweep reaches 2^2.5, about 5.7 times
        // the centre, and as far below it.
        double f = std::exp2 (std::sin (2.0 * pi * (double) phase) * (double) depth) * (double) smoothedCentre;
        f = std::clamp (f, 30.0, 0.45 * sr);
        // The limit at 0.45 of the rate keeps the tangent short of its pole at half the rate. At a
        // quarter of the rate t is 1 and the coefficient 0; lower frequencies make it negative.
        const double t = std::tan (pi * f / sr);
        return (float) ((t - 1.0) / (t + 1.0));
    }

    void processSample (float& left, float& right)
    {
        lfo.step();
        // The countdown starts at 0, so the first sample renews the coefficients; seven samples
        // then count down and the ninth renews again. Between renewals the LFO still steps on
        // every sample.
        if (countdown < 1)
        {
            countdown = 7;
            smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
            coefLeft = coefficientFor (lfo.phase);
            coefRight = coefficientFor (lfoPhaseAhead (lfo.phase, 0.25f));
        }
        else
        {
            --countdown;
        }
        const float yL = allpassChain (left - feedback * lastLeft, statesLeft, coefLeft, stages);
        const float yR = allpassChain (right - feedback * lastRight, statesRight, coefRight, stages);
        lastLeft = yL;
        lastRight = yR;
        left = (yL + left) * 0.5f;
        right = (yR + right) * 0.5f;
    }
};

// The values of piece k: every parameter moves, the PHASER's stage count through 2..8.
std::array<float, 10> movingValues (int k)
{
    const auto wave = [k] (float speed, float centre, float swing)
    { return centre + swing * std::sin (speed * (float) k); };
    return { wave (0.31f, 0.5f, 0.5f), wave (0.17f, 0.6f, 0.4f), wave (0.23f, 0.5f, 0.45f),
             wave (0.11f, 0.5f, 0.5f), wave (0.07f, 0.5f, 0.5f), 0, 0, 0, 0, 0 };
}

// Runs a slot of `type` through runUnit and the plain unit through referenceBlend with
// the same values, mix cursor and ramp target, piece by piece; counts the pieces whose
// floats differ.
template <typename Plain, typename Real>
int differingPieces (int type, Real& (*unitOf) (palix::FxSlot&), bool mono)
{
    fxtest::TestSlot slot (48000.0, 1024);
    slot.handOver (type, movingValues (0));
    slot.setUpUnits();
    slot.handOver (type, movingValues (0));
    slot.settle();
    auto& unit = slot.unit;
    Real& real = unitOf (unit);
    Plain plain;
    unit.values = movingValues (0);
    updateUnit (unit);
    plain.update (unit.values);
    real.reset();
    plain.reset();
    // The plain unit takes over the real one's phase, so both sweeps start at the same point
    // wherever settling left it.
    plain.lfo.phase = real.getLfo().phase;
    unit.resetRequests = 0;
    // Matches the reference's own ramp, which also starts at 0.
    unit.ramp = 0.0f;

    juce::ScopedNoDenormals noDenormals;
    const auto& rack = slot.context();
    const int lengths[] = { 1, 64, 7, 256, 130, 33, 512 };
    float ramp = 0.0f, cursorA = 0.2f, cursorB = 0.2f;
    uint32_t noise = 777;
    int differing = 0, position = 0;
    for (int k = 0; k < 40; ++k)
    {
        const int n = lengths[k % 7];
        std::vector<float> l ((size_t) n), r ((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            // The unsigned product wraps, so the sequence is the same on every run. The top 24
            // bits fit a float exactly and map to -1 up to just below 1.
            noise = noise * 1664525u + 1013904223u;
            l[(size_t) j] = (float) (noise >> 8) / 8388608.0f - 1.0f;
            r[(size_t) j] = 0.7f * l[(size_t) j] - 0.1f;
        }
        auto l2 = l, r2 = r;
        unit.values = movingValues (k);
        updateUnit (unit);
        plain.update (unit.values);
        // the mix moves between 0.2 and 0.8; the unit ramps in, out for a while, in again
        const float step = (k % 2 == 0 ? 0.6f : -0.6f) / (float) n;
        // Pieces 12 to 15 hold 33 + 512 + 1 + 64 = 610 samples, during which the ramp heads for 0
        // before it turns back.
        const float target = k >= 12 && k < 16 ? 0.0f : 1.0f;
        float* right = mono ? nullptr : r.data();
        runUnit (rack, unit, l.data(), right, n, cursorA, step, target, position);
        referenceBlend (ramp, cursorB, step, target, rack.rampStep, l2.data(), mono ? nullptr : r2.data(), n, plain);
        position = (position + n) % 1024;
        // The ramp and the mix cursor must match to the bit as well, since the next piece goes on
        // from them. A piece counts once, however many of its samples differ.
        differing += std::memcmp (l.data(), l2.data(), sizeof (float) * (size_t) n) != 0
                     || (! mono && std::memcmp (r.data(), r2.data(), sizeof (float) * (size_t) n) != 0)
                     || ! sameBits (unit.ramp, ramp) || ! sameBits (cursorA, cursorB);
    }
    return differing;
}

Chorus& chorusOf (palix::FxSlot& s) { return *s.units.chorus(); }
Phaser& phaserOf (palix::FxSlot& s) { return s.phaser; }

struct ReverbCase
{
    int room;
    float size, decay, damp, width, preDelay;
    bool mono;
};

class ReverbStretches : public ::testing::TestWithParam<ReverbCase>
{
};

std::unique_ptr<Reverb> makeReverb (const ReverbCase& c)
{
    // Two reverbs made from one case share nothing but their settings, so each keeps its own tail.
    auto r = std::make_unique<Reverb>();
    r->prepare (48000.0);
    r->update (c.size, c.decay, c.damp, c.width, c.preDelay, c.room);
    r->setShimmer (0.0f, 0.5f);
    return r;
}
} // namespace

TEST_P (ReverbStretches, BlocksGiveTheSampleBySampleFloats)
{
    const auto c = GetParam();
    auto a = makeReverb (c), b = makeReverb (c);
    // blocks of odd lengths so the lines wrap inside and across them
    const int lengths[] = { 1, 63, 64, 65, 200, 512, 7, 1000 };
    uint32_t noise = 12345;
    int differing = 0;
    for (int round = 0; round < 12; ++round)
        for (int n : lengths)
        {
            std::vector<float> l ((size_t) n), r ((size_t) n), l2, r2;
            for (int j = 0; j < n; ++j)
            {
                noise = noise * 1664525u + 1013904223u;
                // Eight rounds of noise fill the lines, then four rounds of silence compare the
                // tails as they die away.
                l[(size_t) j] = round < 8 ? (float) (noise >> 8) / 8388608.0f - 1.0f : 0.0f;
                r[(size_t) j] = c.mono ? 0.0f : -0.5f * l[(size_t) j];
            }
            l2 = l;
            r2 = r;
            for (int j = 0; j < n; ++j)
                a->processSample (l[(size_t) j], r[(size_t) j]);
            // A null right channel has to give the same left floats as the silent right channel
            // that the single-sample calls get. Nothing comes back on the right in that case, so
            // only the left is compared.
            b->processBlock (l2.data(), c.mono ? nullptr : r2.data(), n);
            differing += std::memcmp (l.data(), l2.data(), sizeof (float) * (size_t) n) != 0;
            if (! c.mono)
                differing += std::memcmp (r.data(), r2.data(), sizeof (float) * (size_t) n) != 0;
        }
    EXPECT_EQ (differing, 0);
}

INSTANTIATE_TEST_SUITE_P (Rooms, ReverbStretches,
                          ::testing::Values (ReverbCase { roomHall, 0.7f, 0.6f, 0.5f, 1.0f, 0.2f, false },
                                             ReverbCase { roomPlate, 0.3f, 0.9f, 0.0f, 0.4f, 0.0f, false },
                                             ReverbCase { roomRoom, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, true },
                                             ReverbCase { roomSpring, 0.5f, 0.2f, 0.3f, 0.8f, 0.05f, false }));

TEST (ReverbStretches, ShimmerRunsSampleBySample)
{
    ReverbCase c { roomHall, 0.7f, 0.6f, 0.5f, 1.0f, 0.1f, false };
    auto a = makeReverb (c), b = makeReverb (c);
    // Replaces the zero shimmer from makeReverb in both units before any sample runs.
    a->setShimmer (0.8f, 0.5f);
    b->setShimmer (0.8f, 0.5f);
    std::vector<float> l (300), r (300);
    for (int j = 0; j < 300; ++j)
        l[(size_t) j] = r[(size_t) j] = std::sin (0.05f * (float) j);
    auto l2 = l, r2 = r;
    for (int j = 0; j < 300; ++j)
        a->processSample (l[(size_t) j], r[(size_t) j]);
    b->processBlock (l2.data(), r2.data(), 300);
    EXPECT_EQ (std::memcmp (l.data(), l2.data(), sizeof (float) * 300), 0);
    EXPECT_EQ (std::memcmp (r.data(), r2.data(), sizeof (float) * 300), 0);
}

TEST (LfoSine, BatchOfPairsGivesEachPairsSines)
{
    // lengths around the batch of four, phases over the whole cycle and its fold points
    std::vector<float> a, b;
    for (int i = 0; i < 4099; ++i)
    {
        a.push_back ((float) i / 4099.0f);
        b.push_back (lfoPhaseAhead ((float) i / 4099.0f, 0.2371f));
    }
    for (float fold : { 0.25f, 0.5f, 0.75f, std::nextafter (0.25f, 1.0f), std::nextafter (1.0f, 0.0f) })
    {
        // The first lane sits on the fold or right beside it while the second holds the next float
        // below, so the two can fall on different sides.
        a.push_back (fold);
        b.push_back (std::nextafter (fold, 0.0f));
    }
    for (const int n : { 0, 1, 3, 4, 5, 7, 8, 64, (int) a.size() })
    {
        // One element more than asked for, filled with 9, a value no sine reaches: a write past
        // the end would replace it. A length of 0 must leave even the first element alone.
        std::vector<float> sa ((size_t) n + 1, 9.0f), sb ((size_t) n + 1, 9.0f);
        lfoSinePairs (a.data(), b.data(), sa.data(), sb.data(), n);
        for (int i = 0; i < n; ++i)
        {
            float wa = 0.0f, wb = 0.0f;
            lfoSinePair (a[(size_t) i], b[(size_t) i], wa, wb);
            ASSERT_TRUE (sameBits (sa[(size_t) i], wa)) << n << " " << i;
            ASSERT_TRUE (sameBits (sb[(size_t) i], wb)) << n << " " << i;
        }
        EXPECT_EQ (sa[(size_t) n], 9.0f) << "nothing written past the end";
        EXPECT_EQ (sb[(size_t) n], 9.0f);
    }
}

// PHASER works its allpass coefficients out from series in place of the library's sine
// and tangent: over every setting's sweep they are the library formula's floats, at most
// one unit in the last place apart and that all but never.
TEST (PhaserCoefficients, AreTheLibraryFormulasFloats)
{
    int renewals = 0, apart = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const float depthValue : { 0.0f, 0.3f, 1.0f })
            for (const float centreValue : { 0.0f, 0.35f, 0.7f, 1.0f })
            {
                Phaser phaser;
                phaser.prepare (rate);
                phaser.update (0.9f, depthValue, 0.0f, 0.0f, centreValue);
                phaser.reset(); // the centre snaps to its target and stays there
                const double depth = (double) (clamp01 (depthValue) * 2.5f);
                const double centre = (double) phaserCenterHz (centreValue);
                const auto want = [&] (float phase)
                {
                    // The same steps as the unit's formula in double, with the depth and the rate
                    // first rounded to float, as even the last bit counts here.
                    const double pi = 3.141592653589793;
                    double f = std::exp2 (std::sin (2.0 * pi * (double) phase) * depth) * centre;
                    f = std::clamp (f, 30.0, 0.45 * (double) (float) rate);
                    const double t = std::tan (pi * f / (double) (float) rate);
                    return (float) ((t - 1.0) / (t + 1.0));
                };
                for (int j = 0; j < 20000; ++j)
                {
                    float l = 0.0f, r = 0.0f;
                    phaser.processSample (l, r);
                    if (j % 8 != 0) // renewed on the first sample and every eighth after it
                        continue;
                    const float got = phaser.getLeftCoefficient(), expected = want (phaser.getLfo().phase);
                    ++renewals;
                    if (! sameBits (got, expected))
                    {
                        ++apart;
                        // One float step from the result towards the expected value must land on
                        // it, which holds only for direct neighbours.
                        ASSERT_EQ (std::nextafter (got, expected), expected) << rate << " " << j;
                    }
                }
            }
    // Each of the 36 settings renews 20000 / 8 = 2500 times, 90000 in all, so at most 90 may
    // differ.
    EXPECT_EQ (renewals, 3 * 3 * 4 * 2500);
    EXPECT_LE (apart, renewals / 1000);
}

TEST (SlotBlend, ChorusGivesThePlainStepsFloats)
{
    // The second run passes no right channel.
    EXPECT_EQ ((differingPieces<PlainChorus, Chorus> (fxtype::chorus, chorusOf, false)), 0);
    EXPECT_EQ ((differingPieces<PlainChorus, Chorus> (fxtype::chorus, chorusOf, true)), 0);
}

TEST (SlotBlend, PhaserGivesThePlainStepsFloats)
{
    EXPECT_EQ ((differingPieces<PlainPhaser, Phaser> (fxtype::phaser, phaserOf, false)), 0);
    EXPECT_EQ ((differingPieces<PlainPhaser, Phaser> (fxtype::phaser, phaserOf, true)), 0);
}
