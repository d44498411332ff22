#include "engine/fx/FxMappings.h"
#include "engine/fx/UnitLifecycle.h"
#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

namespace
{
using varn::test::Harness;
namespace fxtype = palix::fxtype;

juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }

// The normalised value of an FX slot type (26 choices).
float typeValue (int type) { return (float) type / 25.0f; }

void setSlot (Harness& h, int position, int type, std::initializer_list<std::pair<int, float>> values = {})
{
    const auto prefix = "fx." + juce::String (position) + ".";
    ASSERT_TRUE (h.setNormalised (prefix + "type", typeValue (type)));
    for (const auto& [k, v] : values)
        ASSERT_TRUE (h.setNormalised (prefix + "p" + juce::String (k), v));
}

// A DELAY on slot 0 and the first section filter at a lowered cut-off: a patch that
// runs the graph, a filter and a heap unit.
void setBusyPatch (Harness& h)
{
    setSlot (h, 0, fxtype::delay, { { 0, 0.3f } });
    ASSERT_TRUE (h.setNormalised ("filter.0.cutoff", 0.5f));
    h.processor().prepareFxSlotResources();
}
} // namespace

//==============================================================================
TEST (FxRackDriving, SnapshotAliasesTypesAndSnapsTunedNotes)
{
    struct Case
    {
        const char* what;
        int type;
        std::vector<std::pair<int, float>> values;
        int expectedType;
        bool expectedOn;
        std::vector<std::pair<int, float>> expected;
    };
    const Case cases[] = {
        { "LIMITER plays as COMPRESSION", fxtype::limiter, { { 0, 0.4f }, { 1, 0.7f } }, fxtype::compression, true,
          { { 0, 0.7f }, { 1, 1.0f }, { 2, 0.0f }, { 3, 0.7f }, { 4, 0.0f }, { 5, 0.5f } } },
        { "RINGMOD is an empty slot", fxtype::ringmod, {}, fxtype::none, false, {} },
        { "CONVOLUTION plays as REVERB in its IR algorithm", fxtype::convolution, { { 5, 0.2f } }, fxtype::reverb, true,
          { { 5, 0.9f } } },
        { "SATURATOR plays as DISTORTION", fxtype::saturator, { { 2, 0.3f }, { 9, 0.8f } }, fxtype::distortion, true,
          { { 1, 0.3f }, { 2, 11.0f / 14.0f }, { 4, 0.0f }, { 5, 1.0f }, { 9, 0.0f } } },
        { "PITCH with p4 above 0.5 plays as FREQSHIFT", fxtype::pitch, { { 4, 0.7f } }, fxtype::freqshift, true,
          { { 4, 0.7f } } },
        { "PITCH with p4 at 0.5 stays PITCH", fxtype::pitch, { { 4, 0.5f } }, fxtype::pitch, true, {} },
        { "TUNED resonator NOTE snaps to n = 38", fxtype::resonator, { { 7, 0.31f }, { 9, 0.0f } }, fxtype::resonator,
          true, { { 7, (38.0f - 11.5f) / 85.0f } } },
        { "FREE resonator NOTE is left alone", fxtype::resonator, { { 7, 0.31f }, { 9, 1.0f } }, fxtype::resonator, true,
          { { 7, 0.31f } } },
        { "NONE is off", fxtype::none, {}, fxtype::none, false, {} },
    };

    for (const auto& c : cases)
    {
        Harness h (48000.0, 512);
        auto& p = h.processor();
        ASSERT_TRUE (h.setNormalised ("fx.3.type", typeValue (c.type)));
        for (const auto& [k, v] : c.values)
            ASSERT_TRUE (h.setNormalised ("fx.3.p" + juce::String (k), v));
        p.buildFxSlotSnapshot();
        const auto& r = p.fxSnapshot[3];
        EXPECT_EQ (r.type, c.expectedType) << c.what;
        EXPECT_EQ (r.on, c.expectedOn) << c.what;
        EXPECT_FLOAT_EQ (r.mix, 0.5f) << c.what;
        for (const auto& [k, v] : c.expected)
            EXPECT_NEAR (r.values[(size_t) k], v, 1.0e-6f) << c.what << " p" << k;
    }
}

