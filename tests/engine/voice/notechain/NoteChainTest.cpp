/*
 * Feeds NoteChain with MIDI blocks, settings and a song position, and checks the notes that leave
 * its chord, scale and arpeggiator stages. Longer runs go through ChainRun, which cuts a time span
 * into blocks and records the output on one absolute sample clock, while short cases call process
 * directly. Other tests cover the functions that build settings and a position from parameter
 * values and the play head. prepare comes before the first process call, and keys, sounding notes
 * and the current order carry over from block to block.
 */
#include "engine/voice/NoteChain.h"
#include "params/SyncDivisions.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace palix;
using namespace nctest;

namespace
{
constexpr double rate = 48000.0;
// At 120 bpm a quarter note lasts 0.5 s, or 24000 samples at 48 kHz, and a sixteenth is 6000 of
// them. The value has to match the bpm set in ChainRun::run.
constexpr int sixteenth = 6000;

struct ChainRun
{
    NoteChain chain;
    NoteChainSettings settings;
    long long now = 0;
    int blockSize = 480;
    std::vector<std::pair<long long, Ev>> out;
    std::map<int, int> balance; // note -> ons minus offs

    ChainRun() { chain.prepare (rate); }

    // Plays up to the absolute sample until and leaves now there, so the next call goes on where
    // this one stopped. Input is timed by the first member of each pair, and the pos inside Ev is
    // ignored. Events before now, or at until and later, are not played.
    void run (long long until, std::vector<std::pair<long long, Ev>> input = {})
    {
        juce::MidiBuffer in;
        while (now < until)
        {
            // The last block is cut to end at until: with until at 23900, the block that starts at
            // 23520 has 380 samples.
            const int n = (int) std::min<long long> (blockSize, until - now);
            in.clear();
            for (const auto& [at, e] : input)
                if (at >= now && at < now + n)
                    add (in, (int) (at - now), e.status, e.d1, e.d2);
            arp::Position pos;
            pos.playing = 1;
            pos.bpm = 120.0;
            // The position is worked out from now instead of being summed block by block, so
            // rounding does not build up. Sample 6000 gives 0.25.
            pos.ppq = (double) now * 120.0 / (rate * 60.0);
            for (const auto& e : events (chain.process (in, n, settings, pos)))
            {
                out.push_back ({ now + e.pos, e });
                if ((e.status & 0xF0) == 0x90 && e.d2 > 0)
                    ++balance[e.d1];
                else if ((e.status & 0xF0) == 0x80 || (e.status & 0xF0) == 0x90)
                    --balance[e.d1];
            }
            now += n;
        }
    }

    // Note-ons grouped by the arpeggiator step they fall in.
    std::vector<std::set<int>> steps (int count) const
    {
        std::vector<std::set<int>> r ((size_t) count);
        // Integer division picks the step: note-ons at samples 6000 to 11999 go into r[1]. The set
        // drops repeats and the order within a step.
        for (const auto& [at, e] : out)
            if ((e.status & 0xF0) == 0x90 && e.d2 > 0 && at / sixteenth < count)
                r[(size_t) (at / sixteenth)].insert (e.d1);
        return r;
    }

    // A negative balance passes, since surplus note-offs leave nothing sounding.
    bool silentAtEnd() const
    {
        for (const auto& [note, b] : balance)
            if (b > 0)
                return false;
        return true;
    }
};

NoteChainSettings chainOf (int order, int scaleMode)
{
    NoteChainSettings s;
    s.order = order;
    s.scale = ScaleLock::fromParameters (1.0f, 0, 0, (float) scaleMode, nullptr);
    s.chord.on = 1;
    // The interval takes key 61 to 64, which is in C major while 61 is not. That contrast lets the
    // test tell the stage orders apart.
    s.chord.intervals[0] = 3;
    s.arp.on = 1;
    s.arp.mode = arp::modeUp;
    s.arp.division = defaultSyncDivisionIndex();
    s.arp.gate = 0.5f;
    return s;
}
} // namespace

