/*
 * Feeds MIDI through a whole processor and checks what reaches the voices and paramTable: channel
 * filtering, bend, pressure, controller resets and the on-screen keyboard. Each test builds its
 * own harness at 48 kHz, renders with events stamped by frame, then reads peaks, voice activity or
 * table entries. Voices and controller values carry over between the renders of one test, so their
 * order matters.
 */
#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
juce::MidiMessage on (int note, int channel = 1) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }

int activeVoices (PALIXAudioProcessor& p)
{
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += p.getSynth().voice (i)->isVoiceActive() ? 1 : 0;
    return n;
}
} // namespace

TEST (MidiConditioning, SelectedChannelFiltersAndChangingItHardStops)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    p.setMidiChannel (3);
    auto out = h.render (4800, { { 0, on (60, 4) } });
    EXPECT_EQ (varn::test::peak (out), 0.0f);
    EXPECT_EQ (activeVoices (p), 0);

    out = h.render (4800, { { 0, on (60, 3) } });
    EXPECT_GT (varn::test::peak (out), 0.01f);
    ASSERT_EQ (activeVoices (p), 1);

    // The key is still held and no note-off is sent, so the channel change alone has to stop the
    // voice.
    p.setMidiChannel (0);
    out = h.render (512);
    EXPECT_EQ (activeVoices (p), 0);
    // No release tail: only the 5 ms de-click fade (240 frames) ringing out of the filter.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (out.getMagnitude (ch, 240, 512 - 240), 1.0e-3f) << "a channel change stops the voices without tails";
    EXPECT_LT (varn::test::peak (h.render (512)), 1.0e-20f); // the filter has rung out
}

TEST (MidiConditioning, MpeCopiesTheMasterPedalAndKeepsBendPerChannel)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    p.setMpeOn (true);
    std::set<int> pedalChannels;
    p.onMidiProcessed = [&] (const juce::MidiBuffer& midi)
    {
        for (const auto e : midi)
            if (e.getMessage().isSustainPedalOn())
                pedalChannels.insert (e.getMessage().getChannel());
    };

    h.render (512, { { 10, juce::MidiMessage::controllerEvent (1, 64, 127) },
                     { 20, juce::MidiMessage::pitchWheel (5, 16383) } });
    EXPECT_EQ (pedalChannels.size(), 16u);
    // The callback refers to pedalChannels, which is destroyed before the harness, so it is taken
    // out as soon as the count is checked.
    p.onMidiProcessed = nullptr;

    const auto* bends = p.paramTable[338];
    ASSERT_NE (bends, nullptr);
    EXPECT_EQ (p.paramTable[337]->load(), 1.0f);
    // Entries are indexed by channel minus one, so channel 5 is entry 4. The wheel centres on
    // 8192: 16383 gives (16383 - 8192) / 8192 = 8191/8192, just short of 1, while 0 gives exactly
    // -1.
    EXPECT_NEAR (bends[4].load(), 8191.0f / 8192.0f, 1.0e-6f);
    EXPECT_EQ (bends[0].load(), 0.0f);
    EXPECT_EQ (p.getMidiInput().globalBend, 0.0f);

    // CC 121 on a member channel resets that channel only; on channel 1 it resets all.
    h.render (512, { { 0, juce::MidiMessage::pitchWheel (6, 0) },
                     { 0, juce::MidiMessage::controllerEvent (7, 74, 127) } });
    EXPECT_EQ (bends[5].load(), -1.0f);
    EXPECT_EQ (p.paramTable[340][6].load(), 1.0f);
    h.render (512, { { 0, juce::MidiMessage::controllerEvent (5, 121, 0) } });
    EXPECT_EQ (bends[4].load(), 0.0f);
    EXPECT_EQ (bends[5].load(), -1.0f);
    h.render (512, { { 0, juce::MidiMessage::controllerEvent (1, 121, 0) } });
    EXPECT_EQ (bends[5].load(), 0.0f);
    // CC 74 rests at the middle of its range, so a reset gives 0.5 where the bend returns to 0.
    EXPECT_EQ (p.paramTable[340][6].load(), 0.5f);
}

TEST (MidiConditioning, PressureReachesTheTable)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    h.render (512, { { 0, juce::MidiMessage::channelPressureChange (1, 127) },
                     { 0, juce::MidiMessage::aftertouchChange (1, 61, 64) } });
    EXPECT_EQ (p.paramTable[334]->load(), 1.0f);
    // Row 335 is indexed by note number, unlike the single channel pressure value in 334.
    EXPECT_NEAR (p.paramTable[335][61].load(), 64.0f / 127.0f, 1.0e-6f);
    h.render (512, { { 0, juce::MidiMessage::controllerEvent (1, 121, 0) } });
    EXPECT_EQ (p.paramTable[334]->load(), 0.0f);
    EXPECT_EQ (p.paramTable[335][61].load(), 0.0f);
}

TEST (MidiConditioning, OnScreenKeyboardPlaysThroughTheFifo)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    p.setMidiChannel (5); // the on-screen keyboard bypasses the channel filter
    // A channel change stops the voices, so an empty block takes it in before the key is queued.
    h.render (512);
    ASSERT_TRUE (p.getMidiInput().keyboardNoteOn (64, 200));
    auto out = h.render (4800);
    EXPECT_GT (varn::test::peak (out), 0.01f);
    EXPECT_EQ (p.getSynth().voice (0)->getCurrentlyPlayingNote(), 64);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

TEST (MidiConditioning, MpeMasterBendMovesNotesOnMemberChannels)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    p.setMpeOn (true);
    // Drops 1024 frames so that a bend just sent has settled, then measures 16384 frames of the
    // held note. Each call moves the note on by both lengths.
    const auto pitchOfBlock = [&h]
    {
        h.render (1024);
        return varn::test::dominantFrequency (h.render (16384), 0, 48000.0);
    };

    h.render (512, { { 0, on (69, 3) } });
    const double before = pitchOfBlock();
    ASSERT_NEAR (before, 440.0, 2.0);

    // The master channel bends every note by the bend range (2 semitones).
    h.render (512, { { 0, juce::MidiMessage::pitchWheel (1, 16383) } });
    EXPECT_NEAR (p.paramTable[341]->load(), 8191.0f / 8192.0f, 1.0e-6f);
    const double up = pitchOfBlock();
    // Two semitones times 8191/8192 give a ratio of about 1.1224, so 440 Hz rises to about 494 Hz.
    // Dividing by the measured start cancels a constant tuning offset.
    EXPECT_NEAR (up / before, std::exp2 (2.0 * 8191.0 / 8192.0 / 12.0), 0.002);

    h.render (512, { { 0, juce::MidiMessage::pitchWheel (1, 8192) } });
    EXPECT_NEAR (pitchOfBlock() / before, 1.0, 0.002);
}
