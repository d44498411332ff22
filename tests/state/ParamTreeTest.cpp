/*
 * Checks how saved parameter trees become plain parameter values. The tests build small "PALIX"
 * trees, pass them through the value map, the patch and host plans or the clamping step, and
 * compare the outcome with the ranges and defaults of a fixed parameter list. Some tests use loose
 * parameter objects, others a real parameter store owned by a minimal processor. Plans follow the
 * order of the parameter list, not of the tree, so the expected indices depend on the order in
 * which parameters are added.
 */
#include "state/Migration.h"
#include "state/ParamTree.h"
#include "../params/BareProcessor.h"
#include <gtest/gtest.h>

#include <cmath>

using namespace palix;

namespace
{
// Six parameters without a processor. Tests address them by index: 0 filter.0.keytrack, 1
// global.a4Hz, 2 wheel.mod, 3 op.A.uni, 4 master.vol, 5 rand.amount. Inserting one in the middle
// shifts those indices and the expected plans.
struct Layout
{
    Layout()
    {
        using namespace juce;
        owned.push_back (std::make_unique<AudioParameterFloat> (ParameterID { "filter.0.keytrack", 1 }, "Key Track", -1.0f, 1.0f, 0.0f));
        owned.push_back (std::make_unique<AudioParameterFloat> (ParameterID { "global.a4Hz", 1 }, "A4",
                                                                NormalisableRange<float> (400.0f, 480.0f, 1.0f), 440.0f));
        owned.push_back (std::make_unique<AudioParameterFloat> (ParameterID { "wheel.mod", 1 }, "Mod Wheel", 0.0f, 1.0f, 0.0f));
        owned.push_back (std::make_unique<AudioParameterInt> (ParameterID { "op.A.uni", 1 }, "Unison", 1, 8, 1));
        // The default of -6.2 lies off the 0.5 grid on purpose, so that a default returned without
        // snapping is noticed.
        owned.push_back (std::make_unique<AudioParameterFloat> (ParameterID { "master.vol", 1 }, "Master",
                                                                NormalisableRange<float> (-60.0f, 6.0f, 0.5f), -6.2f));
        owned.push_back (std::make_unique<AudioParameterFloat> (ParameterID { "rand.amount", 1 }, "Amount", 0.0f, 1.0f, 0.5f));
        for (auto& p : owned)
            params.add (p.get());
    }

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> owned;
    // Raw pointers into the objects held by owned; they stay valid as long as the Layout lives.
    juce::Array<const juce::RangedAudioParameter*> params;
};

// Builds the shape a JUCE parameter store saves: one PARAM child per pair, with an id and a
// numeric value. Pairs are appended in order without merging, so a repeated id gives two children.
juce::ValueTree tree (std::initializer_list<std::pair<const char*, double>> values)
{
    juce::ValueTree t ("PALIX");
    for (auto& [id, v] : values)
    {
        juce::ValueTree p ("PARAM");
        p.setProperty ("id", id, nullptr);
        p.setProperty ("value", v, nullptr);
        t.appendChild (p, nullptr);
    }
    return t;
}

TEST (ParamTree, PlainValueArithmetic)
{
    Layout l;
    EXPECT_FLOAT_EQ (defaultPlainValue (*l.params[0]), 0.0f);
    EXPECT_FLOAT_EQ (defaultPlainValue (*l.params[3]), 1.0f);
    EXPECT_FLOAT_EQ (defaultPlainValue (*l.params[4]), -6.0f);   // snapped to the 0.5 step

    // 20 is clamped to the top of 1..8, giving 1.
    EXPECT_FLOAT_EQ (normalisedFromPlain (*l.params[3], 20.0f), 1.0f);
    // An integer parameter rounds first: 4.4 becomes 4, and (4 - 1) / (8 - 1) = 3/7.
    EXPECT_FLOAT_EQ (normalisedFromPlain (*l.params[3], 4.4f), 3.0f / 7.0f);
    EXPECT_FLOAT_EQ (normalisedFromPlain (*l.params[0], -3.0f), 0.0f);

    EXPECT_TRUE (isPatchKeptParameter ("global.a4Hz"));
    EXPECT_TRUE (isPatchKeptParameter ("rand.amount"));
    EXPECT_TRUE (isPatchKeptParameter ("wheel.mod"));
    // Sharing the leading letters of "global." is not enough; the dot counts.
    EXPECT_FALSE (isPatchKeptParameter ("globalx"));
    EXPECT_FALSE (isPatchKeptParameter ("op.A.uni"));
}

TEST (ParamTree, PatchValuesKeepTheGlobalOnes)
{
    Layout l;
    auto t = tree ({ { "global.a4Hz", 432 }, { "op.A.uni", 3 }, { "op.A.uni", 5 }, { "wheel.mod", 1 } });
    juce::ValueTree noValue ("PARAM");
    noValue.setProperty ("id", "master.vol", nullptr);
    t.appendChild (noValue, nullptr);

    auto values = parameterValueMap (t);
    // Five children give three entries: the repeated op.A.uni counts once, and master.vol without
    // a value is left out.
    EXPECT_EQ (values.size(), 3u);
    EXPECT_FLOAT_EQ (values["op.A.uni"], 5.0f);   // a later child wins

    auto plan = patchParameterValues (t, l.params);
    // Six parameters less the three kept ones. The tree's 432 and wheel value must not reach the
    // plan. ASSERT stops here on a wrong size, before the indexing below.
    ASSERT_EQ (plan.size(), 3u);   // filter.0.keytrack, op.A.uni, master.vol in layout order
    EXPECT_EQ (plan[0].param->getParameterID(), "filter.0.keytrack");
    EXPECT_FLOAT_EQ (plan[0].plainValue, 0.0f);    // missing: its default
    EXPECT_EQ (plan[1].param->getParameterID(), "op.A.uni");
    EXPECT_FLOAT_EQ (plan[1].plainValue, 5.0f);
    EXPECT_EQ (plan[2].param->getParameterID(), "master.vol");
    EXPECT_FLOAT_EQ (plan[2].plainValue, -6.0f);   // no value: its default
}

TEST (ParamTree, HostTreeSetsEveryParameter)
{
    Layout l;
    // Covers a usable value, a kept parameter and a NaN; op.A.uni and rand.amount have no child at
    // all.
    auto t = tree ({ { "filter.0.keytrack", 0.5 }, { "global.a4Hz", 432 }, { "wheel.mod", std::nan ("") } });
    juce::ValueTree idOnly ("PARAM");
    idOnly.setProperty ("id", "master.vol", nullptr);
    t.appendChild (idOnly, nullptr);

    // The host's state sets every parameter, the kept ones too; a value that is missing or not a
    // finite number gives the default.
    auto plan = allParameterValues (t, l.params);
    ASSERT_EQ (plan.size(), 6u);
    EXPECT_EQ (plan[0].param->getParameterID(), "filter.0.keytrack");
    EXPECT_FLOAT_EQ (plan[0].plainValue, 0.5f);
    EXPECT_EQ (plan[1].param->getParameterID(), "global.a4Hz");
    EXPECT_FLOAT_EQ (plan[1].plainValue, 432.0f);
    EXPECT_EQ (plan[2].param->getParameterID(), "wheel.mod");
    EXPECT_FLOAT_EQ (plan[2].plainValue, 0.0f);
    EXPECT_EQ (plan[3].param->getParameterID(), "op.A.uni");
    EXPECT_FLOAT_EQ (plan[3].plainValue, 1.0f);
    EXPECT_EQ (plan[4].param->getParameterID(), "master.vol");
    EXPECT_FLOAT_EQ (plan[4].plainValue, defaultPlainValue (*l.params[4]));
    EXPECT_EQ (plan[5].param->getParameterID(), "rand.amount");
    EXPECT_FLOAT_EQ (plan[5].plainValue, 0.5f);
}
// The smallest processor that can own a parameter store.
struct StoreOwner : BareProcessor
{
    // The base class is built before state, so the store can register its parameters with *this.
    // layout() is static because it runs while the object is still under construction.
    StoreOwner() : state (*this, nullptr, "PALIX", layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        using namespace juce;
        AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<AudioParameterInt> (ParameterID { "op.A.uni", 1 }, "Unison", 1, 8, 1));
        l.add (std::make_unique<AudioParameterFloat> (ParameterID { "master.vol", 1 }, "Master",
                                                      NormalisableRange<float> (-60.0f, 6.0f, 0.5f), -6.0f));
        l.add (std::make_unique<AudioParameterBool> (ParameterID { "global.tooltips", 1 }, "Tooltips", true));
        return l;
    }

