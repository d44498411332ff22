/*
 * Checks the modulation matrix from parameter names to sums. modDestinationOf and modDestinationId
 * translate between ids and destination indices, and ModRouteBank routes its rows by those
 * indices. publish hands over a row set, beginBlock makes it current, and then evaluateVoice adds
 * source · depth per destination for one voice, while sumGlobalSources does so for a shared frame.
 * KEY rows take a path of their own, in semitones, into KeyTrackAmounts or keySums. The last tests
 * cover publication from another thread and the sub-block limit set by the fastest routed
 * generator.
 */
#include "engine/voice/ModGenerator.h"
#include "engine/voice/ModMatrix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace palix;

namespace
{
//==============================================================================
struct DestCase
{
    const char* id;
    int expected;
};

class DestinationOf : public ::testing::TestWithParam<DestCase> {};

TEST_P (DestinationOf, Id)
{
    EXPECT_EQ (modDestinationOf (std::string (GetParam().id)), GetParam().expected) << GetParam().id;
}

// Several indices follow from a stride. fx slots are 11 apart (mix, then p0 to p9), so fx.29.p9 is
// 69 + 29 · 11 + 10 = 398. Each operator has 64 harmonics, so harm.D.63 is 399 + 3 · 64 + 63 =
// 654. The mod pairs skip an operator onto itself, leaving twelve indices, 49 to 60. Unknown ids
// give -1, and so does fx.07.mix with its leading zero, while harm.B.x lands on 463, the index of
// harm.B.0.
INSTANTIATE_TEST_SUITE_P (Table, DestinationOf,
    ::testing::Values (
        DestCase { "master.vol", 0 }, DestCase { "op.A.coarse", 1 }, DestCase { "op.D.det", 44 },
        DestCase { "op.B.freq", 34 }, DestCase { "out.C", 47 }, DestCase { "out.E", -1 },
        DestCase { "mod.A.B", 49 }, DestCase { "mod.B.A", 52 }, DestCase { "mod.D.C", 60 }, DestCase { "mod.A.A", -1 },
        DestCase { "filter.0.cutoff", 61 }, DestCase { "filter.1.res", 64 }, DestCase { "filter.F2.res", 64 },
        DestCase { "filter.F1.mix", 67 }, DestCase { "filter.F3.res", -1 }, DestCase { "filter.2.cutoff", -1 },
        DestCase { "filter.1.pan", 667 }, DestCase { "filter.0.type", -1 },
        DestCase { "fx.0.mix", 69 }, DestCase { "fx.7.mix", 146 }, DestCase { "fx.07.mix", -1 }, DestCase { "fx.30.p1", -1 },
        DestCase { "fx.29.p9", 398 }, DestCase { "fx.3.p10", -1 }, DestCase { "fx.3.on", -1 },
        DestCase { "harm.A.0", 399 }, DestCase { "harm.D.63", 654 }, DestCase { "harm.A.64", -1 }, DestCase { "harm.B.x", 463 },
        DestCase { "op.A.vowel", 655 }, DestCase { "op.D.gpos", 662 }, DestCase { "global.a4Hz", 663 },
        DestCase { "global.masterSemi", 665 }, DestCase { "op.C.crunch", 670 }, DestCase { "op.A.fshift", 700 },
        DestCase { "op.D.wtspread", 743 }, DestCase { "global.pitch", 744 }, DestCase { "op.B.pitch", 746 },
        DestCase { "arp.rate", 749 }, DestCase { "arp.swing", 752 },
        DestCase { "op.E.freq", -1 }, DestCase { "op.A.bogus", -1 }, DestCase { "op.A", -1 }, DestCase { "", -1 },
        DestCase { "voice.glide", -1 }),
    [] (const auto& testInfo) {
        // GoogleTest accepts only letters, digits and underscores in a test name, and no empty
        // one, so dots become underscores and the empty id gets a word.
        std::string n;
        for (const char* c = testInfo.param.id; *c != 0; ++c)
            n += std::isalnum ((unsigned char) *c) ? *c : '_';
        return n.empty() ? std::string ("empty") : n;
    });

TEST (Destinations, EveryIndexHasOneIdThatMapsBack)
{
    std::set<std::string> ids;
    for (int i = 0; i < kModDestinations; ++i)
    {
        const auto id = modDestinationId (i);
        ASSERT_FALSE (id.empty()) << i;
        EXPECT_EQ (modDestinationOf (id), i) << id;
        ids.insert (id);
    }
    EXPECT_EQ ((int) ids.size(), kModDestinations);
    EXPECT_TRUE (modDestinationId (753).empty());
    EXPECT_TRUE (modDestinationId (-1).empty());
}

TEST (Destinations, FxParamIdParser)
{
    int slot = -1, parameter = -1;
    // Parameter 0 is mix, so pN is reported as N + 1 and p0 gives 1.
    EXPECT_TRUE (parseFxParamId ("fx.12.p0", slot, parameter));
    EXPECT_EQ (slot, 12);
    EXPECT_EQ (parameter, 1);
    EXPECT_TRUE (parseFxParamId ("fx.0.mix", slot, parameter));
    EXPECT_EQ (parameter, 0);
    for (const char* bad : { "fx.", "fx.1", "fx.1.", "fx.123.mix", "fx.a.mix", "fx.1.pp", "fx.1.mixx", "fy.1.mix", "fx.00.mix" })
        EXPECT_FALSE (parseFxParamId (bad, slot, parameter)) << bad;
}

//==============================================================================
ModRow row (int source, const char* target, float depth, bool bipolar = false, bool muted = false)
{
    ModRow r;
    r.source = (uint32_t) source;
    r.target = target;
    r.depth = depth;
    r.bipolar = (uint8_t) bipolar;
    r.muted = (uint8_t) muted;
    return r;
}

// Every source group filled with a distinct value: source s reads 0.01·(s + 1).
struct AllSources
{
    // The members lie in source order: mod 0 to 3, wheel 4, env1 5 to 8, note 9 to 12, menv 13 to
    // 15, macros 16 to 23, bend 24, key 25, ps 26 and 27, lanes 28 to 31.
    float mod[4], wheel, env1[4], note[4], menv[3], macros[8], bend, key, ps[2], lanes[4];

