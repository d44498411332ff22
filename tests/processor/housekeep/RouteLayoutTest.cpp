#include "processor/PluginProcessor.h"
#include "processor/UndoableActions.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The routing graph's node layout: the processor's store, its undo step, its place in the
// state document, and the automatic arrangement of the view.
namespace
{
varn::RouteLayout makeLayout (float base)
{
    varn::RouteLayout l;
    for (int i = 0; i < varn::RouteLayout::numNodes; ++i)
        l.nodes[(size_t) i] = { base + 0.05f * (float) i, 0.9f - 0.05f * (float) i };
    return l;
}

juce::MemoryBlock save (PALIXAudioProcessor& p, bool withSession)
{
    juce::MemoryBlock block;
    p.writeState (block, withSession);
    return block;
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& chunk)
{
    return palix::readStateChunk (chunk.getData(), chunk.getSize()).xml;
}

// The processor's own document with the root's "routeNodes" set to text (or removed).
juce::MemoryBlock withRouteNodes (PALIXAudioProcessor& source, const juce::String* text)
{
    auto xml = parse (save (source, true));
    if (text == nullptr)
        xml->removeAttribute ("routeNodes");
    else
        xml->setAttribute ("routeNodes", *text);
    juce::MemoryBlock block;
    palix::writeStateChunk (*xml, block);
    return block;
}

class RouteStore : public ::testing::Test
{
protected:
    PALIXAudioProcessor p;
};
} // namespace

TEST_F (RouteStore, AFreshInstanceUsesTheAutomaticLayout)
{
    varn::RouteLayout out = makeLayout (0.3f);
    const auto untouched = out;
    EXPECT_FALSE (p.getRouteNodes (out));
    EXPECT_EQ (out, untouched);
    EXPECT_FALSE (p.isRouteLayoutCustom());
    EXPECT_EQ (p.getRouteRevision(), 0);
}

TEST_F (RouteStore, SetAndClearCountRevisionsAndOnlySetMarksDirty)
{
    const auto layout = makeLayout (0.1f);
    p.patchDirty.store (false);
    p.setRouteNodes (layout);

    varn::RouteLayout out;
    ASSERT_TRUE (p.getRouteNodes (out));
    EXPECT_EQ (out, layout);
    EXPECT_EQ (p.getRouteRevision(), 1);
    EXPECT_TRUE (p.patchDirty.load());

    p.patchDirty.store (false);
    p.clearRouteNodes();
    EXPECT_FALSE (p.getRouteNodes (out));
    EXPECT_EQ (p.getRouteRevision(), 2);
    EXPECT_FALSE (p.patchDirty.load());

    // While edits are suppressed (a state load, a slot move) the patch stays clean.
    p.editSuppressDepth.store (1);
    p.setRouteNodes (layout);
    p.editSuppressDepth.store (0);
    EXPECT_FALSE (p.patchDirty.load());
    EXPECT_EQ (p.getRouteRevision(), 3);
}

TEST_F (RouteStore, NodeMoveAndTidyUndoAndRedo)
{
    const auto automatic = varn::RouteLayout::fromCentres (varn::RouteLayout::defaultCentres (380, 300), 380, 300);
    auto moved = automatic;
    moved.nodes[7].x += 10.0f / 380.0f; // FX02 dragged 10 px

    // A drag from the automatic arrangement: undo returns to it, redo restores the move.
    p.undoManager.beginNamedTransaction ("Move node FX02");
    p.undoManager.perform (new varn::RouteLayoutAction (p, false, automatic, true, moved));
    p.undoManager.beginUnnamedTransaction();

    varn::RouteLayout out;
    ASSERT_TRUE (p.getRouteNodes (out));
    EXPECT_EQ (out, moved);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Move node FX02");

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FALSE (p.getRouteNodes (out));
    ASSERT_TRUE (p.undoManager.redo());
    ASSERT_TRUE (p.getRouteNodes (out));
    EXPECT_EQ (out, moved);

    // TIDY drops the user layout; undo brings it back.
    const int before = p.getRouteRevision();
    p.patchDirty.store (false);
    p.undoManager.beginNamedTransaction ("Tidy ROUTE layout");
    p.undoManager.perform (new varn::RouteLayoutAction (p, true, moved, false, moved));
    p.undoManager.beginUnnamedTransaction();
    EXPECT_FALSE (p.getRouteNodes (out));
    EXPECT_TRUE (p.patchDirty.load()); // the step changes the sound's document
    EXPECT_EQ (p.getRouteRevision(), before + 1);

    ASSERT_TRUE (p.undoManager.undo());
    ASSERT_TRUE (p.getRouteNodes (out));
    EXPECT_EQ (out, moved);
    EXPECT_EQ (p.getRouteRevision(), before + 2);
}