    juce::AudioProcessorValueTreeState state;
};

TEST (ParamTree, WorksOnAParameterStore)
{
    StoreOwner owner;
    auto ranged = rangedParameters (owner);
    ASSERT_EQ (ranged.size(), 3);
    EXPECT_EQ (ranged[2]->getParameterID(), "global.tooltips");

    // 12 and -100 lie outside their ranges and go to the nearest end. 1e40 fits a double but
    // exceeds a float's limit of about 3.4e38, and no parameter supplies a range or default for
    // "nothing", so 0 is expected.
    auto t = tree ({ { "op.A.uni", 12 }, { "master.vol", -100 }, { "nothing", 1e40 } });
    clampParamValues (t, parameterLookup (owner.state));
    EXPECT_DOUBLE_EQ ((double) t.getChild (0)["value"], 8.0);
    EXPECT_DOUBLE_EQ ((double) t.getChild (1)["value"], -60.0);
    EXPECT_DOUBLE_EQ ((double) t.getChild (2)["value"], 0.0);

    // Reads the tree already clamped in place, hence -60 rather than -100 for master.vol.
    auto plan = patchParameterValues (t, ranged);
    ASSERT_EQ (plan.size(), 2u);   // "global.tooltips" is kept by patches
    EXPECT_FLOAT_EQ (plan[1].plainValue, -60.0f);
}

