/*
 * Checks the algorithm functions of varn::ez on plain FmState values; one test alone builds a
 * processor, to check how parameters are read into such a state. Routing lists turn into states,
 * which go through matching, best-fit choice, level reading, level changes and building, and the
 * results are compared with numbers worked out by hand. Other tests hold the algorithm table
 * against itself: masks, links, wiring texts and grid cells must tell the same story. The tests
 * share no state, so their order doesn't matter.
 */
#include "processor/PluginProcessor.h"
#include "ui/fm/EzAlgorithmModel.h"

#include <gtest/gtest.h>

namespace
{
// These values index out and amount and are also bit positions in masks, so A is bit 0 and D is
// bit 3.
enum { A, B, C, D };

// Sparse form of a routing: outs pairs an operator with its output level, amounts holds modulator,
// target and send level in that order.
struct Routing
{
    std::vector<std::pair<int, float>> outs;
    std::vector<std::tuple<int, int, float>> amounts;

    // Entries not listed keep FmState's own defaults, which the "all zero" cases take to be 0. If
    // an entry is listed twice, the later one wins.
    varn::ez::FmState state() const
    {
        varn::ez::FmState s;
        for (auto [i, v] : outs)
            s.out[i] = v;
        for (auto [m, t, v] : amounts)
            s.amount[m][t] = v;
        return s;
    }
};

struct Case
{
    const char* what;
    Routing routing;
    // A preferred of 0 means no preference, and an expected of 0 means that no algorithm fits.
    int preferred, expected;
};

// juce::String's plain const char* constructor is meant for ASCII, so text with middle dots and
// arrows has to go through CharPointer_UTF8.
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// Tries 0 and 12 as well as the real numbers, so each expected list also asserts that neither of
// those two matches.
std::vector<int> matching (const varn::ez::FmState& s)
{
    std::vector<int> result;
    for (int n = 0; n <= 12; ++n)
        if (varn::ez::matchesAlgorithm (n, s))
            result.push_back (n);
    return result;
}
} // namespace

TEST (EzAlgorithm, CarriersSendNowhereAndUnusedLinksAreEmpty)
{
    // Bit i set means operator i is heard: algorithm 8 has mask 5 (0b0101), so A and C, and
    // algorithm 11 has 15, all four.
    const unsigned masks[11] = { 1, 1, 1, 1, 3, 3, 1, 5, 7, 7, 15 };
    for (int n = 1; n <= varn::ez::numAlgorithms; ++n)
    {
        SCOPED_TRACE (n);
        const auto& row = varn::ez::algorithmTable[n - 1];
        EXPECT_EQ (row.carrierMask, masks[n - 1]);
        // Compares addresses, so the lookup must return the table's own entry and not a copy.
        EXPECT_EQ (varn::ez::algorithmRow (n), &row);
        for (int i = 0; i < 4; ++i)
            if (varn::ez::isCarrier (n, i))
            {
                for (int t = 0; t < 4; ++t)
                    EXPECT_FALSE (varn::ez::hasLink (n, i, t)) << "carrier " << i;
            }
        // Slots from linkCount up to the fourth must stay zeroed.
        for (int k = row.linkCount; k < 4; ++k)
            EXPECT_TRUE (row.links[k].modulator == 0 && row.links[k].target == 0);
    }
    EXPECT_EQ (varn::ez::algorithmRow (0), nullptr);
    EXPECT_EQ (varn::ez::algorithmRow (12), nullptr);
    EXPECT_FALSE (varn::ez::hasLink (1, C, D)); // links have a direction
}

