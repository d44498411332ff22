// The processor's side of the FX feed and of KEY modulation: the feed is prepared with
// the processor and counts its blocks, the FX page's scope requests reach the rack by
// slot, the key gate reaches the rack's trigger list, and semitone modulation moves
// the slot values the rack plays.
#include "engine/fx/FxMappings.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using varn::test::Harness;
namespace fxtype = palix::fxtype;

// Maps a type number onto the normalised range of the type parameter, with 25 as its top: type 1
// gives 1 / 25 = 0.04.
float typeValue (int type) { return (float) type / 25.0f; }

// Index of parameter k of slot s in the modulation arrays. A slot takes 11 entries, counted from
// 70, so parameter 1 of slot 3 sits at 70 + 33 + 1 = 104.
constexpr int slotParamDest (int s, int k) { return 70 + 11 * s + k; }
} // namespace

//==============================================================================
TEST (FxKeyModulation, SemitoneShiftsMoveTheSnapshotValues)
{
    struct Case
    {
        const char* what;
        int type;
        std::vector<std::pair<int, float>> values; // normalised parameter values
        bool sync;
        int k;              // the parameter carrying the shift
        float linear;       // its linear modulation
        float semitones;
        float expected;     // the value the rack plays
        float live;         // what the FX page's ring shows as its modulation
    };
    // On the NOTE scale 0.31 is 0.31 * 85 + 11.5 = 37.85, which snaps to 38. This is the
    // normalised place of 38, about 0.3118, and the octave is added to it rather than to the raw
    // 0.31.
    const float tunedBase = (38.0f - 11.5f) / 85.0f;
    const float halfTime = [] {
        // the DELAY TIME value whose time is half that of 0.5
        const float t = palix::fx::delayTimeSeconds (0.5f) * 0.5f;
        // Inverts time = 0.001 + 1.999 * x^3. The value 0.5 gives 0.250875 s, half of that is
        // 0.1254375 s, and the cube root brings it back to about 0.3963, so the ring shows about
        // -0.104.
        return std::cbrt ((t - 0.001f) / 1.999f);
    }();
    // An octave of cutoff is 1 / log2 (1000), about 0.1003, so 0.5 + 0.1 + 0.1003 gives 0.7003.
    // The frequency shift grows with the square of the distance from the centre, so doubling it
    // stretches that distance by the root of two: 0.75 lies 0.25 out, the octave 0.3536 out, at
    // 0.8536.
    const Case cases[] = {
        { "DELAY TIME up an octave halves the time", fxtype::delay, { { 0, 0.5f } }, false, 0, 0.0f, 12.0f, halfTime,
          halfTime - 0.5f },
        { "a synced DELAY TIME takes no shift", fxtype::delay, { { 0, 0.5f } }, true, 0, 0.0f, 12.0f, 0.5f, 0.0f },
        { "FILTER CUTOFF: linear modulation, then the octave rule", fxtype::filter, { { 1, 0.5f } }, false, 1, 0.1f,
          12.0f, 0.6f + 1.0f / std::log2 (1000.0f), 0.1f + 1.0f / std::log2 (1000.0f) },
        { "TUNED resonator NOTE shifts from its snapped note", fxtype::resonator, { { 7, 0.31f }, { 9, 0.0f } }, false, 7,
          0.0f, 12.0f, tunedBase + 12.0f / 85.0f, 12.0f / 85.0f },
        { "PITCH in frequency-shift mode follows the FREQSHIFT rules", fxtype::pitch, { { 0, 0.75f }, { 4, 0.7f } },
          false, 0, 0.0f, 12.0f, 0.5f + 0.5f * std::sqrt (0.5f), 0.5f * std::sqrt (0.5f) - 0.25f },
        { "LIMITER plays with rewritten values and takes no shift", fxtype::limiter, { { 2, 0.4f } }, false, 2, 0.0f,
          12.0f, 0.0f, 0.0f },
        { "a parameter without a KEY rule keeps its linear value", fxtype::delay, { { 1, 0.3f } }, false, 1, 0.2f, 12.0f,
          0.5f, 0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so no type, sync or parameter value carries over from the
        // case before.
        Harness h (48000.0, 512);
        auto& p = h.processor();
        ASSERT_TRUE (h.setNormalised ("fx.3.type", typeValue (c.type)));
        ASSERT_TRUE (h.setNormalised ("fx.3.sync", c.sync ? 1.0f : 0.0f));
        for (const auto& [k, v] : c.values)
            ASSERT_TRUE (h.setNormalised ("fx.3.p" + juce::String (k), v));

        // All entries but the one under test stay zero, so a shift read from a wrong index shows
        // up as a missing modulation.
        std::vector<float> linear (753, 0.0f), semitones (753, 0.0f);
        linear[(size_t) slotParamDest (3, c.k)] = c.linear;
        semitones[(size_t) slotParamDest (3, c.k)] = c.semitones;
        p.fxModInput.linear = linear.data();
        p.fxModInput.semitones = semitones.data();
        p.buildFxSlotSnapshot();
        // The input holds raw pointers into vectors that end with this iteration, before the
        // harness does, so it is cleared as soon as the snapshot is built.
        p.fxModInput = {};

        const auto& r = p.fxSnapshot[3];
        EXPECT_NEAR (r.values[(size_t) c.k], c.expected, 2.0e-5f);

        // The live values sit one entry further on than the slot values: parameter k is at k + 1.
        // They hold the modulation alone, so the snap of NOTE from 0.31 to 0.3118 is not part of
        // them.
        EXPECT_NEAR (r.liveModulation[(size_t) c.k + 1], c.live, 2.0e-5f);
    }
}

// The edit sequence is even while no edit is open and odd during one. Here 6 lets both blocks of
// the 1024 samples publish and comes back as the stamp, while 7 holds the generation where it was.
TEST (FxKeyModulation, LiveModulationIsPublishedWithItsEditSequence)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    ASSERT_TRUE (h.setNormalised ("fx.0.type", typeValue (fxtype::delay)));
    p.fxEditSeq.store (6);
    const int before = p.getLiveFxGeneration();
    h.render (1024);
    EXPECT_EQ (p.getLiveFxGeneration() - before, 2) << "once a block while no edit is open";

    // Filled with ones, so the zeros checked below can only come from the read itself.
    std::vector<float> live (PALIXAudioProcessor::numFxSlots * PALIXAudioProcessor::numLiveFxValues, 1.0f);
    int stamp = -1;
    ASSERT_TRUE (p.readLiveFxValues (live.data(), stamp));
    EXPECT_EQ (stamp, 6);
    for (float v : live)
        ASSERT_EQ (v, 0.0f) << "no modulation row";

    p.fxEditSeq.store (7); // an edit is open: nothing is published
    h.render (512);
    EXPECT_EQ (p.getLiveFxGeneration() - before, 2);
}

