// The settings sheet's MIDI MAPPINGS list (rows, scrolling, unlearn) and its about pages.
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/TextPaint.h"
#include "ui/editor/AboutPanel.h"
#include "ui/editor/MidiMapList.h"
#include "ui/editor/SystemPage.h"

#include <gtest/gtest.h>

namespace
{
using varn::MidiMapList;
using varn::test::makeMouseEvent;
using Rect = juce::Rectangle<int>;

// Drives a MidiMapList by hand, without a window: the tests map controllers on the processor, call
// refresh() and then send mouse events straight to the list. The list is built from proc, so proc
// has to stay declared before it; members die in reverse order, so the list also goes first.
class MidiMap : public ::testing::Test
{
protected:
    MidiMap()
    {
        list.setLookAndFeel (&look);
        list.setBounds (0, 0, 304, 309);
        // Keeps the processor's own parameter order and skips parameters without a string ID,
        // since setCcParameters takes IDs.
        for (auto* p : proc.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                ids.add (withId->paramID);
    }
    ~MidiMap() override { list.setLookAndFeel (nullptr); }

    // Maps one parameter to each of count controllers from CC 10 up: mapFirst (3) gives CC 10, 11
    // and 12, in row order. The closing refresh() is needed because the list shows a changed
    // mapping only after one.
    void mapFirst (int count)
    {
        for (int i = 0; i < count; ++i)
            proc.setCcParameters (10 + i, { ids[i] });
        list.refresh();
    }
    void click (juce::Point<float> at)
    {
        list.mouseDown (makeMouseEvent (list, { at }));
        list.mouseUp (makeMouseEvent (list, { at }));
    }
    // Collects the key and tip of each region the list reports and drops the rectangles; positions
    // are checked through rowBounds() instead.
    std::vector<std::pair<juce::String, juce::String>> regions()
    {
        std::vector<std::pair<juce::String, juce::String>> out;
        list.visitRegions ([&out] (Rect, const juce::String& key, const juce::String& tip) { out.emplace_back (key, tip); });
        return out;
    }

    varn::VarnLookAndFeel look;
    PALIXAudioProcessor proc;
    MidiMapList list { proc };
    juce::StringArray ids;
};

TEST_F (MidiMap, EmptyListInvitesToLearn)
{
    list.refresh();
    const auto r = regions();
    ASSERT_EQ (r.size(), 1u);
    EXPECT_EQ (r[0].first, "RIGHT-CLICK ANY KNOB");
    EXPECT_TRUE (r[0].second.startsWith ("MIDI MAPPINGS" + varn::tipSeparator()));
    varn::test::writeGallery ("midi-map-list", "empty", list, 2.0f, juce::Colour (0xff161618));

    // The line stays in tabular Barlow; only its arrow is Space Mono.
    const auto image = varn::test::paintComponentToImage (list, 4.0f, juce::Colour (0xff161618));
    // The picture is painted at 4x, so the crop covers the top 20 px of the list and the measured
    // width is divided by 4 before it is compared.
    const auto inked = varn::test::changedBounds (image.getClippedImage ({ 0, 0, 304 * 4, 20 * 4 }), juce::Colour (0xff161618), 24);
    const auto text = "RIGHT-CLICK ANY KNOB " + juce::String::fromUTF8 ("\xe2\x86\x92") + " MIDI LEARN";
    const auto font = varn::cachedFont (varn::fontKind::tabular, 8.0f, false, 0.06f);
    EXPECT_NEAR ((float) inked.getWidth() / 4.0f, varn::glyphFallbackLineWidth (font, text), 2.0f);
    // Guards the check above: set wholly in the mono font the line would be over 20 px wider, far
    // outside the 2 px tolerance, so the two cases can't be confused.
    EXPECT_GT (varn::cachedTextWidth (varn::monoFontLike (font), text), varn::glyphFallbackLineWidth (font, text) + 20.0f);
}

// Rows are 16 px high at a pitch of 18, so 17 of them take 17 * 18 - 2 = 304 of the 309 px, and an
// 18th would need 322.
TEST_F (MidiMap, RowsSortByControllerAndScrollWhenTheyOverflow)
{
    proc.setCcParameters (7, { "out.A", "out.B" });
    mapFirst (20);
    // CC 7 drives two parameters and gets a row for each, so 2 + 20 = 22 rows, of which 22 - 17 =
    // 5 can be scrolled past. CC 7 was mapped first but would lead in any case, as the rows sort
    // by number.
    ASSERT_EQ (list.getRows().size(), 22u);
    EXPECT_EQ (list.getRows()[0].cc, 7);
    EXPECT_EQ (list.getRows()[1].cc, 7);
    EXPECT_EQ (list.getRows()[2].cc, 10);
    EXPECT_EQ (list.visibleRows(), 17);
    EXPECT_EQ (list.maxScroll(), 5);
    // Scrolling takes 5 px off the right for the bar: 304 - 5 = 299. A row outside the visible
    // window has empty bounds.
    EXPECT_EQ (list.rowBounds (1), Rect (0, 18, 299, 16));
    EXPECT_TRUE (list.rowBounds (17).isEmpty());
    const auto r = regions();
    // Each of the 17 visible rows reports two regions, the mapping and its unlearn key; hidden
    // rows report none.
    ASSERT_EQ (r.size(), 34u);
    EXPECT_EQ (r[0].first, "CC 7");
    EXPECT_TRUE (r[0].second.startsWith (juce::String::fromUTF8 ("CC 7 \xe2\x86\x92 ") + list.getRows()[0].title));
    EXPECT_EQ (r[1].second, "UNLEARN" + varn::tipSeparator() + "removes this CC mapping (one undo step)");
    varn::test::writeGallery ("midi-map-list", "scrolling", list, 2.0f, juce::Colour (0xff161618));

    // A wheel step of 0.12 is two rows (down, then back up), the rest kept.
    list.mouseWheelMove (makeMouseEvent (list, { { 10.0f, 10.0f } }), { 0.0f, -0.12f, false, false, false });
    EXPECT_EQ (list.scroll, 2);
    // One row costs 0.05 of wheel travel: 0.12 moves two rows (0.10) and 0.02 stays, with its
    // sign, for the next event.
    EXPECT_NEAR (list.wheelRemainder, -0.02f, 1.0e-5f);
    // Without this reset the kept -0.02 would be added to the next 0.12, and the remainder checked
    // below would come out near 0.
    list.wheelRemainder = 0.0f;
    list.mouseWheelMove (makeMouseEvent (list, { { 10.0f, 10.0f } }), { 0.0f, 0.12f, false, false, false });
    EXPECT_EQ (list.scroll, 0);
    EXPECT_NEAR (list.wheelRemainder, 0.02f, 1.0e-5f);

    // A press at the bottom of the bar scrolls to the end; the rows shown move with it.
    click ({ 302.0f, 300.0f });
    EXPECT_EQ (list.scroll, 5);
    // Bounds are relative to the scroll position: with scroll at 5, row 5 is the top one.
    EXPECT_EQ (list.rowBounds (5), Rect (0, 0, 299, 16));
    varn::test::writeGallery ("midi-map-list", "scrolled-end", list, 2.0f, juce::Colour (0xff161618));
}

TEST_F (MidiMap, FewRowsUseTheFullWidthAndTheWheelDoesNothing)
{
    // 17 rows are the most that fit without a bar; the last starts at 16 * 18 = 288 and keeps the
    // full 304 px.
    mapFirst (17);
    EXPECT_FALSE (list.canScroll());
    EXPECT_EQ (list.rowBounds (16), Rect (0, 288, 304, 16));
    list.mouseWheelMove (makeMouseEvent (list, { { 10.0f, 10.0f } }), { 0.0f, -0.5f, false, false, false });
    EXPECT_EQ (list.scroll, 0);
}

TEST_F (MidiMap, XKeyUnlearnsAsOneStepAndUnchangedRefreshKeepsThePress)
{
    mapFirst (3);
    // The middle of row 1 (y 18 to 34), over the key at its right end. With three mappings that
    // row is CC 11.
    const auto key = juce::Point<float> (295.0f, 18.0f + 8.0f);
    list.mouseDown (makeMouseEvent (list, { key }));
    EXPECT_EQ (list.pressedRow, 1);
    varn::test::writeGallery ("midi-map-list", "key-pressed", list, 2.0f, juce::Colour (0xff161618));
    // A refresh can arrive between press and release. If the mappings haven't changed it must keep
    // pressedRow, or the release would no longer unlearn.
    list.refresh();
    EXPECT_EQ (list.pressedRow, 1);
    list.mouseUp (makeMouseEvent (list, { key }));
    EXPECT_EQ (list.pressedRow, -1);
    EXPECT_EQ (proc.undoManager.getUndoDescription(), "MIDI: unlearn CC 11");
    EXPECT_EQ (list.getRows().size(), 3u); // until the next refresh
    list.refresh();
    ASSERT_EQ (list.getRows().size(), 2u);
    EXPECT_EQ (list.getRows()[1].cc, 12);

    // A release away from the key unlearns nothing.
    list.mouseDown (makeMouseEvent (list, { key }));
    list.mouseUp (makeMouseEvent (list, { { 100.0f, 26.0f } }));
    list.refresh();
    EXPECT_EQ (list.getRows().size(), 2u);
}

class About : public varn::test::ScratchPatchesFolder
{
protected:
    About() : ScratchPatchesFolder ("varn-about-", "VARN/Patches", true) { factorySetInstalled = true; }
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the processor exists only while
        // the scratch folder is set up.
        ScratchPatchesFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
        sheetPtr = std::make_unique<varn::SystemPage> (*proc);
        window.setLookAndFeel (&look);
        window.addAndMakeVisible (*sheetPtr);
        sheetPtr->setBounds (0, 0, 1049, 668);
    }
    void TearDown() override
    {
        // The sheet was built on *proc, so it has to go before the processor does.
        sheetPtr.reset();
        window.setLookAndFeel (nullptr);
        proc.reset();
        ScratchPatchesFolder::TearDown();
    }