TEST (EzAlgorithm, MatchingFollowsCarriersLinksAndEqualSends)
{
    // A routing with no sound contradicts no algorithm, since silent links and silent carriers are
    // allowed. The inner parentheses keep the list's commas from splitting the macro's arguments.
    EXPECT_EQ (matching ({}), std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    // B being heard leaves just the rows whose mask has bit 1: 3 for algorithms 5 and 6, 7 for 9
    // and 10, 15 for 11.
    EXPECT_EQ (matching (Routing { { { B, 0.5f } }, {} }.state()), std::vector<int> ({ 5, 6, 9, 10, 11 }));
    // D's two sends differ by 0.0005 and still count as equal. The 0.02 on the next line does not,
    // nor does the 0.0011 at the end of this test, so the tolerance lies between 0.0005 and
    // 0.0011.
    EXPECT_EQ (matching (Routing { { { A, 0.8f } }, { { D, B, 0.5f }, { D, C, 0.5005f } } }.state()), std::vector<int> ({ 4 }));
    EXPECT_EQ (matching (Routing { { { A, 0.8f } }, { { D, B, 0.5f }, { D, C, 0.52f } } }.state()), std::vector<int> {});
    // C into A alone: 3 has no such link, 5 sends from C to B and A alike, so 4 and 7 remain.
    EXPECT_EQ (matching (Routing { { { A, 0.8f } }, { { C, A, 0.5f } } }.state()), std::vector<int> ({ 4, 7 }));
    // D's sends under algorithm 9 are three links of one modulator: all must agree.
    EXPECT_EQ (matching (Routing { {}, { { D, A, 0.3f }, { D, B, 0.3f }, { D, C, 0.3011f } } }.state()), std::vector<int> {});
}

TEST (EzAlgorithm, BuiltRoutingsAreTheirOwnBestMatchAndGiveTheirLevelsBack)
{
    // All four levels differ and none is 0, so a level given to the wrong operator shows up and no
    // link of a built routing is silent.
    const float levels[4] = { 0.9f, 0.7f, 0.5f, 0.3f };
    for (int n = 1; n <= varn::ez::numAlgorithms; ++n)
    {
        const auto s = varn::ez::buildAlgorithmState (n, levels);
        // Every link present: no other algorithm holds the same links without silent ones.
        EXPECT_EQ (varn::ez::bestAlgorithm (0, s), n);
        // std::array compares its floats exactly, so the levels must come back without any
        // rounding.
        EXPECT_EQ (varn::ez::algorithmLevels (s, n), (std::array<float, 4> { 0.9f, 0.7f, 0.5f, 0.3f })) << n;
    }
}

TEST (EzAlgorithm, LevelsAndRolesUnderCustomRouting)
{
    // A: heard and sending; B: heard only; C: sending only; D: nothing.
    const auto s = Routing { { { A, 0.2f }, { B, 0.4f } }, { { A, B, 0.5f }, { A, C, 0.7f }, { C, D, 0.3f } } }.state();
    // The levels and roles below only hold for a custom routing, so the test stops here if some
    // algorithm fits.
    ASSERT_EQ (varn::ez::bestAlgorithm (0, s), 0);
    // With algorithm 0 a level is the largest of an operator's output and sends: A has 0.2, 0.5
    // and 0.7, which gives 0.7.
    EXPECT_EQ (varn::ez::algorithmLevels (s, 0), (std::array<float, 4> { 0.7f, 0.4f, 0.3f, 0.0f }));

    const int roles[4] = { varn::ez::cardMix, varn::ez::cardCarrier, varn::ez::cardMod, varn::ez::cardNoSend };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (varn::ez::cardRole (0, s, i), roles[i]) << i;
    // The mask's bits are targets: 0b0110 stands for B and C.
    EXPECT_EQ (varn::ez::opRole (0, s, A).sendMask, 0b0110);
    EXPECT_TRUE (varn::ez::opRole (0, s, A).heard);

    // Under an algorithm the roles are the row's, whatever the routing holds.
    EXPECT_EQ (varn::ez::cardRole (4, s, A), varn::ez::cardCarrier);
    EXPECT_EQ (varn::ez::cardRole (4, s, D), varn::ez::cardMod);
    // D sends nothing in s; B and C come from the links D→B and D→C of algorithm 4.
    EXPECT_EQ (varn::ez::opRole (4, s, D).sendMask, 0b0110);
    EXPECT_FALSE (varn::ez::opRole (4, s, D).heard);
    // A modulator's level under an algorithm is its largest send on the row's links.
    EXPECT_FLOAT_EQ (varn::ez::algorithmLevels (s, 2)[C], 0.0f);
}

TEST (EzAlgorithm, ChangingOneOperatorsLevel)
{
    const auto four = Routing { { { A, 0.8f } }, { { D, B, 0.5f }, { D, C, 0.5f } } }.state();
    struct LevelCase { float level, expected; };
    // The second and third cases lie outside 0..1 and must be clamped: 1.7 becomes 1 and -0.2
    // becomes 0.
    for (auto c : { LevelCase { 0.3f, 0.3f }, LevelCase { 1.7f, 1.0f }, LevelCase { -0.2f, 0.0f } })
    {
        const auto r = varn::ez::withOpLevel (4, four, D, c.level);
        EXPECT_FLOAT_EQ (r.amount[D][B], c.expected) << c.level;
        EXPECT_FLOAT_EQ (r.amount[D][C], c.expected) << c.level;
        // D is no carrier under algorithm 4, so its level goes to its sends and must not make it
        // heard.
        EXPECT_FLOAT_EQ (r.out[D], 0.0f);
        EXPECT_FLOAT_EQ (r.out[A], 0.8f);
    }

    // Custom: the operator's values are scaled together, never beyond 1.
    const auto custom = Routing { { { A, 0.4f } }, { { A, B, 0.8f } } }.state();
    // A's level is its largest value, 0.8, so asking for 0.4 halves both: 0.4 becomes 0.2 and 0.8
    // becomes 0.4.
    auto r = varn::ez::withOpLevel (0, custom, A, 0.4f);
    EXPECT_FLOAT_EQ (r.out[A], 0.2f);
    EXPECT_FLOAT_EQ (r.amount[A][B], 0.4f);
    // Going from 0.9 to 1.0 scales by 1.111, which takes the send from 0.6 to 0.6667 and keeps the
    // ratio of the two.
    r = varn::ez::withOpLevel (0, Routing { { { A, 0.9f } }, { { A, B, 0.6f } } }.state(), A, 1.0f);
    EXPECT_FLOAT_EQ (r.out[A], 1.0f);
    EXPECT_NEAR (r.amount[A][B], 0.6667f, 1.0e-4f);

    // A silent operator of a custom routing cannot be raised from here.
    r = varn::ez::withOpLevel (0, custom, D, 0.9f);
    // With all of D's values at 0 there is no ratio to scale by, so the requested 0.9 has no
    // effect.
    EXPECT_EQ (r.out[D], 0.0f);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (r.amount[D][t], 0.0f);
}

TEST (EzAlgorithm, Labels)
{
    // The literals are split after \x92 because a hex escape takes in every hex digit that
    // follows, and A, B and C are hex digits.
    EXPECT_EQ (varn::ez::algorithmLabel (5, false),
               utf8 ("ALG 5 \xc2\xb7 D\xe2\x86\x92" "C \xc2\xb7 C\xe2\x86\x92" "B \xc2\xb7 C\xe2\x86\x92" "A \xc2\xb7 OUT A B"));
    EXPECT_EQ (varn::ez::algorithmLabel (11, false), utf8 ("ALG 11 \xc2\xb7 A \xc2\xb7 B \xc2\xb7 C \xc2\xb7 D \xc2\xb7 OUT A B C D"));
    EXPECT_EQ (varn::ez::algorithmLabel (1, true),
               utf8 ("ALG 1 \xc2\xb7 D\xe2\x86\x92" "C\xe2\x86\x92" "B\xe2\x86\x92" "A \xc2\xb7 OUT A"
                     " \xc2\xb7 replaces custom routing, keeps levels"));
    // A number without an algorithm gives an empty label, even when the replacement note is asked
    // for.
    EXPECT_EQ (varn::ez::algorithmLabel (0, true), juce::String());
    EXPECT_EQ (varn::ez::algorithmLabel (12, false), juce::String());
}

TEST (EzAlgorithm, BestAlgorithmExplainsTheRouting)
{
    // A preferred algorithm that still fits is kept; otherwise the fitting one with the fewest
    // silent links wins. For C into A both 4 and 7 fit, but 4 would leave three of its four links
    // silent. An output of exactly 1.0e-4 still counts as silent, so algorithm 1, where B isn't a
    // carrier, is kept there and lost just above it.
    const Case cases[] = {
        { "all zero, no preference: no silent links", {}, 0, 11 },
        { "all zero keeps a preference", {}, 4, 4 },
        { "default routing", { { { A, 0.8f } }, {} }, 0, 11 },
        { "default routing keeps algorithm 1", { { { A, 0.8f } }, {} }, 1, 1 },
        { "B heard alone", { { { B, 0.5f } }, {} }, 0, 11 },
        { "B heard alone cannot keep algorithm 1", { { { B, 0.5f } }, {} }, 1, 11 },
        { "equal sends from D", { { { A, 0.8f } }, { { D, B, 0.5f }, { D, C, 0.5005f } } }, 0, 4 },
        { "unequal sends from D", { { { A, 0.8f } }, { { D, B, 0.5f }, { D, C, 0.52f } } }, 0, 0 },
        { "C into A: fewest silent links", { { { A, 0.8f } }, { { C, A, 0.5f } } }, 0, 7 },
        { "at the silence threshold", { { { B, 1.0e-4f } }, {} }, 1, 1 },
        { "just above it", { { { B, 1.0001e-4f } }, {} }, 1, 11 },
        { "a full stack", { { { A, 1 } }, { { D, C, 0.3f }, { C, B, 0.2f }, { B, A, 0.1f } } }, 0, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::ez::bestAlgorithm (c.preferred, c.routing.state()), c.expected) << c.what;
}

TEST (EzAlgorithm, FreshProcessorShowsTheDefaultRoutingAsAlgorithm11)
{
    PALIXAudioProcessor p;
    const auto s = varn::ez::readFmState (p.parameters);
    EXPECT_FLOAT_EQ (s.out[A], 0.8f);
    EXPECT_FLOAT_EQ (s.out[B], 0.0f);
    EXPECT_FLOAT_EQ (s.amount[D][C], 0.0f);
    EXPECT_EQ (p.ezCurrentAlgorithm.load(), 11);

    // setValueNotifyingHost takes a normalised value, so reading 0.25 back also relies on this
    // parameter's plain value being the same there. The id names the modulator first, then the
    // target.
    p.parameters.getParameter ("mod.D.C")->setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (varn::ez::readFmState (p.parameters).amount[D][C], 0.25f);
}

TEST (EzAlgorithm, TableRowsAgreeWithTheirTexts)
{
    // Each "X→Y" of a row's wiring text is one of its links, and its carrier text counts the mask.
    const juce::String arrow = juce::String::fromUTF8 ("\xe2\x86\x92");
    for (int n = 1; n <= varn::ez::numAlgorithms; ++n)
    {
        const auto& row = varn::ez::algorithmTable[n - 1];
        EXPECT_EQ (row.number, n);
        const auto wiring = juce::String::fromUTF8 (row.wiring);

        int arrows = 0;
        // juce::String indexes count characters, not bytes, so the letters sit right beside the
        // arrow. In a chain such as D→C→B the C is read twice, first as target and then as
        // modulator. Stopping at 0 or below covers "not found" and keeps i - 1 in range.
        for (int i = wiring.indexOf (arrow); i > 0; i = wiring.indexOf (i + 1, arrow))
        {
            ++arrows;
            const int m = wiring[i - 1] - 'A', t = wiring[i + 1] - 'A';
            EXPECT_TRUE (varn::ez::hasLink (n, m, t)) << n << ": " << wiring;
        }
        // The loop shows that each arrow is a link; equal counts show that no link is left out of
        // the text, as long as the text repeats none.
        EXPECT_EQ (arrows, row.linkCount) << n;

        int carriers = 0;
        for (int op = 0; op < 4; ++op)
        {
            EXPECT_EQ (varn::ez::isCarrier (n, op), (row.carrierMask & (1u << op)) != 0);
            carriers += varn::ez::isCarrier (n, op) ? 1 : 0;
            // Every operator's node lies on the grid.
            EXPECT_GE (row.cells[op].column, 0.0f);
            // Columns count from 0 and may be fractional, as with the 0.5 checked for algorithm 2
            // below.
            EXPECT_LE (row.cells[op].column, (float) row.columns - 1.0f);
            EXPECT_LE (row.cells[op].row, (float) row.rows - 1.0f);
        }
        EXPECT_EQ (juce::String (row.carriers), juce::String (carriers) + (carriers == 1 ? " CARRIER" : " CARRIERS"));
        // Operators that nothing is heard from modulate something.
        for (int op = 0; op < 4; ++op)
            if (! varn::ez::isCarrier (n, op))
            {
                // Together with the rule that carriers send nowhere, this makes each operator
                // either a carrier or a modulator, never both or neither.
                bool sends = false;
                for (int t = 0; t < 4; ++t)
                    sends = sends || varn::ez::hasLink (n, op, t);
                EXPECT_TRUE (sends) << n << " op " << op;
            }
    }

    // The table is indexed from 0, so entry 3 is algorithm 4 and entry 10 is algorithm 11.
    EXPECT_EQ (juce::String::fromUTF8 (varn::ez::algorithmTable[3].wiring),
               juce::String::fromUTF8 ("D\xe2\x86\x92" "B \xc2\xb7 D\xe2\x86\x92" "C \xc2\xb7 B\xe2\x86\x92" "A \xc2\xb7 C\xe2\x86\x92" "A"));
    EXPECT_EQ (juce::String::fromUTF8 (varn::ez::algorithmTable[10].wiring),
               juce::String::fromUTF8 ("A \xc2\xb7 B \xc2\xb7 C \xc2\xb7 D"));
    EXPECT_FLOAT_EQ (varn::ez::algorithmTable[1].cells[A].column, 0.5f);
    EXPECT_EQ (varn::ez::algorithmTable[6].columns, 3);
    EXPECT_EQ (varn::ez::algorithmTable[6].rows, 2);
}

TEST (EzAlgorithm, BuiltRoutingsPlayTheirAlgorithm)
{
    const float levels[4] = { 0.9f, 0.7f, 0.5f, 0.3f };
    for (int n = 1; n <= 11; ++n)
    {
        const auto s = varn::ez::buildAlgorithmState (n, levels);
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_FLOAT_EQ (s.out[m], varn::ez::isCarrier (n, m) ? levels[m] : 0.0f) << n;
            // Goes through all sixteen pairs, so a stray send outside the algorithm's links fails
            // as well as a missing one.
            for (int t = 0; t < 4; ++t)
                EXPECT_FLOAT_EQ (s.amount[m][t], varn::ez::hasLink (n, m, t) ? levels[m] : 0.0f) << n;
        }
        EXPECT_EQ (varn::ez::bestAlgorithm (n, s), n);
        EXPECT_TRUE (varn::ez::matchesAlgorithm (n, s));
    }

    // Outside 1..11 nothing is linked, heard or built.
    for (int n : { 0, 12, -1 })
    {
        EXPECT_FALSE (varn::ez::hasLink (n, D, C));
        EXPECT_FALSE (varn::ez::isCarrier (n, A));
        const auto s = varn::ez::buildAlgorithmState (n, levels);
        EXPECT_FLOAT_EQ (s.out[A], 0.0f);
    }
    // Index 4 is one past D; algorithm 11 is the strictest row to ask, as all four of its
    // operators are carriers.
    EXPECT_FALSE (varn::ez::isCarrier (11, 4));
    // An unused link slot holds 0 and 0, which would read as A into A. Algorithm 1 has three links
    // and so one such slot, which must not count as a link.
    EXPECT_FALSE (varn::ez::hasLink (1, A, A));
}