TEST (ParamTree, TextsWithLongExponentsAreReadAndWrittenBackAsNumbers)
{
    StoreOwner owner;
    struct Case { const char* id; const char* text; double expected; };
    const Case cases[] = {
        { "master.vol", "1e99999999999", -6.0 },        // past any double: the default
        { "master.vol", "-2.5e-99999999999", 0.0 },     // below any double: zero, in range
        { "op.A.uni", "3e0000000000000000001", 8.0 },   // 30: the range's end
        { "nothing", "5e4294967297", 0.0 },             // not a parameter, not finite
        { "master.vol", "-1.5e1", -15.0 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree t ("PALIX");
        juce::ValueTree p ("PARAM");
        p.setProperty ("id", c.id, nullptr);
        // Stored as a string, so the clamping has to parse the text itself.
        p.setProperty ("value", juce::String (c.text), nullptr);
        t.appendChild (p, nullptr);
        clampParamValues (t, parameterLookup (owner.state));
        // Refers to the property inside the tree, which t keeps alive; changing the property would
        // change what is read here.
        const auto& value = t.getChild (0)["value"];
        // Needed beside the numeric check: a string var also converts to double, so "-1.5e1" left
        // as text would still compare equal to -15.
        EXPECT_FALSE (value.isString()) << c.text;
        EXPECT_DOUBLE_EQ ((double) value, c.expected) << c.text;
    }

    // Plain texts stay as they were.
    auto t = tree ({ { "master.vol", -3.0 } });
    // getChild returns a handle to the shared node, so this edits t itself. The text has no
    // exponent and is within range.
    t.getChild (0).setProperty ("value", "-3.5", nullptr);
    clampParamValues (t, parameterLookup (owner.state));
    EXPECT_EQ (t.getChild (0)["value"].toString(), "-3.5");
}
} // namespace
