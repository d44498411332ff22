// The note chain's order: the six permutations, reordering, reading and the undoable write.
#include "KeysFixture.h"

#include "params/BareProcessor.h"
#include "ui/keys/MidiChainOrder.h"

namespace
{
using varn::chainStageArp, varn::chainStageChord, varn::chainStageScale;

// Checks the order functions first as plain tables and index arithmetic, then against a
// processor's parameters and undo history, and last on a tree that lacks the order parameter. The
// table tests need no processor. The fixture test writes a sequence of orders in which each call
// depends on the value the one before it left, then walks back through undo, so its statements
// can't be rearranged freely.
class ChainOrder : public varn::test::KeysFixture
{
};

// A parameter tree without "arp.order" and without an undo manager.
struct TreeWithoutOrder : BareProcessor
{
    juce::AudioProcessorValueTreeState tree { *this, nullptr, "P",
                                              { std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "arp.on", 1 }, "Arp", false) } };
};
} // namespace

TEST (ChainOrderTable, OrdersAreThePermutationsInLexicographicOrderWithTheChoiceNames)
{
    for (int o = 0; o < varn::numChainOrders; ++o)
    {
        const auto& s = varn::arpOrderStages[(size_t) o];
        const auto name = juce::String (varn::chainStageNames[(size_t) s[0]]) + " > " + varn::chainStageNames[(size_t) s[1]]
                          + " > " + varn::chainStageNames[(size_t) s[2]];
        EXPECT_EQ (varn::arpOrderName (o), name) << o;
        if (o > 0)
        {
            // Each entry is compared with its predecessor, so the entries rise strictly and none
            // can occur twice. Order 0 has no predecessor, hence the guard.
            EXPECT_LT (varn::arpOrderStages[(size_t) o - 1], s);
        }
    }
    // An index outside 0 to 5 is held at the nearest end: -3 is named as order 0 and 17 as order
    // 5.
    EXPECT_EQ (varn::arpOrderName (-3), "ARP > CHORD > SCALE");
    EXPECT_EQ (varn::arpOrderName (17), "SCALE > CHORD > ARP");
}

TEST (ChainOrderTable, ReorderingMovesOneStageAndKeepsTheOthersInTheirOrder)
{
    struct Case { int order, stage, position, expected; };
    // The expected value is again an index into the table. In the first row, order 0 without ARP
    // leaves CHORD, SCALE; ARP put back at position 2 gives CHORD > SCALE > ARP, which is index 3.
    // An unknown stage (3 or -1) returns the order it was given.
    const Case cases[] = {
        { 0, chainStageArp, 2, 3 },     // CHORD > SCALE > ARP
        { 0, chainStageArp, 0, 0 },
        { 0, chainStageScale, 0, 4 },   // SCALE > ARP > CHORD
        { 3, chainStageArp, 0, 0 },
        { 5, chainStageChord, 2, 4 },   // SCALE > ARP > CHORD
        { 2, chainStageScale, 1, 3 },   // CHORD > SCALE > ARP
        { 0, chainStageArp, 7, 3 },     // position clamped to 2
        { -4, chainStageChord, -1, 2 }, // order clamped to 0, position to 0
        { 0, 3, 1, 0 },                 // no such stage
        { 4, -1, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::reorderedArpOrder (c.order, c.stage, c.position), c.expected)
            << c.order << " " << c.stage << " " << c.position;

    // Every move lands the stage where it was put, the other two in their old order.
    for (int o = 0; o < 6; ++o)
        for (int stage = 0; stage < 3; ++stage)
            for (int pos = 0; pos < 3; ++pos)
            {
                const auto& before = varn::arpOrderStages[(size_t) o];
                const auto& after = varn::arpOrderStages[(size_t) varn::reorderedArpOrder (o, stage, pos)];
                EXPECT_EQ (after[(size_t) pos], stage);
                std::vector<int> restBefore, restAfter;
                for (int i = 0; i < 3; ++i)
                {
                    if (before[(size_t) i] != stage) restBefore.push_back (before[(size_t) i]);
                    if (after[(size_t) i] != stage) restAfter.push_back (after[(size_t) i]);
                }
                EXPECT_EQ (restBefore, restAfter);
            }
}

TEST_F (ChainOrder, SetOrderIsOneNamedStepAndNothingWhenUnchanged)
{
    auto p = makeProcessor();
    auto& tree = p->parameters;
    EXPECT_EQ (varn::readArpOrder (tree), 0);

    // An empty description makes the step take its name from the order that was set; a given text
    // is used as it stands.
    ASSERT_TRUE (varn::setArpOrder (tree, 3, {}));
    EXPECT_EQ (varn::readArpOrder (tree), 3);
    EXPECT_EQ (p->undoManager.getUndoDescription(), "MIDI ORDER: CHORD > SCALE > ARP");

    // The whole list of descriptions is kept, so an added step and a changed name would both show
    // after the refused write.
    const auto steps = p->undoManager.getUndoDescriptions();
    EXPECT_FALSE (varn::setArpOrder (tree, 3, "again"));
    EXPECT_EQ (p->undoManager.getUndoDescriptions(), steps);

    ASSERT_TRUE (varn::setArpOrder (tree, 0, "MIDI ORDER: RESET"));
    EXPECT_EQ (p->undoManager.getUndoDescription(), "MIDI ORDER: RESET");
    EXPECT_FALSE (varn::setArpOrder (tree, 0, "MIDI ORDER: RESET"));

    // Beyond the six: the nearest order, named as it is.
    ASSERT_TRUE (varn::setArpOrder (tree, 40, {}));
    EXPECT_EQ (varn::readArpOrder (tree), 5);
    EXPECT_EQ (p->undoManager.getUndoDescription(), "MIDI ORDER: SCALE > CHORD > ARP");
    EXPECT_FALSE (varn::setArpOrder (tree, 5, {}));

    // The accepted writes were 0 to 3, 3 to 0 and 0 to 5. Two undos therefore pass through 0 and
    // arrive at 3, which also shows that the refused writes in between left no steps.
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_EQ (varn::readArpOrder (tree), 0);
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_EQ (varn::readArpOrder (tree), 3);
}

TEST (ChainOrderTree, MissingParameterReadsZeroAndIsNotWritten)
{
    TreeWithoutOrder bare;
    EXPECT_EQ (varn::readArpOrder (bare.tree), 0);
    EXPECT_FALSE (varn::setArpOrder (bare.tree, 2, {}));
}
