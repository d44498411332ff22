/*
 * Checks which algorithm number the EZ view picks for an FM routing, first on hand-built states
 * and then on the parameters of a real processor. Each table row lists just its non-zero levels,
 * which Routing turns into the FmState given to bestAlgorithm along with a preferred number.
 */
#include "processor/PluginProcessor.h"
#include "ui/fm/EzAlgorithmModel.h"

#include <gtest/gtest.h>

namespace
{
enum { A, B, C, D };

struct Routing
{
    std::vector<std::pair<int, float>> outs;
    // Source operator first, then the one it modulates, then the amount: { D, B, 0.5f } sends D
    // into B.
    std::vector<std::tuple<int, int, float>> amounts;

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
    // A preferred 0 means no preference; an expected 0 means no algorithm explains the routing.
    int preferred, expected;
};
} // namespace

TEST (EzAlgorithm, BestAlgorithmExplainsTheRouting)
{
    // Pairs of rows pin the tolerances from both sides. Sends of 0.5 and 0.5005 count as equal and
    // give 4, while 0.5 and 0.52 give 0. An output of exactly 1.0e-4 is still silent, so algorithm
    // 1 stays; 1.0001e-4 is heard and forces 11.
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
    EXPECT_EQ (p.ezAlgorithm.load(), 11);

    // The setter takes a normalised 0 to 1 value, so reading back 0.25 also pins that this
    // amount's range maps 0.25 to itself.
    p.parameters.getParameter ("mod.D.C")->setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (varn::ez::readFmState (p.parameters).amount[D][C], 0.25f);
}
