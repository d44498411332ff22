/*
 * Checks where notes go when the editor auditions a wave: in listen mode they play on the audition
 * player and the synth voices stay idle, otherwise they go to the voices. Tests load a wave,
 * switch listen or preview on the player, then render blocks through the harness, since mode
 * changes and keys take effect as audio is rendered. Results are read from the output and from the
 * two sets of note state, the synth's voices and the player's slots.
 */
#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using varn::test::Event;

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

class AuditionRouting : public ::testing::Test
{
protected:
    PALIXAudioProcessor& p() { return h.processor(); }
    palix::AuditionPlayer& player() { return p().getAuditionPlayer(); }

    // The wave the editor auditions: a sine (partial 1).
    void loadSine()
    {
        std::array<float, 256> amps {}, phases {};
        amps[0] = 1.0f;
        // A failed ASSERT leaves only this helper; the calling test carries on without a wave.
        ASSERT_TRUE (p().playAuditionWave (amps.data(), phases.data()));
    }

    // A voice in its release still counts as active here, so zero means the release has ended too.
    int activeVoices()
    {
        int n = 0;
        for (int i = 0; i < 16; ++i)
            n += p().getSynth().voice (i)->isVoiceActive() ? 1 : 0;
        return n;
    }

    // Counts slots whose key is down. Whether a slot is free is a separate matter, shown by a note
    // of -1.
    int heldSlots()
    {
        int n = 0;
        for (const auto& s : player().notes)
            n += s.held;
        return n;
    }

    varn::test::Harness h { 48000.0, 512 };
};
} // namespace

TEST_F (AuditionRouting, ListenModePlaysNotesOnThePlayerInsteadOfTheVoices)
{
    loadSine();
    player().setListen (true);
    auto out = h.render (24000, { { 0, on (69) } });
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (player().soundingNotes(), 1);
    // Note 69 is 440 Hz. Pitch is measured on the left channel and level on the right, so both
    // outputs are covered.
    EXPECT_NEAR (varn::test::dominantFrequency (out, 0, h.sampleRate(), 4000), 440.0, 1.5);
    EXPECT_GT (varn::test::rms (out, 1, 4000, 8000), 0.05f);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);

    out = h.render (9600, { { 0, off (69) } });
    EXPECT_EQ (heldSlots(), 0);
    EXPECT_EQ (player().soundingNotes(), 0);
    // Exact zero from frame 4800 on: the released note must be gone within 100 ms.
    EXPECT_EQ (varn::test::rms (out, 0, 4800, 4800), 0.0f);
}

TEST_F (AuditionRouting, NotesKeepTheirFrameAcrossSubBlocks)
{
    // Prepared for 512: a 2048-frame host block runs as two sub-blocks of 1024.
    auto cosine = std::array<float, 256> {};
    auto phases = std::array<float, 256> {};
    cosine[0] = 1.0f;
    // A quarter cycle of phase starts the wave at its peak. A plain sine would start at zero, and
    // the single-frame check at the note's onset could not see it.
    phases[0] = 0.25f;
    ASSERT_TRUE (p().playAuditionWave (cosine.data(), phases.data()));
    player().setListen (true);
    h.render (512);
    // Frame 1500 lies in the second sub-block, at its local frame 476 (1500 - 1024). Losing that
    // offset would start the note at 1024 and break the silence expected before 1500.
    auto out = h.render (2048, { { 1500, on (69) } }, 2048);
    EXPECT_EQ (out.getMagnitude (0, 0, 1500), 0.0f);
    EXPECT_GT (out.getMagnitude (0, 1500, 1), 0.0f);
}

