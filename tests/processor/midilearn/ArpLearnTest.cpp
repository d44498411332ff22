/*
 * Drives the arpeggiator's learn mode with hand-made MIDI and checks the step text it yields. A
 * learn runs start, capture, poll, take: capture queues notes and pedal presses, poll moves them
 * into the learn and decides from the clock value passed in whether it is over, and take hands out
 * the pattern and returns to idle. Time is an argument, so the tests jump over the quiet period
 * without waiting. The processor test follows the same path from a rendered block to the stored
 * pattern and its undo step.
 */
#include "LearnTestSupport.h"
#include "processor/ArpLearn.h"

namespace
{
// Puts each key at its own sample, so the buffer keeps the listed order. A negative key is a pedal
// press with no release, so a second one in a row would find the pedal already down and add no
// rest.
juce::MidiBuffer notes (std::initializer_list<int> keys)
{
    juce::MidiBuffer midi;
    int t = 0;
    for (const int k : keys)
    {
        if (k < 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), t++);
        else
            midi.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), t++);
    }
    return midi;
}

std::string stepsOf (const palix::arp::Pattern& p)
{
    return p.toText().toStdString();
}

constexpr juce::uint32 t0 = 1000;
} // namespace

TEST (ArpLearn, PlayedNotesBecomeAPatternAfterTwoQuietSeconds)
{
    palix::ArpLearn learn;
    // Captured before start, so it must not count: the count below is 2, not 3.
    learn.capture (notes ({ 60 }));
    learn.start (t0);
    learn.capture (notes ({ 60, 64 }));
    EXPECT_EQ (learn.poll (t0 + 100), palix::ArpLearn::learning);
    EXPECT_EQ (learn.count(), 2);
    learn.capture (notes ({ 67 }));
    // capture is given no time, so the quiet period runs from the poll that finds the new note.
    // That is t0 + 500 here: 2499 ms after the start is still learning, 2500 ms is the end.
    EXPECT_EQ (learn.poll (t0 + 500), palix::ArpLearn::learning);
    EXPECT_EQ (learn.poll (t0 + 500 + 1999), palix::ArpLearn::learning) << "quiet for less than 2 s";
    EXPECT_EQ (learn.poll (t0 + 500 + 2000), palix::ArpLearn::patternReady);
    EXPECT_FALSE (learn.isCapturing());

    learn.capture (notes ({ 72 })); // after the learn: not captured
    palix::arp::Pattern pattern;
    ASSERT_TRUE (learn.take (pattern));
    EXPECT_EQ (pattern.stepCount, 3);
    EXPECT_EQ (pattern.noteCount, 3);
    // A step is the rank of its note among the learned pitches, lowest first: 60, 64, 67 become 0,
    // 1, 2.
    EXPECT_EQ (stepsOf (pattern), "0 1 2");
    EXPECT_EQ (learn.state(), palix::ArpLearn::idle);
    EXPECT_EQ (learn.count(), 0);
    EXPECT_FALSE (learn.take (pattern)) << "a pattern is taken once";
}

TEST (ArpLearn, WhatEndsALearn)
{
    struct Case
    {
        const char* why;
        std::vector<int> played;        // -1 = pedal press (each followed by its release)
        juce::uint32 pollAfterMs;
        int expectedState;
        const char* expectedSteps;      // after take; "" = no pattern
    };
    // In the fourth case the pitches 60 and 62 rank 0 and 1, so note 62, press, note 60, press
    // reads "1 . 0" once the closing rest is cut.
    const std::vector<Case> cases {
        { "only pedal presses keep learning however long it is quiet", { -1, -1 }, 60000, palix::ArpLearn::learning, "" },
        { "32 pedal presses end the learn with nothing learned", std::vector<int> (32, -1), 0, palix::ArpLearn::idle, "" },
        { "32 captures end the learn at once", std::vector<int> (32, 60), 0, palix::ArpLearn::patternReady,
          "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" },
        { "a rest between notes is kept, trailing rests are not", { 62, -1, 60, -1 }, 2000, palix::ArpLearn::patternReady,
          "1 . 0" },
        { "the clock may wrap", { 60 }, 2000, palix::ArpLearn::patternReady, "0" },
    };

    for (const auto& c : cases)
    {
        palix::ArpLearn learn;
        // 0xFFFFFF00 lies 256 ms below the 32-bit limit, so start + 2000 wraps to 1744, while the
        // unsigned difference is still 2000 ms.
        const juce::uint32 start = std::string (c.why) == "the clock may wrap" ? 0xFFFFFF00u : t0;
        learn.start (start);
        for (const int k : c.played)
        {
            juce::MidiBuffer midi;
            if (k < 0)
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
                // Without the release the pedal would stay down and 32 presses would count as one.
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 1);
            }
            else
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 90), 0);
            }
            learn.capture (midi);
            learn.poll (start); // keeps the queue short
        }
        // In the two cases with 32 entries the learn has already ended inside the loop; this later
        // poll must still report how it ended.
        EXPECT_EQ (learn.poll (start + c.pollAfterMs), c.expectedState) << c.why;

        palix::arp::Pattern pattern;
        const bool got = learn.take (pattern);
        EXPECT_EQ (got, std::string (c.expectedSteps).size() > 0) << c.why;
        if (got)
        {
            EXPECT_EQ (stepsOf (pattern), c.expectedSteps) << c.why;
        }
    }
}

