// EQ: the default bands are flat, a band's biquad sits where its values say, the slot's
// FREQ, GAIN and Q drive the selected band only, bands fade in, out and across a type
// change over 10 ms, coefficients glide, a published band set is adopted by generation,
// and an edit reaches the unit through the rack's hand-over.

#include "engine/fx/units/Eq.h"

#include "SlotDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace palix;
using namespace palix::fx;
using fxtest::TestSlot;
using fxtest::values;

namespace
{
constexpr double sr = 48000.0;
constexpr double twoPi = 6.283185307179586;

double bandHz (float f) { return 20.0 * std::pow (1000.0, (double) f); }

// The unit's magnitude response in dB at hz: its impulse response from cleared states
// (the bands at their targets, no fades) through a DFT at that frequency.
double responseDb (const Eq& unit, double hz, int length = 16384)
{
    Eq probe = unit;
    probe.reset();
    std::complex<double> acc;
    for (int i = 0; i < length; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        probe.processSample (l, r);
        acc += (double) l * std::polar (1.0, -twoPi * hz * i / sr);
    }
    return 20.0 * std::log10 (std::abs (acc));
}

// Peak amplitude of a sine at hz over [start, start + length) of a run, by correlation.
double sineLevel (const std::vector<float>& x, double hz, int start, int length)
{
    std::complex<double> acc;
    for (int i = start; i < start + length; ++i)
        acc += (double) x[(size_t) i] * std::polar (1.0, -twoPi * hz * i / sr);
    return 2.0 * std::abs (acc) / length;
}

class EqUnit : public ::testing::Test
{
protected:
    void SetUp() override { unit.prepare (sr, &feed); }

    // Publishes a band set and updates the unit with the slot's values at `generation`.
    void publish (const EqBands& bands, int32_t stamp) { feed.publish (bands, stamp); }
    void update (float freq = 0.5f, float gain = 0.5f, float q = 0.5f, float out = 0.5f, int32_t generation = 0)
    {
        unit.update (freq, gain, q, out, generation);
    }

    // A sine of `hz` through the unit for n samples from sample `from` of the sine (left channel out).
    std::vector<float> sine (double hz, int n, int from = 0)
    {
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            float l = (float) std::sin (twoPi * hz * (i + from) / sr), r = l;
            unit.processSample (l, r);
            out[(size_t) i] = l;
        }
        return out;
    }

    EqBandsFeed feed;
    Eq unit;
};

// The default bands with band `index` set as given (band 1 stays selected).
EqBands withBand (int index, int type, bool on, float f, float g, float q = 0.5f)
{
    auto b = EqBands::defaults();
    b.bands[(size_t) index] = { type, on, f, g, q };
    return b;
}
} // namespace

TEST (EqBandCoeffs, FiltersOfTheSixTypes)
{
    // type -> makeBiquad filter; the gain counts only for the shelves and the bell
    struct Case { int type; int filter; bool gain; };
    for (const auto c : { Case { eqtype::lowCut, biquadHighpass, false }, Case { eqtype::lowShelf, biquadLowShelf, true },
                          Case { eqtype::bell, biquadPeak, true }, Case { eqtype::notch, biquadNotch, false },
                          Case { eqtype::highShelf, biquadHighShelf, true }, Case { eqtype::highCut, biquadLowpass, false } })
    {
        const auto got = eqBandCoeffs (c.type, 0.4f, 0.8f, 0.3f, (float) sr);
        const auto want = makeBiquad (c.filter, 20.0f * std::pow (1000.0f, 0.4f), 0.1f * std::pow (100.0f, 0.3f),
                                      c.gain ? (2.0f * 0.8f - 1.0f) * 15.0f : 0.0f, (float) sr);
        EXPECT_FLOAT_EQ (got.b0, want.b0) << c.type;
        EXPECT_FLOAT_EQ (got.b1, want.b1) << c.type;
        EXPECT_FLOAT_EQ (got.b2, want.b2) << c.type;
        EXPECT_FLOAT_EQ (got.a1, want.a1) << c.type;
        EXPECT_FLOAT_EQ (got.a2, want.a2) << c.type;
    }
}

TEST_F (EqUnit, DefaultBandsAreFlat)
{
    for (const EqBandsFeed* source : { (const EqBandsFeed*) &feed, (const EqBandsFeed*) nullptr }) // published defaults, or none
    {
        Eq e;
        e.prepare (sr, source);
        if (source != nullptr)
            feed.publish (EqBands::defaults(), 0);
        e.update (0.5f, 0.5f, 0.5f, 0.5f, 0);
        for (double hz = 20.0; hz <= 20000.0; hz *= 1.25)
            EXPECT_NEAR (responseDb (e, hz), 0.0, 0.01) << hz << " Hz";
    }
}

