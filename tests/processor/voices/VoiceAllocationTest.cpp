/*
 * Checks which voice a note gets, which one is stolen, and how a voice gives up or changes its
 * note. Tests set parameters, render notes, and then inspect the audio or the voices' own fields
 * between renders. The fixture supplies one processor, and tests that compare several setups
 * mostly build a fresh harness per case so that no sounding voice carries over. A few call
 * applyVoiceSettings or handleMonoEvent directly, so the state they read is exactly what that call
 * left, with no frames rendered since.
 */
#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using varn::test::Event;

juce::MidiMessage on (int note, int channel = 1) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }
juce::MidiMessage pedal (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }

// Takes plain values, such as 3 voices, and converts them, because setValueNotifyingHost expects
// the normalised 0 to 1 range.
void useVoicesAndStealRule (PALIXAudioProcessor& proc, int voices, int rule)
{
    for (const auto& [id, plain] : { std::pair<const char*, float> { "voice.count", (float) voices }, { "global.stealRule", (float) rule } })
    {
        auto* param = proc.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }
}

// Equal temperament around note 69: note 60 gives 440 * 2^(-9/12), about 261.6 Hz.
double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// GoogleTest makes a new fixture object for each test, so the harness starts without sounding
// notes every time.
class VoiceAllocation : public ::testing::Test
{
protected:
    void set (const juce::String& id, float plain)
    {
        auto* param = p().parameters.getParameter (id);
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on with the parameter unchanged.
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    PALIXAudioProcessor& p() { return h.processor(); }
    palix::PALIXVoice& voice (int i) { return *p().getSynth().voice (i); }

    // The voice that plays `note`, or -1.
    int voiceOf (int note)
    {
        // The lowest matching index wins, so the answer is unambiguous only while a single voice
        // plays the note.
        for (int i = 0; i < 16; ++i)
            if (voice (i).isVoiceActive() && voice (i).getCurrentlyPlayingNote() == note)
                return i;
        return -1;
    }

    // A voice in its release still counts as active, so tests that expect free voices have to
    // render past the tail first.
    int activeVoices()
    {
        int n = 0;
        for (int i = 0; i < 16; ++i)
            n += voice (i).isVoiceActive() ? 1 : 0;
        return n;
    }

    // Measures the left channel from `start` on. The window has to lie within one note: the
    // default 8192 frames are about 0.17 s, and a start some thousand frames after the note-on
    // skips the attack.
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

// Three notes fill the three voices, one block apart so that their ages differ, and a fourth note
// has to steal. The rule decides which of 60, 64 and 67 gives way to 72.
TEST_F (VoiceAllocation, StealRulesWithThreeVoices)
{
    struct Case { int rule; int stolenNote; };
    const Case cases[] = { { 1, 67 }, { 2, 60 }, { 3, 67 } }; // NEWEST, LOWEST, HIGHEST
    for (const auto& c : cases)
    {
        varn::test::Harness fresh (48000.0, 512);
        auto& proc = fresh.processor();
        useVoicesAndStealRule (proc, 3, c.rule);
        fresh.render (512, { { 0, on (60) } });
        fresh.render (512, { { 0, on (64) } });
        fresh.render (512, { { 0, on (67) } });

        // The index is remembered instead of the note, because the note is gone after the steal;
        // the same voice must then report 72.
        int before = -1;
        for (int i = 0; i < 16; ++i)
            if (proc.getSynth().voice (i)->getCurrentlyPlayingNote() == c.stolenNote)
                before = i;
        ASSERT_GE (before, 0);

        fresh.render (512, { { 0, on (72) } });
        EXPECT_EQ (proc.getSynth().voice (before)->getCurrentlyPlayingNote(), 72) << "rule " << c.rule;
        // Voices past the count must stay idle: the new note replaces one and does not spill over
        // into a fourth voice.
        for (int i = 3; i < 16; ++i)
            EXPECT_FALSE (proc.getSynth().voice (i)->isVoiceActive()) << "rule " << c.rule << " voice " << i;
    }
}

// OLDEST keeps the lowest and highest held notes and takes, in turn: the oldest voice on the
// new note's pitch, the oldest released one, the oldest without a key, the oldest other one.
// Every rule chooses on the audio thread without allocating.
TEST_F (VoiceAllocation, StealRulesWithFourVoicesChooseWithoutAllocating)
{
    struct Case { int rule; int released; int newNote; int stolenNote; const char* what; };
    // With 60, 64, 67 and 71 held, OLDEST protects 60 and 71, which leaves 64 as the oldest
    // candidate. Letting go of 67 or 71 makes that voice the choice, although 64 is older.
    // `released` is -1 where every key stays down.
    const Case cases[] = {
        { 0, -1, 72, 64, "OLDEST: the oldest that is neither the lowest nor the highest" },
        { 0, 67, 72, 67, "OLDEST: a released voice before an older held one" },
        { 0, 71, 72, 71, "OLDEST: the highest note, once released, is not kept" },
        { 0, -1, 71, 71, "OLDEST: the voice on the new note's pitch" },
        { 1, -1, 72, 71, "NEWEST" },
        { 2, -1, 72, 60, "LOWEST" },
        { 3, -1, 72, 71, "HIGHEST" },
    };
    for (const auto& c : cases)
    {
        varn::test::Harness fresh (48000.0, 512);
        auto& proc = fresh.processor();
        useVoicesAndStealRule (proc, 4, c.rule);
        for (int note : { 60, 64, 67, 71 })
            fresh.render (512, { { 0, on (note) } });
        // The release gets a block of its own, so the voice is let go but still active when the
        // new note arrives.
        if (c.released >= 0)
            fresh.render (512, { { 0, off (c.released) } });

        int before = -1;
        for (int i = 0; i < 16; ++i)
            if (proc.getSynth().voice (i)->isVoiceActive() && proc.getSynth().voice (i)->getCurrentlyPlayingNote() == c.stolenNote)
                before = i;
        ASSERT_GE (before, 0) << c.what;

        fresh.render (512, { { 0, on (c.newNote) } });
        EXPECT_EQ (proc.getSynth().voice (before)->getCurrentlyPlayingNote(), c.newNote) << c.what;
        // The counters cover the last render only, which is the block that steals.
        EXPECT_EQ (fresh.allocationsInLastRender(), 0u) << c.what;
        EXPECT_EQ (fresh.mallocsInLastRender(), 0u) << c.what;
    }
}

// The chord 48, 51, ... 69 takes voices 0 to 7. Dropping the count to 2 must disable voices 2 to 7
// and send them into their release instead of cutting them, while the first two go on.
TEST_F (VoiceAllocation, LoweringTheVoiceCountReleasesTheSurplusWithTails)
{
    set ("voice.count", 8.0f);
    std::vector<Event> chord;
    for (int k = 0; k < 8; ++k)
        chord.push_back ({ 0, on (48 + 3 * k) });
    h.render (4800, chord);
    ASSERT_EQ (activeVoices(), 8);

    set ("voice.count", 2.0f);
    // One block is under 11 ms, so the releases have begun but not ended when the voices are
    // checked.
    h.render (512);
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_TRUE (voice (i).isVoiceActive()) << "voice " << i << " stopped without its release";
        EXPECT_EQ (voice (i).env[0].stage, palix::Envelope::stageRelease) << i;
        EXPECT_EQ (voice (i).enabled, 0);
    }
    // Two seconds let the tails run out. Voices 0 and 1 remain because their keys were never
    // lifted.
    h.render (48000 * 2);
    EXPECT_EQ (activeVoices(), 2);
    EXPECT_TRUE (voice (0).isVoiceActive());
    EXPECT_TRUE (voice (1).isVoiceActive());

    // A disabled voice takes no new note.
    h.render (512, { { 0, on (90) } });
    EXPECT_LT (voiceOf (90), 2);
}

// With analog voicing the search for a free voice starts one further on for each note, so four
// separate notes land on voices 0, 1, 2 and 3 even though voice 0 is free each time. Without
// voicing the search starts at voice 0 again.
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

// One render holds the whole phrase, and each pitch window ends before the next key event: 2000 to
// 10192 lies before 12000, 14000 to 22192 before 24000, and 26000 to 34192 before 36000.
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

// MONO with MPE: a legato change to a key on another channel follows that key's per-note
// bend, not the first key's; releasing it returns to the first key and its channel.
TEST_F (VoiceAllocation, MonoLegatoFollowsTheNewKeysMpeChannel)
{
    set ("voice.mode", 0.0f);
    p().setMpeOn (true);
    const auto bend = [] (int channel, int value) { return juce::MidiMessage::pitchWheel (channel, value); };
    h.render (4800, { { 0, on (60, 2) } });
    h.render (4800, { { 0, on (64, 3) } });
    ASSERT_EQ (voice (0).noteStarts, 1) << "legato";
    // The unbent pitch of the second key is the reference for the two bend checks that follow.
    const double plain = frequencyOf (h.render (16384), 0);
    ASSERT_NEAR (plain, noteHz (64), 2.0);

    // The first key's channel bends: the note stays.
    h.render (2048, { { 0, bend (2, 16383) } });
    EXPECT_NEAR (frequencyOf (h.render (16384), 0), plain, 2.0);

    // The sounding key's channel bends: the note moves.
    h.render (2048, { { 0, bend (2, 8192) }, { 0, bend (3, 12288) } });
    // 12288 is half the upward travel, (12288 - 8192) / 8192 = 0.5, and a ratio of 1.5 is about 7
    // semitones. Channel 2 is centred in the same block, so only channel 3 can cause the move.
    EXPECT_GT (frequencyOf (h.render (16384), 0), plain * 1.5);

    // Back to the first key: its channel again, and the second key's bend no longer applies.
    h.render (2048, { { 0, off (64, 3) } });
    // Channel 3 is still bent here, so an unbent 60 shows that the voice reads channel 2 again.
    EXPECT_NEAR (frequencyOf (h.render (16384), 0), noteHz (60), 2.0);
    EXPECT_EQ (voice (0).noteStarts, 1);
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
    // Both events share frame 0; the pedal is listed first so that it is down before the key.
    h.render (512, { { 0, pedal (true) }, { 0, on (60) } });
    auto held = h.render (24000, { { 100, off (60) } });
    EXPECT_TRUE (voice (0).isVoiceActive());
    // The window covers the last 4000 frames, long after the key went up at frame 100, so the
    // sound there is held by the pedal alone.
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
        // An empty block takes in the mode change before the note arrives.
        fresh.render (512);
        auto out = fresh.render (512, { { 300, on (69) } });
        // Nothing has played on this fresh processor, so the frames before 300 must be exactly
        // zero; the 48 frames after it, 1 ms, must already carry sound.
        EXPECT_EQ (out.getMagnitude (0, 0, 300), 0.0f) << "mode " << mode;
        EXPECT_GT (out.getMagnitude (0, 300, 48), 0.0f) << "mode " << mode;
    }
}

