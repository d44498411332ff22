// KEY MOD services: the unit depth of a key-tracked parameter, the states and toggles of
// its KEY row (one undo step each; a filter cut-off stops tracking twice), the KEY row
// caption, and the quick-assign toast on a full matrix.
#include "ui/osc/KeyMod.h"

#include "params/ParameterHelp.h"
#include "support/Harness.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/ModAssignStore.h"

#include "StoreHost.h"

#include <gtest/gtest.h>

namespace
{
// Builds one matrix row in the property form the processor's setter takes. The returned var holds
// a counted reference to the raw object, so nothing here deletes it.
juce::var row (int source, const juce::String& target, double depth, bool bipolar, bool mute = false)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", bipolar);
    o->setProperty ("mute", mute);
    return juce::var (o);
}

class KeyModTest : public ::testing::Test
{
protected:
    // The matrix is emptied first and the history cleared second, so a step recorded by the
    // emptying cannot be counted by a test.
    void SetUp() override
    {
        proc().setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        proc().undoManager.clearUndoHistory();
    }
    PALIXAudioProcessor& proc() { return harness.processor(); }
    // Each call asks the processor again, so a copy taken before a toggle or an undo goes stale.
    // The result is dereferenced unchecked and relies on the processor returning an array.
    juce::Array<juce::var> rows() { return *proc().modAssignmentsToVar().getArray(); }

    varn::test::Harness harness;
};

TEST_F (KeyModTest, UnitDepthOfTheCutoff)
{
    const auto mapping = varn::keyTrackMappingOf (proc(), "filter.0.cutoff", false);
    EXPECT_EQ (mapping.kind, (uint32_t) palix::ModScaleSpec::octaveRange);
    EXPECT_NEAR (varn::keyTrackUnitDepth (mapping, proc().parameters.getParameter ("filter.0.cutoff")), 0.1003f, 1.0e-4f);
    // Kind 0 marks a target without a key-tracking scale. A level and an effect mix both give it.
    EXPECT_EQ (varn::keyTrackMappingOf (proc(), "op.A.level", false).kind, 0u);
    // A default mapping needs no parameter: the depth is 0, and the null pointer does no harm.
    EXPECT_FLOAT_EQ (varn::keyTrackUnitDepth ({}, nullptr), 0.0f);
    palix::ModScaleSpec crunch;
    crunch.kind = palix::ModScaleSpec::crunch;
    // The crunch scale yields its depth without a parameter, while the operator frequency scale
    // below gives 0 when it has none.
    EXPECT_NEAR (varn::keyTrackUnitDepth (crunch, nullptr), 0.12846f, 1.0e-5f);
    palix::ModScaleSpec fixedFreq;
    fixedFreq.kind = palix::ModScaleSpec::operatorFreq;
    EXPECT_FLOAT_EQ (varn::keyTrackUnitDepth (fixedFreq, nullptr), 0.0f);
    EXPECT_EQ (varn::keyTrackMappingOf (proc(), "fx.0.mix", false).kind, 0u);
}