TEST_F (EqUnit, SelectedBellAtFullGainIsFifteenDecibelsUpAtItsFrequency)
{
    publish (EqBands::defaults(), 0); // band 1 (a BELL) selected
    for (const float f : { 0.2f, 0.5f, 0.75f })
    {
        update (f, 1.0f, 0.9f); // a narrow bell, so the other bands' shelves barely reach it
        // (0.05 dB: the float coefficients of a narrow low bell lose a little)
        EXPECT_NEAR (responseDb (unit, bandHz (f)), 15.0, 0.05) << f;
        update (f, 0.0f, 0.9f);
        EXPECT_NEAR (responseDb (unit, bandHz (f)), -15.0, 0.05) << f;
    }

    // OUT moves the whole response by +-15 dB
    update (0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_NEAR (responseDb (unit, 1000.0), 15.0, 0.01);
    update (0.5f, 0.5f, 0.5f, 0.0f);
    EXPECT_NEAR (responseDb (unit, 1000.0), -15.0, 0.01);
}

TEST_F (EqUnit, SlotValuesDriveOnlyTheSelectedBand)
{
    // Band 4 is a BELL at 3.2 kHz, off: selected, FREQ and GAIN change nothing; band 1
    // keeps its own 0 dB.
    auto b = EqBands::defaults();
    b.selected = 4;
    publish (b, 0);
    update (0.5f, 1.0f, 0.9f);
    EXPECT_NEAR (responseDb (unit, bandHz (0.5f)), 0.0, 0.01);

    // Turned on, band 4 follows the slot's values instead of its own.
    b.bands[4].on = true;
    publish (b, 0);
    update (0.5f, 1.0f, 0.9f);
    for (int i = 0; i < 960; ++i) // its 10 ms fade-in
        sine (100.0, 1);
    EXPECT_NEAR (responseDb (unit, bandHz (0.5f)), 15.0, 0.02);
    EXPECT_NEAR (responseDb (unit, 3200.0), 0.0, 0.5);
}

TEST_F (EqUnit, SwitchingABandFadesOverTenMilliseconds)
{
    publish (EqBands::defaults(), 0);
    update();
    sine (1000.0, 4800);

    // Band 4 on at 1 kHz, +15 dB.
    const float f1k = eqFreqToNorm (1000.0);
    publish (withBand (4, eqtype::bell, true, f1k, 1.0f), 0);
    update();
    EXPECT_EQ (unit.getBandRamp (4), 0.0f);
    sine (1000.0, 240, 4800);
    EXPECT_NEAR (unit.getBandRamp (4), 0.5f, 1.0e-4f);
    sine (1000.0, 240, 5040);
    EXPECT_EQ (unit.getBandRamp (4), 1.0f);
    const auto on = sine (1000.0, 9600, 5280);
    EXPECT_NEAR (20.0 * std::log10 (sineLevel (on, 1000.0, 4800, 4800)), 15.0, 0.05);

    // And off again: 10 ms down, then the band no longer touches the signal.
    publish (withBand (4, eqtype::bell, false, f1k, 1.0f), 0);
    update();
    sine (1000.0, 479, 14880);
    EXPECT_GT (unit.getBandRamp (4), 0.0f);
    sine (1000.0, 1, 15359);
    EXPECT_EQ (unit.getBandRamp (4), 0.0f);
    const auto off = sine (1000.0, 4800, 15360);
    EXPECT_NEAR (20.0 * std::log10 (sineLevel (off, 1000.0, 0, 4800)), 0.0, 0.01);
}

TEST_F (EqUnit, ATypeChangeCrossfadesFromTheOldFilterToTheNewOne)
{
    // Band 2 as a +15 dB bell at 1 kHz becomes a notch there: the level goes from +15 dB
    // to nothing over 10 ms, without a step on the way.
    const float f1k = eqFreqToNorm (1000.0);
    publish (withBand (2, eqtype::bell, true, f1k, 1.0f, 0.6f), 0);
    update();
    const auto before = sine (1000.0, 9600);
    publish (withBand (2, eqtype::notch, true, f1k, 1.0f, 0.6f), 0);
    update();
    const auto across = sine (1000.0, 9600, 9600);

    const double peak = sineLevel (before, 1000.0, 4800, 4800);
    EXPECT_NEAR (20.0 * std::log10 (peak), 15.0, 0.1);
    // two periods around the middle of the fade: the old bell still gives about half
    const double mid = sineLevel (across, 1000.0, 192, 96);
    EXPECT_GT (mid, 0.35 * peak);
    EXPECT_LT (mid, 0.65 * peak);
    EXPECT_LT (sineLevel (across, 1000.0, 480, 96), 0.1 * peak); // the bell is gone after 10 ms
    EXPECT_LT (sineLevel (across, 1000.0, 4800, 4800), 0.03);    // below -30 dB once the notch has settled

    float largest = 0.0f;
    for (size_t i = 1; i < 960; ++i)
        largest = std::max (largest, std::abs (across[i] - across[i - 1]));
    const double sineSlope = twoPi * 1000.0 / sr * peak;
    EXPECT_LT (largest, 1.3 * sineSlope);
}

TEST_F (EqUnit, FrequencyChangesGlideEverySixteenSamples)
{
    publish (EqBands::defaults(), 0);
    update (0.3f);
    sine (500.0, 100);
    update (0.7f);
    const double c = 1.0 - std::exp (-16.0 / (0.006 * sr));
    int ticksSeen = 0;
    // The glide steps once per 16 samples; 18 steps (6 ms) leave 1/e of the way.
    for (int i = 0; i < 288; ++i)
    {
        const float before = unit.getAppliedFrequency (1);
        sine (500.0, 1);
        if (unit.getAppliedFrequency (1) != before)
            ++ticksSeen;
    }
    EXPECT_EQ (ticksSeen, 18);
    EXPECT_NEAR (unit.getAppliedFrequency (1), 0.7 - 0.4 * std::pow (1.0 - c, 18.0), 1.0e-5);
    EXPECT_NEAR (0.7 - unit.getAppliedFrequency (1), 0.4 * std::exp (-1.0), 1.0e-4);
}

TEST_F (EqUnit, ABandSetFromANewerEditWaitsForItsGeneration)
{
    const float f1k = eqFreqToNorm (1000.0);
    publish (EqBands::defaults(), 4);
    update (0.5f, 0.5f, 0.5f, 0.5f, 2); // the unit has no bands yet: it takes them at once
    EXPECT_TRUE (unit.hasAdoptedBands());
    const auto first = unit.getAdoptedSequence();

    publish (withBand (4, eqtype::bell, true, f1k, 1.0f), 7);
    update (0.5f, 0.5f, 0.5f, 0.5f, 6); // stamp 7 is newer than the rack's chain 6
    EXPECT_EQ (unit.getAdoptedSequence(), first);
    EXPECT_FALSE (unit.getBands().bands[4].on);
    update (0.5f, 0.5f, 0.5f, 0.5f, 7);
    EXPECT_NE (unit.getAdoptedSequence(), first);
    EXPECT_EQ (unit.getAdoptedSequence(), feed.sequence());
    EXPECT_TRUE (unit.getBands().bands[4].on);

    // An adopted set is sanitised.
    auto wild = EqBands::defaults();
    wild.bands[0].type = 17;
    wild.bands[0].frequency = std::numeric_limits<float>::quiet_NaN();
    wild.selected = 9;
    publish (wild, 7);
    update (0.5f, 0.5f, 0.5f, 0.5f, 7);
    EXPECT_EQ (unit.getBands().bands[0].type, eqtype::highCut);
    EXPECT_EQ (unit.getBands().bands[0].frequency, 0.5f);
    EXPECT_EQ (unit.getBands().selected, 5);
}

TEST_F (EqUnit, ResetKeepsBandsOnWithoutAFade)
{
    const float f1k = eqFreqToNorm (1000.0);
    publish (withBand (4, eqtype::bell, true, f1k, 1.0f), 0);
    update();
    sine (1000.0, 2000);
    unit.reset();
    EXPECT_EQ (unit.getBandRamp (4), 1.0f);
    const auto out = sine (1000.0, 9600);
    EXPECT_NEAR (20.0 * std::log10 (sineLevel (out, 1000.0, 4800, 4800)), 15.0, 0.05);

    // A unit that never ran stays waiting for its first update: the first one sets the
    // bands at once, with no fade-in.
    Eq fresh;
    fresh.prepare (sr, &feed);
    fresh.reset();
    fresh.update (0.5f, 0.5f, 0.5f, 0.5f, 0);
    EXPECT_EQ (fresh.getBandRamp (4), 1.0f);
    EXPECT_EQ (fresh.getBandRamp (5), 0.0f);
}

TEST (EqInRack, AnEditedBandIsHeardWithoutAChangeOfTheSlotValues)
{
    // The processor publishes a changed band set; the rack's next hand-over sees the feed
    // move and updates the unit although the ten values are the same.
    TestSlot slot (sr, 4096);
    auto& feed = slot.unit.feeds.eq;
    feed.publish (EqBands::defaults(), 0);
    const auto v = values ({ { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f } });
    slot.handOver (fxtype::eq, v);
    slot.settle();

    auto run = [&]
    {
        std::vector<float> l (4096), r (4096);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = (float) std::sin (twoPi * 1000.0 * (double) i / sr);
        slot.process (l.data(), r.data(), (int) l.size());
        return l;
    };
    EXPECT_NEAR (20.0 * std::log10 (sineLevel (run(), 1000.0, 2176, 1920)), 0.0, 0.01); // 40 periods

    feed.publish (withBand (4, eqtype::bell, true, eqFreqToNorm (1000.0), 1.0f), 0);
    run(); // the band fades in during this block
    EXPECT_NEAR (20.0 * std::log10 (sineLevel (run(), 1000.0, 2176, 1920)), 15.0, 0.05);
}