// Writes envelope states into voice 1 by hand, disables the voice, and checks which envelopes
// begin a new release. Audible ones do, from their present level and with the current release
// time; nearly silent, short straight-fading and idle ones are left as they are.
TEST_F (VoiceAllocation, ADisabledVoiceLetsEachEnvelopeGoOnce)
{
    // Two sounding voices; voice 1 is disabled by lowering the polyphony to 1.
    h.render (512, { { 0, on (60) }, { 0, on (64) } });
    ASSERT_TRUE (voice (1).isVoiceActive());

    using E = palix::Envelope;
    constexpr float releaseNow = 0.25f;
    struct Case
    {
        const char* what;
        int stage;
        float level, pos, segmentTime;
        uint8_t linear;
        bool restarted; // expect stage release from the level, pos 0, the current release time
    };
    // In the fourth case an envelope at 0.3, with 4 s as its segment time, starts over from 0.3 at
    // position 0 with 0.25 s. At 0.004 the same release simply runs on.
    const Case cases[] = {
        { "attack", E::stageAttack, 0.5f, 0.3f, 0.002f, 0, true },
        { "decay", E::stageDecay, 0.9f, 0.2f, 0.5f, 0, true },
        { "sustain", E::stageSustain, 0.8f, 0.0f, 0.5f, 0, true },
        { "releasing, still audible", E::stageRelease, 0.3f, 0.6f, 4.0f, 0, true },
        { "releasing, nearly done", E::stageRelease, 0.004f, 0.6f, 4.0f, 0, false },
        { "short straight fade", E::stageRelease, 0.5f, 0.2f, 0.005f, 1, false },
        { "idle", E::stageIdle, 0.0f, 0.0f, 0.0f, 0, false },
    };

    PALIXAudioProcessor::VoiceSettings all, one;
    one.voiceCount = 1;
    for (const auto& c : cases)
    {
        // Enables voice 1 again, so that the next call really disables it. Otherwise every case
        // after the first would find it disabled already and its envelopes would be left alone.
        p().applyVoiceSettings (all);
        ASSERT_EQ (voice (1).enabled, 1);
        for (auto& e : voice (1).env)
        {
            e.stage = c.stage;
            e.level = e.start = c.level;
            e.pos = c.pos;
            e.segmentTime = c.segmentTime;
            e.linearRelease = c.linear;
            e.release = releaseNow;
            // Set to 1 so that the 0 expected after a restart can only come from the restart
            // itself.
            e.stepValid = 1;
        }

        p().applyVoiceSettings (one);
        EXPECT_EQ (voice (1).enabled, 0) << c.what;
        for (int j = 0; j < 7; ++j)
        {
            const auto& e = voice (1).env[j];
            if (c.restarted)
            {
                EXPECT_EQ (e.stage, E::stageRelease) << c.what << " env " << j;
                EXPECT_FLOAT_EQ (e.start, c.level) << c.what << " env " << j;
                EXPECT_FLOAT_EQ (e.pos, 0.0f) << c.what << " env " << j;
                EXPECT_FLOAT_EQ (e.segmentTime, releaseNow) << c.what << " env " << j;
                EXPECT_EQ (e.stepValid, 0) << c.what << " env " << j;
            }
            else
            {
                EXPECT_EQ (e.stage, c.stage) << c.what << " env " << j;
                EXPECT_FLOAT_EQ (e.pos, c.pos) << c.what << " env " << j;
                EXPECT_FLOAT_EQ (e.segmentTime, c.segmentTime) << c.what << " env " << j;
            }
        }

        // The next sub-block with the voice still disabled leaves a running release alone.
        if (c.stage != E::stageIdle)
        {
            // A position other than 0 makes a second restart visible, since a restart would put it
            // back to 0.
            voice (1).env[0].pos = 0.5f;
            p().applyVoiceSettings (one);
            EXPECT_EQ (voice (1).env[0].stage, E::stageRelease) << c.what;
            EXPECT_FLOAT_EQ (voice (1).env[0].pos, 0.5f) << c.what;
        }
    }
    EXPECT_TRUE (voice (0).enabled);
}

