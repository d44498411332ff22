/*
 * Drives the stages of MidiInput directly with hand-built buffers and checks the messages that
 * come out, the state left behind and the engine resets requested through a callback. A stage
 * returns a reference to a buffer, which can be the very one passed in when nothing had to change.
 * Settings are passed on every call and a change from one call to the next has its own effects, so
 * the order of calls on one object matters. One test renders through the full harness instead to
 * count allocations, and another exercises the UI note queue by itself.
 */
#include "processor/MidiInput.h"
#include "support/Harness.h"
#include <gtest/gtest.h>

#include <vector>

using palix::MidiInput;
using palix::MidiInputSettings;

namespace
{
struct Recorded
{
    std::vector<std::pair<bool, bool>> resets; // clearFx, hard
};

// The reset callback captures this, so a Fixture must stay where it was constructed: a copy would
// go on recording into the first object.
struct Fixture
{
    MidiInput in;
    Recorded rec;
    juce::MidiBuffer buf;
    Fixture()
    {
        in.prepare();
        in.engineReset = [this] (bool clearFx, bool hard) { rec.resets.push_back ({ clearFx, hard }); };
    }
};

// Copies the events out in buffer order. Each message's timestamp is its sample position in the
// block, which the timing checks below rely on.
std::vector<juce::MidiMessage> messages (const juce::MidiBuffer& b)
{
    std::vector<juce::MidiMessage> out;
    for (const auto meta : b)
        out.push_back (meta.getMessage());
    return out;
}
} // namespace

TEST (MidiInput, ChannelFilterKeepsTheChannelAndSystemMessagesAndResetsOnChange)
{
    Fixture f;
    MidiInputSettings s;
    s.midiChannel = 3;
    f.buf.addEvent (juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100), 0);
    f.buf.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100), 5);
    f.buf.addEvent (juce::MidiMessage::midiClock(), 7);
    // The first call already counts as a channel change, since the fixture has not seen channel 3
    // before. The clock message has no channel and must survive the filter.
    auto& out = f.in.filterMidiChannel (f.buf, s);
    const auto m = messages (out);
    ASSERT_EQ (m.size(), 2u);
    EXPECT_EQ (m[0].getNoteNumber(), 62);
    EXPECT_TRUE (m[1].isMidiClock());
    ASSERT_EQ (f.rec.resets.size(), 1u) << "switching the channel stops all voices";
    EXPECT_EQ (f.rec.resets[0], std::make_pair (false, true));

    // Same channel again: nothing to filter, no reset, the input passes unchanged.
    juce::MidiBuffer only3;
    only3.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100), 0);
    // Comparing addresses shows that the input buffer itself comes back, not an equal copy.
    EXPECT_EQ (&f.in.filterMidiChannel (only3, s), &only3);
    EXPECT_EQ (f.rec.resets.size(), 1u);
}

TEST (MidiInput, SystemExclusiveIsDroppedOnEveryChannelSetting)
{
    // The engine reads no system-exclusive message, and the framework's message object of one
    // longer than 8 bytes allocates: it never passes the first stage.
    const std::uint8_t sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xf7 };
    for (const int channel : { 0, 3 })
    {
        SCOPED_TRACE (channel);
        Fixture f;
        MidiInputSettings s;
        s.midiChannel = channel;
        f.buf.addEvent (sysex, (int) sizeof (sysex), 0);
        f.buf.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100), 5);
        f.buf.addEvent (juce::MidiMessage::midiClock(), 7);
        // A four-byte piece without the closing 0xf7: short and unterminated messages must be
        // dropped too, not only long ones.
        f.buf.addEvent (sysex, 4, 9);
        const auto m = messages (f.in.filterMidiChannel (f.buf, s));
        ASSERT_EQ (m.size(), 2u);
        EXPECT_EQ (m[0].getNoteNumber(), 62);
        EXPECT_TRUE (m[1].isMidiClock());
    }
}