TEST (ArpLearn, WhatCountsAsACapture)
{
    palix::ArpLearn learn;
    learn.start (t0);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);  // a note-off in disguise
    midi.addEvent (juce::MidiMessage::noteOff (1, 61), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 100), 2);     // press
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 3);     // still down: no press
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 10), 4);      // release
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 5);
    midi.addEvent (juce::MidiMessage::noteOn (9, 62, (juce::uint8) 1), 6);  // any channel
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 64, 64), 7);      // press (64 counts as down)
    learn.capture (midi);

    // Ends the learn without a quiet period, so no clock value is needed.
    learn.finish();
    palix::arp::Pattern pattern;
    ASSERT_TRUE (learn.take (pattern));
    // Of the eight events three count: the press at sample 2, the note at 6 and the press at 7.
    EXPECT_EQ (stepsOf (pattern), ". 0") << "rest, note; the last press trails and is dropped";
}

TEST (ArpLearn, AFullQueueDropsCapturesAndARestartForgetsThem)
{
    palix::ArpLearn learn;
    learn.start (t0);

    // 70 notes before the message thread looks: the queue holds 63 of them.
    juce::MidiBuffer midi;
    for (int i = 0; i < 70; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, i, (juce::uint8) 90), i);
    // A single call delivers all 70, so nothing empties the queue in between and 7 are lost. The
    // 63 that fit are still more than the 32 one learn takes.
    learn.capture (midi);
    EXPECT_EQ (learn.poll (t0), palix::ArpLearn::patternReady) << "32 kept, the learn is complete";
    EXPECT_EQ (learn.count(), 32);

    // A restart drops what the queue still holds from before.
    learn.start (t0);
    learn.capture (notes ({ 50, 40 }));
    learn.start (t0 + 10);
    // Had 50 and 40 survived the restart, the count would be 3 and 45 would rank 1 between them
    // instead of 0.
    learn.capture (notes ({ 45 }));
    EXPECT_EQ (learn.poll (t0 + 20), palix::ArpLearn::learning);
    EXPECT_EQ (learn.count(), 1);
    EXPECT_EQ (learn.poll (t0 + 20 + 2000), palix::ArpLearn::patternReady);
    palix::arp::Pattern pattern;
    ASSERT_TRUE (learn.take (pattern));
    EXPECT_EQ (stepsOf (pattern), "0");
}

TEST (ArpLearn, TakeFinishesARunningLearn)
{
    palix::ArpLearn learn;
    learn.start (t0);
    learn.capture (notes ({ 64, 60 }));
    palix::arp::Pattern pattern;
    // No poll has run, so take itself has to empty the queue and end the learn.
    ASSERT_TRUE (learn.take (pattern));
    EXPECT_EQ (stepsOf (pattern), "1 0");
    EXPECT_FALSE (learn.isCapturing());
}

TEST (ArpLearn, ProcessorCapturesPlayedNotesAndStoresThePatternAsOneStep)
{
    varn::test::Harness h;
    auto& p = h.processor();
    const auto before = p.getArpPattern();

    // The processor reports its state as a plain int: 0 when idle, 1 while learning.
    EXPECT_EQ (p.getArpLearnState(), 0);
    p.startArpLearn();
    EXPECT_EQ (p.getArpLearnState(), 1);
    learntest::renderOnAudioThread (h, 4096, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                               { 1000, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) },
                                               { 2000, juce::MidiMessage::controllerEvent (1, 64, 127) },
                                               { 3000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } });
    EXPECT_EQ (p.pollArpLearn(), 1);
    EXPECT_EQ (p.getArpLearnCount(), 4);

    // The learn is still running here; storing ends it, so the state falls back to 0.
    ASSERT_TRUE (p.storeArpLearnPattern ("ARP 1"));
    EXPECT_EQ (p.getArpLearnState(), 0);
    // 60, 67, pedal, 64 in playing order: the ranks are 0, 2 and 1, with the rest in third place.
    EXPECT_EQ (stepsOf (p.getArpPattern()), "0 2 . 1");
    EXPECT_EQ (p.getArpPatternName(), juce::String ("ARP 1"));
    EXPECT_EQ (p.undoManager.getUndoDescription(), juce::String ("ARP LEARN"));
    // Storing sets these two parameters as well. Raw values are floats, so the mode is rounded
    // before the comparison and the switch is tested against 0.5.
    EXPECT_EQ (juce::roundToInt (p.parameters.getRawParameterValue ("arp.mode")->load()), 18);
    EXPECT_GT (p.parameters.getRawParameterValue ("arp.on")->load(), 0.5f);

    ASSERT_TRUE (p.undoManager.undoInFxScope());
    EXPECT_TRUE (palix::arp::patternEquals (p.getArpPattern(), before));

    // Nothing learned: nothing stored, no step.
    p.startArpLearn();
    // Finishing with no capture goes straight back to 0, so there is no pattern to store.
    p.finishArpLearn();
    EXPECT_EQ (p.getArpLearnState(), 0);
    EXPECT_FALSE (p.storeArpLearnPattern ("ARP 2"));
}