TEST (FxRackDriving, SlotSwitchedOffOrSyncedReachesTheSnapshot)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setSlot (h, 2, fxtype::chorus);
    ASSERT_TRUE (h.setNormalised ("fx.2.on", 0.0f));
    ASSERT_TRUE (h.setNormalised ("fx.2.sync", 1.0f));
    ASSERT_TRUE (h.setNormalised ("fx.2.mix", 0.25f));
    p.buildFxSlotSnapshot();
    EXPECT_EQ (p.fxSnapshot[2].type, fxtype::chorus);
    EXPECT_FALSE (p.fxSnapshot[2].on);
    EXPECT_TRUE (p.fxSnapshot[2].sync);
    EXPECT_FLOAT_EQ (p.fxSnapshot[2].mix, 0.25f);
}

TEST (FxRackDriving, NothingIsHandedOverWhileAnFxEditIsOpen)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    h.render (512);
    setSlot (h, 0, fxtype::delay);

    p.fxEditSeq.store (1); // an edit scope is open
    h.render (1024);
    EXPECT_EQ (p.fxRack.getSlot (p.fxRack.slotAtPosition (0)).type, fxtype::none);

    p.fxEditSeq.store (2); // closed
    h.render (512);
    EXPECT_EQ (p.fxRack.getSlot (p.fxRack.slotAtPosition (0)).type, fxtype::delay);
}

TEST (FxRackDriving, UnitsAreMadeForTheSlotThatPlaysThePosition)
{
    struct Case
    {
        int type;
        float p4;
        uint32_t unit;
    };
    const Case cases[] = {
        { fxtype::delay, 0.5f, palix::fx::unitDelay },
        { fxtype::convolution, 0.5f, palix::fx::unitReverb },
        { fxtype::chorus, 0.5f, palix::fx::unitChorus },
        { fxtype::filter, 0.5f, palix::fx::unitFilter },
    };
    for (const auto& c : cases)
    {
        Harness h (48000.0, 512);
        auto& p = h.processor();
        // Position 4 is played by rack slot 9 and the other way round.
        p.fxSlotOrder[4].store (9);
        p.fxSlotOrder[9].store (4);
        setSlot (h, 4, c.type, { { 4, c.p4 } });
        p.prepareFxSlotResources();
        EXPECT_NE (p.fxRack.getSlot (9).units.get (c.unit), nullptr) << c.type;
        EXPECT_EQ (p.fxRack.getSlot (4).units.get (c.unit), nullptr) << c.type;
    }
}

TEST (FxRackDriving, PrepareMakesTheUnitsOfStoredTypes)
{
    PALIXAudioProcessor p;
    EXPECT_TRUE (p.fxRack.isPrepared()); // constructed as if prepared for 44100 Hz, 512
    EXPECT_EQ (p.fxRack.getSampleRate(), 44100.0);
    EXPECT_EQ (p.fxRack.getTailLength(), 264600);
    EXPECT_EQ (p.fxRack.getMaximumChunk(), 512);

    p.parameters.getParameter ("fx.0.type")->setValueNotifyingHost (typeValue (fxtype::delay));
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.fxRack.getSampleRate(), 96000.0);
    EXPECT_EQ (p.fxRack.getMaximumChunk(), 256);
    EXPECT_NE (p.fxRack.getSlot (0).units.delay(), nullptr);
}

