#include "ui/route/RouteWiring.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The graph's rules over the cells and FM amounts alone: which cables may land where, what
// reaches OUT, which FM links close a loop.
namespace
{
using varn::routegraph::GridBits;

int nodeIndex (const juce::String& name)
{
    for (int n = 0; n < varn::numRouteNodes; ++n)
        if (name == varn::routeNodeNames[(size_t) n])
            return n;
    return -1;
}

// "A>FILTER01 FX03>OUT" as cell bits.
GridBits cells (const char* text)
{
    GridBits bits = 0;
    for (const auto& token : juce::StringArray::fromTokens (text, " ", {}))
    {
        const int s = nodeIndex (token.upToFirstOccurrenceOf (">", false, false));
        const int d = nodeIndex (token.fromFirstOccurrenceOf (">", false, false)) - varn::routeNodeFilter1;
        bits |= GridBits { 1 } << varn::routegraph::cellBit (s, d);
    }
    return bits;
}

juce::String liveText (const varn::routegraph::Liveness& l)
{
    juce::StringArray names;
    for (int n = 0; n < varn::numRouteNodes; ++n)
        if (l.live[(size_t) n])
            names.add (varn::routeNodeNames[(size_t) n]);
    return (l.bypass ? "bypass: " : "") + names.joinIntoString (" ");
}
} // namespace

TEST (RouteWiring, WhereACableMayLand)
{
    const auto chain = cells ("A>FILTER01 FILTER01>FX01 FX01>FX02 FX02>OUT");
    struct Case
    {
        int src, dst;
        bool ok;
    };
    const Case cases[] = {
        { 0, 1, true },   // osc onto osc: an FM link
        { 2, 2, true },   // osc onto itself: feedback
        { 4, 0, false },  // FILTER01 cannot feed an osc
        { 6, 3, false },
        { 5, 5, false },  // a node onto itself
        { 7, 9, true },   // OUT always
        { 7, 6, false },  // FX02 onto FX01 while FX01 feeds FX02: a loop
        { 7, 8, true },   // FX02 onto FX03
        { 6, 4, false },  // FX01 onto FILTER01, which feeds FX01
        { 5, 4, true },   // FILTER02 feeds nothing: no loop
        { -1, 4, false },
        { 4, -1, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::routegraph::canConnect (chain, c.src, c.dst), c.ok) << c.src << " -> " << c.dst;

    // A loop written by a state does not trap the search.
    EXPECT_TRUE (varn::routegraph::canConnect (cells ("FX01>FX02 FX02>FX01"), 8, 6));
    EXPECT_FALSE (varn::routegraph::canConnect (cells ("FX01>FX02 FX02>FX01 FX02>FX03"), 8, 6));
}

TEST (RouteWiring, WhatReachesOut)
{
    struct Case
    {
        const char* cells;
        const char* live;
    };
    const Case cases[] = {
        { "A>FILTER01 B>FILTER01 C>FILTER01 D>FILTER01 FILTER01>FILTER02 FILTER02>FX01 FX01>FX02 FX02>FX03 FX03>OUT",
          "A B C D FILTER01 FILTER02 FX01 FX02 FX03 OUT" },
        { "", "bypass: A B C D OUT" },
        { "A>FILTER01 FILTER01>FX01", "bypass: A B C D OUT" },
        { "A>OUT B>FILTER02 FILTER02>FX01", "A OUT" },                      // FILTER02 and FX01 lead nowhere
        { "A>FX01 FX01>FX02 FX02>FX01 FX01>OUT", "OUT" },                   // a stack loop: neither stack runs
        { "A>FX01 FX01>FX02 FX02>FX01 FX01>OUT B>OUT", "B OUT" },
        { "A>FILTER01 FILTER01>FILTER01 FILTER01>OUT C>FX03 FX03>OUT", "C FX03 OUT" }, // a filter feeding itself
    };
    for (const auto& c : cases)
        EXPECT_EQ (liveText (varn::routegraph::computeLiveness (cells (c.cells))), c.live) << c.cells;
}

TEST (RouteWiring, FmLoops)
{
    varn::routegraph::FmAmounts a {};
    a[0][1] = 0.5f;  // A -> B
    a[1][2] = 0.3f;  // B -> C
    a[3][3] = 0.2f;  // D feedback
    EXPECT_FALSE (varn::routegraph::inFmLoop (a, 0, 1));
    EXPECT_TRUE (varn::routegraph::inFmLoop (a, 3, 3));
    EXPECT_TRUE (varn::routegraph::inFmLoop (a, 1, 1)); // the diagonal is feedback whatever its amount

    a[2][0] = 0.00011f; // C -> A closes A -> B -> C -> A
    EXPECT_TRUE (varn::routegraph::inFmLoop (a, 0, 1));
    EXPECT_TRUE (varn::routegraph::inFmLoop (a, 2, 0));
    a[2][0] = 0.0001f; // not a link
    EXPECT_FALSE (varn::routegraph::inFmLoop (a, 0, 1));

    a[1][0] = 0.4f; // B -> A: A and B modulate each other
    EXPECT_TRUE (varn::routegraph::inFmLoop (a, 0, 1));
    EXPECT_TRUE (varn::routegraph::inFmLoop (a, 1, 0));
    EXPECT_FALSE (varn::routegraph::inFmLoop (a, 1, 2));
    EXPECT_FALSE (varn::routegraph::inFmLoop (a, 4, 0));
}