TEST (MidiInput, SystemExclusiveFromTheHostNeverAllocatesInTheAudioCallback)
{
    varn::test::Harness h (48000.0, 256);
    h.render (256);
    std::uint8_t sysex[40] = { 0xf0 };
    // Data bytes 1 to 38 hold their own index, so they stay below 0x80 and none is taken for a
    // status byte.
    for (size_t i = 1; i + 1 < sizeof (sysex); ++i)
        sysex[i] = (std::uint8_t) i;
    sysex[sizeof (sysex) - 1] = 0xf7;
    const juce::MidiMessage message (sysex, (int) sizeof (sysex));
    // The positions 300 and 700 lie beyond the first 256 samples, so the message also arrives
    // after the start of the render, while the note is sounding.
    const auto out = h.render (1024, { { 3, message }, { 10, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                       { 300, message }, { 700, message } });
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    EXPECT_EQ (h.mallocsInLastRender(), 0u);
    EXPECT_GT (varn::test::peak (out), 0.01f) << "the note plays";
}

TEST (MidiInput, LatchTurnsPressesIntoTogglesAndDropsReleases)
{
    Fixture f;
    MidiInputSettings s;
    s.sustainMode = MidiInput::sustainLatch;
    f.buf.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    f.buf.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 10);
    f.buf.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 20);
    f.buf.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 30);
    // The press at 0 switches the pedal on and the one at 20 switches it off, so the second press
    // comes out as value 0. The releases at 10 and 30 vanish.
    const auto m = messages (f.in.applySustainMode (f.buf, s));
    ASSERT_EQ (m.size(), 2u);
    EXPECT_EQ (m[0].getControllerValue(), 127);
    EXPECT_EQ (m[0].getTimeStamp(), 0);
    EXPECT_EQ (m[1].getControllerValue(), 0);
    EXPECT_EQ (m[1].getTimeStamp(), 20);
}

TEST (MidiInput, SwitchingFromNormalWithPedalDownToOffSendsOneRelease)
{
    Fixture f;
    MidiInputSettings s;
    f.buf.addEvent (juce::MidiMessage::controllerEvent (1, 64, 100), 3);
    // This call also lets the input learn that the pedal is down (value 100), which the release
    // expected below depends on.
    EXPECT_EQ (&f.in.applySustainMode (f.buf, s), &f.buf) << "NORMAL passes pedal events unchanged";

    juce::MidiBuffer next;
    next.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 4);
    s.sustainMode = MidiInput::sustainOff;
    // The release is placed at sample 0, ahead of the note at 4. Without it the pedal would stay
    // down for good, because OFF drops the player's own release.
    const auto m = messages (f.in.applySustainMode (next, s));
    ASSERT_EQ (m.size(), 2u);
    EXPECT_TRUE (m[0].isController());
    EXPECT_EQ (m[0].getControllerNumber(), 64);
    EXPECT_EQ (m[0].getControllerValue(), 0);
    EXPECT_EQ (m[0].getTimeStamp(), 0);
    EXPECT_TRUE (m[1].isNoteOn());

    juce::MidiBuffer pedal;
    pedal.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    // Empty also means that no second release is sent while the mode stays OFF.
    EXPECT_TRUE (messages (f.in.applySustainMode (pedal, s)).empty()) << "OFF drops the pedal";
}

TEST (MidiInput, UiFifoKeepsItsReserveForNoteOffs)
{
    palix::UiNoteFifo fifo;
    // The third field tells note-on (1) from note-off (0), so these 450 are note-offs. The queue
    // holds 511: 450 here, one more below and then 60 fill it, and the next push fails even for a
    // note-off.
    for (int i = 0; i < 450; ++i)
        ASSERT_TRUE (fifo.push ({ 60, 100, 0 }));
    EXPECT_FALSE (fifo.push ({ 60, 100, 1 })) << "61 places free: a note-on is refused";
    EXPECT_TRUE (fifo.push ({ 60, 0, 0 })) << "a note-off is accepted";
    // Only the refused note-on has been counted so far.
    EXPECT_EQ (fifo.droppedCount(), 1);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE (fifo.push ({ 61, 0, 0 }));
    EXPECT_FALSE (fifo.push ({ 61, 0, 0 })) << "full";
}