//==============================================================================
TEST (FxRackDriving, ChunkInvariance)
{
    // One 1000-frame host block (the rack runs it as 512 + 488) against host blocks of
    // 512 and 488.
    Harness whole (48000.0, 512), split (48000.0, 512);
    setBusyPatch (whole);
    setBusyPatch (split);
    const std::vector<varn::test::Event> notes = { { 10, noteOn (48) }, { 300, noteOn (55) } };

    juce::AudioBuffer<float> a (2, 8000), b (2, 8000);
    for (int pos = 0; pos < 8000; pos += 1000)
    {
        auto block = whole.render (1000, pos == 0 ? notes : std::vector<varn::test::Event> {}, 1000);
        auto first = split.render (512, pos == 0 ? notes : std::vector<varn::test::Event> {}, 512);
        auto second = split.render (488, {}, 488);
        for (int ch = 0; ch < 2; ++ch)
        {
            a.copyFrom (ch, pos, block, ch, 0, 1000);
            b.copyFrom (ch, pos, first, ch, 0, 512);
            b.copyFrom (ch, pos + 512, second, ch, 0, 488);
        }
    }
    ASSERT_GT (varn::test::peak (a), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8000; ++i)
            ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1.0e-6f) << ch << ":" << i;
}

TEST (FxRackDriving, NoAllocationAfterTheFirstBlock)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setBusyPatch (h);
    ASSERT_TRUE (h.setNormalised ("filter.1.on", 1.0f));
    p.fxVisualsOn.store (true);
    h.render (2048, { { 0, noteOn (60) }, { 700, noteOn (67) } });
    EXPECT_EQ (h.allocationsInLastRender(), 0u);

    ASSERT_TRUE (h.setNormalised ("filter.0.cutoff", 0.3f)); // filter recomputed
    ASSERT_TRUE (h.setNormalised ("fx.stack2.on", 0.0f));    // a stack fades out
    h.render (2048, { { 100, juce::MidiMessage::noteOff (1, 60) } });
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

TEST (FxRackDriving, SectionFiltersAreRecomputedOnlyOnChange)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    h.render (512);
    const auto before = p.fxFilterUpdates;
    h.render (2048);
    EXPECT_EQ (p.fxFilterUpdates, before);

    ASSERT_TRUE (h.setNormalised ("filter.1.res", 0.4f));
    h.render (1024);
    EXPECT_EQ (p.fxFilterUpdates[0], before[0]);
    EXPECT_EQ (p.fxFilterUpdates[1], before[1] + 1);

    p.reset(); // the engine reset forces both
    h.render (512);
    EXPECT_EQ (p.fxFilterUpdates[0], before[0] + 1);
    EXPECT_EQ (p.fxFilterUpdates[1], before[1] + 2);
}

// The driving keeps what it works out from the parameters, the modulation sums and the
// played note from block to block; each of them that moves reaches the rack in the next
// block, also after a long stretch of blocks with nothing changed.
TEST (FxRackDriving, WhatTheDrivingKeepsFollowsEachOfItsInputs)
{
    Harness h (48000.0, 256);
    auto& p = h.processor();
    const auto steady = [&h] { h.render (256 * 80); }; // past the periodic full read
    ASSERT_TRUE (h.setNormalised ("filter.0.cutoff", 0.3f)); // room to move both ways
    h.render (256, { { 0, noteOn (60) } });
    steady();

    // A stack switched off starts fading.
    ASSERT_TRUE (h.setNormalised ("fx.stack0.on", 0.0f));
    h.render (256);
    EXPECT_LT (p.fxRack.getStackFade (0), 1.0f);
    steady();

    // A stack bound reaches the layout.
    ASSERT_TRUE (h.setNormalised ("fx.stackBound0", 3.0f / 30.0f));
    h.render (256);
    EXPECT_EQ (p.fxHandedBounds[0], 3);
    steady();

    // A routing cell: FX03 no longer reaches OUT, so its stack sleeps at once.
    ASSERT_FALSE (p.fxRack.isStackIdle (2));
    ASSERT_TRUE (h.setNormalised ("fx.g85", 0.0f));
    h.render (256);
    EXPECT_TRUE (p.fxRack.isStackIdle (2));
    steady();

    // The key tracking follows a newly played note: no parameter and no sum moved.
    ASSERT_TRUE (h.setNormalised ("filter.0.keytrack", 1.0f));
    h.render (256);
    steady();
    auto before = p.fxFilterUpdates;
    h.render (256, { { 0, noteOn (72) } });
    EXPECT_EQ (p.fxFilterUpdates[0], before[0] + 1);
    EXPECT_EQ (p.fxFilterUpdates[1], before[1]);
    steady();

    // A MOD generator on the cut-off moves the sums every block, and the filter with them.
    p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f }, false); // a triangle
    auto* row = new juce::DynamicObject();
    row->setProperty ("modIdx", 0);
    row->setProperty ("target", "filter.0.cutoff");
    row->setProperty ("depth", 0.2);
    row->setProperty ("bipolar", true);
    juce::Array<juce::var> rows;
    rows.add (juce::var (row));
    ASSERT_TRUE (p.setModAssignmentsFromVar (juce::var (rows)));
    h.render (256 * 4);
    before = p.fxFilterUpdates;
    h.render (256 * 8);
    EXPECT_GE (p.fxFilterUpdates[0], before[0] + 7);
    EXPECT_EQ (p.fxFilterUpdates[1], before[1]);
}