TEST_F (RouteStore, StateCarriesTheUserLayoutInFourPlaceText)
{
    varn::RouteLayout layout;
    for (int i = 0; i < 10; ++i)
        layout.nodes[(size_t) i] = { 0.12f, 0.04f };
    layout.nodes[9] = { 1.0f, 0.5f };
    p.setRouteNodes (layout);

    for (const bool host : { true, false })
    {
        auto xml = parse (save (p, host));
        ASSERT_NE (xml, nullptr);
        const auto text = xml->getStringAttribute ("routeNodes");
        EXPECT_TRUE (text.startsWith ("0.1200,0.0400 0.1200,0.0400")) << text;
        EXPECT_TRUE (text.endsWith ("0.1200,0.0400 1.0000,0.5000")) << text; // trimmed, OUT included
        EXPECT_EQ (juce::StringArray::fromTokens (text, " ", "").size(), 10);
    }

    // A fresh instance restores it, the OUT pair too.
    PALIXAudioProcessor other;
    const auto chunk = save (p, true);
    ASSERT_TRUE (other.restoreState (chunk.getData(), (int) chunk.getSize(), false));
    varn::RouteLayout out;
    ASSERT_TRUE (other.getRouteNodes (out));
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_NEAR (out.nodes[(size_t) i].x, layout.nodes[(size_t) i].x, 1.0e-4f) << i;
        EXPECT_NEAR (out.nodes[(size_t) i].y, layout.nodes[(size_t) i].y, 1.0e-4f) << i;
    }

    // Without a user layout the attribute is left out.
    p.clearRouteNodes();
    EXPECT_FALSE (parse (save (p, true))->hasAttribute ("routeNodes"));
}

TEST_F (RouteStore, RestoreAcceptsOnlyTenGoodPairs)
{
    const juce::String ten = "0.1,0.2 0.1,0.2 0.1,0.2 0.1,0.2 0.1,0.2 0.1,0.2 0.1,0.2 0.1,0.2 0.1,0.2 ";
    struct Case
    {
        const char* what;
        juce::String text;
        bool custom;
        juce::Point<float> first;
    };
    const Case cases[] = {
        { "ten pairs", ten + "0.3,0.4", true, { 0.1f, 0.2f } },
        { "nine pairs", ten.trim(), false, {} },
        { "a pair without a comma", ten + "0.3;0.4", false, {} },
        { "out of range clamped", "1.5,-2 " + ten, true, { 1.0f, 0.0f } },
        { "extra pairs ignored", ten + "0.3,0.4 0.5,0.5 0.6,0.6", true, { 0.1f, 0.2f } },
        { "empty text", "", false, {} },
    };

    PALIXAudioProcessor source;
    for (const auto& c : cases)
    {
        p.setRouteNodes (makeLayout (0.5f)); // something the document must replace
        const int revision = p.getRouteRevision();
        const auto chunk = withRouteNodes (source, &c.text);
        ASSERT_TRUE (p.restoreState (chunk.getData(), (int) chunk.getSize(), false)) << c.what;

        varn::RouteLayout out;
        EXPECT_EQ (p.getRouteNodes (out), c.custom) << c.what;
        EXPECT_GT (p.getRouteRevision(), revision) << c.what; // the view re-arranges either way
        if (c.custom)
        {
            EXPECT_EQ (out.nodes[0], c.first) << c.what;
        }
    }

    // No attribute, as a patch or as a host document: the automatic layout.
    for (const bool isPatch : { false, true })
    {
        p.setRouteNodes (makeLayout (0.5f));
        const auto chunk = withRouteNodes (source, nullptr);
        ASSERT_TRUE (p.restoreState (chunk.getData(), (int) chunk.getSize(), isPatch));
        EXPECT_FALSE (p.isRouteLayoutCustom()) << isPatch;
    }
}

TEST_F (RouteStore, ABareParameterDocumentResetsToTheAutomaticLayout)
{
    p.setRouteNodes (makeLayout (0.2f));
    auto bare = p.parameters.copyState().createXml();
    ASSERT_NE (bare, nullptr);
    juce::MemoryBlock chunk;
    palix::writeStateChunk (*bare, chunk);
    ASSERT_TRUE (p.restoreState (chunk.getData(), (int) chunk.getSize(), false));
    EXPECT_FALSE (p.isRouteLayoutCustom());
}

