// A voice that ended itself on a sustain level too low to hear stops following the
// wavetable store. Once its table is replaced and released, a hard stop of all voices
// must not hand that voice's operators to a tail that reads the released table (an
// address-sanitizer build reports such a read as a heap-use-after-free).
#include "processor/StealableSynth.h"
#include "support/Harness.h"
#include "support/PlainValues.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::Harness;
using varn::test::setPlain;

// A WAVETABLE note held on a sustain of 0.0003, long enough for its voice to end itself;
// then its table is replaced and released after the store's 64 blocks and 2000 ms.
void freeTheVoiceAndReleaseItsTable (Harness& h)
{
    auto& p = h.processor();
    setPlain (h, "op.A.src", 7.0f);       // WAVETABLE
    setPlain (h, "op.A.wttable", 1.0f);
    setPlain (h, "env.A.amp.decay", 0.01f);
    setPlain (h, "env.A.amp.sustain", 0.0003f);
    p.rebuildOperatorWavetables();
    const auto* first = p.tableStore.live (0);
    ASSERT_NE (first, nullptr);

    h.render (24000, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) } });
    auto* voice = p.getSynth().voice (0);
    ASSERT_FALSE (voice->isVoiceActive()) << "the note should have ended itself on its low sustain";

    setPlain (h, "op.A.wttable", 2.0f);
    p.rebuildOperatorWavetables();
    ASSERT_NE (p.tableStore.live (0), first);
    h.render (512 * 70);
    p.tableStore.purgeRetired (palix::wt::TableStore::nowMillis() + 2500.0);
    ASSERT_EQ (p.tableStore.retiredCount(), 0u) << "the first table is released";
}
} // namespace

TEST (FreedVoiceTable, AHardStopAfterTheTableWasReleasedCapturesNoTail)
{
    Harness h (48000.0, 512);
    freeTheVoiceAndReleaseItsTable (h);
    auto& p = h.processor();
    auto* voice = p.getSynth().voice (0);

    // The framework's hard all-notes-off, straight on the synthesiser.
    p.getSynth().allNotesOff (0, false);
    EXPECT_EQ (voice->tail.remaining, 0) << "a free voice has nothing to fade out";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (voice->ops[k].wavetable.data, nullptr) << "operator " << k;

    const auto out = h.render (2048);
    EXPECT_TRUE (varn::test::allFinite (out));
}

TEST (FreedVoiceTable, AHostResetAfterTheTableWasReleasedRendersSafely)
{
    Harness h (48000.0, 512);
    freeTheVoiceAndReleaseItsTable (h);
    auto& p = h.processor();

    p.reset();
    const auto out = h.render (2048);
    EXPECT_TRUE (varn::test::allFinite (out));

    // The voice plays its next note from the live table.
    setPlain (h, "env.A.amp.sustain", 1.0f);
    h.render (4800, { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 110) } });
    int playing = 0;
    for (int i = 0; i < 16; ++i)
        if (auto* v = p.getSynth().voice (i); v->getCurrentlyPlayingNote() == 64)
        {
            ++playing;
            EXPECT_EQ (v->ops[0].wavetable.data, p.tableStore.live (0));
        }
    EXPECT_EQ (playing, 1);
}