    varn::VarnLookAndFeel look;
    varn::test::HeadlessWindow window { 1049, 668 };
    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::SystemPage> sheetPtr;
};

TEST_F (About, LinkChipsShowThePagesAndEscapeCloses)
{
    auto& sheet = *sheetPtr;
    auto& panel = sheet.getAboutPanel();
    EXPECT_FALSE (panel.isVisible());
    // The last child is the frontmost one, so the panel covers the rest of the sheet when shown.
    EXPECT_EQ (sheet.getChildren().getLast(), &panel);

    sheet.privacy().onClick();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.page, 0);
    EXPECT_EQ (panel.getBounds(), Rect (18, 58, 1013, 532));
    EXPECT_EQ (panel.getCloseChip().getBounds(), Rect (1013 - 82, 10, 70, 20));
    // The body is capped at 640 px; the panel's width less its margins would be 1013 - 32 = 981.
    EXPECT_EQ (panel.bodyArea().getWidth(), 640.0f);
    varn::test::writeGallery ("about-panel", "privacy", panel, 1.0f);

    // FONT LICENCES switches the page in place.
    sheet.licences().onClick();
    EXPECT_EQ (panel.page, 1);
    EXPECT_TRUE (panel.pageBody (1).contains ("Copyright 2017 The Barlow Project Authors"));
    EXPECT_TRUE (panel.pageBody (1).contains ("Copyright 2016 The Space Mono Project Authors"));
    varn::test::writeGallery ("about-panel", "font-licences", panel, 1.0f);

    // Only a plain Escape closes the panel; with Shift the key is not consumed and passes on.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());

    sheet.privacy().onClick();
    panel.getCloseChip().onClick();
    EXPECT_FALSE (panel.isVisible());

    // A narrow panel wraps the body to its width less the margins.
    panel.setSize (500, 300);
    // 500 - 32 = 468, below the 640 px cap, so here the panel's width decides.
    EXPECT_EQ (panel.bodyArea().getWidth(), 468.0f);
}
} // namespace