TEST (RouteLayoutRule, AutomaticArrangement)
{
    // A 380 x 300 view: the oscillators evenly from 45 px to w - 45 px at y 22, the filters
    // at 40 % and the FX stacks at 67 % of the height above the key bar, OUT in the middle
    // of the bottom line.
    const auto c = varn::RouteLayout::defaultCentres (380.0f, 300.0f);
    const float filterY = 272.0f * 0.4f + 4.0f, fxY = 272.0f * 0.67f + 4.0f;
    const juce::Point<float> expected[] = { { 45.0f, 22.0f }, { 141.6667f, 22.0f }, { 238.3333f, 22.0f },
                                            { 335.0f, 22.0f }, { 114.0f, filterY }, { 235.6f, filterY },
                                            { 83.6f, fxY },    { 190.0f, fxY },     { 296.4f, fxY },
                                            { 208.0f, 266.0f } };
    for (size_t i = 0; i < c.size(); ++i)
    {
        EXPECT_NEAR (c[i].x, expected[i].x, 1.0e-3f) << i;
        EXPECT_NEAR (c[i].y, expected[i].y, 1.0e-3f) << i;
    }

    // A narrow view keeps the OUT line at least 20 px wide.
    EXPECT_FLOAT_EQ (varn::RouteLayout::defaultCentres (50.0f, 100.0f)[9].x, 56.0f);
}

TEST (RouteLayoutRule, StoredPositionsScaleWithTheViewAndStayClearOfItsEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const juce::Point<float> fallback { 11.0f, 12.0f };
    struct Case
    {
        juce::Point<float> stored;
        float w, h;
        juce::Point<float> placed;
    };
    const Case cases[] = {
        { { 0.5f, 0.5f }, 380.0f, 400.0f, { 190.0f, 200.0f } },
        { { 0.5f, 0.0f }, 380.0f, 300.0f, { 190.0f, 14.0f } },   // top margin
        { { 1.0f, 1.0f }, 380.0f, 300.0f, { 343.0f, 236.0f } },  // right and bottom margins
        { { 0.0f, 0.5f }, 380.0f, 300.0f, { 37.0f, 150.0f } },
        { { 0.5f, 0.5f }, 40.0f, 40.0f, { 37.0f, 14.0f } },      // too small: the lower bounds win
        { { nan, 0.5f }, 380.0f, 300.0f, fallback },
        { { 0.5f, inf }, 380.0f, 300.0f, fallback },
    };
    for (const auto& c : cases)
    {
        const auto placed = varn::RouteLayout::placeStored (c.stored, fallback, c.w, c.h);
        EXPECT_FLOAT_EQ (placed.x, c.placed.x) << c.stored.toString();
        EXPECT_FLOAT_EQ (placed.y, c.placed.y) << c.stored.toString();
    }

    // The view's centres back as fractions, a zero size counted as 1.
    std::array<juce::Point<float>, 10> centres {};
    centres[0] = { 190.0f, 75.0f };
    EXPECT_EQ (varn::RouteLayout::fromCentres (centres, 380.0f, 300.0f).nodes[0], juce::Point<float> (0.5f, 0.25f));
    EXPECT_EQ (varn::RouteLayout::fromCentres (centres, 0.0f, 0.0f).nodes[0], juce::Point<float> (190.0f, 75.0f));
}

TEST (ProcessorLookups, SlotUnitFollowsTheSlotOrder)
{
    PALIXAudioProcessor p;
    p.fxSlotOrder[3].store (7);
    p.fxSlotOrder[29].store (37); // read modulo 30
    p.fxSlotOrder[0].store (12);
    struct Case { int position, unit; };
    for (const auto& c : { Case { 3, 7 }, Case { 29, 7 }, Case { 30, 7 }, Case { -1, 12 }, Case { 5, 5 } })
        EXPECT_EQ (&p.getFxSlotUnit (c.position), &p.fxRack.getSlot (c.unit)) << c.position;
}

TEST (ProcessorLookups, PatchRelativePath)
{
    PALIXAudioProcessor p;
    const auto folder = palix::patchFolder();
    ASSERT_NE (folder, juce::File());

    p.setPatchNameAndFile ("Deep", folder.getChildFile ("Bass").getChildFile ("Deep.varn").getFullPathName());
    EXPECT_EQ (p.getPatchRelativePath(), "Bass/Deep.varn");

    p.setPatchNameAndFile ("Elsewhere", folder.getParentDirectory().getChildFile ("Elsewhere.varn").getFullPathName());
    EXPECT_EQ (p.getPatchRelativePath(), "");

    p.setPatchName ("No file");
    EXPECT_EQ (p.getPatchRelativePath(), "");
}
