// The processor's feeds of the source panels: the sample and grain playheads of the
// newest voice, and the stored sources played end to end through the processor's
// stores, without allocating.
#include "processor/PluginProcessor.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

using varn::test::Event;
using varn::test::Harness;
using Playheads = PALIXAudioProcessor::SamplePlayheads;

namespace
{
void setPlain (PALIXAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// One second of a sine at the harness rate.
palix::smp::SamplePtr oneSecond (double rate)
{
    auto s = std::make_shared<palix::smp::SampleData>();
    const int n = (int) rate;
    s->audio.setSize (1, n + 8);
    s->audio.clear();
    for (int i = 0; i < n; ++i)
        s->audio.setSample (0, i + 4, 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 440.0 * i / rate));
    s->length = (uint32_t) n;
    s->channels = 1;
    s->sampleRate = rate;
    static uint64_t ids = 1u << 24;
    s->id = ++ids;
    s->name = "sine";
    return s;
}

// Operator A on a sample (SAMPLE or GRANULAR) into its bus, the others silent.
void sampleOnA (Harness& h, float source)
{
    auto& p = h.processor();
    PALIXAudioProcessor::OperatorSampleRef ref;
    ref.path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sine.wav").getFullPathName();
    p.setOperatorSample (0, ref, oneSecond (h.sampleRate()));
    setPlain (p, "op.A.src", source);
    setPlain (p, "out.A", 1.0f);
    for (const char* other : { "out.B", "out.C", "out.D" })
        setPlain (p, other, 0.0f);
}

Playheads read (const PALIXAudioProcessor& p)
{
    Playheads f;
    EXPECT_TRUE (p.readSamplePlayheads (f));
    return f;
}

bool allUnset (const float* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (values[i] != -1.0f)
            return false;
    return true;
}

std::vector<Event> noteOn (int note) { return { Event { 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 127) } }; }
} // namespace

TEST (SourceFeeds, NothingPlaysBeforeANote)
{
    Harness h (48000.0, 512);
    sampleOnA (h, 5.0f);
    h.render (4096);
    const auto f = read (h.processor());
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE (allUnset (f.values[k], Playheads::kPerOperator)) << "operator " << k;
}

// SAMPLE: element 0 is the playhead's place in the file; the grain slots stay unset.
TEST (SourceFeeds, SamplePlayheadMovesThroughTheFile)
{
    Harness h (48000.0, 480);
    auto& p = h.processor();
    sampleOnA (h, 5.0f);
    setPlain (p, "op.A.sstart", 0.1f);
    h.render (12000, noteOn (60)); // the root key: one frame a sample, 0.25 s of the file
    const auto early = read (p);
    EXPECT_NEAR (early.values[0][0], 0.1f + 0.25f, 0.011f);
    EXPECT_TRUE (allUnset (early.values[0] + 1, 32));
    for (int k = 1; k < 4; ++k)
        EXPECT_TRUE (allUnset (early.values[k], Playheads::kPerOperator)) << "operator " << k;

    h.render (4800);
    EXPECT_NEAR (read (p).values[0][0], early.values[0][0] + 0.1f, 1.0e-3f);

    // The operator leaves SAMPLE: nothing to show.
    setPlain (p, "op.A.src", 0.0f);
    h.render (960);
    EXPECT_TRUE (allUnset (read (p).values[0], Playheads::kPerOperator));
}

// GRANULAR: the grains that sound, each where it reads in the file.
TEST (SourceFeeds, GrainPositionsLieAroundTheScanPosition)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    sampleOnA (h, 6.0f);
    setPlain (p, "op.A.gpos", 0.5f);
    setPlain (p, "op.A.gspray", 0.2f);
    setPlain (p, "op.A.gsize", 0.05f);
    setPlain (p, "op.A.gdensity", 100.0f);
    h.render (24000, noteOn (60));
    const auto f = read (p);
    EXPECT_EQ (f.values[0][0], -1.0f);
    int shown = 0;
    for (int g = 1; g < Playheads::kPerOperator; ++g)
    {
        const float v = f.values[0][g];
        if (v == -1.0f)
            continue;
        ++shown;
        // Started within 0.4..0.6 and read on for at most one grain length (0.05 s of 1 s).
        EXPECT_GE (v, 0.4f - 1.0e-4f) << "grain " << g;
        EXPECT_LE (v, 0.65f + 1.0e-4f) << "grain " << g;
    }
    EXPECT_GE (shown, 3);
}

// The three stored sources play through the processor's own stores, stay finite and
// allocate nothing on the audio thread.
TEST (SourceFeeds, StoredSourcesPlayThroughTheProcessor)
{
    struct Case
    {
        const char* what;
        float source;
    };
    const Case cases[] = { { "SAMPLE", 5.0f }, { "GRANULAR", 6.0f }, { "WAVETABLE", 7.0f } };
    for (const auto& c : cases)
    {
        Harness h (48000.0, 512);
        auto& p = h.processor();
        sampleOnA (h, c.source);
        setPlain (p, "op.A.wttable", 1.0f);
        p.rebuildOperatorWavetables();
        h.render (2048, noteOn (60));
        const auto audio = h.render (24000);
        EXPECT_TRUE (varn::test::allFinite (audio)) << c.what;
        EXPECT_GT (varn::test::rms (audio, 0), 0.01f) << c.what;
        EXPECT_EQ (h.allocationsInLastRender(), 0u) << c.what;

        // The sample's own 440 Hz on the root key (operator A's WAVE table would play
        // the note's 261.6 Hz); the wavetable reader on the store's table.
        const auto* voice = p.getNewestVoice();
        ASSERT_NE (voice, nullptr) << c.what;
        if (c.source < 7.0f)
            EXPECT_NEAR (varn::test::dominantFrequency (audio, 0, 48000.0, 4096), 440.0, 10.0) << c.what; // grains smear it a little
        else
        {
            EXPECT_NE (p.tableStore.live (0), nullptr);
            EXPECT_EQ (voice->ops[0].wavetable.data, p.tableStore.live (0));
            EXPECT_EQ (voice->ops[0].wavetable.isWavetable, 1);
        }
    }
}
