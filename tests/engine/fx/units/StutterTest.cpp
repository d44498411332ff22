// STUTTER: the grid, pitch and chance maps; grid mode on the song position through the
// rack (the window of each cell, the seeded chance, repeats with decay, pitch and
// reverse, the MIDI trigger, transport jumps), free mode, the display record and the
// slot's unit set-up.

#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/Stutter.h"

#include "SlotDriver.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using fxtest::TestSlot;
using fxtest::values;

namespace
{
constexpr double sr = 44100.0;
constexpr int block = 441;                       // 50 blocks a beat at 120 BPM
constexpr int beat = 22050;                      // samples per beat at 120 BPM
constexpr double beatsPerSample = 2.0 / 44100.0; // 120 BPM

// The value that selects a division of the STUTTER table ("1/8" is 3, "1/16" is 6).
float division (int d) { return ((float) d + 0.5f) / 12.0f; }

// RATE, OFFSET and LENGTH values of a grid: cells of 1 (0.0), 2, 3, 4 (0.55) beats;
// windows of 1/4 (0.0), 1/2, 3/4, 1 (0.35) beats.
constexpr float cell1 = 0.0f, cell4 = 0.55f;
constexpr float window1 = 0.35f, windowQuarter = 0.0f;

// A deterministic input signal, the same at the same absolute sample.
struct Input
{
    float operator() (int64_t i, int channel) const
    {
        uint32_t h = (uint32_t) i * 2654435761u + (uint32_t) channel * 40503u + 12345u;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        return ((float) (h & 0xffff) / 65535.0f - 0.5f) * 0.8f + (channel == 0 ? 0.1f : -0.1f);
    }
};

struct Sine
{
    float operator() (int64_t i, int channel) const
    {
        return 0.5f * (float) std::sin (6.283185307179586 * 110.0 * (double) i / sr + 1.0 + channel);
    }
};

// A STUTTER slot of a rack with a host transport at 120 BPM; the rig keeps every input
// and output sample.
template <typename Signal = Input>
struct StutterRig
{
    StutterRig (const std::array<float, 10>& v, bool synced, double start = 0.0)
    {
        slot.sync = synced;
        slot.handOver (fxtype::stutter, v);
        slot.setUpUnits();
        slot.handOver (fxtype::stutter, v);
        slot.settle();
        position = start;
    }

    Stutter& unit() { return *slot.unit.units.stutter(); }

    // Renders `blocks` blocks; `events` are placed by sample from the start of this call
    // (each block gets those that fall in it, as the processor hands them over).
    void render (int blocks, const std::vector<palix::GateEvent>& events = {})
    {
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<palix::GateEvent> inBlock;
            for (auto e : events)
                if (e.samplePosition >= b * block && e.samplePosition < (b + 1) * block)
                {
                    e.samplePosition -= b * block;
                    inBlock.push_back (e);
                }
            slot.rack->setTransport (120.0f, position, playing);
            slot.rack->setTriggers (inBlock.data(), (int) inBlock.size(), keyHeld);
            if (! inBlock.empty())
                keyHeld = inBlock.back().gate != 0;
            for (int i = 0; i < block; ++i)
            {
                l[(size_t) i] = signal (clock + i, 0);
                r[(size_t) i] = signal (clock + i, 1);
            }
            in[0].insert (in[0].end(), l.begin(), l.end());
            in[1].insert (in[1].end(), r.begin(), r.end());
            slot.process (l.data(), r.data(), block);
            out[0].insert (out[0].end(), l.begin(), l.end());
            out[1].insert (out[1].end(), r.begin(), r.end());
            clock += block;
            position += block * beatsPerSample;
        }
    }

    // The greatest change between neighbouring output samples in [from, to).
    float steepest (size_t from, size_t to) const
    {
        float m = 0.0f;
        for (size_t i = std::max<size_t> (from, 1); i < to && i < out[0].size(); ++i)
            m = std::max (m, std::abs (out[0][i] - out[0][i - 1]));
        return m;
    }

    TestSlot slot { sr, 4096 };
    Signal signal;
    double position = 0.0;
    bool playing = true;
    bool keyHeld = false;
    int64_t clock = 0;
    std::array<float, block> l {}, r {};
    std::array<std::vector<float>, 2> in, out;
};

