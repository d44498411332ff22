// When the rack gets the units of a new FX type, when an FX edit holds the hand-over back,
// and the live values the editor reads: the modulation of every destination and the
// section filters' scope.
#include "engine/fx/FxMappings.h"
#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using varn::test::Harness;
namespace fxtype = palix::fxtype;

float typeValue (int type) { return (float) type / 25.0f; }

juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }

// Runs `fn` on a thread of its own, as a host's audio or automation thread would.
template <typename Fn>
void onAnotherThread (Fn&& fn)
{
    std::thread t (std::forward<Fn> (fn));
    t.join();
}

juce::var row (int source, const char* target, double depth, bool bipolar = false)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", bipolar);
    return juce::var (o);
}
} // namespace

//==============================================================================
TEST (FxUnitsInTime, ATypePickedOnTheMessageThreadGetsItsUnitsAtOnce)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    ASSERT_TRUE (h.setNormalised ("fx.3.type", typeValue (fxtype::chorus)));
    EXPECT_NE (p.getFxSlotUnit (3).units.chorus(), nullptr);

    // A type written by the processor's own layout move waits for the move's closing scope.
    p.fxSlotMoveActive.store (true);
    ASSERT_TRUE (h.setNormalised ("fx.4.type", typeValue (fxtype::flanger)));
    EXPECT_EQ (p.getFxSlotUnit (4).units.flanger(), nullptr);
    p.fxSlotMoveActive.store (false);
}

TEST (FxUnitsInTime, AnOfflineRenderPlaysAnAutomatedTypeInTheSameBlock)
{
    // The same note through slot 0 (mix 1, a short delay); the type arrives before the
    // fifth block: from the host's automation on the render thread, from the editor on
    // the message thread, or not at all.
    enum class Arrival { automation, editor, never };
    const auto bounce = [] (Arrival arrival)
    {
        Harness h (48000.0, 512);
        auto& p = h.processor();
        h.setNormalised ("fx.0.mix", 1.0f);
        h.setNormalised ("fx.0.p0", 0.3f);
        p.setNonRealtime (true);
        juce::AudioBuffer<float> block;
        onAnotherThread ([&] { h.render (2048, { { 0, noteOn (60) } }); });
        if (arrival == Arrival::editor)
            h.setNormalised ("fx.0.type", typeValue (fxtype::delay));
        onAnotherThread ([&]
        {
            if (arrival == Arrival::automation)
                h.setNormalised ("fx.0.type", typeValue (fxtype::delay));
            block = h.render (512);
        });
        p.setNonRealtime (false);
        return block;
    };

    const auto automated = bounce (Arrival::automation);
    const auto edited = bounce (Arrival::editor);
    const auto dry = bounce (Arrival::never);
    ASSERT_GT (varn::test::peak (dry), 0.01f);

    float fromDry = 0.0f, fromEdited = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            fromDry = juce::jmax (fromDry, std::abs (automated.getSample (ch, i) - dry.getSample (ch, i)));
            fromEdited = juce::jmax (fromEdited, std::abs (automated.getSample (ch, i) - edited.getSample (ch, i)));
        }
    EXPECT_GT (fromDry, 0.01f) << "the new type played dry";
    EXPECT_EQ (fromEdited, 0.0f) << "the automated type was late";
}

//==============================================================================
TEST (FxEditSequence, AnEditBetweenModulationAndRackHoldsTheHandOverForOneSubBlock)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    h.render (1024);
    int generation = p.getLiveFxGeneration();
    h.render (512);
    ASSERT_EQ (p.getLiveFxGeneration(), generation + 1) << "every sub-block hands over";
    generation = p.getLiveFxGeneration();

    // An FX edit opens and closes while the voices render: after the modulation step
    // took the sequence over, before the rack reads it.
    bool editNow = true;
    p.onBlockRendered = [&]
    {
        if (editNow)
            p.fxEditSeq.fetch_add (2);
        editNow = false;
    };
    h.render (512);
    EXPECT_EQ (p.getLiveFxGeneration(), generation) << "handed over against an edit it had not seen";
    h.render (512);
    EXPECT_EQ (p.getLiveFxGeneration(), generation + 1);
    p.onBlockRendered = nullptr;
}

//==============================================================================
TEST (LiveModulation, EveryDestinationsOffsetReachesTheEditor)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    juce::Array<juce::var> rows;
    rows.add (row (palix::modsrc::wheel, "master.vol", 0.5));
    rows.add (row (palix::modsrc::key, "filter.0.cutoff", 1.0, true));
    ASSERT_TRUE (p.setModAssignmentsFromVar (rows));
    ASSERT_TRUE (h.setNormalised ("wheel.mod", 1.0f));
    h.render (2048, { { 0, noteOn (72) } });

    EXPECT_FLOAT_EQ (p.getDestinationModValue ("master.vol"), 0.5f);
    EXPECT_EQ (p.getDestinationModValue ("op.A.level"), 0.0f);
    EXPECT_EQ (p.getDestinationModValue ("no.such.parameter"), 0.0f);
    EXPECT_EQ (p.getDestinationModValue ({}), 0.0f);

    PALIXAudioProcessor::LiveModTable table;
    ASSERT_TRUE (p.liveModOffsets.read (table));
    for (int d = 0; d < palix::kModDestinations; ++d)
    {
        EXPECT_EQ (table.offsets[(size_t) d], p.getGlobalModulation()[(size_t) d]) << d;
        EXPECT_EQ (table.semitones[(size_t) d], p.modRoutes.keySums()[(size_t) d]) << d;
    }
    EXPECT_NE (table.semitones[(size_t) palix::moddest::filterCutoff], 0.0f);

    // Without rows the offsets fall back to 0 at the next block.
    ASSERT_TRUE (p.setModAssignmentsFromVar (juce::Array<juce::var>()));
    h.render (512);
    EXPECT_EQ (p.getDestinationModValue ("master.vol"), 0.0f);
}

TEST (FilterScope, TheListenedFilterFillsTheAnalyserRing)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    auto& scope = p.getFilterScope();
    EXPECT_EQ (p.newestNoteNumber.load(), 60) << "middle C until a note sounds";
    h.render (1024, { { 0, noteOn (57) } });
    EXPECT_EQ (scope.writeCount.load(), 0u) << "nothing is written while the analyser is off";
    EXPECT_EQ (p.newestNoteNumber.load(), 57) << "the key tracking the filter panel draws follows this note";

    scope.filterIndex.store (0);
    scope.enabled.store (true);
    const auto out = h.render (2048);
    EXPECT_EQ (scope.writeCount.load(), 2048u);

    // The ring holds filter 1's mono output: the signal the instrument plays here, before
    // the master volume (0.8).
    double ring = 0.0, played = 0.0;
    for (int i = 0; i < 2048; ++i)
    {
        ring += std::abs (scope.ring[(size_t) i].load());
        played += std::abs (0.5f * (out.getSample (0, i) + out.getSample (1, i)));
    }
    EXPECT_GT (ring, 1.0);
    EXPECT_NEAR (played / ring, 0.8, 0.05);

    scope.enabled.store (false);
    h.render (512);
    EXPECT_EQ (scope.writeCount.load(), 2048u);
}
