/*
 * Checks the names that parameters show to a host, which follow the state of their FX slot and
 * shrink to the length asked for. Two tables drive the name functions directly with explicit
 * slots, types and captions. A later test builds the full parameter tree and watches names change
 * as the slot's type changes and a substitute caption rule is installed. That rule is shared by
 * the whole program, so the test puts the earlier one back when it is done.
 */
#include "BareProcessor.h"
#include "params/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
struct UnitCase
{
    // Slots count from 0 and print from 1. A type past the end of the list, such as 40, still gets
    // a name, while a negative one adds none.
    int slot, type;
    const char* label;
    int maximumLength;
    const char* expected;
};

// Type names are shortened for eight unit types; the brief form drops the type name.
const UnitCase unitCases[] = {
    { 0, 0, "Mix", 128, "FX 1 Mix" },
    { 0, 1, "Mix", 128, "FX 1 DELAY Mix" },
    { 0, 1, "Mix", 12, "FX 1 Mix" },
    { 0, 1, "Mix", 4, "FX 1" },
    { 0, 1, "Mix", 0, "" },
    { 0, 1, "Mix", -3, "" },
    { 11, 6, "On", 128, "FX 12 DISTORT On" },
    { 11, 6, "On", 16, "FX 12 DISTORT On" },
    { 11, 6, "On", 12, "FX 12 On" },
    { 11, 6, "On", 4, "FX 1" },
    { 4, 13, "Mix", 128, "FX 5 PITCH Mix" },
    { 4, 20, "Mix", 128, "FX 5 PITCH Mix" },
    { 2, 7, "Mix", 128, "FX 3 COMP Mix" },
    { 2, 9, "Mix", 128, "FX 3 CONV Mix" },
    { 2, 17, "On", 128, "FX 3 TRANS On" },
    { 2, 19, "On", 128, "FX 3 SATUR On" },
    { 2, 22, "On", 128, "FX 3 MULTI On" },
    { 2, 25, "On", 128, "FX 3 RESO On" },
    { 2, 40, "On", 128, "FX 3 RESONATOR On" },
    { 2, -2, "On", 128, "FX 3 On" },
    { 29, 24, "Mix", 128, "FX 30 DYNAMICS Mix" },
    { 29, 24, "Mix", 12, "FX 30 Mix" },
};

struct ParamCase
{
    int slot;
    const char* caption; // null: the unit does not use the parameter
    // The index also prints one higher: 2 shows as "(UNUSED 3)", or as "-3" when the long form
    // does not fit.
    int index, maximumLength;
    const char* expected;
};

// A long name is shortened first and cut second. "FX 4 PH L" has 9 characters, so at 8 it loses
// the L and keeps a trailing space. FEEDBACK has no shorter form and is only cut.
const ParamCase paramCases[] = {
    { 1, nullptr, 2, 128, "FX 2 (UNUSED 3)" },
    { 1, nullptr, 2, 8, "FX 2 -3" },
    { 1, nullptr, 2, 4, "FX 2" },
    { 1, nullptr, 2, 0, "" },
    { 0, nullptr, 9, 128, "FX 1 (UNUSED 10)" },
    { 0, nullptr, 9, 8, "FX 1 -10" },
    { 9, "XOVER HIGH", 0, 128, "FX 10 XOVER HIGH" },
    { 9, "XOVER HIGH", 0, 12, "FX 10 XO HI" },
    { 9, "XOVER LOW", 0, 12, "FX 10 XO LO" },
    { 3, "PHASE L", 5, 8, "FX 4 PH " },
    { 3, "PHASE R", 6, 9, "FX 4 PH R" },
    { 3, "FEEDBACK", 1, 128, "FX 4 FEEDBACK" },
    { 3, "FEEDBACK", 1, 12, "FX 4 FEEDBAC" },
};
} // namespace

TEST (LiveNames, UnitNamesFollowTheSlotType)
{
    for (const auto& c : unitCases)
        EXPECT_EQ (palix::fxUnitLiveName (c.slot, c.type, c.label, c.maximumLength), c.expected)
            << c.slot << " " << c.type << " " << c.maximumLength;
}

TEST (LiveNames, ParameterNamesFollowTheCaption)
{
    for (const auto& c : paramCases)
    {
        // An empty optional, not an empty string, tells the function that the unit leaves the
        // parameter unused.
        std::optional<juce::String> caption;
        if (c.caption != nullptr)
            caption = juce::String (c.caption);
        EXPECT_EQ (palix::fxParamLiveNameForCaption (c.slot, caption, c.index, c.maximumLength), c.expected)
            << c.slot << " " << c.index << " " << c.maximumLength;
    }
}