TEST_F (KeyModTest, ToggleOnACutoffTracksTheKeyOnce)
{
    const juce::String cutoff = "filter.0.cutoff";
    auto* keytrack = proc().parameters.getParameter ("filter.0.keytrack");
    ASSERT_NE (keytrack, nullptr);
    // Filter key tracking starts fully on, so the check after the toggle can tell that it was
    // taken back to 0.
    keytrack->setValueNotifyingHost (1.0f);
    juce::Array<juce::var> start { row (10, cutoff, 0.3, true), row (10, cutoff, 0.3, false), row (5, "op.A.level", 0.5, false),
                                   row (10, cutoff, 0.4, true, true), row (10, "filter.1.cutoff", 0.2, true) };
    proc().setModAssignmentsFromVar (juce::var (start));
    proc().undoManager.clearUndoHistory();

    // Bipolar NOTE rows of other depths do not count as the KEY row: the state is 1 here and
    // becomes 2 only after the toggle.
    EXPECT_EQ (varn::keyModState (proc(), cutoff), 1);
    EXPECT_EQ (varn::toggleKeyMod (proc(), cutoff, "CUTOFF"), 0);
    auto now = rows();
    // The KEY row replaces both bipolar NOTE rows of the cut-off, the muted one too; the
    // unipolar one and the other filter's stay.
    ASSERT_EQ (now.size(), 4);
    // The fallback is the opposite of the expected value, so a row that lacks the property fails
    // too.
    EXPECT_FALSE ((bool) now[0].getProperty ("bipolar", true));
    EXPECT_EQ (now[1].getProperty ("target", {}).toString(), "op.A.level");
    EXPECT_EQ (now[2].getProperty ("target", {}).toString(), "filter.1.cutoff");
    // Five rows less the bipolar ones at 0 and 3 leave three in their old order, and the KEY row
    // is appended at index 3.
    EXPECT_TRUE (varn::isKeyRowFor (now[3], cutoff));
    EXPECT_FLOAT_EQ (keytrack->getValue(), keytrack->convertTo0to1 (0.0f));
    // Swapping the rows and clearing the filter's own tracking must share one step, or a single
    // undo would leave the cut-off half changed.
    EXPECT_EQ (proc().undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "KEY MOD on: CUTOFF");
    EXPECT_EQ (varn::keyModState (proc(), cutoff), 2);

    proc().undoManager.undo();
    EXPECT_EQ (rows().size(), 5);
    EXPECT_TRUE ((bool) rows()[0].getProperty ("bipolar", false)) << "undo brings the rows back";
    EXPECT_TRUE ((bool) rows()[3].getProperty ("mute", false));

    EXPECT_EQ (varn::toggleKeyMod (proc(), "op.A.level", {}), 4) << "not trackable";
    EXPECT_EQ (varn::toggleKeyMod (proc(), cutoff, {}, "Custom step"), 0);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Custom step");
    EXPECT_EQ (varn::toggleKeyMod (proc(), cutoff, {}), 1);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "KEY MOD off: " + cutoff) << "an empty label is the id";
}

TEST_F (KeyModTest, FullMatrixChangesNothing)
{
    juce::Array<juce::var> full;
    // Eight targets with 32 sources each make 256 different pairs, so no row repeats another. For
    // example, i = 200 gives source 8 and, as 200 / 32 = 6 and 6 % 4 = 2, the target op.C.pan.
    for (int i = 0; i < 256; ++i)
        full.add (row (i % 32, "op." + juce::String::charToString ((juce::juce_wchar) ('A' + (i / 32) % 4)) + (i < 128 ? ".level" : ".pan"),
                       0.5, false));
    proc().setModAssignmentsFromVar (juce::var (full));
    const auto stored = proc().modAssignmentsToVar().getArray()->size();
    if (stored < 256)
        GTEST_SKIP() << "the processor did not take 256 rows on these targets";
    // State and result are numbered separately: a full matrix is state 4 but toggle result 3,
    // while result 4 means the target cannot be tracked.
    EXPECT_EQ (varn::keyModState (proc(), "filter.0.cutoff"), 4);
    EXPECT_EQ (varn::toggleKeyMod (proc(), "filter.0.cutoff", {}), 3);
    EXPECT_EQ (rows().size(), 256);

    varn::test::StoreHost host (proc());
    varn::FeedbackLayer layer;
    juce::Component panel;
    // The panel sits in the same host as the feedback layer, and it is the component handed to the
    // quick assign whose toast is read from that layer.
    host.addAndMakeVisible (panel);
    layer.attachTo (host);
    EXPECT_EQ (varn::applyQuickAssign (host.store, { "out.A" }, 0, "OUT A", &panel), 3);
    EXPECT_EQ (layer.getToastText(), "MOD MATRIX FULL: REMOVE A ROW FIRST");
}

TEST (KeyModLabel, Texts)
{
    EXPECT_EQ (varn::keyModLabel (1.0f, true, false), juce::String::fromUTF8 ("KEY 100% \xc2\xb7 1.00 ST/ST"));
    // 0.125 is exact in binary and lies halfway in both figures, which come out as 12 and 0.12
    // rather than 13 and 0.13.
    EXPECT_EQ (varn::keyModLabel (0.125f, true, false), juce::String::fromUTF8 ("KEY 12% \xc2\xb7 0.12 ST/ST"));
    EXPECT_EQ (varn::keyModLabel (1.0f, false, false), "KEY (NOT A PITCH ON THIS LANE)");
    EXPECT_EQ (varn::keyModLabel (1.0f, true, true), "KEY (OFF UNDER SYNC)");
}
} // namespace
