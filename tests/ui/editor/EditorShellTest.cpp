// The editor's shell around its pages: the two layout chevrons and what each pane state
// shows, the settings overlay, the tooltip setting, the parameter id behind a pressed
// control, and the actions that connect the panels with each other and the processor.
#include "EditorFixture.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "params/ParameterHelp.h"
#include "ui/base/KnobCell.h"
#include "ui/editor/AboutPanel.h"

#include <gtest/gtest.h>

namespace
{
using varn::NativeEditor;
using varn::test::EditorFixture;
using Rect = juce::Rectangle<int>;

// Adds two shortcuts to the fixture: opening the editor in a given pane layout, and checking the
// title part of a button's tooltip.
class EditorShell : public EditorFixture
{
protected:
    // Makes a new editor through open(), which destroys the one held before; references into an
    // earlier editor are dead after this call.
    NativeEditor& openAt (palix::PaneLayout panes)
    {
        auto& ed = open();
        ed.setPanes (panes, true);
        return ed;
    }
    // The separator is part of the comparison, so a title only matches in full and not as the
    // start of a longer one. It goes through fromUTF8 because the dash is not ASCII, which the
    // plain char constructor of juce::String expects.
    static bool tipStartsWith (juce::Button& b, const char* title)
    {
        return b.getTooltip().startsWith (juce::String (title) + juce::String::fromUTF8 (" — "));
    }
};

TEST_F (EditorShell, ChevronsStandBesideTheirTabs)
{
    auto& ed = open();
    // These are layout units inside the content, which is 1129 wide, and not window pixels; they
    // stay the same when the window is scaled.
    EXPECT_EQ (ed.getFxChevron().getBounds(), Rect (91, 18, 14, 18));
    EXPECT_EQ (ed.getMatrixChevron().getBounds(), Rect (1064, 18, 14, 18));
    EXPECT_FALSE (ed.getFxChevron().vertical);
    EXPECT_TRUE (ed.getMatrixChevron().vertical);
}

// Each pane state: what the chevrons say, which pages show where, the wells and the marks.
TEST_F (EditorShell, EachPanePlanShowsItsPagesAndChevrons)
{
    struct Case
    {
        // In the order paneL, paneR, paneFull, paneMatFull. paneL 1 brings up the chain and 2 the
        // FX page, paneR 1 the matrix; paneFull spreads the FX page over both columns and
        // paneMatFull gives the matrix the full height.
        palix::PaneLayout panes;
        // The active value is checked twice, against the chevron's own flag and against
        // isEnabled(), so the two may not drift apart.
        bool fxActive, fxExpanded;
        const char* fxCaption;
        const char* fxTip;
        bool matActive, matExpanded;
        const char* matCaption;
        const char* matTip;
        bool modShown, filterShown, routeShown;
        // Only compared when routeShown is true; the other rows hold a filler value.
        Rect route;
        // Compared as a whole vector, so the order of the wells counts as well as their bounds.
        std::vector<Rect> wells;
        // The left mark is a tab position and not the paneL value: paneL 2 marks tab 1 and paneL 1
        // marks tab 2. On the right, -1 means that no tab is marked, as when the FX page covers
        // both columns.
        int leftMark, rightMark;
    };
    // The columns and rows are separated by 10. Across, 400 + 10 + 699 = 1109; down, 156 + 10 +
    // 408 and 297 + 10 + 267 both give 574. A change to one rectangle has to keep these sums.
    const Rect split1 { 10, 54, 400, 156 }, split2 { 10, 220, 400, 408 }, left { 10, 54, 400, 574 };
    const Rect mods { 420, 54, 699, 297 }, filters { 420, 361, 699, 267 }, right { 420, 54, 699, 574 };
    const Rect wide { 10, 54, 1109, 574 };
    // In the last row the chain and the matrix are shown together: the route page then spans both
    // columns, while the filter section stays visible and the three wells stay as they are.
    const Case cases[] = {
        { { 0, 0, 0, false }, false, false, "EXPAND", "FX LAYOUT", false, false, "EXPAND", "MATRIX HEIGHT", true, true,
          false, left, { split1, split2, mods, filters }, 0, 0 },
        { { 2, 0, 0, false }, true, false, "EXPAND", "EXPAND FX", false, false, "EXPAND", "MATRIX HEIGHT", true, true,
          false, left, { left, mods, filters }, 1, 0 },
        { { 2, 0, 1, false }, true, true, "COLLAPSE", "COLLAPSE FX", false, false, "EXPAND", "MATRIX HEIGHT", false,
          false, false, left, { wide }, 1, -1 },
        { { 1, 0, 0, false }, false, false, "EXPAND", "FX LAYOUT", false, false, "EXPAND", "MATRIX HEIGHT", true, true,
          true, left, { left, mods, filters }, 2, 0 },
        { { 0, 1, 0, false }, false, false, "EXPAND", "FX LAYOUT", true, false, "EXPAND", "SHOW FULL HEIGHT", false,
          true, true, mods, { split1, split2, mods, filters }, 0, 1 },
        { { 2, 1, 0, true }, true, false, "EXPAND", "EXPAND FX", true, true, "REDUCE", "REDUCE HEIGHT", false, false,
          true, right, { left, right }, 1, 1 },
        { { 1, 1, 0, false }, false, false, "EXPAND", "FX LAYOUT", true, false, "EXPAND", "SHOW FULL HEIGHT", false,
          true, true, wide, { left, mods, filters }, 2, 1 },
    };
    // One editor goes through all the rows, so each layout is reached from the one before and
    // anything left over from that one shows up as a failure.
    auto& ed = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.panes.paneL << c.panes.paneR << c.panes.paneFull << c.panes.paneMatFull);
        ed.setPanes (c.panes, false);
        auto& fx = ed.getFxChevron();
        auto& mat = ed.getMatrixChevron();
        EXPECT_EQ (fx.active, c.fxActive);
        EXPECT_EQ (fx.isEnabled(), c.fxActive);
        EXPECT_EQ (fx.expanded, c.fxExpanded);
        EXPECT_EQ (fx.getButtonText(), c.fxCaption);
        EXPECT_TRUE (tipStartsWith (fx, c.fxTip)) << fx.getTooltip();
        EXPECT_EQ (mat.active, c.matActive);
        EXPECT_EQ (mat.isEnabled(), c.matActive);
        EXPECT_EQ (mat.expanded, c.matExpanded);
        EXPECT_EQ (mat.getButtonText(), c.matCaption);
        EXPECT_TRUE (tipStartsWith (mat, c.matTip)) << mat.getTooltip();
        EXPECT_EQ (ed.getModSection().isVisible(), c.modShown);
        EXPECT_EQ (ed.getFilterSection().isVisible(), c.filterShown);
        EXPECT_EQ (ed.getRoutePage().isVisible(), c.routeShown);
        // A hidden route page may keep whatever bounds it had last, so only a visible one is
        // checked.
        if (c.routeShown)
        {
            EXPECT_EQ (ed.getRoutePage().getBounds(), c.route);
        }
        EXPECT_EQ (ed.getContent().getWells(), c.wells);
        EXPECT_EQ (ed.getHeaderBar().activeLeftTab, c.leftMark);
        EXPECT_EQ (ed.getHeaderBar().activeRightTab, c.rightMark);
        EXPECT_EQ (ed.getRoutePage().showChain, c.panes.paneL == 1);
        EXPECT_EQ (ed.getRoutePage().showMatrix, c.matActive);
        // Follows paneMatFull alone, so it is expected to be true even in the layouts where the
        // matrix is hidden.
        EXPECT_EQ (ed.getRoutePage().compactMatrix, ! c.panes.paneMatFull);
    }
}

