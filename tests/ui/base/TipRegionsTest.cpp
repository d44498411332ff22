#include "ui/base/TipRegions.h"

#include <gtest/gtest.h>

namespace
{
struct Region
{
    juce::Rectangle<int> bounds;
    juce::String key, tip;
};

// A panel that draws a fixed list of regions.
struct Panel : public juce::Component, public varn::tips::Regions
{
    std::vector<Region> regions;
    int visits = 0;

    void visitRegions (const Visitor& visit) override
    {
        ++visits;
        for (const auto& r : regions)
            visit (r.bounds, r.key, r.tip);
    }
};

// Regions that are not a component have no mouse position to look up.
struct Detached : public varn::tips::Regions
{
    void visitRegions (const Visitor& visit) override { visit ({ -10000, -10000, 20000, 20000 }, "all", "everywhere"); }
};
} // namespace

TEST (TipRegions, TheFirstContainingRegionWithATipWins)
{
    Panel panel;
    panel.regions = {
        { { 0, 0, 100, 20 }, "header", "" },           // contains the point but has no tip
        { { 10, 0, 30, 20 }, "op.A.level", "LEVEL" },
        { { 0, 0, 200, 200 }, "panel", "PANEL" },      // later, larger: only where nothing else answers
    };

    EXPECT_EQ (panel.tooltipAt ({ 15, 5 }), "LEVEL");
    EXPECT_EQ (panel.tooltipAt ({ 50, 5 }), "PANEL");
    EXPECT_EQ (panel.tooltipAt ({ 150, 150 }), "PANEL");
    EXPECT_EQ (panel.tooltipAt ({ 250, 5 }), "");
    EXPECT_EQ (panel.visits, 4); // one walk per question

    // Bounds hold their left and top edges, not their right and bottom ones.
    EXPECT_EQ (panel.tooltipAt ({ 10, 0 }), "LEVEL");
    EXPECT_EQ (panel.tooltipAt ({ 39, 19 }), "LEVEL");
    EXPECT_EQ (panel.tooltipAt ({ 40, 5 }), "PANEL");
    EXPECT_EQ (panel.tooltipAt ({ 199, 199 }), "PANEL");
    EXPECT_EQ (panel.tooltipAt ({ 200, 199 }), "");
    EXPECT_EQ (panel.tooltipAt ({ -1, 0 }), "");

    panel.regions.clear();
    EXPECT_EQ (panel.tooltipAt ({ 15, 5 }), "");
}

TEST (TipRegions, OnlyAComponentAnswersTheTooltipWindow)
{
    Detached detached;
    EXPECT_EQ (detached.getTooltip(), "");
    EXPECT_EQ (detached.tooltipAt ({ 0, 0 }), "everywhere");

    // A panel answers through the same lookup, wherever the mouse is now.
    Panel panel;
    panel.setBounds (0, 0, 10, 10);
    panel.regions = { { { -100000, -100000, 200000, 200000 }, "all", "EVERYWHERE" } };
    juce::TooltipClient& client = panel;
    EXPECT_EQ (client.getTooltip(), "EVERYWHERE");
}