TEST (NoteChainOrder, StagesOfTheSixOrders)
{
    const std::array<int, 3> expected[] = {
        { stageArp, stageChord, stageScale }, { stageArp, stageScale, stageChord }, { stageChord, stageArp, stageScale },
        { stageChord, stageScale, stageArp }, { stageScale, stageArp, stageChord }, { stageScale, stageChord, stageArp },
    };
    for (int order = 0; order < 6; ++order)
        EXPECT_EQ (chainStages (order), expected[order]) << order;
    // Orders outside 0 to 5 act as the nearest valid one: 9 as 5, and -2 as 0.
    EXPECT_EQ (chainStages (9), expected[5]);
    EXPECT_EQ (chainStages (-2), expected[0]);
    // True for orders 1, 4 and 5. In order 4 the arpeggiator stands between the two, and the scale
    // still counts as being before the chord.
    const bool before[] = { false, true, false, false, true, true };
    for (int order = 0; order < 6; ++order)
        EXPECT_EQ (scaleBeforeChord (order), before[order]) << order;
}

TEST (NoteChainOrder, EachOrderShapesTheNotes)
{
    // Key 61 (out of C major) with a chord of +3 through an arpeggiator going UP.
    using Steps = std::vector<std::set<int>>;
    struct Case
    {
        int order, mode;
        Steps steps;
    };
    // Snapping turns 61 into 60. In orders 1, 4 and 5 the chord starts from that 60, and its 63
    // comes out as 62, because a chord stage behind the scale snaps its own added notes. A chord
    // ahead of the arpeggiator alternates step by step; behind it, the notes sound together. With
    // dropping, a scale ahead of the chord leaves nothing and one behind it leaves 64. In order 2
    // the arpeggiator still spends a step on 61, which is dropped afterwards.
    const Case cases[] = {
        { 0, scaleModeSnap, { { 60, 64 }, { 60, 64 }, { 60, 64 }, { 60, 64 } } },
        { 1, scaleModeSnap, { { 60, 62 }, { 60, 62 }, { 60, 62 }, { 60, 62 } } },
        { 2, scaleModeSnap, { { 60 }, { 64 }, { 60 }, { 64 } } },
        { 3, scaleModeSnap, { { 60 }, { 64 }, { 60 }, { 64 } } },
        { 4, scaleModeSnap, { { 60, 62 }, { 60, 62 }, { 60, 62 }, { 60, 62 } } },
        { 5, scaleModeSnap, { { 60 }, { 62 }, { 60 }, { 62 } } },
        { 0, scaleModeDrop, { { 64 }, { 64 }, { 64 }, { 64 } } },
        { 1, scaleModeDrop, { {}, {}, {}, {} } },
        { 2, scaleModeDrop, { {}, { 64 }, {}, { 64 } } },
        { 3, scaleModeDrop, { { 64 }, { 64 }, { 64 }, { 64 } } },
        { 4, scaleModeDrop, { {}, {}, {}, {} } },
        { 5, scaleModeDrop, { {}, {}, {}, {} } },
    };
    for (const auto& c : cases)
    {
        ChainRun run;
        run.settings = chainOf (c.order, c.mode);
        run.run (sixteenth * 4 - 100, { { 0, { 0, 0x90, 61, 100 } }, { sixteenth * 4 - 200, { 0, 0x80, 61, 0 } } });
        EXPECT_EQ (run.steps (4), c.steps) << "order " << c.order << " mode " << c.mode;
        // The key came up shortly before the fourth step ended. These further 12100 samples give
        // the last notes time to finish before the balance is checked.
        run.run (sixteenth * 6);
        EXPECT_TRUE (run.silentAtEnd()) << "order " << c.order << " mode " << c.mode << ": a note hangs";
    }
}

TEST (NoteChainOrder, ChangingTheOrderReleasesSoundingNotes)
{
    ChainRun run;
    run.settings.chord = makeChordSettings (1.0f, std::array<float, 6> { 4, 7, 0, 0, 0, 0 }.data(), false);
    run.run (960, { { 10, { 0, 0x90, 60, 100 } } });
    EXPECT_FALSE (run.chain.orderChanged());
    ASSERT_EQ (run.balance[64], 1);

    run.settings.order = 3;
    run.out.clear();
    // This is exactly one block, because orderChanged reports the switch for the block that made
    // it. A longer run would read the flag after it had gone back to false.
    run.run (1440);
    EXPECT_TRUE (run.chain.orderChanged());
    std::set<int> released;
    for (const auto& [at, e] : run.out)
    {
        // The releases come at the start of the first block with the new order, although key 60 is
        // still down.
        EXPECT_EQ (at, 960);
        EXPECT_EQ (e.status, 0x80);
        released.insert (e.d1);
    }
    EXPECT_EQ (released, (std::set<int> { 60, 64, 67 }));
    EXPECT_TRUE (run.silentAtEnd());

    run.run (1920);
    EXPECT_FALSE (run.chain.orderChanged()) << "reported once";
    EXPECT_EQ (run.chain.chords.keys, 0) << "the chord stage forgot the key";

    run.run (2400, { { 2000, { 0, 0x90, 62, 100 } } });
    EXPECT_EQ (run.balance[62], 1);
    EXPECT_EQ (run.balance[66], 1) << "the new order plays on";
}