TEST (LiveNames, FilterNamesShortenToTheBriefForm)
{
    const auto names = palix::makeFilterParameterNames ("1", "Cutoff");
    EXPECT_EQ (names.full, "FILTER01 Cutoff");
    EXPECT_EQ (names.brief, "F1 Cutoff");
    EXPECT_EQ (palix::filterLiveName (names, 128), "FILTER01 Cutoff");
    // The full name has exactly 15 characters, so it still fits at 15, and 14 falls back to the
    // brief form.
    EXPECT_EQ (palix::filterLiveName (names, 15), "FILTER01 Cutoff");
    EXPECT_EQ (palix::filterLiveName (names, 14), "F1 Cutoff");
    EXPECT_EQ (palix::filterLiveName (names, 8), "F1 Cutof");
    EXPECT_EQ (palix::filterLiveName (names, 2), "F1");
    EXPECT_EQ (palix::filterLiveName (names, 0), "");
    EXPECT_EQ (palix::filterLiveName (names, -1), "");
}

TEST (LiveNames, LengthsCountCharactersNotBytes)
{
    const auto full = juce::String::fromUTF8 ("\xc3\x97\xc3\x97\xc3\x97");
    // The three characters take six bytes. With "FX 1 " in front that makes 8 characters but 11
    // bytes, so counting bytes would pick the brief "b".
    EXPECT_EQ (palix::fxSlotParameterName (0, full, "b", 8), "FX 1 " + full);
    EXPECT_EQ (palix::cutNameToLength (full, 2), full.substring (0, 2));
}

namespace
{
// Stands in for the FX display's caption rule: captions p1 of a DELAY, and records
// what the name function handed over.
struct RuleProbe
{
    // Static, since the rule is a static function with no object to keep its record in.
    static inline int type = -1, index = -1;
    static inline bool synced = false;
    static inline float values[10] {};

    static juce::String rule (int t, const float* v, bool s, int i)
    {
        type = t; synced = s; index = i;
        std::copy (v, v + 10, values);
        if (t == 1 && i == 1)
            return "FEEDBACK";
        // An empty caption marks the parameter as unused, which is what p4 shows in the test
        // below.
        return {};
    }
};
} // namespace

TEST (LiveNames, SlotParametersReadTheirSlotLive)
{
    BareProcessor processor;
    auto tempo = std::make_shared<std::atomic<float>> (120.0f);
    juce::AudioProcessorValueTreeState tree (processor, nullptr, "PALIX", palix::createParameterLayout (tempo));

    auto& type = *tree.getParameter ("fx.3.type");
    auto& mix = *tree.getParameter ("fx.3.mix");
    auto& on = *tree.getParameter ("fx.3.on");
    auto& p1 = *tree.getParameter ("fx.3.p1");
    auto& p4 = *tree.getParameter ("fx.3.p4");

    EXPECT_EQ (mix.getName (128), "FX 4 Mix");
    EXPECT_EQ (on.getName (128), "FX 4 On");
    EXPECT_EQ (p1.getName (128), "FX 4 (UNUSED 2)");
    EXPECT_EQ (p1.getName (8), "FX 4 -2");

    type.setValueNotifyingHost (type.convertTo0to1 (1.0f)); // DELAY
    EXPECT_EQ (mix.getName (128), "FX 4 DELAY Mix");
    EXPECT_EQ (on.getName (128), "FX 4 DELAY On");
    EXPECT_EQ (on.getName (8), "FX 4 On");
    EXPECT_EQ (tree.getParameter ("fx.2.mix")->getName (128), "FX 3 Mix"); // other slots keep theirs

    const auto installed = palix::getFxCaptionRule();
    palix::setFxCaptionRule (&RuleProbe::rule);
    tree.getParameter ("fx.3.sync")->setValueNotifyingHost (1.0f);
    p4.setValueNotifyingHost (0.75f);
    EXPECT_EQ (p1.getName (128), "FX 4 FEEDBACK");
    // These lines read what the getName call above recorded. The value of p4 arrives at position
    // 4, while p0 and p9 still hold their defaults of 0.5 and 0.
    EXPECT_EQ (RuleProbe::type, 1);
    EXPECT_EQ (RuleProbe::index, 1);
    EXPECT_TRUE (RuleProbe::synced);
    EXPECT_FLOAT_EQ (RuleProbe::values[4], 0.75f);
    EXPECT_FLOAT_EQ (RuleProbe::values[9], 0.0f);
    EXPECT_FLOAT_EQ (RuleProbe::values[0], 0.5f);
    // Asked last, because this call records index 4 over the 1 checked above.
    EXPECT_EQ (p4.getName (128), "FX 4 (UNUSED 5)");
    palix::setFxCaptionRule (installed);
}

TEST (LiveNames, UnlinkedSlotRecordReadsAsAnEmptySlot)
{
    // A record with no parameters attached must read as type 0, unsynced and all zeros, so it can
    // feed the name function like an empty slot.
    palix::FxSlotRefs refs;
    EXPECT_EQ (refs.currentType(), 0);
    EXPECT_FALSE (refs.isSynced());
    for (auto v : refs.currentValues())
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (palix::fxUnitLiveName (0, refs.currentType(), "On", 128), "FX 1 On");
}