// Grid mode, CHANCE 1, GATE 1, no decay, pitch or reverse, TRIGGER ALWAYS.
std::array<float, 10> grid (float repeat, float rate, float offset, float length)
{
    return values ({ { 0, repeat }, { 1, 1.0f }, { 2, 1.0f }, { 3, 0.0f }, { 4, 0.5f }, { 5, 0.0f }, { 6, 0.0f },
                     { 7, rate }, { 8, offset }, { 9, length } });
}
} // namespace

//==============================================================================
TEST (Stutter, GridPitchAndChanceMaps)
{
    struct GridCase { float a, b, c; double cell, offset, window; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GridCase grids[] = {
        { 0.0f, 0.0f, 0.0f, 1, 0, 0.25 },
        { cell4, 0.0f, window1, 4, 0, 1 },
        { 0.0f, 0.3125f, 1.0f, 1, 0.25, 0.75 },   // offset 5/4 wraps in a 1-beat cell; the window stops at the cell end
        { 1.0f, 1.0f, 1.0f, 16, 3.75, 12.25 },
        { 0.35f, 0.5f, 0.5f, 3, 2.0, 1.0 },
        { nan, nan, nan, 1, 0, 0.25 },
    };
    for (const auto& g : grids)
    {
        const auto got = stutterGrid (g.a, g.b, g.c);
        EXPECT_EQ (got.cell, g.cell) << g.a;
        EXPECT_EQ (got.offset, g.offset) << g.b;
        EXPECT_EQ (got.window, g.window) << g.c;
    }
    EXPECT_EQ (stutterOffsetSteps (0.0f, 0.3125f), 1);
    EXPECT_EQ (stutterOffsetSteps (1.0f, 1.0f), 15);

    struct PitchCase { int n; float x; double semitones; };
    for (const auto& c : { PitchCase { 1, 0.75f, 6 }, PitchCase { 3, 0.75f, 18 }, PitchCase { 5, 0.75f, 24 },
                           PitchCase { 2, 0.0f, -24 }, PitchCase { 7, 0.5f, 0 }, PitchCase { 1, 0.52f, 0 },
                           PitchCase { 1, 0.5208334f, 1 }, PitchCase { 1, nan, -12 } })
        EXPECT_NEAR (stutterPitchRatio (c.n, c.x), std::pow (2.0, c.semitones / 12.0), 1e-6) << c.n << " " << c.x;

    EXPECT_FALSE (chanceGate (3, 0.0f, 7));
    EXPECT_FALSE (chanceGate (3, -1.0f, 7));
    EXPECT_FALSE (chanceGate (3, nan, 7));
    EXPECT_TRUE (chanceGate (3, 1.0f, 7));
    int hits = 0, differ = 0;
    for (int64_t i = -5000; i < 5000; ++i)
    {
        const bool a = chanceGate (i, 0.5f, 77);
        ASSERT_EQ (a, chanceGate (i, 0.5f, 77));
        hits += a ? 1 : 0;
        differ += a != chanceGate (i, 0.5f, 78) ? 1 : 0;
    }
    EXPECT_NEAR (hits, 5000, 300);
    EXPECT_GT (differ, 4000) << "another seed, another pattern";
}

TEST (Stutter, SliceLengthsOfRepeat)
{
    // REPEAT 0: 5 ms, 220 samples at 44.1 kHz; REPEAT 1: 2 s, the capacity's limit
    struct Case { float p0; double rate; int slice; };
    for (const auto& c : { Case { 0.0f, 44100.0, 220 }, Case { 1.0f, 44100.0, 88200 }, Case { 0.0f, 8000.0, 40 },
                           Case { 0.0f, 4000.0, 40 } }) // below 8 kHz the unit runs at 8 kHz
    {
        Stutter s;
        s.prepare (c.rate);
        EXPECT_EQ (s.getCapacity(), (int) std::ceil (2.0 * std::max (c.rate, 8000.0)) + 4);
        s.update (grid (c.p0, cell1, 0.0f, windowQuarter).data(), true);
        Stutter::Piece piece;
        piece.tempo = 120.0f;
        piece.transportBeatsPerSample = 1.0e-4;
        s.beginPiece (piece);
        float l = 0.1f, r = 0.1f;
        s.processSample (l, r);
        ASSERT_TRUE (s.isPlaying());
        EXPECT_EQ (s.getSliceLength(), c.slice) << c.p0 << " " << c.rate;
    }
}

//==============================================================================
TEST (Stutter, FourBeatCellRepeatsTheFirstBeatOfEachBar)
{
    // 1/16 slices (a quarter beat), cells of a bar, a window of the first beat: in every
    // bar the first 1/16 plays and is repeated three times; the rest of the bar is the input.
    StutterRig<> rig (grid (division (6), cell4, 0.0f, window1), true);
    rig.render (3 * 200); // three bars
    const int slice = rig.unit().getSliceLength();
    ASSERT_NEAR (slice, beat / 4, 1);
    const int fade = rig.unit().getFadeLength();

    for (int bar = 0; bar < 3; ++bar)
    {
        const size_t start = (size_t) bar * 4 * beat;
        // the capture pass plays the input (but for the gate's fade at its end)
        for (size_t j = 0; j + (size_t) fade < (size_t) slice; ++j)
            ASSERT_EQ (rig.out[0][start + j], rig.in[0][start + j]) << "bar " << bar << " " << j;
        // repeats 1..3 play the captured slice again
        for (int k = 1; k < 4; ++k)
            for (size_t j = (size_t) fade; j + (size_t) fade < (size_t) slice; j += 7)
                ASSERT_NEAR (rig.out[1][start + (size_t) (k * slice) + j], rig.in[1][start + j], 1e-6f) << "bar " << bar << " repeat " << k;
        // after the window (and the 3 ms return to the input) the bar passes unchanged
        for (size_t j = (size_t) beat + 200; j < (size_t) (4 * beat); ++j)
            ASSERT_EQ (rig.out[0][start + j], rig.in[0][start + j]) << "bar " << bar << " " << j;
    }
    EXPECT_EQ (rig.unit().getDisplay().captureCount.load(), 3u);
}

TEST (Stutter, ChancePatternIsTheSameInEveryRender)
{
    // CHANCE 0.5 on cells of one beat: which cells stutter depends on the song position
    // and the slot only, so two fresh renders agree; a loop back starts a new pass with
    // its own seed.
    auto v = grid (division (6), cell1, 0.0f, windowQuarter);
    v[1] = 0.5f;
    auto pattern = [] (StutterRig<>& rig, int beats)
    {
        std::vector<int> started;
        for (int k = 0; k < beats; ++k)
        {
            const auto before = rig.unit().getDisplay().captureCount.load();
            rig.render (50);
            started.push_back ((int) (rig.unit().getDisplay().captureCount.load() - before));
        }
        return started;
    };

    StutterRig<> a (v, true), b (v, true);
    const auto pa = pattern (a, 32), pb = pattern (b, 32);
    EXPECT_EQ (pa, pb);
    int on = 0;
    for (int x : pa)
        on += x;
    EXPECT_GT (on, 4);
    EXPECT_LT (on, 28);

    // the same pattern as the grid's seeded chance for slot 0 (seed 1, first pass)
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (pa[(size_t) k] != 0, chanceGate (k, 0.5f, (1ull << 32) + 1)) << k;

    // jump back to the song's start: a new pass, a new seed
    a.position = 0.0;
    const auto again = pattern (a, 32);
    EXPECT_EQ (a.unit().getRestartCount(), 1u);
    EXPECT_NE (again, pa);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (again[(size_t) k] != 0, chanceGate (k, 0.5f, (1ull << 32) + 2)) << k;
}

TEST (Stutter, RepeatsDecayPitchAndReverse)
{
    struct Case
    {
        const char* what;
        float decay, pitch, reverse;
    };
    for (const auto& c : { Case { "DECAY 1", 1.0f, 0.5f, 0.0f }, Case { "PITCH 0.75", 0.0f, 0.75f, 0.0f },
                           Case { "REVERSE 1", 0.0f, 0.5f, 1.0f } })
    {
        auto v = grid (division (6), cell1, 0.0f, window1); // 1/16 slices, four to a beat
        v[3] = c.decay;
        v[4] = c.pitch;
        v[5] = c.reverse;
        StutterRig<> rig (v, true);
        rig.render (50);
        const int slice = rig.unit().getSliceLength();
        const int fade = rig.unit().getFadeLength();
        ASSERT_NEAR (slice, 5512, 1);

        for (int k = 1; k < 4; ++k)
        {
            const double gain = std::pow (10.0, -12.0 * c.decay * k / 20.0); // 12 dB lower per repeat
            const double speed = std::pow (2.0, 6.0 * (c.pitch > 0.5f ? 1 : 0) * k / 12.0);
            for (int j = fade; j + fade < slice; j += 3)
            {
                const float got = rig.out[0][(size_t) (k * slice + j)];
                const double m = j * speed;
                if (std::abs (m - (slice - 1)) < 1.0)
                    continue; // float and double differ about where the slice ends
                if (m > slice - 1)
                {
                    // a sped-up repeat ends early and is silent for the rest of its slice
                    ASSERT_EQ (got, 0.0f) << c.what << " repeat " << k << " " << j;
                    continue;
                }
                const double at = c.reverse > 0.0f ? (slice - 1) - m : m;
                const auto i = (size_t) std::floor (at);
                const double frac = at - (double) i;
                const double want = gain * (rig.in[0][i] + (rig.in[0][std::min (i + 1, (size_t) slice - 1)] - rig.in[0][i]) * frac);
                // a pitched read lands between samples, where float and double part a little
                ASSERT_NEAR (got, want, speed != 1.0 ? 1e-3 : 2e-6) << c.what << " repeat " << k << " " << j;
            }
        }
    }
}

TEST (Stutter, FreeModeRepeatsNeverFallBelowTwelveDecibels)
{
    // free mode with REFRESH at 16 s: one capture, repeated; DECAY 1 stops at -12 dB
    auto v = values ({ { 0, 0.3f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 0.5f }, { 7, 1.0f } });
    StutterRig<> rig (v, false);
    rig.render (40);
    const auto& s = rig.unit();
    ASSERT_TRUE (s.isFreeMode());
    const int slice = s.getSliceLength();
    ASSERT_NEAR (slice, 0.005 * std::pow (400.0, 0.3) * sr, 1.0);
    const int fade = s.getFadeLength();
    ASSERT_GT (s.getRepeatIndex(), 6);
    for (int k = 1; k <= 6; ++k)
        for (int j = fade; j + fade < slice; j += 11)
            ASSERT_NEAR (rig.out[0][(size_t) (k * slice + j)], 0.25118864f * rig.in[0][(size_t) j], 1e-6f) << k << " " << j;
    EXPECT_NEAR (s.getGain(), 0.25118864f, 1e-6f);
}

TEST (Stutter, MidiTriggerWaitsForAHeldKey)
{
    auto v = grid (division (6), cell1, 0.0f, 1.0f); // the window is the whole cell
    v[6] = 1.0f;                                     // TRIGGER MIDI
    StutterRig<> rig (v, true);
    rig.render (100);
    EXPECT_EQ (rig.out[0], rig.in[0]) << "nothing stutters without a key";
    EXPECT_FALSE (rig.unit().isPlaying());

    // a key 300 samples on starts a stutter at once; its release 6700 samples later stops
    // it and the 3 ms ramp returns to the input
    const size_t keyAt = rig.out[0].size() + 300, releasedAt = keyAt + 6700;
    rig.render (1, { { 300, 1, 0, 1.0f } });
    EXPECT_TRUE (rig.unit().isPlaying());
    EXPECT_TRUE (rig.unit().isKeyHeld());
    rig.render (16, { { 6700 - 141, 0, 0, 1.0f } });
    EXPECT_FALSE (rig.unit().isPlaying());
    const int slice = rig.unit().getSliceLength();
    for (size_t j = 0; j < 300; ++j)
        ASSERT_EQ (rig.out[0][keyAt - 300 + j], rig.in[0][keyAt - 300 + j]);
    ASSERT_NEAR (rig.out[0][keyAt + (size_t) slice + 1000], rig.in[0][keyAt + 1000], 1e-6f) << "repeating";
    ASSERT_NE (rig.out[0][keyAt + (size_t) slice + 1000], rig.in[0][keyAt + (size_t) slice + 1000]);
    for (size_t j = releasedAt + 140; j < rig.out[0].size(); ++j)
        ASSERT_EQ (rig.out[0][j], rig.in[0][j]) << j;
}

TEST (Stutter, NewStutterOverASoundingOneAndTransportJumpsDoNotClick)
{
    // a smooth input: 110 Hz at 0.5 changes by at most 0.008 a sample
    auto v = grid (division (3), cell1, 0.0f, 1.0f); // a new capture every beat while repeating
    StutterRig<Sine> rig (v, true, 0.3);             // the first cell starts mid-window
    rig.render (400);
    EXPECT_GE (rig.unit().getDisplay().captureCount.load(), 8u);
    const float natural = 0.5f * (float) (6.283185307179586 * 110.0 / sr);
    EXPECT_LT (rig.steepest (1, rig.out[0].size()), 3.0f * natural);

    // loop back from beat 8.3 to beat 2.7: the restart counter moves, the grid lands on the
    // new position (a new cell, a new capture) and the jump is faded out
    const auto captures = rig.unit().getDisplay().captureCount.load();
    const size_t at = rig.out[0].size();
    rig.position = 2.7;
    rig.render (10);
    EXPECT_EQ (rig.unit().getRestartCount(), 1u);
    EXPECT_EQ (rig.unit().getLastCell(), 2);
    EXPECT_EQ (rig.unit().getDisplay().captureCount.load(), captures + 1);
    EXPECT_LT (rig.steepest (at - 1, rig.out[0].size()), 3.0f * natural);

    // a locate forward keeps the pass (and its seed)
    rig.position = 40.1;
    rig.render (10);
    EXPECT_EQ (rig.unit().getRestartCount(), 1u);
    EXPECT_EQ (rig.unit().getLastCell(), 40);
}

TEST (Stutter, DisplayRecordAndItsClearing)
{
    StutterRig<> rig (grid (division (6), cell1, 0.0f, window1), true);
    rig.slot.rack->setReadouts (true, 0);
    rig.render (8); // inside the capture of the first 1/16 slice
    const auto& d = rig.unit().getDisplay();
    EXPECT_EQ (&d, &rig.slot.unit.stutterDisplay) << "the unit writes its slot's display";
    EXPECT_EQ (rig.unit().getSlotSeed(), 1u) << "slot 0: seed 1";
    EXPECT_EQ (d.state.load(), 1);
    EXPECT_NEAR (d.sliceSeconds.load(), 0.125f, 1e-4f);
    EXPECT_GT (d.bins[0].load(), 0);
    EXPECT_EQ (d.bins[63].load(), 0);
    EXPECT_EQ (d.updated.load(), 1);
    rig.render (8);
    EXPECT_EQ (d.state.load(), 2) << "repeating";
    EXPECT_GT (d.bins[63].load(), 0) << "the whole capture's envelope";
    EXPECT_GT (d.progress.load(), 1.0f);
    EXPECT_EQ ((d.status.load() & 8u), 8u) << "in the window";

    // switched off: once the slot has ramped down its readout clears the display's state
    rig.slot.on = false;
    rig.render (4);
    EXPECT_EQ (d.state.load(), 0);
    EXPECT_EQ (d.updated.load(), 0);
}

TEST (Stutter, RunsWithoutAllocating)
{
    for (const bool synced : { true, false })
    {
        auto v = grid (division (4), cell1, 0.0f, 0.2f);
        v[3] = 0.5f;
        v[4] = 0.8f;
        v[5] = 0.5f;
        StutterRig<> rig (v, synced);
        rig.in[0].reserve (400 * block);
        rig.in[1].reserve (400 * block);
        rig.out[0].reserve (400 * block);
        rig.out[1].reserve (400 * block);
        rig.render (2);
        varn::test::AllocationScope scope;
        rig.render (300);
        EXPECT_EQ (scope.count(), 0u) << synced;
    }
}