TEST (MidiInput, UiNotesArriveAtTheBlockStartWithVelocityClamped)
{
    Fixture f;
    // Velocity 200 is beyond the MIDI range and must come out as 127. Both entry points feed the
    // same queue, hence the two entries taken at the end.
    EXPECT_TRUE (f.in.pushUiMidiMessage ({ 64, 200, 1 }));
    EXPECT_TRUE (f.in.keyboardNoteOff (65));
    const auto m = messages (f.in.drainUiMidi (f.buf));
    ASSERT_EQ (m.size(), 2u);
    EXPECT_TRUE (m[0].isNoteOn());
    EXPECT_EQ (m[0].getVelocity(), 127);
    EXPECT_EQ (m[0].getChannel(), 1);
    EXPECT_TRUE (m[1].isNoteOff());
    EXPECT_EQ (m[1].getTimeStamp(), 0);
    EXPECT_EQ (f.in.uiFifo.takenCount(), 2);
}

TEST (MidiInput, MpeCopiesMasterPedalAndKeepsBendPerChannel)
{
    Fixture f;
    MidiInputSettings s;
    s.mpeOn = true;
    f.buf.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 2);
    f.buf.addEvent (juce::MidiMessage::pitchWheel (5, 16383), 3);
    auto& out = f.in.applyMpe (f.buf, s);
    // Bend is tracked from the output of applyMpe, so the stages run in this order.
    f.in.trackPitchBend (out);
    int pedals = 0;
    // Seventeen entries let the MIDI channels 1 to 16 index directly. With the count of 16, this
    // proves one pedal message per channel and no duplicates.
    std::vector<bool> channels (17, false);
    for (const auto& m : messages (out))
        if (m.isController() && m.getControllerNumber() == 64)
        {
            ++pedals;
            channels[(size_t) m.getChannel()] = true;
            EXPECT_EQ (m.getTimeStamp(), 2);
        }
    EXPECT_EQ (pedals, 16);
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_TRUE (channels[(size_t) ch]) << ch;
    // The array is indexed by channel minus one, so channel 5 is entry 4. The centre is 8192, and
    // full bend gives (16383 - 8192) / 8192, just short of 1.
    EXPECT_NEAR (f.in.mpeBend[4], 8191.0f / 8192.0f, 1e-6f);
    EXPECT_EQ (f.in.mpeBend[3], 0.0f);
    EXPECT_EQ (f.in.globalBend, 0.0f) << "a bend on channel 5 is not the global bend";
    ASSERT_EQ (f.rec.resets.size(), 1u) << "switching MPE on resets the engine";

    juce::MidiBuffer resetAll;
    resetAll.addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 0);
    // applyMpe alone clears the bends here; trackPitchBend is not called again.
    f.in.applyMpe (resetAll, s);
    EXPECT_EQ (f.in.mpeBend[4], 0.0f) << "CC121 on channel 1 resets every channel";
}

TEST (MidiInput, HeldKeysAndPressure)
{
    Fixture f;
    f.buf.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    f.buf.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), 1);
    f.buf.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    f.buf.addEvent (juce::MidiMessage::aftertouchChange (1, 100, 127), 3);
    f.buf.addEvent (juce::MidiMessage::channelPressureChange (1, 64), 4);
    f.in.trackHeldKeys (f.buf);
    f.in.trackPressure (f.buf);
    EXPECT_FALSE (f.in.isHeld (60));
    EXPECT_TRUE (f.in.isHeld (100));
    const auto snap = f.in.heldSnapshot();
    // Keys are kept as bits in 64-bit words: note 100 is bit 36 of word 1.
    EXPECT_EQ (snap[1], uint64_t { 1 } << (100 - 64));
    const auto pressed = f.in.takePressedSinceLook();
    // Note 60 was pressed and released within one buffer, so it is no longer held, yet it still
    // shows here. A reader that looks only now and then does not miss short notes.
    EXPECT_EQ (pressed[0], uint64_t { 1 } << 60);
    EXPECT_EQ (f.in.takePressedSinceLook()[0], 0u) << "read and cleared";
    EXPECT_FLOAT_EQ (f.in.polyPressure[100], 1.0f);
    EXPECT_FLOAT_EQ (f.in.channelPressure, 64.0f / 127.0f);

    f.in.resetState();
    EXPECT_FALSE (f.in.isHeld (100));
    EXPECT_EQ (f.in.channelPressure, 0.0f);
}