TEST (FxRackDriving, MonoOutputIsTheAverageOfTheRacksSides)
{
    // Two processors with the same history; one renders the last sub-block's buses in
    // stereo, the other into a single channel.
    Harness stereo (48000.0, 512), mono (48000.0, 512);
    for (auto* h : { &stereo, &mono })
    {
        ASSERT_TRUE (h->setNormalised ("op.A.pan", 0.1f)); // unequal sides
        ASSERT_TRUE (h->setNormalised ("filter.0.cutoff", 0.6f));
        h->render (2048, { { 0, noteOn (60) } });
    }
    juce::AudioBuffer<float> two (2, 512), one (1, 512);
    stereo.processor().driveFxRack (two, 512, {});
    mono.processor().driveFxRack (one, 512, {});
    ASSERT_GT (two.getMagnitude (0, 0, 512), 0.01f);
    ASSERT_GT (std::abs (two.getRMSLevel (0, 0, 512) - two.getRMSLevel (1, 0, 512)), 1.0e-4f);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (one.getSample (0, i), (two.getSample (0, i) + two.getSample (1, i)) * 0.5f, 1.0e-6f) << i;
}

//==============================================================================
TEST (FxRackDriving, KeyGateFeedsTheNoteInput)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    h.render (512);
    h.render (512, { { 100, noteOn (60) }, { 200, noteOn (64) } });
    ASSERT_EQ (p.getFxNoteInput().count, 2);
    EXPECT_EQ (p.getFxNoteInput().events[0].gate, 1);
    EXPECT_EQ (p.getFxNoteInput().events[0].samplePosition, 100);
    EXPECT_FALSE (p.getFxNoteInput().heldBefore);
    EXPECT_EQ (p.getFxNoteInput().afterChain.count, 2);
    EXPECT_EQ (p.getFxNoteInput().afterChain.notes[0], 64); // newest first

    h.render (512, { { 50, juce::MidiMessage::noteOff (1, 60) }, { 60, juce::MidiMessage::noteOff (1, 64) } });
    EXPECT_TRUE (p.getFxNoteInput().heldBefore);
    ASSERT_EQ (p.getFxNoteInput().count, 1); // the gate closes when the last key goes
    EXPECT_EQ (p.getFxNoteInput().events[0].gate, 0);

    p.reset();
    h.render (512);
    ASSERT_EQ (p.getFxNoteInput().count, 1);
    EXPECT_EQ (p.getFxNoteInput().events[0].reset, 1);
    EXPECT_EQ (p.getFxNoteInput().afterChain.count, 0);
}

