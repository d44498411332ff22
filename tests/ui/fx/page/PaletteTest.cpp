// The FX palette: the offered blocks, their two layouts, drags and double-clicks.
#include "../PageFixture.h"

#include "support/Gallery.h"

using namespace varn;
using namespace varn::test;

namespace
{
// Calls the palette's layout and mouse handlers directly and checks pixel bounds, flags and
// callback values. The drag test puts the palette inside a DragHost, because JUCE looks for a drag
// container among a component's parents. The last test goes through a whole page instead, to
// follow a double-click into the parameters, the stack map and the undo history.
struct DragHost : public juce::Component, public juce::DragAndDropContainer
{
};

// The press point is passed apart from the current one, so the drag distance comes from these two
// points alone.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, int clicks = 1)
{
    const auto ms = juce::Desktop::getInstance().getMainMouseSource();
    return { ms, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), clicks, false };
}
} // namespace

TEST (FxPalette, WideAndNarrowLayouts)
{
    FxPalette palette;
    ASSERT_EQ (palette.blocks.size(), 18u);
    palette.setSize (916, 62);
    ASSERT_EQ (palette.shown.size(), 18u);
    // Nine blocks to a row, 100 px apart across and 26 px down: index 10 is column 1 of row 1, at
    // x 108 and y 34.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (palette.shown[(size_t) i]->getBounds(), juce::Rectangle<int> (100 * (i % 9) + 8, 26 * (i / 9) + 8, 96, 20));
    EXPECT_EQ (palette.shown[0]->type, 6);
    EXPECT_EQ (palette.shown[17]->type, 16);
    // The hit area ends 6 px above the bottom edge: at 56 for the height of 62 here, at 82 for 88
    // below.
    EXPECT_TRUE (palette.hitTest (10, 55));
    EXPECT_FALSE (palette.hitTest (10, 56));
    for (int t : { 7, 9, 12, 13, 14, 18, 19 })
        for (auto& b : palette.blocks)
            EXPECT_NE (b->type, t);
    test::writeGallery ("fx-palette", "wide", palette, 1.0f, juce::Colour (0xff141416));

    palette.narrow = true;
    palette.setSize (616, 88);
    palette.layoutBlocks();
    // Six blocks to a row now: index 13 is column 1 of row 2, so y is 8 + 2 * 26 = 60.
    EXPECT_EQ (palette.shown[13]->getBounds(), juce::Rectangle<int> (101 + 8, 60, 97, 20));
    EXPECT_EQ (palette.shown[0]->getWidth(), 97);
    EXPECT_TRUE (palette.shown[0]->narrow);
    EXPECT_TRUE (palette.hitTest (10, 81));
    EXPECT_FALSE (palette.hitTest (10, 82));
    test::writeGallery ("fx-palette", "narrow", palette, 1.0f, juce::Colour (0xff141416));

    EXPECT_EQ (PaletteBlock::blockLabel (6, true), "DISTORT");
    EXPECT_EQ (PaletteBlock::blockLabel (17, true), "TRANS");
    EXPECT_EQ (PaletteBlock::blockLabel (22, true), "MULTI");
    EXPECT_EQ (PaletteBlock::blockLabel (22, false), "MULTIBAND");
    EXPECT_EQ (PaletteBlock::blockLabel (24, true), "DYNAMICS");
}

TEST (FxPalette, DragStartsAtFivePixelsOnceAndBlocksTheDoubleClick)
{
    DragHost host;
    FxPalette palette;
    host.setSize (916, 62);
    host.addAndMakeVisible (palette);
    palette.setSize (916, 62);
    auto& block = *palette.shown[0];
    int added = -1;
    block.onAdd = [&added] (int t) { added = t; };

    const juce::Point<float> down (10.0f, 10.0f);
    block.mouseDrag (mouseAt (block, { 14.0f, 10.0f }, down));
    EXPECT_FALSE (block.dragging);
    block.mouseDrag (mouseAt (block, { 15.0f, 10.0f }, down));
    EXPECT_TRUE (block.dragging);
    block.mouseDoubleClick (mouseAt (block, down, down, 2));
    EXPECT_EQ (added, -1);
    test::writeGallery ("fx-palette", "block-dragging", block, 2.0f);
    // Until the release the dragging flag holds double-clicks back; after it the same gesture
    // reaches onAdd again.
    block.mouseUp (mouseAt (block, down, down));
    EXPECT_FALSE (block.dragging);
    block.mouseDoubleClick (mouseAt (block, down, down, 2));
    EXPECT_EQ (added, 6);
}

TEST_F (PageFixture, PaletteDoubleClickAddsToTheSelectedStack)
{
    page->setFocusedStack (1);
    auto* block = page->palette().shown[13]; // DELAY
    ASSERT_EQ (block->type, 1);
    block->mouseDoubleClick (mouseAt (*block, { 5.0f, 5.0f }, { 5.0f, 5.0f }, 2));
    // Slots are numbered across all stacks, so slot 0 can belong to stack 1; stackOfSlot holds
    // that link.
    EXPECT_EQ ((int) proc->parameters.getRawParameterValue ("fx.0.type")->load(), 1);
    EXPECT_EQ (page->stackOfSlot[0], 1);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "FX: DELAY");
    EXPECT_TRUE (block->tooltipAt ({ 5, 5 }).startsWith ("DELAY"));
}