    AllSources()
    {
        const auto v = [] (int s) { return 0.01f * (float) (s + 1); };
        for (int i = 0; i < 4; ++i) mod[i] = v (i);
        wheel = v (4);
        for (int i = 0; i < 4; ++i) env1[i] = v (5 + i);
        for (int i = 0; i < 4; ++i) note[i] = v (9 + i);
        for (int i = 0; i < 3; ++i) menv[i] = v (13 + i);
        for (int i = 0; i < 8; ++i) macros[i] = v (16 + i);
        bend = v (24);
        key = 7.0f;
        ps[0] = v (26);
        ps[1] = v (27);
        for (int i = 0; i < 4; ++i) lanes[i] = v (28 + i);
    }

    VoiceModSources view() const
    {
        // The order must match the members of VoiceModSources. The pointers refer into this
        // object, which therefore has to outlive the view.
        return { mod, &wheel, env1, note, menv, macros, &bend, &key, ps, lanes };
    }
};

struct BankFixture : ::testing::Test
{
    ModRouteBank bank;
    // None of the routes here adds up to -99, so a destination that evaluateVoice failed to write
    // shows up.
    std::vector<float> values = std::vector<float> (kModDestinations, -99.0f);
    KeyTrackAmounts keys;

    void publish (std::vector<ModRow> rows)
    {
        bank.publish (std::move (rows));
        bank.beginBlock();
    }
};

TEST_F (BankFixture, EverySourceReadsItsOwnValueOneWayAndBothWays)
{
    std::vector<ModRow> rows;
    for (int s = 0; s < 32; ++s)
        if (s != modsrc::key)
        {
            // Each source gets two destinations of its own, so 31 sources make 62 rows and no two
            // of them share a sum. The second destination, 64 further on, is bipolar.
            rows.push_back (row (s, modDestinationId (moddest::harm + s).c_str(), 0.5f));
            rows.push_back (row (s, modDestinationId (moddest::harm + 64 + s).c_str(), 0.5f, true));
        }
    publish (rows);

    AllSources src;
    bank.evaluateVoice (src.view(), values.data(), &keys);
    for (int s = 0; s < 32; ++s)
    {
        if (s == modsrc::key)
            continue;
        // Bipolar maps v to 2v - 1 before the depth applies: the wheel's 0.05 gives 0.5 · 0.05 =
        // 0.025 one way and 0.5 · (0.1 - 1) = -0.45 both ways.
        const float v = 0.01f * (float) (s + 1);
        EXPECT_FLOAT_EQ (values[(size_t) (moddest::harm + s)], 0.5f * v) << "source " << s;
        EXPECT_FLOAT_EQ (values[(size_t) (moddest::harm + 64 + s)], 0.5f * (2.0f * v - 1.0f)) << "source " << s;
    }
    EXPECT_FLOAT_EQ (values[0], 0.0f); // cleared, not left at -99
}

TEST_F (BankFixture, AbsentGroupsAreSkippedButAbsentLanesReadHalf)
{
    publish ({ row (modsrc::macro1 + 2, "master.vol", 1.0f), row (modsrc::voiceA + 1, "out.A", 1.0f),
               row (modsrc::wheel, "out.B", 1.0f), row (40, "out.C", 1.0f) });
    AllSources src;
    auto view = src.view();
    // A null group drops its rows, so master.vol stays 0. Null lanes read as 0.5 instead, which
    // times depth 1 gives the 0.5 on out.A.
    view.macros = nullptr;
    view.lanes = nullptr;
    bank.evaluateVoice (view, values.data(), nullptr);
    EXPECT_FLOAT_EQ (values[0], 0.0f);
    EXPECT_FLOAT_EQ (values[45], 0.5f);
    EXPECT_FLOAT_EQ (values[46], src.wheel);
    EXPECT_FLOAT_EQ (values[47], 0.0f); // source above 31
}

// A voice's values kept from block to block (with its clear flag and the set it last
// evaluated): each block gives what a fresh evaluation gives, across sets that write other
// destinations, a set without rows and back.
TEST_F (BankFixture, KeptValuesMatchAFreshEvaluationAcrossSets)
{
    const std::vector<std::vector<ModRow>> sets = {
        { row (0, "out.A", 0.5f), row (1, "op.B.level", 0.25f) },
        { row (0, "out.A", 0.5f), row (1, "op.B.level", 0.25f) }, // the same rows, published anew
        { row (2, "out.C", 1.0f) },
        {},
        { row (3, "out.D", 0.5f, true) },
        { row (0, "out.A", -0.5f), row (modsrc::key, "op.B.freq", 1.0f) },
    };
    std::array<float, kModDestinations> kept {};
    KeyTrackAmounts keptKeys;
    // evaluateVoice carries both from call to call, so they belong to kept alone. Starting at 0,
    // they must not make the first call take the array for clear, since it still holds -99.
    uint8_t clear = 0;
    uint32_t seen = 0;
    kept.fill (-99.0f);
    for (size_t i = 0; i < sets.size(); ++i)
    {
        publish (sets[i]);
        // The first block meets a new set, the second the same set again, where values left from
        // the first could be added twice or a needed clearing be skipped.
        for (int block = 0; block < 2; ++block)
        {
            SCOPED_TRACE (testing::Message() << "set " << i << ", block " << block);
            AllSources src;
            src.key = 5.0f;
            bank.evaluateVoice (src.view(), kept.data(), &keptKeys, &clear, &seen);
            std::fill (values.begin(), values.end(), -99.0f);
            // Without the last two arguments the call has nothing remembered to rely on, so it
            // serves as the reference.
            bank.evaluateVoice (src.view(), values.data(), &keys);
            for (int d = 0; d < kModDestinations; ++d)
                ASSERT_EQ (kept[(size_t) d], values[(size_t) d]) << "destination " << d;
            for (size_t k = 0; k < keys.amounts.size(); ++k)
                EXPECT_EQ (keptKeys.amounts[k], keys.amounts[k]);
        }
    }
}

TEST_F (BankFixture, RowsAddUpOnOneDestination)
{
    publish ({ row (0, "op.A.level", 0.5f), row (1, "op.A.level", -0.25f), row (0, "op.A.level", 1.0f, false, true) });
    AllSources src;
    bank.evaluateVoice (src.view(), values.data(), nullptr);
    EXPECT_FLOAT_EQ (values[17], 0.5f * 0.01f - 0.25f * 0.02f);
}

TEST_F (BankFixture, KeyRowFeedsKeyTrackingNotTheVoiceValue)
{
    // A KEY row onto op.B.freq: the second key-tracking amount, nothing on 34.
    publish ({ row (modsrc::key, "op.B.freq", 1.0f, true), row (modsrc::key, "op.C.crunch", 0.5f),
               row (modsrc::key, "op.D.fshift", -1.0f), row (modsrc::key, "filter.0.cutoff", 1.0f) });
    for (int note : { 48, 60, 67, 84 })
    {
        AllSources src;
        // KEY counts from note 60: note 67 gives 7, so the three amounts become 7, 3.5 and -7.
        // Their indices fit groups of four operators, freq first, then crunch, then fshift: B is 0
        // + 1, C is 4 + 2 and D is 8 + 3.
        src.key = (float) (note - 60);
        bank.evaluateVoice (src.view(), values.data(), &keys);
        EXPECT_FLOAT_EQ (keys.amounts[1], (float) (note - 60)); // bipolar is not applied to KEY
        EXPECT_FLOAT_EQ (keys.amounts[6], 0.5f * (float) (note - 60));
        EXPECT_FLOAT_EQ (keys.amounts[11], -(float) (note - 60));
        EXPECT_FLOAT_EQ (values[34], 0.0f);
        EXPECT_FLOAT_EQ (values[61], 0.0f);

        // An operator in HZ mode at 440 Hz follows the key by equal temperament.
        const float f = keyTrackedFixedFrequency (440.0f, keys.amounts[1]);
        EXPECT_NEAR (f, 440.0f * std::pow (2.0f, (float) (note - 60) / 12.0f), 1e-3f) << note;
    }
}

TEST (KeyTracking, FixedFrequencyLimits)
{
    // No offset leaves the frequency as it is, 0 Hz stays 0, a huge offset stops at 24000 and a
    // NaN offset counts as none.
    EXPECT_FLOAT_EQ (keyTrackedFixedFrequency (100.0f, 0.0f), 100.0f);
    EXPECT_FLOAT_EQ (keyTrackedFixedFrequency (0.0f, 12.0f), 0.0f);
    EXPECT_FLOAT_EQ (keyTrackedFixedFrequency (1000.0f, 1000.0f), 24000.0f);
    EXPECT_FLOAT_EQ (keyTrackedFixedFrequency (100.0f, std::numeric_limits<float>::quiet_NaN()), 100.0f);
}

TEST_F (BankFixture, GlobalSumsReadTheFrameLayout)
{
    publish ({ row (2, "master.vol", 1.0f), row (modsrc::bend, "fx.0.mix", 0.5f, true),
               row (modsrc::key, "filter.0.cutoff", 0.25f), row (modsrc::voiceA + 3, "arp.gate", 1.0f) });
    GlobalSourceFrame frame;
    // Every slot gets its own value, so reading a wrong slot gives a wrong sum. Frame slots are
    // not source numbers: source 2 reads slot 6, and voiceA + 3, which is source 31, reads slot
    // 39, hence the 0.039 below.
    for (int e = 0; e < 40; ++e)
        frame[e] = 0.001f * (float) e;
    frame[6] = 0.7f;  // MOD 3 output
    frame[32] = 0.9f; // BEND
    frame[33] = 12.0f; // KEY in semitones
    bank.sumGlobalSources (frame);
    EXPECT_FLOAT_EQ (bank.globalSums()[0], 0.7f);
    EXPECT_FLOAT_EQ (bank.globalSums()[69], 0.5f * (2.0f * 0.9f - 1.0f));
    EXPECT_FLOAT_EQ (bank.keySums()[61], 3.0f);
    EXPECT_FLOAT_EQ (bank.globalSums()[61], 0.0f);
    EXPECT_FLOAT_EQ (bank.globalSums()[751], 0.039f);
}

// The change count lets readers of the sums skip comparing them: it stays only while
// blocks without a routed row leave every sum at 0.
TEST_F (BankFixture, SumsChangeCountStaysOnlyWhileNoRowIsRouted)
{
    GlobalSourceFrame frame;
    frame[6] = 0.7f; // MOD 3 output
    const auto count = [this] { return bank.sumsChangeCount(); };
    auto seen = count();
    bank.sumGlobalSources (frame);
    EXPECT_EQ (count(), seen);

    publish ({ row (2, "master.vol", 1.0f) });
    // The frame is the same in both blocks, yet the count must move each time: with a row routed
    // it advances even when the sums come out equal.
    for (int block = 0; block < 2; ++block)
    {
        bank.sumGlobalSources (frame);
        EXPECT_NE (count(), seen);
        seen = count();
    }
    EXPECT_FLOAT_EQ (bank.globalSums()[0], 0.7f);

    // The first block without rows clears the sums (a change), the next ones do not.
    publish ({});
    bank.sumGlobalSources (frame);
    EXPECT_NE (count(), seen);
    EXPECT_FLOAT_EQ (bank.globalSums()[0], 0.0f);
    seen = count();
    bank.sumGlobalSources (frame);
    EXPECT_EQ (count(), seen);
}

TEST_F (BankFixture, PublishLimitsRowsKeepsMutedOnesAndSetsFlags)
{
    std::vector<ModRow> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back (row (modsrc::macro1, "master.vol", 0.001f));
    publish (rows);
    EXPECT_EQ (bank.copyRows().size(), 256u);
    EXPECT_EQ (bank.activeSet().count, 256);
    EXPECT_FALSE (bank.usesPerNoteSources());

    // copyRows returns what was published, including rows that cannot act. activeSet holds just
    // the rows to evaluate, so a muted row and one with an unknown target leave it empty.
    publish ({ row (modsrc::vel, "master.vol", 1.0f, false, true), row (0, "no.such.param", 1.0f) });
    EXPECT_EQ (bank.copyRows().size(), 2u);
    EXPECT_EQ (bank.activeSet().count, 0);
    EXPECT_FALSE (bank.usesPerNoteSources()); // the muted row is not evaluated

    publish ({ row (modsrc::env2 + 2, "master.vol", 1.0f), row (modsrc::slide, "out.A", 1.0f) });
    EXPECT_TRUE (bank.usesModEnvelopes());
    EXPECT_TRUE (bank.usesPerNoteSources());
}

TEST_F (BankFixture, NewRowsWaitForTheNextBlock)
{
    publish ({ row (0, "master.vol", 1.0f) });
    // Published without beginBlock, so the voice below still reads the old set. The return value
    // of beginBlock then tells that a new one was taken.
    bank.publish ({ row (0, "out.A", 1.0f) });
    AllSources src;
    bank.evaluateVoice (src.view(), values.data(), nullptr);
    EXPECT_GT (values[0], 0.0f);
    EXPECT_FLOAT_EQ (values[45], 0.0f);
    EXPECT_TRUE (bank.beginBlock());
    bank.evaluateVoice (src.view(), values.data(), nullptr);
    EXPECT_FLOAT_EQ (values[0], 0.0f);
    EXPECT_GT (values[45], 0.0f);
}

// Two publications landing while the audio thread evaluates must never show it a
// mixture: a depth of one set applied to a destination of the other is a click.
TEST (ModRouteBankThreads, AReaderNeverSeesRowsOfTwoPublications)
{
    ModRouteBank bank;
    // A set at the row limit gives its one destination 256 · 1 · 1 = 256, exact in a float. A
    // single foreign row would lower that sum and raise the other.
    const auto fullSet = [] (const char* target) {
        std::vector<ModRow> rows;
        for (int i = 0; i < 256; ++i)
            rows.push_back (row (modsrc::macro1, target, 1.0f));
        return rows;
    };
    const auto setA = fullSet ("out.A"), setB = fullSet ("out.B");
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 4000; ++i)
            bank.publish (i % 2 == 0 ? setA : setB);
        done = true;
    });

    float macros[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    VoiceModSources src;
    src.macros = macros;
    std::vector<float> values (kModDestinations);
    int torn = 0, blocks = 0;
    while (! done.load() || blocks < 100)
    {
        bank.beginBlock();
        bank.evaluateVoice (src, values.data(), nullptr);
        const float a = values[45], b = values[46];
        // Both at 0 is the state before the first publication. Besides that and the two full sums,
        // any pair is a mixture.
        if (! ((a == 256.0f && b == 0.0f) || (a == 0.0f && b == 256.0f) || (a == 0.0f && b == 0.0f)))
            ++torn;
        ++blocks;
    }
    writer.join();
    EXPECT_EQ (torn, 0) << "of " << blocks << " blocks";
}

