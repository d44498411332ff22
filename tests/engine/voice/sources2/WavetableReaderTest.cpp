// The wavetable reader: warp modes, the level it chooses, reading by scan position,
// the table crossfade, the block ramps and the WAVETABLE step of an operator.
#include "engine/voice/Operator.h"
#include "engine/voice/WavetableStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace palix;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Frame f is a sine at harmonic harmonics[f].
std::shared_ptr<wt::Data> harmonicFrames (const std::vector<int>& harmonics, float rate = 48000.0f)
{
    std::vector<wt::SpectrumFrame> frames (harmonics.size());
    for (size_t f = 0; f < harmonics.size(); ++f)
        frames[f].amps[harmonics[f] - 1] = 1.0f;
    return wt::makeData (frames, rate, "test");
}

double sineAt (int harmonic, double phase) { return std::sin (twoPi * harmonic * phase); }
} // namespace

TEST (WavetableWarp, ModesAtFullAmount)
{
    struct Case
    {
        int mode;
        float phase, expected;
    };
    const Case cases[] = {
        { 0, 0.25f, 0.15625f },  // smoothstep: p^2 (3 - 2p)
        { 0, 0.5f, 0.5f },
        { 1, 0.1f, 0.8f },       // 8 p
        { 1, 0.125f, 0.0f },     // 8 p = 1 wraps to 0
        { 1, 0.3f, 0.4f },       // fraction of 2.4
        { 2, 0.25f, 0.5f },      // 2p
        { 2, 0.75f, 0.5f },      // 2 - 2p
        { 3, 0.1f, 0.09375f },   // floor(1.6) / 16 + 1/32
        { 3, 0.99f, 0.96875f },  // 15/16 + 1/32
    };
    for (const auto& c : cases)
        EXPECT_NEAR (wt::warpPhase (c.mode, 1.0f, c.phase), c.expected, 1.0e-5f) << "mode " << c.mode << " at " << c.phase;

    for (int mode = 0; mode < 4; ++mode)
        for (float p : { 0.0f, 0.13f, 0.5f, 0.77f, 0.999f })
            EXPECT_EQ (wt::warpPhase (mode, 0.0f, p), p) << "amount 0, mode " << mode;
}

// The level is chosen for the highest partial the warp can raise: BEND 1.5x, SYNC
// 8x, MIRROR 2x, STEP 3x the frequency at full warp, 1.12x more with unison.
TEST (WavetableReader, LevelAllowsForWarpAndUnison)
{
    struct Case
    {
        int mode;
        float warp, freq;
        bool unison;
        int level;
    };
    const Case cases[] = {
        { 0, 0.0f, 40.0f, false, 0 },     { 0, 0.0f, 40.001f, false, 1 }, { 0, 0.0f, 100.0f, false, 2 },
        { 0, 1.0f, 100.0f, false, 2 },    { 1, 1.0f, 100.0f, false, 5 },  { 2, 1.0f, 100.0f, false, 3 },
        { 3, 1.0f, 100.0f, false, 3 },    { 0, 0.0f, 150.0f, true, 3 },   { 0, 0.0f, 140.0f, true, 2 },
        { 1, 0.5f, 1000.0f, false, 7 },   { 0, 0.0f, 20000.0f, false, 9 },
    };
    for (const auto& c : cases)
    {
        wt::Reader r;
        wt::ReaderParams p;
        p.warp = c.warp;
        p.warpMode = c.mode;
        r.setup (true, nullptr, p, 64, 48000.0f);
        r.chooseLevel (c.freq, c.unison);
        EXPECT_EQ (r.mipLevel, c.level) << "mode " << c.mode << ", warp " << c.warp << ", " << c.freq << " Hz";
    }
}

// The scan position blends neighbouring frames; 0 and 1 read the first and last
// frame exactly, and a table of one frame ignores the position.
TEST (WavetableReader, ScanPositionBlendsFrames)
{
    const auto three = harmonicFrames ({ 1, 2, 3 });
    const auto one = harmonicFrames ({ 2 });
    struct Case
    {
        const wt::Data* table;
        float position;
        double weights[3]; // of harmonics 1, 2, 3
    };
    const Case cases[] = {
        { three.get(), 0.0f, { 1, 0, 0 } },   { three.get(), 0.5f, { 0, 1, 0 } },
        { three.get(), 1.0f, { 0, 0, 1 } },   { three.get(), 0.25f, { 0.5, 0.5, 0 } },
        { three.get(), 0.875f, { 0, 0.25, 0.75 } }, { one.get(), 0.0f, { 0, 1, 0 } },
        { one.get(), 0.9f, { 0, 1, 0 } },
    };
    wt::Reader r; // level 0 holds every partial
    for (const auto& c : cases)
        for (double phase : { 0.03125, 0.1, 0.37, 0.8 })
        {
            double expected = 0.0;
            for (int h = 0; h < 3; ++h)
                expected += c.weights[h] * sineAt (h + 1, phase);
            EXPECT_NEAR (r.readFrame (c.table, c.position, (float) phase), expected, 2.0e-3)
                << "position " << c.position << " phase " << phase;
        }
    EXPECT_EQ (r.readFrame (nullptr, 0.5f, 0.25f), 0.0f);
    EXPECT_TRUE (std::isfinite (r.readFrame (three.get(), std::nanf (""), std::nanf (""))));
}

