/*
 * Drives a processor through single parameter writes, whole parameter trees and a reset, then
 * reads the result back from the parameter itself, the live value tree and the saved document. The
 * tree tests apply much the same kind of input under both values of the flag of
 * applyParameterTree, which decides whether the instance's own settings survive. The reset tests
 * dirty the sound and the session state first, so that what is cleared and what is kept can both
 * be seen.
 */
#include "StateTestUtil.h"

using namespace statetest;

namespace
{
// Scans the direct children of the tree for the id. A missing id gives NaN, which fails every
// EXPECT_NEAR, so an absent parameter can't pass as a value of 0.
double valueInLiveTree (PALIXAudioProcessor& p, const juce::String& id)
{
    for (const auto& child : p.parameters.state)
        if (child["id"].toString() == id)
            return (double) child["value"];
    return std::nan ("");
}

// The stored default is normalised to 0..1, so it is converted to the plain range that the tests
// compare in. The id has to be a registered one.
float defaultOf (PALIXAudioProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}
} // namespace

TEST (ParameterApply, PlainValuesAreSnappedAndReachTheTreeAtOnce)
{
    PALIXAudioProcessor p;
    struct Case { const char* id; float in, out; };
    const Case cases[] = {
        { "global.a4Hz", 445.0f, 445.0f },
        { "global.a4Hz", 500.0f, 460.0f },    // above the range
        { "global.a4Hz", 100.0f, 420.0f },    // below
        { "global.bendRange", 7.4f, 7.0f },   // an integer parameter
    };

    // One processor serves all the cases, so every write to global.a4Hz replaces the value of the
    // case before it.
    for (const auto& c : cases)
    {
        p.setParameterPlain (c.id, c.in);
        EXPECT_FLOAT_EQ (plain (p, c.id), c.out) << c.id << " " << c.in;
        // No message loop runs between the write and this read, so the tree can't be relying on a
        // later timer update.
        EXPECT_NEAR (valueInLiveTree (p, c.id), c.out, 1e-4) << c.id << " " << c.in;
    }

    // A state written right away already holds the value.
    p.setParameterPlain ("out.C", 0.25f);
    EXPECT_NEAR (paramInDocument (*parse (save (p, false)), "out.C"), 0.25, 1e-6);
}

TEST (ParameterApply, UnknownIdChangesNothing)
{
    PALIXAudioProcessor p;
    const auto before = save (p, false);
    p.setParameterPlain ("no.such.param", 1.0f);
    // Compares the whole chunk byte for byte, so a side effect on any saved value would show, not
    // just one on a parameter.
    EXPECT_EQ (save (p, false), before);
}

TEST (ParameterApply, PatchTreeKeepsTheInstanceParametersAndDefaultsTheMissingOnes)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("op.A.keytrack", 0.5f);
    p.setParameterPlain ("global.a4Hz", 450.0f);
    p.setParameterPlain ("wheel.mod", 0.7f);

    juce::ValueTree tree ("PALIX");
    auto add = [&tree] (const char* type, const char* id, double value)
    {
        juce::ValueTree c (type);
        c.setProperty ("id", id, nullptr);
        c.setProperty ("value", value, nullptr);
        tree.appendChild (c, nullptr);
    };
    add ("PARAM", "global.a4Hz", 430.0);
    add ("PARAM", "out.B", 0.2);
    add ("OTHER", "out.B", 0.3);   // any child type; the later one wins
    tree.appendChild (juce::ValueTree ("PARAM"), nullptr);   // no id: ignored

    // With true, global.a4Hz stays at 450 although the tree says 430, and wheel.mod stays at 0.7
    // although the tree lacks it. The absent op.A.keytrack falls back to its default.
    p.applyParameterTree (tree, true);
    EXPECT_FLOAT_EQ (plain (p, "op.A.keytrack"), defaultOf (p, "op.A.keytrack"));
    EXPECT_FLOAT_EQ (plain (p, "global.a4Hz"), 450.0f);
    EXPECT_FLOAT_EQ (plain (p, "wheel.mod"), 0.7f);
    EXPECT_NEAR (plain (p, "out.B"), 0.3f, 1e-6f);
    EXPECT_NEAR (valueInLiveTree (p, "out.B"), 0.3, 1e-6);
}

