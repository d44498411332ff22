#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using varn::test::Event;

juce::MidiMessage on (int note, int channel = 1) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }
juce::MidiMessage pedal (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

class VoiceAllocation : public ::testing::Test
{
protected:
    void set (const juce::String& id, float plain)
    {
        auto* param = p().parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    PALIXAudioProcessor& p() { return h.processor(); }
    palix::PALIXVoice& voice (int i) { return *p().getSynth().voice (i); }

    // The voice that plays `note`, or -1.
    int voiceOf (int note)
    {
        for (int i = 0; i < 16; ++i)
            if (voice (i).isVoiceActive() && voice (i).getCurrentlyPlayingNote() == note)
                return i;
        return -1;
    }

    int activeVoices()
    {
        int n = 0;
        for (int i = 0; i < 16; ++i)
            n += voice (i).isVoiceActive() ? 1 : 0;
        return n;
    }

    double frequencyOf (const juce::AudioBuffer<float>& b, int start, int length = 8192)
    {
        return varn::test::dominantFrequency (b, 0, h.sampleRate(), start, length);
    }

    varn::test::Harness h { 48000.0, 512 };
};
} // namespace

TEST_F (VoiceAllocation, VoicesPlayTheirNotePitch)
{
    auto out = h.render (24000, { { 0, on (69) } });
    EXPECT_NEAR (frequencyOf (out, 4000), 440.0, 1.5);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

TEST_F (VoiceAllocation, StealRulesWithThreeVoices)
{
    struct Case { int rule; int stolenNote; };
    const Case cases[] = { { 1, 67 }, { 2, 60 }, { 3, 67 } }; // NEWEST, LOWEST, HIGHEST
    for (const auto& c : cases)
    {
        varn::test::Harness fresh (48000.0, 512);
        auto& proc = fresh.processor();
        auto setPlain = [&] (const juce::String& id, float v)
        {
            auto* param = proc.parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (v));
        };
        setPlain ("voice.count", 3.0f);
        setPlain ("global.stealRule", (float) c.rule);
        fresh.render (512, { { 0, on (60) } });
        fresh.render (512, { { 0, on (64) } });
        fresh.render (512, { { 0, on (67) } });

        int before = -1;
        for (int i = 0; i < 16; ++i)
            if (proc.getSynth().voice (i)->getCurrentlyPlayingNote() == c.stolenNote)
                before = i;
        ASSERT_GE (before, 0);

        fresh.render (512, { { 0, on (72) } });
        EXPECT_EQ (proc.getSynth().voice (before)->getCurrentlyPlayingNote(), 72) << "rule " << c.rule;
        for (int i = 3; i < 16; ++i)
            EXPECT_FALSE (proc.getSynth().voice (i)->isVoiceActive()) << "rule " << c.rule << " voice " << i;
    }
}

TEST_F (VoiceAllocation, LoweringTheVoiceCountReleasesTheSurplusWithTails)
{
    set ("voice.count", 8.0f);
    std::vector<Event> chord;
    for (int k = 0; k < 8; ++k)
        chord.push_back ({ 0, on (48 + 3 * k) });
    h.render (4800, chord);
    ASSERT_EQ (activeVoices(), 8);

    set ("voice.count", 2.0f);
    h.render (512);
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_TRUE (voice (i).isVoiceActive()) << "voice " << i << " stopped without its release";
        EXPECT_EQ (voice (i).env[0].stage, palix::Envelope::stageRelease) << i;
        EXPECT_EQ (voice (i).enabled, 0);
    }
    h.render (48000 * 2);
    EXPECT_EQ (activeVoices(), 2);
    EXPECT_TRUE (voice (0).isVoiceActive());
    EXPECT_TRUE (voice (1).isVoiceActive());

    // A disabled voice takes no new note.
    h.render (512, { { 0, on (90) } });
    EXPECT_LT (voiceOf (90), 2);
}

TEST_F (VoiceAllocation, RotatingStartWithAnalogVoicing)
{
    set ("voicing.on", 1.0f);
    set ("voicing.analog", 0.5f);
    const int notes[] = { 60, 62, 64, 65 };
    for (int i = 0; i < 4; ++i)
    {
        h.render (512, { { 0, on (notes[i]) } });
        EXPECT_EQ (voiceOf (notes[i]), i);
        h.render (48000, { { 0, off (notes[i]) } }); // voice 0 is free again
        ASSERT_EQ (activeVoices(), 0);
    }

    set ("voicing.on", 0.0f);
    h.render (512, { { 0, on (70) } });
    EXPECT_EQ (voiceOf (70), 0);
}

TEST_F (VoiceAllocation, MonoLegatoReturnsToTheHeldNote)
{
    set ("voice.mode", 0.0f); // MONO
    auto out = h.render (48000 * 2, { { 0, on (60) }, { 12000, on (64) }, { 24000, off (64) }, { 36000, off (60) } });
    EXPECT_NEAR (frequencyOf (out, 2000), noteHz (60), 2.0);
    EXPECT_NEAR (frequencyOf (out, 14000), noteHz (64), 2.0);
    EXPECT_NEAR (frequencyOf (out, 26000), noteHz (60), 2.0);
    EXPECT_EQ (voice (0).noteStarts, 1) << "legato must not restart the note";
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    for (int i = 1; i < 16; ++i)
        EXPECT_FALSE (voice (i).isVoiceActive());
    EXPECT_LT (varn::test::rms (out, 0, 90000, 6000), 1.0e-4f); // released after C
}

TEST_F (VoiceAllocation, MonoRetriggerRestartsEachNote)
{
    set ("voice.mode", 0.0f);
    set ("voice.retrigger", 1.0f);
    auto out = h.render (36000, { { 0, on (60) }, { 12000, on (64) }, { 24000, off (64) } });
    EXPECT_EQ (voice (0).noteStarts, 3); // C, E, and C again on E's release
    EXPECT_NEAR (frequencyOf (out, 26000, 8192), noteHz (60), 2.5);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

TEST_F (VoiceAllocation, MonoPedalHoldsUntilLifted)
{
    set ("voice.mode", 0.0f);
    h.render (512, { { 0, pedal (true) }, { 0, on (60) } });
    auto held = h.render (24000, { { 100, off (60) } });
    EXPECT_TRUE (voice (0).isVoiceActive());
    EXPECT_GT (varn::test::rms (held, 0, 20000, 4000), 0.01f);
    h.render (512, { { 0, pedal (false) } });
    EXPECT_EQ (voice (0).env[0].stage, palix::Envelope::stageRelease);
    h.render (48000);
    EXPECT_FALSE (voice (0).isVoiceActive());
}

TEST_F (VoiceAllocation, NoteOnMidBlockSoundsFromItsFrame)
{
    for (const float mode : { 0.0f, 1.0f }) // MONO, POLY
    {
        varn::test::Harness fresh (48000.0, 512);
        auto* param = fresh.processor().parameters.getParameter ("voice.mode");
        param->setValueNotifyingHost (param->convertTo0to1 (mode));
        fresh.render (512);
        auto out = fresh.render (512, { { 300, on (69) } });
        EXPECT_EQ (out.getMagnitude (0, 0, 300), 0.0f) << "mode " << mode;
        EXPECT_GT (out.getMagnitude (0, 300, 48), 0.0f) << "mode " << mode;
    }
}