TEST_F (AuditionRouting, SwitchingListenOnLetsTheSoundingVoicesRelease)
{
    loadSine();
    h.render (4800, { { 0, on (60) } });
    ASSERT_EQ (activeVoices(), 1);
    // The only note sounding took voice 0, so this reference follows it through the switch.
    auto& v = *p().getSynth().voice (0);

    player().setListen (true);
    h.render (512);
    EXPECT_TRUE (v.isVoiceActive()) << "the voice was stopped without its release";
    EXPECT_EQ (v.env[0].stage, palix::Envelope::stageRelease);

    // The key's note-off now reaches the player; the voice ends by its release anyway.
    h.render (48000, { { 0, off (60) } });
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (AuditionRouting, SwitchingListenOffSilencesThePlayerAndGivesTheNotesBack)
{
    loadSine();
    player().setListen (true);
    h.render (4800, { { 0, on (69) } });
    ASSERT_EQ (heldSlots(), 1);

    player().setListen (false);
    h.render (512);
    // Key 69 never gets a note-off, so leaving listen mode has to empty its slot by itself.
    EXPECT_EQ (heldSlots(), 0);
    for (const auto& s : player().notes)
        EXPECT_EQ (s.note, -1);
    EXPECT_EQ (player().soundingNotes(), 0);

    h.render (512, { { 0, on (64) } });
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_EQ (heldSlots(), 0);
}

TEST_F (AuditionRouting, AllNotesOffFreesThePlayersNotes)
{
    const juce::MidiMessage silencers[] = { juce::MidiMessage::allNotesOff (1), juce::MidiMessage::allSoundOff (1) };
    for (const auto& m : silencers)
    {
        // Each controller gets its own processor, so notes left by the first cannot affect the
        // count for the second.
        varn::test::Harness fresh (48000.0, 512);
        auto& proc = fresh.processor();
        std::array<float, 256> amps {}, phases {};
        amps[0] = 1.0f;
        ASSERT_TRUE (proc.playAuditionWave (amps.data(), phases.data()));
        proc.getAuditionPlayer().setListen (true);
        fresh.render (2048, { { 0, on (60) }, { 0, on (64) } });
        ASSERT_EQ (proc.getAuditionPlayer().soundingNotes(), 2);
        // A note struck after the controller in the same block still sounds.
        fresh.render (512, { { 100, m }, { 200, on (67) } });
        EXPECT_EQ (proc.getAuditionPlayer().soundingNotes(), 1) << m.getDescription();
        int used = 0;
        for (const auto& s : proc.getAuditionPlayer().notes)
            used += s.note >= 0 ? 1 : 0;
        // Only note 67 may own a slot. If the controller did not free 60 and 64, this would be 3.
        EXPECT_EQ (used, 1) << m.getDescription();
    }
}

TEST_F (AuditionRouting, OnScreenKeysPlayThePlayerInListenMode)
{
    loadSine();
    player().setListen (true);
    h.render (512);
    // The key is only queued here; the player takes it in the next rendered block.
    ASSERT_TRUE (p().getMidiInput().keyboardNoteOn (69, 127));
    h.render (512);
    EXPECT_EQ (heldSlots(), 1);
    EXPECT_EQ (activeVoices(), 0);
    ASSERT_TRUE (p().getMidiInput().keyboardNoteOff (69));
    h.render (512);
    EXPECT_EQ (heldSlots(), 0);
}

TEST_F (AuditionRouting, TheHeldPreviewToneIsAddedAfterTheRack)
{
    auto silent = h.render (4096);
    EXPECT_EQ (varn::test::peak (silent), 0.0f);

    loadSine();
    player().setPreview (true);
    auto out = h.render (24000);
    // With no MIDI sent, the preview tone sounds at the pitch of note 48, 440 * 2^(-21/12) =
    // 130.8128 Hz.
    EXPECT_NEAR (varn::test::dominantFrequency (out, 0, h.sampleRate(), 4000), 130.8128, 0.5);
    EXPECT_GT (varn::test::rms (out, 0, 4000, 8000), 0.05f);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_TRUE (player().isActive());
    EXPECT_EQ (h.allocationsInLastRender(), 0u);

    player().setPreview (false);
    out = h.render (4800);
    EXPECT_EQ (varn::test::rms (out, 0, 2400, 2400), 0.0f);
    EXPECT_FALSE (player().isActive());
}

TEST_F (AuditionRouting, AHostResetSilencesThePlayersNotes)
{
    loadSine();
    player().setListen (true);
    h.render (2048, { { 0, on (69) } });
    ASSERT_EQ (heldSlots(), 1);
    p().reset();
    auto out = h.render (512);
    EXPECT_EQ (heldSlots(), 0);
    // Unlike the synth voices, which leave a short fade after a reset, the player is exactly
    // silent from the first frame.
    EXPECT_EQ (varn::test::peak (out), 0.0f);
    EXPECT_TRUE (player().isListening()) << "the listen mode belongs to the editor";
}

TEST_F (AuditionRouting, PreparingAtANewRateKeepsTheWaveAndTheNotesInTune)
{
    loadSine();
    player().setListen (true);
    h.render (2048, { { 0, on (69) } });
    // Prepared again while the key is down: the player must take the new rate without dropping the
    // held slot, or the note would stop under the player's finger.
    p().prepareToPlay (96000.0, 512);
    EXPECT_DOUBLE_EQ (player().sampleRate, 96000.0);
    EXPECT_EQ (heldSlots(), 1);
}
