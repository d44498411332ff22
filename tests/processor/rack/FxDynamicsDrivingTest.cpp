// The DYNAMICS curve a user edits reaches the sound: the processor's setter publishes
// it to the slot that plays the position, and the next blocks play through it.

#include "engine/fx/FxMappings.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using varn::test::Harness;
namespace fxtype = palix::fxtype;

// A straight curve from (-60 dB, -60 + offset) to (0 dB, offset): a fixed gain of
// `offset` dB over the whole range.
palix::DynCurve shiftedCurve (int offsetTenths)
{
    palix::DynCurve c;
    c.count = 2;
    c.preset = -1;
    c.x = { -600, 0 };
    c.y = { (int16_t) (-600 + offsetTenths), (int16_t) offsetTenths };
    c.bend = {};
    return c;
}
} // namespace

TEST (FxDynamicsDriving, AnEditedCurveIsHeard)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    // DYNAMICS at position 0, played by another slot record to follow the position table
    p.fxSlotOrder[0].store (7);
    p.fxSlotOrder[7].store (0);
    ASSERT_TRUE (h.setNormalised ("fx.0.type", (float) fxtype::dynamics / 25.0f));
    ASSERT_TRUE (h.setNormalised ("fx.0.mix", 1.0f));
    ASSERT_TRUE (h.setNormalised ("fx.0.p4", 0.0f)); // no smoothing of the corners
    ASSERT_TRUE (h.setNormalised ("fx.0.p8", 0.0f)); // no compressor on top

    p.setFxDynCurve (0, shiftedCurve (0));
    const std::vector<varn::test::Event> note { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } };
    h.render (24000, note);
    const auto unity = h.render (9600);

    p.setFxDynCurve (0, shiftedCurve (-120)); // the edit: 12 dB lower everywhere
    h.render (4800);
    const auto edited = h.render (9600);

    const float before = varn::test::rms (unity, 0);
    const float after = varn::test::rms (edited, 0);
    ASSERT_GT (before, 1.0e-3f) << "the note sounds";
    EXPECT_NEAR (20.0 * std::log10 (after / before), -12.0, 0.3);
    EXPECT_EQ (p.fxRack.getSlot (7).dynamics.getTableVersion(), p.fxRack.getSlot (7).feeds.dyn.sequence());
}