//==============================================================================
namespace
{
using Frame = varn::fxfeed::SlotFeedFrame;

// The float members of a frame at their places in the float form the FX page reads; the flag (6),
// the meter kind (7) and the unit index (21) fill the other places.
const std::pair<int, float Frame::*> floatPlaces[] = {
    { 0, &Frame::inputLeft },   { 1, &Frame::inputRight },      { 2, &Frame::value1 },       { 3, &Frame::value2 },
    { 4, &Frame::value3 },      { 5, &Frame::value4 },          { 8, &Frame::outputLeft },   { 9, &Frame::outputRight },
    { 10, &Frame::fastInput },  { 11, &Frame::fastOutput },     { 12, &Frame::levelA },      { 13, &Frame::transientMeter },
    { 14, &Frame::band1 },      { 15, &Frame::band2 },          { 16, &Frame::band3 },       { 17, &Frame::lfoPhase },
    { 18, &Frame::degradeLevel }, { 19, &Frame::degradePhase }, { 20, &Frame::transientDisplay },
    { 22, &Frame::meanInput },  { 23, &Frame::meanOutput },
};

// Member by member: the bytes between members are no part of a frame.
void expectSameFrame (const Frame& a, const Frame& b)
{
    for (const auto& [place, member] : floatPlaces)
        EXPECT_EQ (a.*member, b.*member) << "the float at place " << place;
    EXPECT_EQ (a.input, b.input);
    EXPECT_EQ (a.output, b.output);
    EXPECT_EQ (a.flag, b.flag);
    EXPECT_EQ (a.meterKind, b.meterKind);
    EXPECT_EQ (a.unitIndex, b.unitIndex);
}
} // namespace

TEST (FxLiveBlock, FramesRoundTripThroughTheirFloatForm)
{
    static_assert (std::size (floatPlaces) + 3 == palix::fxFeedFrameFloats);

    // The frame lives in bytes that were something else before: what lies between its members
    // is whatever was there.
    alignas (Frame) unsigned char storage[sizeof (Frame)];
    std::memset (storage, 0xa5, sizeof (storage));
    auto& f = *new (storage) Frame;
    float value = 0.0f;
    for (const auto& [place, member] : floatPlaces)
        f.*member = (value += 0.05f);
    f.input = std::max (f.inputLeft, f.inputRight);
    f.output = std::max (f.outputLeft, f.outputRight);
    f.flag = true;
    f.meterKind = 3;
    f.unitIndex = 17;

    float w[palix::fxFeedFrameFloats];
    palix::packFeedFrame (f, w);
    for (const auto& [place, member] : floatPlaces)
        EXPECT_EQ (w[place], f.*member) << place;
    EXPECT_EQ (w[6], 1.0f);
    EXPECT_EQ (w[7], 3.0f);
    EXPECT_EQ (w[21], 17.0f);

    expectSameFrame (palix::unpackFeedFrame (w), f);

    // A reader never takes a broken index or kind from the floats.
    w[7] = std::numeric_limits<float>::quiet_NaN();
    w[21] = 45.0f;
    w[6] = 0.4f;
    const auto odd = palix::unpackFeedFrame (w);
    EXPECT_EQ (odd.meterKind, 0);
    EXPECT_EQ (odd.unitIndex, 29);
    EXPECT_FALSE (odd.flag);
    w[21] = -3.7f;
    EXPECT_EQ (palix::unpackFeedFrame (w).unitIndex, 0);
}