// A table switch while playing crossfades over 3 ms; from none or to none it
// switches at once.
TEST (WavetableReader, TableSwitchCrossfadesOnlyBetweenTables)
{
    const auto a = harmonicFrames ({ 1 });
    const auto b = harmonicFrames ({ 2 });
    struct Case
    {
        const char* what;
        const wt::Data* from;
        const wt::Data* to;
        bool fades;
    };
    const Case cases[] = {
        { "table to table", a.get(), b.get(), true },
        { "none to table", nullptr, b.get(), false },
        { "table to none", a.get(), nullptr, false },
    };
    for (const auto& c : cases)
    {
        wt::Reader r;
        r.setup (true, c.from, {}, 64, 48000.0f);
        r.setup (true, c.to, {}, 64, 48000.0f);
        EXPECT_EQ (r.oldData, c.fades ? c.from : nullptr) << c.what;
        EXPECT_EQ (r.xfadePos, c.fades ? 0.0f : 1.0f) << c.what;
        if (c.fades)
        {
            EXPECT_FLOAT_EQ (r.xfadeInc, 1.0f / 144.0f) << c.what; // 3 ms at 48 kHz
        }
    }

    // setData crossfades only while the reader plays a table.
    wt::Reader idle;
    idle.setData (a.get(), 48000.0f);
    idle.setData (b.get(), 48000.0f);
    EXPECT_EQ (idle.oldData, nullptr);
    wt::Reader playing;
    playing.setup (true, a.get(), {}, 64, 48000.0f);
    playing.setData (b.get(), 48000.0f);
    EXPECT_EQ (playing.oldData, a.get());
}

// Each block ramps position, warp and spread from the previous targets; the first
// set-up of a note starts at its values.
TEST (WavetableReader, SettingsRampAcrossTheBlock)
{
    wt::Reader r;
    wt::ReaderParams p;
    p.position = 0.2f;
    p.warp = 1.0f;
    r.setup (true, nullptr, p, 4, 48000.0f);
    r.stepRamp();
    EXPECT_FLOAT_EQ (r.pos, 0.2f);
    EXPECT_FLOAT_EQ (r.warp, 1.0f);

    p.position = 0.6f;
    p.warp = 0.0f;
    p.spread = 2.0f; // clamped to 1
    r.setup (true, nullptr, p, 4, 48000.0f);
    const float positions[] = { 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f };
    const float spreads[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f };
    for (int i = 0; i < 6; ++i)
    {
        r.stepRamp();
        EXPECT_NEAR (r.pos, positions[i], 1.0e-6f) << i;
        EXPECT_NEAR (r.spread, spreads[i], 1.0e-6f) << i;
    }

    r.reset();
    p.position = 0.9f;
    r.setup (true, nullptr, p, 4, 48000.0f);
    r.stepRamp();
    EXPECT_FLOAT_EQ (r.pos, 0.9f); // a new note does not ramp from the last one
}

// An operator on WAVETABLE plays its frame at its frequency, reports its wraps for
// hard sync, and never lets a phase offset that is not a number through.
TEST (WavetableOperator, PlaysTheFrameAtItsFrequency)
{
    const auto table = harmonicFrames ({ 1, 3 });
    Operator op;
    op.sampleRate = 48000.0f;
    op.freq = 480.0f; // 100 samples a cycle
    wt::ReaderParams p;
    p.position = 1.0f;
    op.wavetable.setup (true, table.get(), p, 64, op.sampleRate);

    int wraps = 0;
    for (int i = 0; i < 450; ++i)
    {
        const float v = op.nextSample (0.0f);
        ASSERT_NEAR (v, sineAt (3, i / 100.0), 2.0e-3) << i;
        ASSERT_EQ (op.outL, v);
        wraps += op.syncOffset >= 0.0f ? 1 : 0;
    }
    EXPECT_EQ (wraps, 4);

    EXPECT_TRUE (std::isfinite (op.nextSample (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isfinite (op.nextSample (std::numeric_limits<float>::infinity())));

    // Without a table, or at 0 Hz, the source is silent.
    op.wavetable.setup (true, nullptr, p, 64, op.sampleRate);
    EXPECT_EQ (op.nextSample (0.0f), 0.0f);
}

// Unison copies spread across the table: copy 0 reads earliest, the last latest.
TEST (WavetableOperator, UnisonSpreadsCopiesAcrossTheTable)
{
    const auto table = harmonicFrames ({ 1, 2, 3 });
    Operator op;
    op.sampleRate = 48000.0f;
    op.freq = 480.0f;
    op.setUnison (2, 0.0f); // two copies at ratio 1, panned hard to their sides
    op.unisonPhase[0] = op.unisonPhase[1] = 0.05f;
    wt::ReaderParams p;
    p.position = 0.5f;
    p.spread = 1.0f;
    op.wavetable.setup (true, table.get(), p, 64, op.sampleRate);
    op.nextSample (0.0f);
    const double left = sineAt (1, 0.05), right = sineAt (3, 0.05); // positions 0 and 1
    const float g = op.unisonGain * 1.4142135f;
    EXPECT_NEAR (op.outL, g * (left * op.unisonPanL[0] + right * op.unisonPanL[1]), 2.0e-3);
    EXPECT_NEAR (op.outR, g * (left * op.unisonPanR[0] + right * op.unisonPanR[1]), 2.0e-3);
    EXPECT_NEAR (op.out, op.unisonGain * (left + right), 2.0e-3);
}