TEST (ParameterApply, HostTreeReplacesEverythingAndCompletesTheMissingIds)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("wheel.mod", 0.7f);
    p.setParameterPlain ("global.a4Hz", 450.0f);

    juce::ValueTree tree ("PALIX");
    juce::ValueTree c ("PARAM");
    c.setProperty ("id", "global.a4Hz", nullptr);
    c.setProperty ("value", 425.0, nullptr);
    tree.appendChild (c, nullptr);

    // With false nothing is held back: global.a4Hz takes 425 from the tree, and the absent
    // wheel.mod loses its 0.7.
    p.applyParameterTree (tree, false);
    EXPECT_FLOAT_EQ (plain (p, "global.a4Hz"), 425.0f);
    EXPECT_FLOAT_EQ (plain (p, "wheel.mod"), defaultOf (p, "wheel.mod"));
    // The applied tree had a single child, so the live tree must have been filled up to one child
    // per parameter.
    EXPECT_EQ (p.parameters.state.getNumChildren(), p.getParameters().size());
    EXPECT_NEAR (valueInLiveTree (p, "wheel.mod"), defaultOf (p, "wheel.mod"), 1e-6);
}

TEST (ResetToInit, ParametersGoToTheInitSound)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("out.A", 0.1f);
    p.setParameterPlain ("out.B", 0.9f);
    p.setParameterPlain ("out.D", 0.5f);
    p.setParameterPlain ("op.A.keytrack", 0.5f);
    p.setParameterPlain ("global.a4Hz", 450.0f);
    p.setParameterPlain ("wheel.mod", 0.7f);
    p.setMacroName (4, "gone");
    p.setModParkedMode (3, 2);
    p.setFxVisualsSlotMode (2, 3);

    // Left alone: the A/B store, the patch name and file and the editor layout.
    p.setPatchNameAndFile ("Named", "/tmp/named.varn");
    palix::PaneLayout pane { 2, 0, 1, false };
    p.setPaneLayout (pane);
    {
        // The inner scope releases the lock before resetToInit runs.
        const juce::ScopedLock lock (p.abLock);
        p.abSlots.entries[1].filled = true;
        p.abSlots.entries[1].snapshot.name = "B";
    }

    p.resetToInit();

    // The init sound sets this level itself: operator A at 0.8, the other three silent.
    EXPECT_FLOAT_EQ (plain (p, "out.A"), 0.8f);
    for (const char* id : { "out.B", "out.C", "out.D" })
        EXPECT_FLOAT_EQ (plain (p, id), 0.0f) << id;
    EXPECT_FLOAT_EQ (plain (p, "op.A.keytrack"), defaultOf (p, "op.A.keytrack"));
    // The same two parameters that a patch tree leaves alone also survive the reset.
    EXPECT_FLOAT_EQ (plain (p, "global.a4Hz"), 450.0f);
    EXPECT_FLOAT_EQ (plain (p, "wheel.mod"), 0.7f);
    EXPECT_NEAR (valueInLiveTree (p, "out.A"), 0.8, 1e-6);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (p.getMacroName (i), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p.getModParkedMode (i), -1);
    EXPECT_EQ (p.getFxVisualsSlotMode (2), 0);

    EXPECT_EQ (p.getPatchName(), "Named");
    EXPECT_EQ (p.getPatchFile().getFullPathName(), "/tmp/named.varn");
    EXPECT_EQ (p.getPaneLayout().paneL, 2);
    const juce::ScopedLock lock (p.abLock);
    EXPECT_TRUE (p.abSlots.entries[1].filled);
    EXPECT_EQ (p.abSlots.entries[1].snapshot.name, "B");
}

TEST (ResetToInit, DefaultCurves)
{
    using P = palix::StateCurvePoint;
    // Sizes are compared first so that b is never indexed past its end. Exact float comparison
    // works here because 0, 0.5 and 1 have exact binary forms.
    auto same = [] (const std::vector<P>& a, const std::vector<P>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].bend != b[i].bend)
                return false;
        return true;
    };
    const std::vector<P> riseAndFall { { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } };
    const std::vector<P> rise { { 0, 0, 0 }, { 1, 1, 0 } };

    // Starts below 0 on purpose: negative indices get the rise and fall like 0 to 3, while 4 to 6
    // get the straight rise.
    for (int idx = -2; idx <= 6; ++idx)
        EXPECT_TRUE (same (PALIXAudioProcessor::defaultModCurvePoints (idx), idx <= 3 ? riseAndFall : rise)) << idx;
}