//==============================================================================
struct CycleCase
{
    float rate;      // free rate (0 = none)
    float tempo;     // with sync on when above 0
    float cycle;     // expected generator cycle
    int limit;       // expected sub-block limit at 48 kHz
};

class SubBlockLimit : public ::testing::TestWithParam<CycleCase> {};

TEST_P (SubBlockLimit, FastestUsedGeneratorSetsIt)
{
    const auto& c = GetParam();
    // Declared before the bank, which gets a pointer to them, so the generators are destroyed
    // after it.
    std::array<BreakpointLfo, 4> gens;
    ModRouteBank bank (gens.data());
    const CurvePoint ramp[] = { { 0.f, 0.f, 0.f }, { 1.f, 1.f, 0.f } };
    for (auto& g : gens)
    {
        g.setPoints (ramp, 2);
        // A block of zero frames takes the points over; without points a SHAPE generator does not
        // count as running.
        g.advanceBlock (0, false);
        g.freeRate = 0.0f; // unused generators do not run
    }
    gens[2].freeRate = c.rate;
    gens[2].sync = c.tempo > 0.0f;
    gens[2].tempo = c.tempo;
    gens[2].divisionPosition = 1.0f; // the shortest division
    gens[0].freeRate = 1000.0f;       // fast, but its row has no depth
    // Only generator 2 may count. If the zero-depth row of generator 0 did too, its rate of 1000
    // would force a cycle of 0.01 s and a limit of 32 in every case.
    bank.publish ({ row (2, "out.A", 0.5f), row (0, "out.B", 0.0f) });
    bank.beginBlock();

    EXPECT_NEAR (bank.shortestGeneratorCycle(), c.cycle, 1e-6f);
    EXPECT_EQ (ModRouteBank::subBlockLimitFor (bank.shortestGeneratorCycle(), 48000.0), c.limit);
}

// The allowed length is a 32nd of the cycle, and the limits are powers of two: 48000 / 32 = 1500
// becomes 1024, 2400 / 32 = 75 becomes 64, and 480 / 32 = 15 is raised to 32. In the last case
// 1/64 beat would last 7.8 ms, below the 10 ms floor.
INSTANTIATE_TEST_SUITE_P (Cases, SubBlockLimit,
    ::testing::Values (CycleCase { 0.0f, 0.0f, 0.0f, 0 },        // not running: no limit
                       CycleCase { 1.0f, 0.0f, 1.0f, 1024 },     // 1500 samples per sub-block allowed
                       CycleCase { 20.0f, 0.0f, 0.05f, 64 },     // 75
                       CycleCase { 200.0f, 0.0f, 0.01f, 32 },    // 15, but never below 32
                       CycleCase { 0.0f, 120.0f, 0.01f, 32 })); // 1/64 beat at 120 BPM, held at 10 ms
} // namespace
