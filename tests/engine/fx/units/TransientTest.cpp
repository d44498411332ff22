// TRANSIENT: the SPEED times, the shaping in AUDIO mode, and MIDI mode driven by the
// rack's trigger list through the trigger queue.

#include "engine/fx/units/DetectorMath.h"
#include "engine/fx/units/Transient.h"

#include "DynamicsRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using namespace fxtest;
using palix::GateEvent;

namespace
{
constexpr double sr = 48000.0;

GateEvent gateOn (int at, float level = 1.0f) { return { at, 1, 0, level }; }
GateEvent gateOff (int at, bool reset = false) { return { at, 0, (uint8_t) (reset ? 1 : 0), 1.0f }; }
} // namespace

TEST (Transient, SpeedSetsTheEnvelopeTimesAndTheWindow)
{
    struct Case
    {
        float p8;
        double fastMs, slowMs, releaseMs, windowMs;
    };
    const Case cases[] = {
        { 0.5f, 1.0, 60.0, 60.0, 180.0 },
        { 1.0f, 0.25, 15.0, 60.0, 45.0 },
        { 0.0f, 4.0, 240.0, 240.0, 720.0 },
    };
    for (const auto& c : cases)
    {
        Transient unit;
        unit.prepare (sr);
        unit.update (0.5f, 0.5f, 0.5f, c.p8, 0.0f);
        EXPECT_FLOAT_EQ (unit.getFastCoef(), timeCoef (c.fastMs, sr)) << c.p8;
        EXPECT_FLOAT_EQ (unit.getSlowCoef(), timeCoef (c.slowMs, sr)) << c.p8;
        EXPECT_FLOAT_EQ (unit.getReleaseCoef(), timeCoef (c.releaseMs, sr)) << c.p8;
        EXPECT_NEAR (unit.getTriggerWindow(), c.windowMs * 48.0, 1.0) << c.p8;
    }
}

TEST (Transient, CentredAttackAndSustainPassAtTheOutputGain)
{
    DynamicsRig rig (sr);
    rig.play (fxtype::transient, values ({ { 0, 0.5f }, { 1, 0.5f }, { 2, 1.0f }, { 8, 0.5f } }));
    auto x = sine (4800, 440.0, 0.5, sr);
    const auto in = x;
    rig.run (x);
    const float g = dbToGain (6.0);
    for (size_t i = 0; i < x.size(); i += 7)
        ASSERT_NEAR (x[i], in[i] * g, 1.0e-5f) << i;
}

TEST (Transient, AudioModeLiftsTheOnsetAndLeavesTheSustain)
{
    // ATTACK +12 dB: the first milliseconds of a burst after silence come out louder,
    // the held part returns to the input level.
    DynamicsRig rig (sr);
    rig.play (fxtype::transient, values ({ { 0, 1.0f }, { 1, 0.5f }, { 2, 0.5f }, { 8, 0.5f } }));
    std::vector<float> x (4800, 0.0f);
    appendSquare (x, 48000, -12.0);
    rig.run (x);
    EXPECT_GT (gainToDb (peakOf (x, 4800 + 96, 192)), -12.0 + 9.0) << "onset lifted";
    EXPECT_NEAR (gainToDb (peakOf (x, 4800 + 43200, 4800)), -12.0, 0.1) << "sustain at the input level";
}