TEST (NoteChainOrder, ModulationSeesThePlayedKeys)
{
    NoteChain chain;
    chain.prepare (rate);
    NoteChainSettings s;
    s.chord = makeChordSettings (1.0f, std::array<float, 6> { 7, 0, 0, 0, 0, 0 }.data(), false);
    const auto in = buffer ({ { 0, 0x90, 60, 100 } });
    const auto& out = chain.process (in, 256, s, {});
    EXPECT_EQ (noteOns (out), (std::vector<int> { 60, 67 }));
    // With no arpeggiator running, modulation gets the played key 60 without the 67 that the chord
    // added.
    EXPECT_EQ (noteOns (chain.modulationMidi()), (std::vector<int> { 60 }));

    NoteChain arpAfter;
    arpAfter.prepare (rate);
    s.order = 3; // CHORD > SCALE > ARP
    s.arp.on = 1;
    s.arp.mode = arp::modeChordTrigger;
    const auto& arpOut = arpAfter.process (in, 256, s, {});
    EXPECT_EQ (noteOns (arpOut), (std::vector<int> { 60, 67 }));
    // The addresses are compared, so this asks for the output buffer itself and not for another
    // one with equal events.
    EXPECT_EQ (&arpAfter.modulationMidi(), &arpOut) << "the arpeggiator after the chord rewrote the notes";
}

TEST (NoteChainSettingsTest, ArpSettingsFromParameters)
{
    ArpParameterValues v;
    auto s = makeArpSettings (v, nullptr, false);
    EXPECT_EQ (s.on, 0);
    EXPECT_EQ (s.division, 28) << "a missing rate is the straight 1/16";
    EXPECT_EQ (s.octaves, 1);
    EXPECT_FLOAT_EQ (s.gate, 0.6f);

    v.on = 1.0f;
    v.rate = 20.0f;
    v.octaves = 2.0f;
    v.gate = 0.7f;
    v.swing = 0.2f;
    v.latch = 0.7f;
    // Offsets for rate, octaves, gate and swing, in that order. Gate starts at 0.7 and swing at
    // 0.2; both are pushed past their range and stop at 1 and 0.
    const float up[4] = { 1.0f, 0.5f, 0.5f, -0.5f };
    s = makeArpSettings (v, up, false);
    EXPECT_EQ (s.on, 1);
    EXPECT_EQ (s.division, 41) << "+1 moves 41 places toward the short end, clamped";
    EXPECT_EQ (s.octaves, 4) << "2 + 1.5 rounds to 4";
    EXPECT_FLOAT_EQ (s.gate, 1.0f);
    EXPECT_FLOAT_EQ (s.swing, 0.0f);
    EXPECT_EQ (s.latch, 1);
    const float down[4] = { -0.1f, 0.0f, 0.0f, 0.0f };
    EXPECT_EQ (makeArpSettings (v, down, false).division, 16) << "20 - 4.1 rounds to 16";
    EXPECT_EQ (makeArpSettings (v, nullptr, true).on, 0) << "per-note channels switch it off";

    // Intervals round to the nearest whole semitone, so -7.6 becomes -8, and 99 is limited to 24.
    const float ivs[6] = { 4.4f, -7.6f, 0, 99, 0, 0 };
    const auto chord = makeChordSettings (1.0f, ivs, false);
    EXPECT_EQ (chord.intervals[0], 4);
    EXPECT_EQ (chord.intervals[1], -8);
    EXPECT_EQ (chord.intervals[3], 24);
    EXPECT_EQ (makeChordSettings (1.0f, ivs, true).on, 0);
}

