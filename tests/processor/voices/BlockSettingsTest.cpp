// The processor keeps the settings it works out from the parameters (the note chain's, the
// voice settings, the MOD generators') from one block to the next and reads them again only
// after a change was counted: a change between two blocks is heard in the very next block.
// Two processors play the same notes; one gets the change; its next block differs from the
// other's, which was the same up to then.
#include "support/Harness.h"
#include "support/PlainValues.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using varn::test::Event;
using varn::test::Harness;
using varn::test::setPlain;

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }

using varn::test::sameSamples;

void routeToPitch (Harness& h, int source) { varn::test::routeToPitch (h, source, 0.05, true); }

void routeMod1ToPitch (Harness& h)
{
    h.processor().setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f }, false);
    setPlain (h, "modparam.0.mode", 1.0f); // LOOP
    setPlain (h, "modparam.0.rate", 0.5f);
    routeToPitch (h, 0);
}
} // namespace

TEST (BlockSettings, AChangeIsHeardInTheBlockItLandsIn)
{
    struct Case
    {
        const char* what;
        std::function<void (Harness&)> setUp;   // both processors, before they play
        std::vector<Event> before;              // both, for 0.5 s
        std::function<void (Harness&)> change;  // one of them
        std::vector<Event> next;                // both, in the next block
    };
    const auto none = [] (Harness&) {};
    const Case cases[] = {
        // The note chain: a key out of the scale snaps once the lock is on; the chord adds
        // its note; a new order lets the held notes go.
        { "scale lock", [] (Harness& h) { setPlain (h, "scale.mode", 0.0f); }, {},
          [] (Harness& h) { setPlain (h, "scale.on", 1.0f); }, { { 0, on (61) } } },
        { "chord", [] (Harness& h) { setPlain (h, "chord.iv0", 7.0f); }, {},
          [] (Harness& h) { setPlain (h, "chord.on", 1.0f); }, { { 0, on (60) } } },
        { "chain order", none, { { 0, on (60) } }, [] (Harness& h) { setPlain (h, "arp.order", 3.0f); }, {} },
        // The voices: fewer voices let the others go; in MONO a glide reaches the next note.
        { "polyphony", none, { { 0, on (48) }, { 0, on (55) }, { 0, on (64) } },
          [] (Harness& h) { setPlain (h, "voice.count", 1.0f); }, {} },
        { "glide", [] (Harness& h) { setPlain (h, "voice.mode", 0.0f); }, { { 0, on (48) } },
          [] (Harness& h) { setPlain (h, "voice.glide", 0.5f); }, { { 0, on (72) } } },
        // A MOD generator's rate, through a row to the pitch.
        { "generator rate", routeMod1ToPitch, { { 0, on (60) } },
          [] (Harness& h) { setPlain (h, "modparam.0.rate", 7.0f); }, {} },
        // A macro that had arrived at its value starts to glide again, through a row.
        { "macro", [] (Harness& h) { routeToPitch (h, 16); }, { { 0, on (60) } },
          [] (Harness& h) { setPlain (h, "macro.1", 1.0f); }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness changed (48000.0, 256), kept (48000.0, 256);
        c.setUp (changed);
        c.setUp (kept);
        const auto a = changed.render (24000, c.before);
        const auto b = kept.render (24000, c.before);
        ASSERT_TRUE (sameSamples (a, b));

        c.change (changed);
        EXPECT_FALSE (sameSamples (changed.render (256, c.next), kept.render (256, c.next)));
    }
}
