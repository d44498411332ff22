// The note chain runs on the audio thread: once prepared, a block allocates nothing.
#if __has_include("support/AllocCounter.h")
#include "support/AllocCounter.h"
#include "engine/voice/HeldKeys.h"
#include "engine/voice/KeyGate.h"
#include "engine/voice/NoteChain.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

using namespace palix;

// Counts allocations over blocks 1 to 299 with the chord, scale and arpeggiator all on, including
// the key lists and the gate that read the chain's input and output.
TEST (NoteChainAudioThread, BlocksDoNotAllocate)
{
    NoteChain chain;
    chain.prepare (48000.0);
    HeldKeys played, chained;
    KeyGate gate;
    GateEvent events[KeyGate::maxEvents];

    NoteChainSettings s;
    s.order = 3;
    s.scale = ScaleLock::fromParameters (1.0f, 0, 0, scaleModeSnap, nullptr);
    s.chord.on = 1;
    s.chord.intervals[0] = 4;
    s.chord.intervals[1] = 7;
    s.arp.on = 1;
    s.arp.mode = arp::modeRandomOther;
    s.arp.octaves = 4;
    s.arp.division = 40;

    juce::MidiBuffer in;
    // Reserves room up front, so that the test's own add calls do not allocate inside the counted
    // part. clear keeps this storage.
    in.ensureSize (4096);
    arp::Position pos;
    pos.playing = 1;
    pos.bpm = 140.0;

    auto block = [&] (int index) {
        in.clear();
        if (index % 7 == 0)
            nctest::add (in, 3, 0x90, 48 + index % 24, 100);
        if (index % 11 == 0)
            nctest::add (in, 9, 0x80, 48 + (index + 5) % 24, 0);
        // The change falls inside the counted blocks, so the switch to another order is measured
        // too.
        if (index == 150)
            s.order = 1;
        // One block advances the position by 256 * 140 / 2880000, about 0.01244 quarter notes.
        pos.ppq = index * 256 * 140.0 / (48000.0 * 60.0);
        played.process (in);
        const auto& out = chain.process (in, 256, s, pos);
        chained.process (out);
        gate.process (out, events, index == 0);
    };

    block (0); // first use of the static division table
    varn::test::AllocationScope scope;
    for (int i = 1; i < 300; ++i)
        block (i);
    EXPECT_EQ (scope.count(), 0u);
}
#endif