TEST (NoteChainSettingsTest, TransportOfASubBlock)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (120.0);
    info.setPpqPosition (8.0);
    info.setIsPlaying (true);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
    // The offset of 256 samples moves the position by 256 / 24000 = 0.010667 quarter notes. Beats
    // per bar are counted in quarter notes too, so 6/8 gives 6 * 4 / 8 = 3.
    const auto third = transportFromPlayHead (info, 256, 48000.0);
    EXPECT_NEAR (third.ppq, 8.0 + 256.0 * 120.0 / (48000.0 * 60.0), 1e-12);
    EXPECT_NEAR (third.ppq - 8.0, 0.010667, 1e-6);
    EXPECT_EQ (third.playing, 1);
    EXPECT_DOUBLE_EQ (third.beatsPerBar, 3.0);

    const auto none = transportFromPlayHead ({}, 256, 48000.0);
    EXPECT_EQ (none.playing, 0);
    EXPECT_EQ (none.bpm, 0.0);
    EXPECT_EQ (none.ppq, 0.0);
    EXPECT_EQ (none.beatsPerBar, 4.0);

    juce::AudioPlayHead::PositionInfo noPosition;
    noPosition.setIsPlaying (true);
    EXPECT_EQ (transportFromPlayHead (noPosition, 0, 48000.0).playing, 0) << "playing counts only with a position";
}

TEST (NoteChainSettingsTest, UserPatternFromTheFeed)
{
    handover::SeqFeed<arp::Pattern> feed;
    NoteChain chain;
    chain.prepare (rate);
    feed.write (arp::Pattern::fromText ("1 0"));
    chain.refreshUserPattern (feed);
    EXPECT_EQ (chain.userPattern().toText(), "1 0");

    NoteChainSettings s;
    s.arp.on = 1;
    s.arp.mode = arp::modeUser;
    s.arp.gate = 0.5f;
    juce::MidiBuffer in = buffer ({ { 0, 0x90, 60, 100 }, { 0, 0x90, 64, 100 } });
    arp::Position pos;
    pos.playing = 1;
    pos.bpm = 120.0;
    std::vector<int> played;
    // 25 blocks of 480 samples make 12000, exactly two sixteenths, so two notes are expected. The
    // pattern counts the held keys from 0 at the lowest, so "1 0" plays 64 and then 60.
    for (int block = 0; block < 25; ++block)
    {
        pos.ppq = block * 480 * 120.0 / (rate * 60.0);
        for (int n : noteOns (chain.process (in, 480, s, pos)))
            played.push_back (n);
        // The keys go in with the first block, and the chain keeps them held through the empty
        // ones that follow.
        in.clear();
    }
    EXPECT_EQ (played, (std::vector<int> { 64, 60 }));
}

TEST (NoteChainScale, SnapDropAndSharedNotesThroughTheChain)
{
    struct Case
    {
        int mode;
        std::vector<Ev> in;
        std::vector<int> ons, offs;
    };
    // When key 60 already sounds, 61 snaps onto it without a second note-on, and releasing 61
    // sends no note-off while key 60 is down. In the last case the note ends at position 6 with
    // key 60. A dropped key has its release dropped as well.
    const Case cases[] = {
        { scaleModeSnap, { { 0, 0x90, 61, 100 }, { 9, 0x80, 61, 0 } }, { 60 }, { 60 } },
        { scaleModeDrop, { { 0, 0x90, 61, 100 }, { 9, 0x80, 61, 0 } }, {}, {} },
        { scaleModeSnap, { { 0, 0x90, 60, 100 }, { 1, 0x90, 61, 100 }, { 5, 0x80, 61, 0 } }, { 60 }, {} },
        { scaleModeSnap, { { 0, 0x90, 60, 100 }, { 1, 0x90, 61, 100 }, { 5, 0x80, 61, 0 }, { 6, 0x80, 60, 0 } }, { 60 }, { 60 } },
    };
    for (const auto& c : cases)
    {
        // The third case ends with key 60 still down, so a shared chain would begin the fourth
        // with that note already sounding.
        NoteChain chain;
        chain.prepare (rate);
        NoteChainSettings s;
        s.scale = ScaleLock::fromParameters (1.0f, 0, 0, (float) c.mode, nullptr);
        juce::MidiBuffer in;
        for (const auto& e : c.in)
            add (in, e.pos, e.status, e.d1, e.d2);
        const auto& out = chain.process (in, 64, s, {});
        EXPECT_EQ (noteOns (out), c.ons) << "mode " << c.mode << " events " << c.in.size();
        EXPECT_EQ (noteOffs (out), c.offs) << "mode " << c.mode << " events " << c.in.size();
    }
}