TEST_F (EditorShell, FxChevronExpandsAndTheTabsCollapse)
{
    auto& ed = open();
    // With OSC shown the chevron is dim and a click does nothing.
    ed.getFxChevron().onClick();
    // Calling onClick directly goes round the disabled state of the button, so this shows that the
    // handler itself refuses.
    EXPECT_EQ (ed.getPanes().paneFull, 0);
    // A dim chevron must return false so that the key can go on to its parents.
    EXPECT_FALSE (ed.getFxChevron().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // Left tab 1 is the FX page, which gives the chevron something to expand.
    varn::test::click (ed.getLeftTab (1));
    varn::test::click (ed.getFxChevron());
    EXPECT_EQ (ed.getPanes().paneFull, 1);
    EXPECT_EQ (proc->getPaneLayout().paneFull, 1);
    // 1109 is the width of both columns with the gap between them; after the collapse below it is
    // 400 again, the left column alone.
    EXPECT_EQ (ed.getFxPage().getWidth(), 1109);
    EXPECT_FALSE (ed.getRightTab (0).getToggleState());
    EXPECT_FALSE (ed.getRightTab (1).getToggleState());

    // A tab leaves the expanded mode; the right column comes back as it was.
    varn::test::click (ed.getRightTab (1));
    EXPECT_EQ (ed.getPanes().paneFull, 0);
    EXPECT_TRUE (ed.getRoutePage().isVisible());
    EXPECT_EQ (ed.getFxPage().getWidth(), 400);

    // Return on the focused chevron acts as a click; with a modifier it goes on.
    EXPECT_FALSE (ed.getFxChevron().keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    // The key is accepted at once but the click it triggers is posted as a message, so the layout
    // only changes after the pending messages have been delivered.
    EXPECT_TRUE (ed.getFxChevron().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    varn::test::deliverPendingMessages();
    EXPECT_EQ (ed.getPanes().paneFull, 1);
    // Keys other than Return and Space are left for others.
    EXPECT_FALSE (ed.getFxChevron().keyPressed (juce::KeyPress ('a')));
}

TEST_F (EditorShell, MatrixChevronSwitchesTheMatrixHeight)
{
    auto& ed = openAt ({ 0, 1, 0, false });
    EXPECT_TRUE (ed.getMatrixChevron().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    varn::test::deliverPendingMessages();
    EXPECT_TRUE (proc->getPaneLayout().paneMatFull);
    // The page grows from the upper right area, 297 high, to the whole right column, 574 high,
    // which is why the filter section has to be hidden.
    EXPECT_EQ (ed.getRoutePage().getBounds(), Rect (420, 54, 699, 574));
    EXPECT_FALSE (ed.getFilterSection().isVisible());
    // A mouse click acts directly, so unlike the key press above it needs no message delivery
    // before the check.
    varn::test::click (ed.getMatrixChevron());
    EXPECT_EQ (ed.getRoutePage().getBounds(), Rect (420, 54, 699, 297));
    EXPECT_TRUE (ed.getFilterSection().isVisible());

    // Not while the FX page spans the window.
    ed.setPanes ({ 2, 1, 1, false }, true);
    // Called directly again, so that the handler has to decline and not just the disabled button.
    ed.getMatrixChevron().onClick();
    EXPECT_FALSE (ed.getPanes().paneMatFull);
}

TEST_F (EditorShell, TheSamePlanTwiceKeepsTheChromeCache)
{
    auto& ed = openAt ({ 2, 0, 0, false });
    // The cache is only filled by painting, so the checks need this first.
    varn::test::paintComponentToImage (ed, 1.0f);
    ASSERT_TRUE (ed.getContent().getChromeHost().isValid());
    // The same layout must not drop the cached picture; the next call changes only paneFull, and
    // that is enough to make it invalid until the next paint.
    ed.setPanes ({ 2, 0, 0, false }, true);
    EXPECT_TRUE (ed.getContent().getChromeHost().isValid());
    ed.setPanes ({ 2, 0, 1, false }, true);
    EXPECT_FALSE (ed.getContent().getChromeHost().isValid());
}

// Each chevron in each of its states: lit on the accent chip only while it applies, and its
// arrow pointing the way the click leads (FX right to expand, left to collapse; the matrix down
// to the full height, up to reduce it).
TEST_F (EditorShell, ChevronsPaintTheirStates)
{
    auto& ed = open();
    struct State
    {
        palix::PaneLayout panes;
        // Chooses the chevron: true for the matrix one, whose arrow points up or down, false for
        // the FX one.
        bool vertical;
        const char* name;
        bool lit, expanded;
    };
    const State states[] = {
        { { 0, 0, 0, false }, false, "dim", false, false },
        { { 2, 0, 0, false }, false, "active", true, false },
        { { 2, 0, 1, false }, false, "expanded", true, true },
        { { 0, 0, 0, false }, true, "dim", false, false },
        { { 0, 1, 0, false }, true, "active", true, false },
        { { 0, 1, 0, true }, true, "expanded", true, true },
    };
    // At four image pixels per unit, sample points as close to the centre as 1.9 fall clearly on
    // the arrow or beside it.
    constexpr float scale = 4.0f;
    for (const auto& s : states)
    {
        SCOPED_TRACE (testing::Message() << (s.vertical ? "matrix " : "fx ") << s.name);
        ed.setPanes (s.panes, false);
        auto& chevron = s.vertical ? ed.getMatrixChevron() : ed.getFxChevron();
        ASSERT_EQ (chevron.active, s.lit);
        ASSERT_EQ (chevron.expanded, s.expanded);
        const auto image = varn::test::paintComponentToImage (chevron, scale, varn::chassis);
        varn::test::writeGalleryImage (image, s.vertical ? "matrix-chevron" : "fx-chevron", s.name, scale);

        // Takes layout units and truncates to an image pixel: for the 14 x 18 FX chevron, cx - 1.9
        // = 5.1 becomes column 20.
        const auto at = [&image] (float x, float y) { return image.getPixelAt ((int) (x * scale), (int) (y * scale)); };
        const float cx = (float) chevron.getWidth() / 2.0f, cy = (float) chevron.getHeight() / 2.0f;
        // Two points beside the arrow's middle, one inside its wide end whichever way it points,
        // and the plate beside them.
        const auto first = s.vertical ? at (cx - 3.0f, cy - 1.9f) : at (cx - 1.9f, cy - 3.0f);
        // The mirror image of the first point across the centre. An arrow is wide at one end and
        // narrow at the other, so 3 units off its axis only one of the two points hits it, and
        // which one tells the direction.
        const auto second = s.vertical ? at (cx - 3.0f, cy + 1.9f) : at (cx + 1.9f, cy - 3.0f);
        const auto plate = s.vertical ? at (cx - 3.0f, cy + 4.5f) : at (cx + 4.5f, cy - 3.0f);
        // Adds up the differences of the three channels and ignores totals up to 30, so a soft
        // shade across the plate does not count as the arrow.
        const auto differs = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                       + std::abs (a.getBlue() - b.getBlue()) > 30;
        };
        // Not expanded: the wide end first (left of right-pointing, top of down-pointing).
        EXPECT_EQ (differs (first, plate), ! s.expanded);
        // Together with the check above, exactly one of the two points has to be on the arrow, so
        // a missing arrow fails as surely as one that points the wrong way.
        EXPECT_EQ (differs (second, plate), s.expanded);
        // Lit: the plate is the accent chip; dim: the dark chassis.
        EXPECT_EQ (plate.getRed() > 150 && plate.getRed() - plate.getBlue() > 80, s.lit) << plate.toString();
    }
}

// ---- settings overlay --------------------------------------------------------------------------
TEST_F (EditorShell, SettingsOverlayOpensAndCloses)
{
    auto& ed = open();
    auto& chip = ed.getHeaderBar().settingsChip;
    auto& sheet = ed.getSystemPage();
    auto& overlay = ed.getSettingsOverlay();
    EXPECT_FALSE (overlay.isVisible());
    // The sheet is a child of the overlay, so showing or hiding the overlay does the same to the
    // sheet.
    EXPECT_EQ (sheet.getParentComponent(), &overlay);

    // What changed while the sheet was closed shows when it opens.
    proc->setMidiChannel (5);
    // These go straight to the processor while the sheet is hidden, so the selectors can only be
    // right if opening the sheet reads the values again.
    proc->setFxVisualsMode (2);
    proc->setTipDelay (0);
    varn::test::click (chip);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (chip.getToggleState());
    EXPECT_EQ (sheet.midiChannel().text, "CH 5");
    EXPECT_EQ (sheet.fxVisualsSelector().selected, 2);
    EXPECT_EQ (sheet.tooltipsSelector().selected, 0);
    // The overlay covers the whole content of 1129 x 728. The sheet leaves 40 on the left and
    // right and 30 at the top and bottom: 1129 - 80 = 1049 and 728 - 60 = 668.
    EXPECT_EQ (overlay.getBounds(), Rect (0, 0, 1129, 728));
    EXPECT_EQ (sheet.getBounds(), Rect (40, 30, 1049, 668));
    // The chip's clicks pass through to it; the dimmed area takes the rest.
    const auto chipArea = ed.getContent().getLocalArea (&chip, chip.getLocalBounds());
    // The overlay starts at (0, 0) in the content, so content coordinates can be passed to its
    // hitTest unchanged. If it took clicks here, the chip could not close the sheet it opened.
    EXPECT_FALSE (overlay.hitTest (chipArea.getCentreX(), chipArea.getCentreY()));
    EXPECT_TRUE (overlay.hitTest (10, 10));

    // (10, 10) lies outside the sheet, which begins at (40, 30), so this press lands on the dimmed
    // area.
    overlay.mouseDown (varn::test::mouseEventAt (overlay, { 10.0f, 10.0f }));
    EXPECT_FALSE (ed.isSettingsOpen());
    EXPECT_FALSE (chip.getToggleState());

    // The chip again, and the sheet's own CLOSE SETTINGS key.
    varn::test::click (chip);
    // The first click opened the sheet again and this one closes it.
    varn::test::click (chip);
    EXPECT_FALSE (ed.isSettingsOpen());
    ed.setSettingsOpen (true);
    // triggerClick only posts the click, so the messages have to be delivered before the result is
    // checked.
    sheet.getCloseKey().triggerClick();
    varn::test::deliverPendingMessages();
    EXPECT_FALSE (ed.isSettingsOpen());

    ed.setSettingsOpen (true);
    // Escape with a modifier is not used, so the overlay must return false and stay open.
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (ed.isSettingsOpen());

    // The editor's Escape, and any pane change, close it too.
    ed.setSettingsOpen (true);
    // The editor uses Escape only while there is something to close. The second press below
    // returns false, which leaves the key to others.
    EXPECT_TRUE (ed.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (ed.isSettingsOpen());
    EXPECT_FALSE (ed.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ed.setSettingsOpen (true);
    varn::test::click (ed.getLeftTab (1));
    EXPECT_FALSE (ed.isSettingsOpen());

    // An open about page closes first, on Escape and on a click outside alike.
    for (const bool byClick : { false, true })
    {
        // Opened afresh in each round, because the round before ended with everything closed.
        ed.setSettingsOpen (true);
        sheet.showAboutPage (0);
        // One step back by either route. The click at (10, 700) is outside the sheet, which spans
        // x 40 to 1088 and y 30 to 697.
        const auto dismiss = [&]
        {
            if (byClick)
                overlay.mouseDown (varn::test::mouseEventAt (overlay, { 10.0f, 700.0f }));
            else
                overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        };
        // The first step closes only the about page and leaves the settings open; it takes the
        // second one to close them.
        dismiss();
        EXPECT_TRUE (ed.isSettingsOpen());
        EXPECT_FALSE (sheet.getAboutPanel().isVisible());
        dismiss();
        EXPECT_FALSE (ed.isSettingsOpen());
    }
}

// The sheet's own controls reach the window: its size, and the tooltip delay.
TEST_F (EditorShell, TheSheetSetsTheWindowSizeAndTheTooltips)
{
    auto& ed = open();
    auto& sheet = ed.getSystemPage();
    // The 100% setting is a window scale of 1.1: 1129 * 1.1 = 1241.9, rounded to 1242.
    EXPECT_EQ (ed.getWidth(), 1242);
    EXPECT_EQ (sheet.uiScaleSelector().selected, 2); // 100%

    // Calls the selector's callback as a choice by the user would. 125% gives 1129 * 1.1 * 1.25 =
    // 1552.4, so 1552 wide.
    sheet.uiScaleSelector().onChange (4); // 125%
    EXPECT_EQ (ed.getWidth(), 1552);
    EXPECT_EQ (sheet.uiScaleSelector().selected, 4);
    EXPECT_FLOAT_EQ (ed.getHeaderBar().getWindowScale(), ed.currentUiScale());
    // This takes the window scale itself and not a percentage, so 1.1 leads back to 100% and index
    // 2.
    ed.getHeaderBar().onWindowScale (1.1f);
    EXPECT_EQ (ed.getWidth(), 1242);
    EXPECT_EQ (sheet.uiScaleSelector().selected, 2);
    // 1300 is about 105% of 1242 and matches no entry, so the selector shows no choice instead of
    // the nearest one.
    ed.setSize (1300, 838); // not one of the seven sizes
    EXPECT_EQ (sheet.uiScaleSelector().selected, -1);

    // The indices stand for 0, 150, 700 and 1500 ms, and 4 for off. Index 0 still needs a tooltip
    // window, since no delay is not the same as no tooltips.
    sheet.tooltipsSelector().onChange (0);
    ASSERT_NE (ed.getTooltipWindow(), nullptr);
    EXPECT_EQ (ed.getTipDelayMs(), 0);
    sheet.tooltipsSelector().onChange (3);
    EXPECT_EQ (ed.getTipDelayMs(), 1500);
    sheet.tooltipsSelector().onChange (4);
    EXPECT_EQ (ed.getTooltipWindow(), nullptr);
    // Choosing off also moves the host parameter, and choosing a delay again sets it back to 1, so
    // the selector and the parameter always agree.
    EXPECT_EQ (proc->parameters.getParameter ("global.tooltips")->getValue(), 0.0f);
    sheet.tooltipsSelector().onChange (1);
    ASSERT_NE (ed.getTooltipWindow(), nullptr);
    EXPECT_EQ (ed.getTipDelayMs(), 150);
    EXPECT_EQ (proc->parameters.getParameter ("global.tooltips")->getValue(), 1.0f);
}

TEST_F (EditorShell, OverlayDimsTheWindow)
{
    auto& ed = open();
    ed.setSettingsOpen (true);
    auto& overlay = ed.getSettingsOverlay();
    // Filled with white so that the dimming can be calculated. paint is called directly, which
    // draws the overlay alone without the sheet on top of it.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        // The inner block destroys the Graphics object before the pixels are read, so that the
        // drawing is finished by then.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        overlay.paint (g);
    }
    // The alpha 0x9e is 158 of 255, so black over white leaves 255 - 158 = 97 in each channel; the
    // tolerance of 1 allows for rounding.
    const auto expected = juce::Colours::white.overlaidWith (juce::Colour (0x9e000000));
    const auto got = image.getPixelAt (5, 5);
    EXPECT_NEAR (got.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (got.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (got.getBlue(), expected.getBlue(), 1);
    varn::test::writeGalleryImage (varn::test::paintComponentToImage (ed, 1.0f), "editor", "settings-open", 1.1f);
}

// ---- tooltips ----------------------------------------------------------------------------------
TEST_F (EditorShell, TooltipWindowFollowsTheDelayAndTheSwitch)
{
    auto& ed = open();
    ASSERT_NE (ed.getTooltipWindow(), nullptr);
    EXPECT_EQ (ed.getTipDelayMs(), 700);
    // As a child of the content, the tooltip window is scaled along with the rest of the editor.
    EXPECT_EQ (ed.getTooltipWindow()->getParentComponent(), &ed.getContent());

    for (const auto& [index, delay] : { std::pair { 0, 0 }, { 1, 150 }, { 3, 1500 } })
    {
        proc->setTipDelay (index);
        // Setting the delay on the processor does not by itself change the open editor here; this
        // call makes it read the value and create, adjust or remove the tooltip window.
        ed.applyTooltipSettings();
        ASSERT_NE (ed.getTooltipWindow(), nullptr);
        EXPECT_EQ (ed.getTipDelayMs(), delay);
    }
    proc->setTipDelay (4);
    ed.applyTooltipSettings();
    EXPECT_EQ (ed.getTooltipWindow(), nullptr);

    // The switch: off and on again restores the last delay chosen.
    proc->setTipDelay (3);
    ed.applyTooltipSettings();
    auto* tooltips = proc->parameters.getParameter ("global.tooltips");
    ASSERT_NE (tooltips, nullptr);
    tooltips->setValueNotifyingHost (0.0f);
    // Switching the parameter off is stored as index 4, the same value the selector uses for off.
    // The delay chosen before has to be remembered apart from it, or switching on could not return
    // to 3.
    EXPECT_EQ (proc->getTipDelay(), 4);
    EXPECT_EQ (ed.getTooltipWindow(), nullptr);
    tooltips->setValueNotifyingHost (1.0f);
    EXPECT_EQ (proc->getTipDelay(), 3);
    EXPECT_EQ (ed.getTipDelayMs(), 1500);
}

TEST_F (EditorShell, OpeningWithTooltipsOffRestoresTheDefaultDelay)
{
    auto* tooltips = proc->parameters.getParameter ("global.tooltips");
    ASSERT_NE (tooltips, nullptr);
    // Done before the editor is opened, so this editor never sees a delay that it could go back
    // to.
    tooltips->setValueNotifyingHost (0.0f);
    auto& ed = open();
    EXPECT_EQ (proc->getTipDelay(), 4);
    EXPECT_EQ (ed.getTooltipWindow(), nullptr);
    tooltips->setValueNotifyingHost (1.0f);
    // With no earlier choice to restore, switching on falls back to index 2, the 700 ms a new
    // editor starts with.
    EXPECT_EQ (proc->getTipDelay(), 2);
    EXPECT_EQ (ed.getTipDelayMs(), 700);
}

// ---- the parameter behind a press --------------------------------------------------------------
TEST_F (EditorShell, FindsTheParameterBehindAPress)
{
    // Nested as stop > outer > inner > named. addChildComponent does not take ownership; stop is
    // declared first and so destroyed last, after its children have detached themselves.
    juce::Component stop, outer, inner, named;
    stop.addChildComponent (outer);
    outer.addChildComponent (inner);
    inner.addChildComponent (named);
    EXPECT_EQ (NativeEditor::findPressedParameterId (&named, &stop), "");

    // A component's own name counts when it has the form of a parameter id. A plain name such as
    // "master" does not, and the search moves on to the parents.
    named.setName ("op.C.tune");
    EXPECT_EQ (NativeEditor::findPressedParameterId (&named, &stop), "op.C.tune");
    named.setName ("master");
    outer.getProperties().set ("paramId", "env.B.amp.attack");
    EXPECT_EQ (NativeEditor::findPressedParameterId (&named, &stop), "env.B.amp.attack");
    inner.getProperties().set ("pid", "");
    EXPECT_EQ (NativeEditor::findPressedParameterId (&named, &stop), "env.B.amp.attack");
    // A property of another type is passed over in the same way, and the search continues up to
    // outer.
    inner.getProperties().set ("pid", 3);
    EXPECT_EQ (NativeEditor::findPressedParameterId (&named, &stop), "env.B.amp.attack");
    // Now inner and outer both carry a usable id, and the one nearer to the pressed component
    // wins.
    inner.getProperties().set ("pid", "op.D.level");
    EXPECT_EQ (NativeEditor::findPressedParameterId (&named, &stop), "op.D.level");
    // The walk stops before the stop component.
    stop.getProperties().set ("pid", "op.A.level");
    // With both inner ids removed, the only one left is on stop itself, which must not be found.
    outer.getProperties().remove ("paramId");
    inner.getProperties().remove ("pid");
    EXPECT_EQ (NativeEditor::findPressedParameterId (&named, &stop), "");
}

TEST_F (EditorShell, AKnobCellGivesItsParameter)
{
    auto& ed = open();
    auto* knob = ed.getMainPage().getStrip (2).getPitchKnob (0);
    ASSERT_NE (knob, nullptr);
    // Strips count from 0 like the operators, so strip 2 has to carry the id of operator 2. This
    // makes sure that the search below is tested with a real parameter id.
    ASSERT_EQ (varn::operatorIndexOfId (knob->getParameterId()), 2);
    EXPECT_EQ (NativeEditor::findPressedParameterId (knob, &ed.getContent()), knob->getParameterId());
    // Neither the FX page nor anything between it and the content carries an id, so pressing its
    // bare background belongs to no parameter.
    EXPECT_EQ (NativeEditor::findPressedParameterId (&ed.getFxPage(), &ed.getContent()), "");
}
} // namespace