//==============================================================================
TEST (FxFeedDriving, FeedIsPreparedWithTheProcessorAndCountsRackBlocks)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    EXPECT_FLOAT_EQ (p.fxFeed.getSampleRate(), 48000.0f);

    // One block is rendered before the count is taken, so the difference covers just the 1024 /
    // 512 = 2 blocks that follow.
    h.render (512);
    const auto before = p.fxFeed.getBlockCounter();
    h.render (1024);
    EXPECT_EQ (p.fxFeed.getBlockCounter() - before, 2u);

    // Preparing again must carry the new rate into the feed, not only the first preparation.
    p.prepareToPlay (96000.0, 256);
    EXPECT_FLOAT_EQ (p.fxFeed.getSampleRate(), 96000.0f);
}

// The request mask has one bit per page position, while the feed counts per rack slot. Swapping 4
// and 9 keeps the two apart: bit 4 must make slot 9 write, and slot 4 must stay at zero.
TEST (FxFeedDriving, ScopeRequestsReachTheSlotThatPlaysThePosition)
{
    struct Case
    {
        const char* what;
        bool visuals;
        bool requested;
        int slotMode; // 0 follows the page, 3 switches the position's visuals off
        bool written;
    };
    const Case cases[] = {
        { "requested while the page shows the slots", true, true, 0, true },
        { "a request beats the position's visuals-off switch", true, true, 3, true },
        { "not requested", true, false, 0, false },
        { "the page is hidden", false, true, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h (48000.0, 512);
        auto& p = h.processor();
        // Position 4 is played by rack slot 9 and the other way round.
        p.fxSlotOrder[4].store (9);
        p.fxSlotOrder[9].store (4);
        ASSERT_TRUE (h.setNormalised ("fx.4.type", typeValue (fxtype::phaser)));
        p.setFxVisualsSlotMode (4, c.slotMode);
        p.fxVisualsOn.store (c.visuals);
        p.fxScopeRequestMask.store (c.requested ? (uint64_t { 1 } << 4) : 0);

        h.render (512); // the layout is handed over
        // Read after the hand-over block, so that the difference covers only the 2048 samples
        // rendered under the new layout.
        const auto start = p.fxFeed.getScopeWritten (9);
        h.render (2048);
        EXPECT_EQ (p.fxFeed.getScopeWritten (9) - start, c.written ? 2048u : 0u);
        EXPECT_EQ (h.allocationsInLastRender(), 0u);
        EXPECT_EQ (p.fxFeed.getScopeWritten (4), 0u) << "the feed is indexed by rack slot";
    }
}

// Each render here is exactly one block of 512, because the rack's trigger list describes the
// latest block only. The gate before is the state at the block's start: false in the first block,
// true in the second as no note-off was sent.
TEST (FxFeedDriving, KeyGateEventsAndHeldNotesReachTheRack)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    h.render (512, { { 100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) },
                     { 300, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 64) } });
    ASSERT_EQ (p.fxRack.getTriggerCount(), 2);
    EXPECT_EQ (p.fxRack.getTriggers()[0].samplePosition, 100);
    EXPECT_EQ (p.fxRack.getTriggers()[0].gate, 1);
    EXPECT_NEAR (p.fxRack.getTriggers()[1].level, 64.0f / 127.0f, 1e-6f);
    EXPECT_FALSE (p.fxRack.getTriggerGateBefore());
    EXPECT_EQ (p.fxRack.getNoteContext().afterChain.count, 2);
    // Key 67 is both the later and the higher of the two, so this check holds for either way of
    // ordering the notes.
    EXPECT_EQ (p.fxRack.getNoteContext().afterChain.notes[0], 67);

    h.render (512);
    EXPECT_EQ (p.fxRack.getTriggerCount(), 0) << "a block without notes has no events";
    EXPECT_TRUE (p.fxRack.getTriggerGateBefore()) << "the keys are still held";
}

// Each type with heap units has bits that no other listed type shares, and REVERB has two (2 | 4 =
// 6). Types without such units give 0, and so does a number outside the range, here -4.
TEST (FxChainPublication, HeapUnitsOfEachType)
{
    struct Case
    {
        int type;
        juce::uint32 bits;
    };
    for (const auto c : { Case { fxtype::none, 0 }, Case { fxtype::delay, 1 }, Case { fxtype::reverb, 2 | 4 },
                          Case { fxtype::chorus, 16 }, Case { fxtype::phaser, 0 }, Case { fxtype::flanger, 32 },
                          Case { fxtype::filter, 64 }, Case { fxtype::pitch, 8 }, Case { fxtype::freqshift, 0 },
                          Case { fxtype::stutter, 128 }, Case { fxtype::resonator, 256 }, Case { fxtype::eq, 0 },
                          Case { -4, 0 } })
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (PALIXAudioProcessor::resourceFlagsOfType (c.type), c.bits);
    }
}