TEST_F (VoiceAllocation, SurplusVoicesReleasingSlowlyFadeWithTheCurrentReleaseTime)
{
    // The notes are let go with a 4 s release that starts slowly; then the release is
    // shortened and the polyphony lowered: the surplus voices fade with the new time,
    // the voices kept play out their own release.
    set ("voice.count", 8.0f);
    set ("env.A.amp.release", 4.0f);
    set ("env.A.amp.rcurve", 1.0f);
    std::vector<Event> chord, lift;
    for (int k = 0; k < 8; ++k)
    {
        chord.push_back ({ 0, on (48 + 3 * k) });
        lift.push_back ({ 0, off (48 + 3 * k) });
    }
    h.render (4800, chord);
    // The keys are up for only 0.1 s of a 4 s release, so all eight voices are still sounding.
    h.render (4800, lift);
    ASSERT_EQ (activeVoices(), 8);

    set ("env.A.amp.release", 0.1f);
    // The shorter release is rendered before the count drops, so the voices have the new time when
    // they are disabled.
    h.render (512);
    set ("voice.count", 2.0f);
    // These 0.3 s are ample for the 0.1 s release but far short of the 4 s one, which tells the
    // surplus voices from the kept ones.
    h.render (48000 * 3 / 10);
    for (int i = 2; i < 8; ++i)
        EXPECT_FALSE (voice (i).isVoiceActive()) << "voice " << i << " still fades with the old release";
    EXPECT_TRUE (voice (0).isVoiceActive());
    EXPECT_TRUE (voice (1).isVoiceActive());
}

