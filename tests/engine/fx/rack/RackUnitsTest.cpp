// The rack running real units: a DELAY heard at the rack output through the default
// routing grid, and the tempo sync of handed-over values.
#include "engine/fx/FxRack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace palix;

namespace
{
constexpr double sr = 48000.0;

// One rack playing a single position, set up the way the processor runs it: the unit
// set-up pass on the message thread after prepare, then per block the layout and the
// values, then the block.
struct OnePositionRack
{
    OnePositionRack (int type, const std::array<float, 10>& v, int bound0, int bound1, bool synced = false,
                     float bpm = 0.0f)
        : values (v), slotType (type), sync (synced), tempo (bpm)
    {
        rack->prepare (sr, 512);
        for (int i = 0; i < 30; ++i)
            order[(size_t) i] = (uint8_t) i;
        types[0] = type;
        bounds = { bound0, bound1 };
        std::array<uint32_t, FxRack::numSlots> wanted {};
        wanted[0] = fx::unitsForType (type);
        rack->prepareSlotUnits (wanted);
    }

    void handOver()
    {
        rack->setTransport (tempo, 0.0, tempo > 0.0f);
        if (rack->applyLayout (1, order.data(), types.data(), 0, bounds[0], bounds[1]))
            rack->setSlotParams (0, slotType, true, mix, values.data(), sync, false);
    }

    // Renders the left channel of bus A through the rack in blocks of 1000 samples.
    std::vector<float> render (const std::vector<float>& input)
    {
        const int n = (int) input.size();
        std::vector<float> output ((size_t) n);
        juce::AudioBuffer<float> buses (8, 1000), out (2, 1000);
        for (int o = 0; o < n; o += 1000)
        {
            const int m = std::min (1000, n - o);
            buses.clear();
            buses.copyFrom (0, 0, input.data() + o, m);
            handOver();
            rack->process (buses, out, m);
            std::copy (out.getReadPointer (0), out.getReadPointer (0) + m, output.begin() + o);
        }
        return output;
    }

    std::unique_ptr<FxRack> rack = std::make_unique<FxRack>();
    std::array<float, 10> values;
    int slotType;
    bool sync;
    float tempo;
    float mix = 0.5f;
    std::array<uint8_t, 30> order {};
    std::array<int, 30> types {};
    std::array<int, 2> bounds {};
};

// Index of the largest |x| in [from, to).
int peakIn (const std::vector<float>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}
} // namespace

// DELAY with p0 = 0.5 (0.001 + 1.999 * 0.5^3 = 0.250875 s) in the first slot of each
// stack: the default grid runs the buses through both filters and the three stacks in
// series, so the rack output is the dry impulse at half the mix and echoes 0.2509 s
// apart, whichever stack plays it. The impulse comes after two blocks, once the mix
// has glided from its construction value 1 to 0.5.
TEST (RackUnits, DelayEchoesAtTheRackOutput)
{
    struct Case
    {
        const char* stack;
        int bound0, bound1;
    };
    const Case cases[] = { { "FX01", 1, 1 }, { "FX02", 0, 1 }, { "FX03", 0, 0 } };
    const double spacing = 0.001 + 1.999 * 0.125; // seconds
    const int spacingSamples = (int) std::lround (spacing * sr);

    for (const auto& c : cases)
    {
        OnePositionRack r (fxtype::delay, { 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 }, c.bound0, c.bound1);
        ASSERT_NE (r.rack->getSlot (0).units.delay(), nullptr) << c.stack;

        const int at = 2000;
        std::vector<float> input ((size_t) (at + 3.5 * spacingSamples), 0.0f);
        input[(size_t) at] = 1.0f;
        const auto out = r.render (input);

        EXPECT_FLOAT_EQ (out[(size_t) at], 0.5f) << c.stack << ": half the dry impulse at mix 0.5";
        std::vector<int> echoes;
        for (int k = 1; k <= 3; ++k)
            echoes.push_back (peakIn (out, at + k * spacingSamples - 100, at + k * spacingSamples + 100));
        EXPECT_NEAR ((double) (echoes[0] - at) / sr, spacing, 2.0 / sr) << c.stack;
        for (size_t k = 1; k < echoes.size(); ++k)
            EXPECT_NEAR ((double) (echoes[k] - echoes[k - 1]) / sr, 0.2509, 0.00005) << c.stack << " echo " << k;
        // feedback: each echo weaker than the one before, silence between them
        const float e1 = std::abs (out[(size_t) echoes[0]]), e2 = std::abs (out[(size_t) echoes[1]]);
        EXPECT_GT (e1, 0.2f) << c.stack;
        EXPECT_LT (e2, e1) << c.stack;
        EXPECT_GT (e2, 0.1f * e1) << c.stack;
        EXPECT_LT (std::abs (out[(size_t) (at + spacingSamples / 2)]), 1e-6f) << c.stack;
    }
}

