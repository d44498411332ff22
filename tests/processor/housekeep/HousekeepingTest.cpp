#include "processor/PluginProcessor.h"
#include "params/ChoiceNames.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <set>

// The 33 ms housekeeping tick: the start-up default patch step and the harmonic tables
// that follow the modulation of the operators' partials, in real time and offline.
namespace
{
constexpr int opB = 1, opC = 2;
constexpr int macro1Source = 16;

juce::var rowsModulatingPartial2OfB (double depth)
{
    juce::Array<juce::var> rows;
    if (depth != 0.0)
    {
        auto* row = new juce::DynamicObject();
        row->setProperty ("modIdx", macro1Source);
        row->setProperty ("target", "harm.B.1"); // partial 2 of operator B
        row->setProperty ("depth", depth);
        row->setProperty ("bipolar", false);
        rows.add (juce::var (row));
    }
    return rows;
}

class PartialModulation : public ::testing::Test
{
protected:
    PALIXAudioProcessor& p() { return harness.processor(); }

    // Ticks (with short pauses, so the audio side's grace period can pass) until operator
    // op plays another table buffer; false when none came within about two seconds.
    bool tickUntilRebuilt (int op)
    {
        const int before = p().currentOperatorBuffer (op);
        for (int i = 0; i < 200; ++i)
        {
            p().timerCallback();
            if (p().currentOperatorBuffer (op) != before)
                return true;
            juce::Thread::sleep (10);
        }
        return false;
    }

    // A few ticks; true when none of them rebuilt operator op.
    bool ticksLeaveAlone (int op)
    {
        const int before = p().currentOperatorBuffer (op);
        for (int i = 0; i < 5; ++i)
        {
            p().timerCallback();
            juce::Thread::sleep (20);
        }
        return p().currentOperatorBuffer (op) == before;
    }

    void modulate (double depth, float macro)
    {
        ASSERT_TRUE (p().setModAssignmentsFromVar (rowsModulatingPartial2OfB (depth)));
        harness.setNormalised ("macro.1", macro);
        harness.render (4800); // 100 ms: the macro has reached its value
    }

    varn::test::Harness harness;
};
} // namespace

TEST (TickSteps, AnOperatorSwitchedToAWavetableGetsItsTableOnTheNextTick)
{
    PALIXAudioProcessor p;
    p.timerCallback();
    EXPECT_EQ (p.tableStore.live (2), nullptr);

    p.setParameterPlain ("op.C.src", 7.0f);     // WAVETABLE
    p.setParameterPlain ("op.C.wttable", 2.0f); // the third built-in bank
    p.timerCallback();
    const auto* table = p.tableStore.live (2);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->name, palix::wavetableNames[2]);
    EXPECT_EQ (p.tableStore.live (0), nullptr); // the others play no wavetable
}

TEST_F (PartialModulation, TableFollowsTheModulationAndReturnsToThePlainSpectrum)
{
    const auto plain = p().getOperatorSpectrum (opB); // a sine: partial 2 is silent
    ASSERT_EQ (plain.amps[1], 0.0f);
    const int bufferC = p().currentOperatorBuffer (opC);

    modulate (0.5, 1.0f);
    const float offset = p().getPartialModulation (opB, 1);
    EXPECT_NEAR (offset, 0.5f, 1.0e-4f);
    EXPECT_EQ (p().getPartialModulation (opB, 2), 0.0f);

    ASSERT_TRUE (tickUntilRebuilt (opB));
    {
        const auto& table = p().currentOperatorTable (opB);
        EXPECT_FLOAT_EQ (table.amps[1], juce::jlimit (0.0f, 1.0f, plain.amps[1] + offset));
        EXPECT_FLOAT_EQ (table.amps[0], plain.amps[0]);
        EXPECT_GE (table.numPartials, 64);
        EXPECT_EQ (table.activePartials, 2);
    }
    EXPECT_TRUE (p().isPartialModulationActive (opB));
    EXPECT_EQ (p().getOperatorSpectrum (opB).amps[1], 0.0f); // the sound's own spectrum stays plain
    EXPECT_EQ (p().currentOperatorBuffer (opC), bufferC);    // an unmodulated operator is left alone

    // Still partials: no further rebuild. A move below the rebuild step neither.
    EXPECT_TRUE (ticksLeaveAlone (opB));
    modulate (0.5, 0.995f); // the offset moves by 0.0025
    EXPECT_TRUE (ticksLeaveAlone (opB));

    // The modulation ends: one last rebuild brings the plain spectrum back.
    modulate (0.0, 0.0f);
    EXPECT_EQ (p().getPartialModulation (opB, 1), 0.0f);
    ASSERT_TRUE (tickUntilRebuilt (opB));
    {
        const auto& table = p().currentOperatorTable (opB);
        EXPECT_EQ (table.amps[1], 0.0f);
        EXPECT_EQ (table.numPartials, plain.numPartials);
        EXPECT_EQ (table.activePartials, 1);
    }
    EXPECT_FALSE (p().isPartialModulationActive (opB));
    EXPECT_TRUE (ticksLeaveAlone (opB));
}

TEST_F (PartialModulation, OffsetsBelowTheThresholdCountAsNone)
{
    modulate (0.00005, 1.0f);
    EXPECT_GT (p().getPartialModulation (opB, 1), 0.0f);
    EXPECT_TRUE (ticksLeaveAlone (opB));
    EXPECT_FALSE (p().isPartialModulationActive (opB));
}

TEST_F (PartialModulation, OfflineRenderingRebuildsItselfEverySampleRateOver30Samples)
{
    // Built once in real time: the first offline block still rebuilds operator B (forced),
    // never C, which no modulation touches.
    modulate (0.5, 1.0f);
    ASSERT_TRUE (tickUntilRebuilt (opB));
    const int bufferC = p().currentOperatorBuffer (opC);

    p().setNonRealtime (true);
    constexpr int block = 32;
    const int period = juce::roundToInt (harness.sampleRate() / 30.0); // 1600 at 48 kHz
    std::set<int> rebuiltAt;
    for (int i = 0; i < 200; ++i)
    {
        // The first block keeps the value built in real time; then a slowly rising macro
        // moves the partial on every block.
        harness.setNormalised ("macro.1", i == 0 ? 1.0f : (float) (i % 100) / 100.0f);
        const int before = p().currentOperatorBuffer (opB);
        harness.render (block, {}, block);
        EXPECT_EQ (harness.allocationsInLastRender(), 0u) << i;
        if (p().currentOperatorBuffer (opB) != before)
            rebuiltAt.insert (i * block);
    }

    EXPECT_EQ (rebuiltAt, (std::set<int> { 0, period, 2 * period, 3 * period }));
    EXPECT_EQ (p().currentOperatorBuffer (opC), bufferC);
    p().setNonRealtime (false);
}

TEST_F (PartialModulation, OfflineStepNeverTouchesUnmodulatedOperators)
{
    const int before[] = { p().currentOperatorBuffer (0), p().currentOperatorBuffer (opB),
                           p().currentOperatorBuffer (opC), p().currentOperatorBuffer (3) };
    p().setNonRealtime (true);
    harness.render (9600);
    p().setNonRealtime (false);
    for (int op = 0; op < 4; ++op)
        EXPECT_EQ (p().currentOperatorBuffer (op), before[op]) << op;
}