TEST (FxLiveBlock, PublishedWhileTheSlotsAreShown)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setSlot (h, 0, fxtype::delay);
    p.fxSlotOrder[0].store (6); // position 0 plays on rack slot 6
    p.fxSlotOrder[6].store (0);
    p.prepareFxSlotResources();

    const auto initial = p.fxLiveBlock.sequence();
    h.render (1024);
    EXPECT_EQ (p.fxLiveBlock.sequence(), initial) << "nothing is published while the visuals were never on";

    p.fxVisualsOn.store (true);
    h.render (4096, { { 0, noteOn (60) } });
    palix::FxLiveBlock block;
    ASSERT_TRUE (p.fxLiveBlock.read (block));
    EXPECT_GT (p.fxLiveBlock.sequence(), initial);
    EXPECT_EQ (block.visuals, 1);
    const auto first = palix::unpackFeedFrame (block.frames[0].data());
    EXPECT_EQ (first.unitIndex, 6);
    EXPECT_GT (first.input, 0.01f) << "the slot's input level is live";
    EXPECT_GT (first.output, 0.01f);
    EXPECT_EQ (palix::unpackFeedFrame (block.frames[6].data()).unitIndex, 0);
    EXPECT_EQ (palix::unpackFeedFrame (block.frames[1].data()).unitIndex, 1);

    // Switched off: one publication of empty frames, then nothing more.
    p.fxVisualsOn.store (false);
    h.render (512);
    ASSERT_TRUE (p.fxLiveBlock.read (block));
    EXPECT_EQ (block.visuals, 0);
    EXPECT_EQ (block.frames[0][0], 0.0f);
    const auto seq = p.fxLiveBlock.sequence();
    h.render (2048);
    EXPECT_EQ (p.fxLiveBlock.sequence(), seq);
}

// The first two words are the slot's input peaks: once the input stops they fall to
// nothing while a ringing unit's output goes on.
TEST (FxLiveBlock, InputPeaksFallWhileTheTailRings)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setSlot (h, 0, fxtype::reverb, { { 0, 1.0f }, { 1, 1.0f }, { 5, 0.0f } }); // HALL, longest
    p.prepareFxSlotResources();
    p.fxVisualsOn.store (true);
    h.render (4096, { { 0, noteOn (60) } });
    palix::FxLiveBlock block;
    ASSERT_TRUE (p.fxLiveBlock.read (block));
    EXPECT_GT (block.frames[0][0], 0.01f);
    EXPECT_GT (block.frames[0][1], 0.01f);

    h.render (120000, { { 0, juce::MidiMessage::noteOff (1, 60) } });
    ASSERT_TRUE (p.fxLiveBlock.read (block));
    EXPECT_EQ (block.frames[0][0], 0.0f);
    EXPECT_EQ (block.frames[0][1], 0.0f);
    EXPECT_GT (block.frames[0][8], 0.001f) << "the hall still rings";
    EXPECT_GT (block.frames[0][9], 0.001f);
    const auto frame = palix::unpackFeedFrame (block.frames[0].data());
    EXPECT_EQ (frame.input, 0.0f);
    EXPECT_GT (frame.output, 0.001f);
}

TEST (FxLiveBlock, NotPublishedFromAnInconsistentSnapshot)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setBusyPatch (h);
    p.fxVisualsOn.store (true);
    h.render (1024, { { 0, noteOn (60) } });
    const auto seq = p.fxLiveBlock.sequence();
    p.fxEditSeq.store (3);
    h.render (2048);
    EXPECT_EQ (p.fxLiveBlock.sequence(), seq);
    p.fxEditSeq.store (4);
    h.render (512);
    EXPECT_GT (p.fxLiveBlock.sequence(), seq);
}

TEST (FxRackDriving, HostResetClearsTheFxTails)
{
    // A short note into a DELAY with feedback, then a host reset while its echoes ring:
    // after the reset the echoes are gone; without it they go on.
    for (const bool reset : { false, true })
    {
        Harness h (48000.0, 512);
        auto& p = h.processor();
        setSlot (h, 0, fxtype::delay, { { 0, 0.2f }, { 1, 0.8f } }); // 17 ms, strong feedback
        ASSERT_TRUE (h.setNormalised ("env.A.amp.release", 0.0f));
        p.prepareFxSlotResources();
        h.render (4800, { { 0, noteOn (60) }, { 480, juce::MidiMessage::noteOff (1, 60) } });
        if (reset)
            p.reset();
        const auto after = h.render (4800);
        if (reset)
            EXPECT_LT (after.getMagnitude (0, 1024, 3776), 1.0e-6f);
        else
            EXPECT_GT (after.getRMSLevel (0, 1024, 3776), 1.0e-3f);
    }
}

