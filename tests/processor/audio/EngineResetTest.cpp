// What a hard engine reset puts back to rest, so that a bounce after it renders the same
// every time; and the operator sample crossfade length the prepared rate sets.
#include "engine/voice/ModMatrix.h"
#include "engine/voice/ModSources.h"
#include "processor/StealableSynth.h"
#include "support/Harness.h"
#include "support/PlainValues.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::Harness;
using varn::test::setPlain;

juce::var row (int source, const char* target, double depth)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", true);
    return juce::var (o);
}

// Voicing with full drift and detune, and MOD 1 as a per-voice random line (LOOP,
// random) on operator A's level and fine tuning.
void driftingRandomPatch (Harness& h)
{
    setPlain (h, "voicing.on", 1.0f);
    setPlain (h, "voicing.analog", 1.0f);
    setPlain (h, "voicing.detune", 1.0f);
    setPlain (h, "voicing.drift", 1.0f);
    setPlain (h, "modparam.0.mode", 1.0f);
    setPlain (h, "modparam.0.random", 1.0f);
    setPlain (h, "modparam.0.rate", 9.0f);
    juce::Array<juce::var> rows;
    rows.add (row (0, "op.A.level", 0.4));
    rows.add (row (0, "op.A.fine", 0.5));
    ASSERT_TRUE (h.processor().setModAssignmentsFromVar (rows));
}

std::vector<varn::test::Event> phrase()
{
    using M = juce::MidiMessage;
    return { { 0, M::noteOn (1, 60, (juce::uint8) 100) },   { 2000, M::noteOn (1, 67, (juce::uint8) 90) },
             { 9000, M::noteOn (1, 72, (juce::uint8) 80) }, { 20000, M::noteOff (1, 60) },
             { 26000, M::noteOff (1, 67) },                 { 30000, M::noteOff (1, 72) } };
}
} // namespace

TEST (EngineReset, TwoOfflineBouncesAfterAHardResetAreSampleIdentical)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    driftingRandomPatch (h);
    p.setNonRealtime (true);

    // Some playing first, so that the voices' clocks and counters have moved on.
    h.render (30000, phrase());

    p.reset();
    const auto first = h.render (36000, phrase());
    p.reset();
    const auto second = h.render (36000, phrase());
    p.setNonRealtime (false);

    ASSERT_GT (varn::test::peak (first), 0.01f);
    int differing = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < first.getNumSamples(); ++i)
            differing += first.getSample (ch, i) != second.getSample (ch, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST (EngineReset, AfterAHardResetANoteStartsAtItsOwnPitch)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setPlain (h, "voice.glide", 0.5f);

    // Every voice holds a note when the reset cuts them off.
    std::vector<varn::test::Event> chord;
    for (int i = 0; i < 16; ++i)
        chord.push_back ({ 0, juce::MidiMessage::noteOn (1, 36 + i, (juce::uint8) 100) });
    h.render (4800, chord);

    p.reset();
    h.render (512);
    h.render (512, { { 0, juce::MidiMessage::noteOn (1, 84, (juce::uint8) 100) } });

    int playing = 0;
    for (int i = 0; i < 16; ++i)
    {
        auto* v = p.getSynth().voice (i);
        if (v->getCurrentlyPlayingNote() != 84)
            continue;
        ++playing;
        EXPECT_FLOAT_EQ (v->glideStartNote, 84.0f) << "voice " << i << " glided from the note the reset cut off";
        EXPECT_FLOAT_EQ (v->glideStartFreq, v->targetFreq) << "voice " << i;
    }
    EXPECT_EQ (playing, 1);
}

TEST (EngineReset, SoftResetLeavesTheModGeneratorsRunning)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setPlain (h, "modparam.0.mode", 2.0f); // FREE: runs without notes
    h.render (4800);
    const double phase = p.modGenerators[0].phase;
    ASSERT_GT (phase, 0.0);

    // A new note-chain order resets the engine softly; the generator runs on.
    setPlain (h, "arp.order", 3.0f);
    h.render (512);
    EXPECT_GT (p.modGenerators[0].phase, phase);

    p.reset();
    h.render (512);
    EXPECT_LT (p.modGenerators[0].phase, phase);
}

// RND on a level: the value a note draws is the one of its key and the shared draw counter.
TEST (EngineReset, EveryResetStartsTheNoteRandomValuesAgain)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    juce::Array<juce::var> rows;
    rows.add (row (palix::modsrc::rnd, "out.B", 1.0));
    ASSERT_TRUE (p.setModAssignmentsFromVar (rows));
    const auto destination = palix::modDestinationOf ("out.B");
    ASSERT_GE (destination, 0);

    // The value the voice playing note 64 took.
    const auto drawn = [&]
    {
        for (int i = 0; i < 16; ++i)
            if (auto* v = p.getSynth().voice (i); v->isVoiceActive() && v->getCurrentlyPlayingNote() == 64)
                return v->modValues[(size_t) destination];
        ADD_FAILURE() << "no voice plays note 64";
        return -1.0f;
    };
    using M = juce::MidiMessage;
    const auto playAndLift = [&] (int note)
    {
        h.render (512, { { 0, M::noteOn (1, note, (juce::uint8) 100) } });
        const float v = note == 64 ? drawn() : 0.0f;
        h.render (512, { { 0, M::noteOff (1, note) } });
        return v;
    };

    const float first = playAndLift (64);
    EXPECT_FLOAT_EQ (first, 2.0f * palix::noteSourceRandom (0, 64, 0) - 1.0f); // the first draw; a bipolar row
    for (int n : { 60, 62, 65 })
        playAndLift (n);

    // A new note-chain order resets the engine softly; a host reset hard. After either,
    // the next note draws as the first one did.
    for (const bool hard : { false, true })
    {
        EXPECT_NE (playAndLift (64), first) << hard;
        if (hard)
            p.reset();
        else
            setPlain (h, "arp.order", 2.0f);
        h.render (512);
        EXPECT_FLOAT_EQ (playAndLift (64), first) << (hard ? "hard reset" : "soft reset");
    }
}

TEST (EngineReset, SampleCrossfadeLastsFiveMillisecondsAtThePreparedRate)
{
    PALIXAudioProcessor p;
    EXPECT_EQ (p.sampleStore.fadeLength, 220);
    const std::pair<double, int> cases[] = { { 48000.0, 240 }, { 96000.0, 480 }, { 22050.0, 110 }, { 0.0, 1 } };
    for (const auto& [rate, frames] : cases)
    {
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.sampleStore.fadeLength, frames) << rate;
    }
}