TEST_F (VoiceAllocation, MonoLegatoFadesInOperatorsThatHadFallenSilent)
{
    // A sustains; B decays to silence within the first note.
    set ("voice.mode", 0.0f);
    set ("out.B", 0.8f);
    set ("env.B.amp.decay", 0.01f);
    set ("env.B.amp.sustain", 0.0f);
    // A quarter of a second is far longer than B's 0.01 s decay to a sustain of 0, so B is silent
    // while A still sounds.
    h.render (48000 / 4, { { 0, on (60) } });
    auto& v = voice (0);
    ASSERT_LT (v.env[1].level, 0.001f);
    ASSERT_GT (v.env[0].level, 0.5f);
    // A ramp equal to attackRampLength has finished; 0 means that the fade-in is about to begin.
    ASSERT_EQ (v.attackRamp[0], v.attackRampLength);
    ASSERT_EQ (v.attackRamp[1], v.attackRampLength);

    // A record made here and pointed at voice 0 lets the event be handled without a render, so the
    // ramps are read before they advance.
    PALIXAudioProcessor::MonoRecord record;
    record.voice = &v;
    EXPECT_TRUE (p().handleMonoEvent (record, on (64)));
    EXPECT_EQ (v.noteStarts, 1) << "the note must glide, not restart";
    EXPECT_EQ (v.attackRamp[0], v.attackRampLength) << "a sounding operator keeps its level";
    EXPECT_EQ (v.attackRamp[1], 0) << "a silent operator fades in again";
    // All envelopes enter their attack even in a legato change; it is noteStarts that tells a
    // restart from a glide.
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ (v.env[j].stage, palix::Envelope::stageAttack) << "env " << j;
}