TEST (Transient, MidiModeFiresOnTheNotesOfTheTriggerList)
{
    // A steady -12 dB tone; the gain follows the block's key-gate events, not the audio.
    DynamicsRig rig (sr);
    rig.play (fxtype::transient, values ({ { 0, 1.0f }, { 1, 0.5f }, { 2, 0.5f }, { 8, 0.5f }, { 9, 1.0f } }));
    ASSERT_TRUE (rig.slot.unit.transient.isMidiMode());

    auto block = [&] (std::vector<GateEvent> events, bool gateBefore)
    {
        rig.slot.rack->setTriggers (events.data(), (int) events.size(), gateBefore);
        auto x = square (4096, -12.0);
        rig.slot.process (x.data(), std::vector<float> (x).data(), 4096);
        return x;
    };

    auto first = block ({}, false);
    EXPECT_NEAR (gainToDb (peakOf (first, 0, 4096)), -12.0, 0.01) << "no notes: the sustain gain";

    auto second = block ({ gateOn (1000) }, false);
    EXPECT_NEAR (gainToDb (peakOf (second, 0, 1000)), -12.0, 0.01) << "nothing before the note";
    EXPECT_GT (gainToDb (peakOf (second, 1100, 200)), -12.0 + 9.0) << "the note-on fires the attack";

    // the window (180 ms) ends in a later block without events; then the gain settles back
    for (int b = 0; b < 3; ++b)
        block ({}, true);
    auto later = block ({}, true);
    EXPECT_NEAR (gainToDb (peakOf (later, 0, 4096)), -12.0, 0.05) << "back at the sustain gain";
}

TEST (Transient, MidiModeWithoutNotesSettlesAtTheSustainGain)
{
    DynamicsRig rig (sr);
    rig.play (fxtype::transient, values ({ { 0, 1.0f }, { 1, 0.0f }, { 2, 0.5f }, { 8, 0.5f }, { 9, 1.0f } }));
    auto x = square (4800, -6.0);
    rig.run (x);
    EXPECT_NEAR (gainToDb (peakOf (x, 2400, 2400)), -6.0 - 12.0, 0.01);
}

TEST (TriggerQueue, HoldsTheNoteLevelForTheWindow)
{
    // A note-on at sample 10 holds for the window; an ordinary release inside it does
    // not shorten it, an all-notes-off (reset) does.
    struct Case
    {
        const char* what;
        std::vector<GateEvent> events;
        int lastHeld;
    };
    const Case cases[] = {
        { "note-on alone", { gateOn (10, 0.5f) }, 10 + 99 },
        { "with a release inside", { gateOn (10, 0.5f), gateOff (40) }, 10 + 99 },
        { "with an all-notes-off inside", { gateOn (10, 0.5f), gateOff (40, true) }, 39 },
    };
    for (const auto& c : cases)
    {
        TriggerQueue q;
        q.setUp (c.events.data(), (int) c.events.size(), 0, false);
        for (int i = 0; i < 300; ++i)
        {
            const float x = q.next (100);
            const bool held = i >= 10 && i <= c.lastHeld;
            ASSERT_FLOAT_EQ (x, held ? 0.5f : 0.0f) << c.what << " at " << i;
        }
    }
}

TEST (TriggerQueue, PieceSetUpAndOddLevels)
{
    const std::vector<GateEvent> events { gateOn (5, std::numeric_limits<float>::quiet_NaN()), gateOff (20),
                                          gateOn (30, 3.0f) };
    TriggerQueue q;
    // a piece from sample 25: the events before it are passed, their gate kept
    q.setUp (events.data(), (int) events.size(), 25, true);
    EXPECT_EQ (q.nextIndex, 2);
    EXPECT_EQ (q.gate, 0);
    for (int i = 25; i < 30; ++i)
        EXPECT_EQ (q.next (8), 0.0f);
    EXPECT_EQ (q.next (8), 1.0f) << "a level above 1 is clamped";

    // a non-finite level counts as full; a window below 1 holds one sample; a count
    // beyond the list's size is clamped to 256
    TriggerQueue r;
    r.setUp (events.data(), 1, 0, false);
    for (int i = 0; i < 5; ++i)
        r.next (0);
    EXPECT_EQ (r.next (0), 1.0f);
    EXPECT_EQ (r.next (0), 0.0f);
    std::vector<GateEvent> many (300, gateOff (0));
    r.setUp (many.data(), 300, 0, true);
    EXPECT_EQ (r.count, 256);
    EXPECT_EQ (r.gate, 1);
}