// The hand-over replaces a synced time or rate by the division's length at the rack's
// tempo; the slot's cached value keeps the division. Expected values follow the units'
// curves: DELAY time 1.999 p^3 + 0.001 s, CHORUS rate 7.98 p^3 + 0.02 Hz, STUTTER length
// 0.005 * 400^p s, IR pre-delay 0.5 p^2 s.
TEST (RackUnits, SyncedValuesFollowTheTempo)
{
    struct Case
    {
        const char* what;
        int type;
        int index;     // the value that is synced
        float stored;  // its stored (division) value
        float p5;      // REVERB algorithm
        float bpm;
        bool sync;
        float expected; // what the unit sees
    };
    const float eighth = 8.5f / 14.0f;                                      // "1/8" of the standard table
    const float quarter = 5.5f / 14.0f;                                     // "1/4"
    const float delayEighth = (float) std::cbrt ((0.25 - 0.001) / 1.999);   // 0.25 s at 120 BPM
    const float chorusQuarter = (float) std::cbrt ((2.0 - 0.02) / 7.98);    // 2 Hz at 120 BPM
    const float stutterQuarter = (float) (std::log (100.0) / std::log (400.0)); // 0.5 s
    const float irEighth = (float) std::sqrt (0.5);                          // 0.25 s pre-delay
    const Case cases[] = {
        { "DELAY 1/8 at 120", fxtype::delay, 0, eighth, 0.0f, 120.0f, true, delayEighth },
        { "DELAY at 0 BPM keeps its value", fxtype::delay, 0, eighth, 0.0f, 0.0f, true, eighth },
        { "DELAY not synced", fxtype::delay, 0, eighth, 0.0f, 120.0f, false, eighth },
        { "CHORUS 1/4 at 120", fxtype::chorus, 0, quarter, 0.0f, 120.0f, true, chorusQuarter },
        { "STUTTER syncs at 0 BPM as 120", fxtype::stutter, 0, 0.0f, 0.0f, 0.0f, true, stutterQuarter },
        { "REVERB IR pre-delay 1/8 at 120", fxtype::reverb, 7, 7.5f / 11.0f, 0.9f, 120.0f, true, irEighth },
        { "REVERB rooms keep p7", fxtype::reverb, 7, 7.5f / 11.0f, 0.0f, 120.0f, true, 7.5f / 11.0f },
    };
    for (const auto& c : cases)
    {
        std::array<float, 10> v {};
        v[(size_t) c.index] = c.stored;
        v[5] = c.p5;
        OnePositionRack r (c.type, v, 1, 1, c.sync, c.bpm);
        r.handOver();
        const auto& slot = r.rack->getSlot (0);
        EXPECT_NEAR (slot.values[(size_t) c.index], c.expected, 1e-5f) << c.what;
        EXPECT_EQ (slot.cachedValues[(size_t) c.index], c.stored) << c.what;
    }
}

// A synced DELAY at the rack output: "1/8" at 120 BPM gives echoes 0.25 s apart.
TEST (RackUnits, SyncedDelayEchoesFollowTheDivision)
{
    OnePositionRack r (fxtype::delay, { 8.5f / 14.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 }, 1, 1, true, 120.0f);
    std::vector<float> input (32000, 0.0f);
    input[2000] = 1.0f;
    const auto out = r.render (input);
    const int first = peakIn (out, 13000, 15000), second = peakIn (out, 25000, 27000);
    EXPECT_NEAR ((double) (second - first) / sr, 0.25, 1.5 / sr);
}
