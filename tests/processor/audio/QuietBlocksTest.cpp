// Quiet blocks: with nothing sounding, ringing or new, a block only clears its output and
// moves the clocks on. Two processors play the same script, one with quiet blocks and one
// rendering every block in full; every sample they give, and what the editor reads of
// their clocks, stays bit for bit the same whatever comes after a quiet stretch.
#include "processor/StealableSynth.h"
#include "support/Harness.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using varn::test::Event;
using varn::test::Harness;

namespace
{
juce::var modRow (int source, const char* target, double depth)
{
    juce::Array<juce::var> list;
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", juce::String (target));
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", true);
    list.add (juce::var (o));
    return juce::var (list);
}

std::vector<Event> note (int key, int at = 0, int length = 12000)
{
    return { { at, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) },
             { at + length, juce::MidiMessage::noteOff (1, key) } };
}

struct Twins
{
    Harness quiet, full;
    std::uint64_t quietBefore = 0;

    explicit Twins (int block = 256) : quiet (48000.0, block), full (48000.0, block)
    {
        full.processor().quietBlocksAllowed = false;
    }

    template <typename Edit>
    void both (Edit&& edit)
    {
        edit (quiet.processor());
        edit (full.processor());
    }

    void set (const juce::String& id, float normalised)
    {
        ASSERT_TRUE (quiet.setNormalised (id, normalised));
        ASSERT_TRUE (full.setNormalised (id, normalised));
    }

    // Renders both and compares every sample; returns how many quiet blocks ran.
    std::uint64_t render (int frames, const std::vector<Event>& events = {}, int block = 0)
    {
        const auto before = quiet.processor().quietBlocksRun;
        const auto a = quiet.render (frames, events, block);
        const auto b = full.render (frames, events, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                if (! (a.getSample (ch, i) == b.getSample (ch, i)) && ! (std::isnan (a.getSample (ch, i)) && std::isnan (b.getSample (ch, i))))
                {
                    ADD_FAILURE() << "channel " << ch << " frame " << i << ": " << a.getSample (ch, i) << " against " << b.getSample (ch, i);
                    return 0;
                }
        EXPECT_EQ (quiet.allocationsInLastRender(), 0u);
        sameClocks();
        return quiet.processor().quietBlocksRun - before;
    }

    // What the editor and the next blocks read of the clocks.
    void sameClocks()
    {
        auto& q = quiet.processor();
        auto& f = full.processor();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (q.modGenerators[(size_t) i].phase, f.modGenerators[(size_t) i].phase) << "generator " << i;
            EXPECT_EQ (q.modGeneratorFeeds[(size_t) i].phase.load(), f.modGeneratorFeeds[(size_t) i].phase.load());
        }
        for (int v = 0; v < 16; ++v)
            EXPECT_EQ (q.getSynth().voice (v)->laneClock, f.getSynth().voice (v)->laneClock) << "voice " << v;
        EXPECT_EQ (q.getLiveFxGeneration(), f.getLiveFxGeneration());
        EXPECT_EQ (q.fxRack.getTriggerTimeBase(), f.fxRack.getTriggerTimeBase());
        EXPECT_EQ (q.fxFeed.getBlockCounter(), f.fxFeed.getBlockCounter());
        EXPECT_EQ (q.getFilterScope().writeCount.load(), f.getFilterScope().writeCount.load());
    }
};
} // namespace

TEST (QuietBlocks, IdleIsQuietAndANoteAfterItSoundsAsWithout)
{
    for (const int block : { 64, 256, 1024 })
    {
        SCOPED_TRACE (block);
        Twins t (block);
        EXPECT_GT (t.render (48000), 0u) << "a fresh instance at rest";
        t.render (48000, note (60));
        EXPECT_GT (t.render (5 * 48000), 0u) << "after the last note died away";
        t.render (24000, note (64, 100));
        t.render (24000, note (67, 0, 2400), block / 2 + 1); // another block size
    }
}

TEST (QuietBlocks, TheClocksRunOnThroughAQuietStretch)
{
    // A free-running MOD generator that no row reads yet, and analog drift on the voices.
    Twins t;
    t.set ("modparam.0.mode", 1.0f); // FREE
    t.set ("modparam.0.rate", 0.37f);
    t.set ("voicing.on", 1.0f);
    t.set ("voicing.drift", 0.8f);
    EXPECT_GT (t.render (96000 + 1234), 0u);

    // A row on the generator published now plays the phase it ran on to.
    t.both ([] (PALIXAudioProcessor& p) { p.setModAssignmentsFromVar (modRow (0, "op.A.fine", 0.5)); });
    t.render (48000, note (60));
    t.both ([] (PALIXAudioProcessor& p) { p.setModAssignmentsFromVar (juce::var (juce::Array<juce::var>())); });
    EXPECT_GT (t.render (5 * 48000), 0u);
    t.render (48000, note (48));
}

TEST (QuietBlocks, WhatArrivesInAQuietStretchIsTakenInTheBlockItLandsIn)
{
    struct Step
    {
        const char* what;
        std::function<void (Twins&)> arrive;
        bool restsBefore = true; // false while the step before leaves a delay ringing or a key held
    };
    const Step steps[] = {
        { "a parameter", [] (Twins& t) { t.set ("filter.0.cutoff", 0.4f); } },
        { "a macro, which glides", [] (Twins& t) { t.set ("macro.2", 0.8f); } },
        { "an FX type",
          [] (Twins& t)
          {
              t.set ("fx.0.type", 1.0f / 25.0f); // DELAY
              t.both ([] (PALIXAudioProcessor& p) { p.prepareFxSlotResources(); });
          } },
        { "the FX type emptied again",
          [] (Twins& t)
          {
              t.set ("fx.0.type", 0.0f);
              varn::test::deliverPendingMessages(); // the emptied slot's compaction
              t.both ([] (PALIXAudioProcessor& p) { p.prepareFxSlotResources(); });
          },
          false },
        { "a key of the on-screen keyboard",
          [] (Twins& t) { t.both ([] (PALIXAudioProcessor& p) { p.keyboardNoteOn (62, 0.8f); }); } },
        { "its release", [] (Twins& t) { t.both ([] (PALIXAudioProcessor& p) { p.keyboardNoteOff (62); }); }, false },
        { "the FX visuals",
          [] (Twins& t)
          {
              t.both ([] (PALIXAudioProcessor& p)
                      {
                          p.fxVisualsOn.store (true);
                          p.getFilterScope().filterIndex.store (0);
                          p.getFilterScope().enabled.store (true);
                      });
          } },
        { "a shown modulation envelope", [] (Twins& t) { t.both ([] (PALIXAudioProcessor& p) { p.editorModEnvShown.store (1); }); } },
        { "another MIDI channel", [] (Twins& t) { t.both ([] (PALIXAudioProcessor& p) { p.setMidiChannel (1); }); } },
        { "MPE", [] (Twins& t) { t.both ([] (PALIXAudioProcessor& p) { p.setMpeOn (true); }); } },
        { "a host reset", [] (Twins& t) { t.both ([] (PALIXAudioProcessor& p) { p.reset(); }); } },
    };

    Twins t;
    t.render (48000);
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto quietBefore = t.render (24000);
        if (step.restsBefore)
            EXPECT_GT (quietBefore, 0u) << "quiet before it arrives";
        else
            EXPECT_EQ (quietBefore, 0u);
        step.arrive (t);
        t.render (2000);
        t.render (24000, note (57, 300, 4800));
        t.render (5 * 48000);
    }
    // Blocks longer than the sub-block capacity run in full, and all still agree.
    t.render (48000, {}, 4096);
}