TEST_F (VoiceAllocation, MonoLegatoPlucksAPluckOperatorAgain)
{
    set ("voice.mode", 0.0f);
    set ("op.A.src", 3.0f); // PLUCK
    h.render (4800, { { 0, on (60) } });
    auto& v = voice (0);
    ASSERT_TRUE (v.isVoiceActive());
    // The first note may have plucked already, so only the increase is compared.
    const int before = v.ops[0].pluckCount;

    PALIXAudioProcessor::MonoRecord record;
    record.voice = &v;
    EXPECT_TRUE (p().handleMonoEvent (record, on (64)));
    EXPECT_EQ (v.noteStarts, 1);
    EXPECT_EQ (v.ops[0].pluckCount, before + 1) << "a legato note plucks the strings again";
}

// A retriggered note takes over a voice that is still sounding, so the old note is handed to a
// short tail. A legato change keeps the voice running and leaves no tail.
TEST_F (VoiceAllocation, MonoRestartHandsTheOldNoteToTheTail)
{
    struct Case
    {
        const char* what;
        bool retrigger;
        int rampBeforeNote; // frames of the first note before the second key
        bool tailExpected;
    };
    const Case cases[] = {
        { "retrigger on", true, 4800, true },
        { "legato off a sounding note", false, 4800, false },
    };
    for (const auto& c : cases)
    {
        varn::test::Harness fresh (48000.0, 512);
        auto& proc = fresh.processor();
        // The fixture's set() acts on the fixture's own processor, so the fresh one needs its own
        // setter.
        auto setPlain = [&] (const juce::String& id, float value)
        {
            auto* param = proc.parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        };
        setPlain ("voice.mode", 0.0f);
        setPlain ("voice.retrigger", c.retrigger ? 1.0f : 0.0f);
        fresh.render (c.rampBeforeNote, { { 0, on (60) } });

        auto& v = *proc.getSynth().voice (0);
        ASSERT_EQ (v.tail.remaining, 0) << c.what;
        PALIXAudioProcessor::MonoRecord record;
        record.voice = &v;
        // The record carries its own retrigger flag, which has to be set here to match the
        // parameter.
        record.retrigger = c.retrigger;
        proc.handleMonoEvent (record, on (64));
        EXPECT_EQ (v.note, 64) << c.what;
        if (c.tailExpected)
        {
            // No frame has been rendered since the event, so the tail still has its full length:
            // 0.005 * 48000 = 240.
            EXPECT_EQ (v.tail.remaining, v.tailLength) << c.what;
            EXPECT_EQ (v.tailLength, 240) << c.what; // 5 ms at 48 kHz
            EXPECT_GT (v.tail.startLevel[0], 0.1f) << c.what;
        }
        else
        {
            EXPECT_EQ (v.tail.remaining, 0) << c.what;
        }
    }
}