// The snapshot is built again only when something it is made of changed; every change
// (a value, the on switch, the type) still reaches the next block's snapshot.
TEST (FxRackDriving, SnapshotFollowsEveryChangeOfItsInputsBlockByBlock)
{
    Harness h (48000.0, 256);
    auto& p = h.processor();
    setSlot (h, 1, fxtype::chorus);
    h.render (256);
    EXPECT_EQ (p.fxSnapshot[1].type, fxtype::chorus);
    EXPECT_TRUE (p.fxSnapshot[1].on);
    const float before = p.fxSnapshot[1].values[2];

    // Nothing changed: the next block keeps it as it is.
    h.render (256);
    EXPECT_EQ (p.fxSnapshot[1].values[2], before);

    ASSERT_TRUE (h.setNormalised ("fx.1.p2", 0.8125f));
    h.render (256);
    EXPECT_FLOAT_EQ (p.fxSnapshot[1].values[2], 0.8125f);

    ASSERT_TRUE (h.setNormalised ("fx.1.on", 0.0f));
    h.render (256);
    EXPECT_FALSE (p.fxSnapshot[1].on);

    setSlot (h, 1, fxtype::phaser);
    h.render (256);
    EXPECT_EQ (p.fxSnapshot[1].type, fxtype::phaser);

    // Long at rest (the parameters are then not read every block), a change still
    // reaches the next block.
    h.render (256 * 100);
    ASSERT_TRUE (h.setNormalised ("fx.1.p2", 0.25f));
    h.render (256);
    EXPECT_FLOAT_EQ (p.fxSnapshot[1].values[2], 0.25f);
}

// A block that starts while a knob's change is on its way (counted by a listener of the
// parameter before the value the audio thread reads was stored) does not swallow the
// change: the next block hears it.
TEST (FxRackDriving, AChangeCaughtHalfwayReachesTheNextBlock)
{
    Harness h (48000.0, 256);
    auto& p = h.processor();
    setSlot (h, 1, fxtype::chorus);
    h.render (256);
    const float before = p.fxSnapshot[1].values[2];
    ASSERT_NE (before, 0.8125f);

    // A block runs from inside the change, after the processor's own parameter listener
    // and before the value tree stored the value.
    struct Probe : juce::AudioProcessorParameter::Listener
    {
        Harness& harness;
        bool ran = false;
        explicit Probe (Harness& hh) : harness (hh) {}
        void parameterValueChanged (int, float) override
        {
            if (! std::exchange (ran, true))
                harness.render (256);
        }
        void parameterGestureChanged (int, bool) override {}
    } probe (h);
    juce::AudioProcessorParameter* param = nullptr;
    for (auto* q : p.getParameters())
        if (auto* rp = dynamic_cast<juce::RangedAudioParameter*> (q); rp != nullptr && rp->getParameterID() == "fx.1.p2")
            param = rp;
    ASSERT_NE (param, nullptr);
    param->removeListener (&p.fxGestureWatch);
    param->addListener (&probe);
    param->addListener (&p.fxGestureWatch); // called first: listeners run newest first

    ASSERT_TRUE (h.setNormalised ("fx.1.p2", 0.8125f));
    ASSERT_TRUE (probe.ran);
    EXPECT_EQ (p.fxSnapshot[1].values[2], before) << "the block inside the change still has the old value";
    h.render (256);
    EXPECT_FLOAT_EQ (p.fxSnapshot[1].values[2], 0.8125f);
    param->removeListener (&probe);
}
