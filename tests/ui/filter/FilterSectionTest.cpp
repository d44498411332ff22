/*
 * Drives the filter section directly, without a running message loop, and reads the outcome back
 * from the processor's parameters. Values enter in two ways: hostSet and setGrid prepare a state,
 * while press, dragCutoffRes and applyTypeMenuResult act as the user would. Slope tabs and
 * captions catch up with prepared values only after a timerCallback, so tests call it by hand
 * before looking at them. Undo checks call undoSteps first, because that call turns the pending
 * edits into a step that undo can take back. HostEar counts the gestures between its creation or
 * reset and the check.
 */
#include "support/Gallery.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/StoreHost.h"
#include "ui/editor/EditorFixture.h"
#include "ui/filter/FilterSection.h"
#include "ui/filter/FilterPanelFixture.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

#include <memory>

// The filter panel of the MAIN page: its layout and texts, the tabs with their power
// switches, type and slope selection, the SERIES / PARALLEL keys and the oscillator row, each
// driven with synthesized mouse events and checked for host gestures and undo steps.
namespace
{
using varn::FilterSection;
using varn::test::gridText;
using varn::test::setGrid;
using varn::test::undoSteps;
using Rect = juce::Rectangle<int>;

// The separators lie outside ASCII, so they are built from their UTF-8 bytes with fromUTF8; a
// plain char literal given to juce::String is expected to hold ASCII only.
const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");
const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p)
{
    // The event needs some input source, but its position is passed explicitly, so the real
    // pointer does not matter. Both component arguments are c, which makes p local to c, and the
    // down position equals p: a single click that has not been dragged.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

// Calls the handlers directly, so no hit test takes place and x alone picks the zone within the
// component. The default y of 5 lies inside the shortest control pressed here, which is 22 px
// high.
void press (juce::Component& c, float x, float y = 5.0f)
{
    c.mouseDown (eventAt (c, { x, y }));
    c.mouseUp (eventAt (c, { x, y }));
}

using varn::test::FilterPanel;
} // namespace

TEST_F (FilterPanel, ChildrenStandAtTheirPlaces)
{
    EXPECT_EQ (section.getBounds(), Rect (0, 0, 699, 267));
    EXPECT_EQ (section.getRoutingToggle().getBounds(), Rect (8, 8, 109, 26));
    EXPECT_EQ (section.getOscRow().getBounds(), Rect (8, 42, 109, 22));
    EXPECT_EQ (section.getTab (0).getBounds(), Rect (11, 75, 103, 22));
    EXPECT_EQ (section.getTab (1).getBounds(), Rect (11, 99, 103, 22));
    EXPECT_EQ (section.getTypeStepper().getBounds(), Rect (125, 8, 374, 26));
    EXPECT_EQ (section.getSlopeTab (0).getBounds(), Rect (506, 9, 60, 24));
    EXPECT_EQ (section.getSlopeTab (1).getBounds(), Rect (567, 9, 60, 24));
    EXPECT_EQ (section.getSlopeTab (2).getBounds(), Rect (629, 9, 60, 24));
    EXPECT_EQ (FilterSection::responseArea(), Rect (125, 40, 566, 220));

    const char* captions[] = { "CUTOFF", "RES", "SPREAD", "DRIVE", "PAN", "MIX" };
    const char* suffixes[] = { "cutoff", "res", "special", "drive", "pan", "mix" };
    // Two columns of three, in the order of the suffixes. The rows are 44 px apart but 52 px high,
    // so neighbours overlap by 8 px, and the last row ends at 215 + 52 = 267, the section's bottom
    // edge.
    const Rect places[] = { { 9, 127, 53, 52 }, { 64, 127, 53, 52 }, { 9, 171, 53, 52 },
                            { 64, 171, 53, 52 }, { 9, 215, 53, 52 }, { 64, 215, 53, 52 } };
    // Both indices are out of range and must clamp: 5 to filter 1, -3 to filter 0. Taking 5 first
    // makes each pass change the selection, so the knobs have to be bound anew both times.
    for (int n : { 5, -3 })
    {
        section.selectFilter (n);
        const int expected = n > 0 ? 1 : 0;
        EXPECT_EQ (section.getSelectedFilter(), expected);
        EXPECT_EQ (section.getTab (0).selected, expected == 0);
        EXPECT_EQ (section.getTab (1).selected, expected == 1);
        // An ASSERT, since the loop below indexes six knobs and would read past the end of a
        // shorter list.
        ASSERT_EQ (section.getKnobs().size(), 6u);
        for (size_t k = 0; k < 6; ++k)
        {
            const auto& knob = *section.getKnobs()[k];
            // With n = 5 and k = 2 this is "filter.1.special": the id keeps the word special
            // whatever the caption says, and SPREAD is only its caption for the types of the
            // default patch.
            EXPECT_EQ (knob.getParameterId(), "filter." + juce::String (expected) + "." + suffixes[k]);
            EXPECT_EQ (knob.getCaption().toUpperCase(), captions[k]) << k;
            EXPECT_EQ (knob.getBounds(), places[k]) << k;
            EXPECT_TRUE (knob.showCaption);
        }
    }
}

TEST_F (FilterPanel, TabsShowTypeAndSlopeAndToggleTheirPower)
{
    // The default patch: FILTER01 Lowpass 24 dB, FILTER02 Highpass 12 dB.
    EXPECT_EQ (section.filterSubtitle (0), "LP " + dot + " 24");
    EXPECT_EQ (section.filterSubtitle (1), "HP " + dot + " 12");
    EXPECT_EQ (section.filterSummary (0), "LOWPASS " + dot + " 24 dB per octave");

    struct Case
    {
        int type, slope;
        const char* subtitle;
    };
    // Types 4 and 5 leave the slope out of the subtitle, the others name it in their own terms.
    // The space after \xb7 is needed: a hex escape takes in all the hex digits that follow, so
    // "\xb712" would be read as one number.
    const Case cases[] = { { 4, 2, "PEAK" }, { 5, 0, "LSHLF" }, { 11, 2, "PHASER \xc2\xb7 8STG" },
                           { 8, 0, "LADDER \xc2\xb7 12" }, { 10, 0, "COMB \xc2\xb7 POS" },
                           { 14, 2, "SCR BP \xc2\xb7 III" }, { 15, 1, "S&H \xc2\xb7 STEP" } };
    for (const auto& c : cases)
    {
        hostSet ("filter.0.type", (float) c.type);
        hostSet ("filter.0.slope", (float) c.slope);
        EXPECT_EQ (section.filterSubtitle (0), juce::String::fromUTF8 (c.subtitle)) << c.type;
    }
    hostSet ("filter.0.type", 4.0f);
    EXPECT_EQ (section.filterSummary (0), "PEAK " + dot + " one stage (slope not used)");
    hostSet ("filter.0.type", 10.0f);
    hostSet ("filter.0.slope", 0.0f);
    EXPECT_EQ (section.filterSummary (0), "COMB " + dot + " positive feedback: peaks at the harmonics");

    hostSet ("filter.1.type", 9.0f);
    hostSet ("filter.1.slope", 0.0f);
    auto& tab1 = section.getTab (1);
    EXPECT_EQ (tab1.tooltipAt ({ 50, 10 }),
               "FILTER02 " + dash + " DIODE " + dot + " 2-pole output tap (12 dB) " + dot + " click to edit it below");
    EXPECT_EQ (tab1.tooltipAt ({ 23, 10 }), "FILTER02 POWER " + dash + " switches this filter on / off");

    // x 23 switches the power without selecting; x 24 selects without switching.
    varn::test::HostEar ear (p);
    // The power state is read rather than assumed, so the test holds whichever way the default
    // patch has FILTER02 switched.
    const bool wasOn = plain ("filter.1.on") > 0.5f;
    press (tab1, 23.0f);
    EXPECT_EQ (plain ("filter.1.on") > 0.5f, ! wasOn);
    EXPECT_EQ (section.getSelectedFilter(), 0);
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 1);
    EXPECT_EQ (ear.ungestured, 0);
    press (tab1, 24.0f);
    EXPECT_EQ (section.getSelectedFilter(), 1);
    EXPECT_EQ (plain ("filter.1.on") > 0.5f, ! wasOn);
    // The call matters as much as its result: it closes the step that the power click left open,
    // and the undo below relies on that.
    EXPECT_EQ (undoSteps (p).empty(), false);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (plain ("filter.1.on") > 0.5f, wasOn);
}

TEST_F (FilterPanel, TypeStepperStepsWrapsAndOpensTheList)
{
    auto& stepper = section.getTypeStepper();
    EXPECT_EQ (stepper.label(), "LOWPASS");
    int opened = 0;
    // Replaces the section's own callback with a counter, so a click on the middle opens no real
    // menu during the test.
    stepper.openList = [&opened] { ++opened; };

    varn::test::HostEar ear (p);
    // 29 and 345 are the innermost tested positions of the two arrows; 30 and 344, used further
    // down, already belong to the list.
    press (stepper, 29.0f);
    EXPECT_EQ (plain ("filter.0.type"), 17.0f); // Lowpass steps down to Vowel Morph
    EXPECT_EQ (stepper.label(), "VOWEL MORPH");
    press (stepper, 345.0f);
    EXPECT_EQ (plain ("filter.0.type"), 0.0f); // and back up to Lowpass
    press (stepper, 345.0f);
    EXPECT_EQ (plain ("filter.0.type"), 1.0f);
    EXPECT_EQ (ear.begins, 3);
    EXPECT_EQ (ear.ends, 3);
    EXPECT_EQ (ear.ungestured, 0);

    // The middle opens the list and leaves the pressed state alone.
    for (float x : { 30.0f, 344.0f })
    {
        // Down and up are sent separately here because pressed has to be read between them. It is
        // -1 while the left arrow is held and 0 when no arrow is.
        stepper.mouseDown (eventAt (stepper, { x, 10.0f }));
        EXPECT_EQ (stepper.pressed, 0);
        stepper.mouseUp (eventAt (stepper, { x, 10.0f }));
    }
    EXPECT_EQ (opened, 2);
    EXPECT_EQ (plain ("filter.0.type"), 1.0f);
    stepper.mouseDown (eventAt (stepper, { 10.0f, 10.0f }));
    EXPECT_EQ (stepper.pressed, -1);
    stepper.mouseUp (eventAt (stepper, { 10.0f, 10.0f }));
    EXPECT_EQ (stepper.pressed, 0);

    EXPECT_EQ (stepper.tooltipAt ({ 5, 5 }), "PREVIOUS FILTER TYPE");
    EXPECT_EQ (stepper.tooltipAt ({ 350, 5 }), "NEXT FILTER TYPE");
    EXPECT_EQ (stepper.tooltipAt ({ 100, 5 }), "FILTER TYPE " + dash + " click for the full list");

    // The list on filter 1 holding Sample & Hold ticks it; choosing COMB sets type 10.
    section.selectFilter (1);
    hostSet ("filter.1.type", 15.0f);
    // Item ids are the type plus one, because a popup menu reports 0 when it is dismissed. Type 15
    // is therefore item 16, and item 11 stands for type 10.
    const auto menu = FilterSection::makeTypeMenu (15);
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        ++items;
        EXPECT_EQ (item.isTicked, item.itemID == 16) << item.text;
        if (item.itemID == 16)
        {
            EXPECT_EQ (item.text, "SAMPLE & HOLD");
        }
        if (item.itemID == 11)
        {
            EXPECT_EQ (item.text, "COMB");
        }
    }
    EXPECT_EQ (items, 18);
    // A result of 0 must write nothing; taken as an id it would come out as type -1.
    section.applyTypeMenuResult (0); // dismissed
    EXPECT_EQ (plain ("filter.1.type"), 15.0f);
    section.applyTypeMenuResult (11);
    EXPECT_EQ (plain ("filter.1.type"), 10.0f);
    EXPECT_EQ (plain ("filter.0.type"), 0.0f); // only the left arrow's step above changed it
}

TEST_F (FilterPanel, SlopeTabsFollowTheTypeAndWriteTheSlope)
{
    // Joins the three tab texts after slopeDisplayText, so one comparison covers what is displayed
    // and not the raw button text.
    const auto texts = [this]
    {
        juce::StringArray t;
        for (int k = 0; k < 3; ++k)
            t.add (varn::slopeDisplayText (section.getSlopeTab (k).getButtonText()));
        return t.joinIntoString ("|");
    };
    EXPECT_EQ (texts(), "12 dB/oct|24 dB/oct|48 dB/oct");
    EXPECT_TRUE (section.getSlopeTab (1).getToggleState());
    EXPECT_FALSE (section.getSlopeTab (0).getToggleState());
    EXPECT_EQ (section.getSlopeTab (1).getTooltip(), "24DB " + dash + " 24 dB per octave");

    // A type change from the host shows within one tick.
    hostSet ("filter.0.type", 10.0f);
    // hostSet changes only the parameter. The tick is given by hand, and it is what renames the
    // tabs and the third knob.
    section.timerCallback();
    EXPECT_EQ (texts(), "POS|NEG|NOTCH");
    EXPECT_EQ (section.getKnobs()[2]->getCaption().toUpperCase(), "DAMP");
    EXPECT_EQ (section.getSlopeTab (0).getTooltip(), "POS " + dash + " positive feedback: peaks at the harmonics");

    varn::test::HostEar ear (p);
    press (section.getSlopeTab (2), 10.0f);
    EXPECT_EQ (plain ("filter.0.slope"), 2.0f);
    // No tick comes between the click and this check: a click on a tab has to move the mark at
    // once, unlike a change from the host.
    EXPECT_TRUE (section.getSlopeTab (2).getToggleState());
    EXPECT_FALSE (section.getSlopeTab (1).getToggleState());
    // The counts are read before the next hostSet, which writes without a gesture and is not part
    // of what the click did.
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ungestured, 0);

    // Peak: one-stage tabs that still mark and write the slope.
    hostSet ("filter.0.type", 4.0f);
    section.timerCallback();
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE (section.getSlopeTab (k).oneStage);
    // The slope is still 2 from the click made under the comb type; changing the type does not
    // reset it.
    EXPECT_TRUE (section.getSlopeTab (2).getToggleState());
    press (section.getSlopeTab (0), 10.0f);
    EXPECT_EQ (plain ("filter.0.slope"), 0.0f);
    EXPECT_TRUE (section.getSlopeTab (0).getToggleState());
    EXPECT_TRUE (section.getSlopeTab (0).getTooltip().endsWith ("not used here: this filter type runs one stage at every slope"));

    // Back to Lowpass; a slope change from the host rebuilds the tabs within one tick.
    hostSet ("filter.0.type", 0.0f);
    hostSet ("filter.0.slope", 1.0f);
    section.timerCallback();
    EXPECT_EQ (texts(), "12 dB/oct|24 dB/oct|48 dB/oct");
    EXPECT_FALSE (section.getSlopeTab (0).oneStage);
    EXPECT_TRUE (section.getSlopeTab (1).getToggleState());
    EXPECT_EQ (section.getKnobs()[2]->getCaption().toUpperCase(), "SPREAD");
}

TEST_F (FilterPanel, RoutingModeOfTheGrid)
{
    // A mode of 0 is SERIES, 1 is PARALLEL and -1 is any other wiring, for which neither key is
    // lit.
    struct Case
    {
        const char* cells;
        int mode;
    };
    // The accepted cases fix what counts: SERIES needs FILTER01>FILTER02>FX01 with no oscillator
    // into FILTER02, PARALLEL needs both filters into FX01 and nowhere else. One additional
    // FILTER02>OUT is enough to turn 1 into -1.
    const Case cases[] = {
        { "A>FILTER01 B>FILTER01 FILTER01>FILTER02 FILTER02>FX01", 0 },
        { "A>FILTER01 B>FILTER01 B>FILTER02 FILTER01>FILTER02 FILTER02>FX01", -1 }, // an osc into FILTER02
        { "FILTER01>FX01 FILTER02>FX01", 1 },                                     // oscs not looked at
        { "A>FILTER02 C>FX01 FILTER01>FX01 FILTER02>FX01", 1 },
        { "FILTER01>FX01 FILTER02>FX01 FILTER02>OUT", -1 },
        { "A>FILTER01 FILTER01>FILTER02 FILTER02>FX01 FX01>OUT FX02>OUT", 0 },   // rows 6 up not looked at
        { "", -1 },
    };
    for (const auto& c : cases)
    {
        // setGrid has to replace the whole wiring, not add to it: the empty last case gives -1
        // only if the cells of the case before it, a SERIES wiring, are gone.
        setGrid (p, c.cells);
        EXPECT_EQ (section.routingMode(), c.mode) << c.cells;
    }

    auto& keys = section.getRoutingToggle();
    EXPECT_EQ (keys.tooltipAt ({ 53, 5 }),
               "SERIES " + dash + " routed oscs pass FILTER01 then FILTER02 (unlit = a custom ROUTE wiring)");
    EXPECT_EQ (keys.tooltipAt ({ 54, 5 }),
               "PARALLEL " + dash + " FILTER01 and FILTER02 each filter their oscs side by side");
}

TEST_F (FilterPanel, SeriesAndParallelKeysRewriteTheGrid)
{
    auto& keys = section.getRoutingToggle();
    setGrid (p, "A>FILTER02 C>FX01 FX01>FX02 FX02>OUT");
    varn::test::HostEar ear (p);
    press (keys, 60.0f); // PARALLEL
    // A reached a filter, so it now feeds both. C stays dry, and B and D, which had no cell at
    // all, are sent to FX01 as well. The cells from FX01 onwards are left as they were.
    const juce::String parallel = "A>FILTER01 A>FILTER02 B>FX01 C>FX01 D>FX01 FILTER01>FX01 FILTER02>FX01 FX01>FX02 FX02>OUT";
    EXPECT_EQ (gridText (p.parameters), parallel);
    EXPECT_EQ (section.routingMode(), 1);
    // Only the balance is checked, since the number of gestures depends on how many cells the
    // rewrite has to change.
    EXPECT_EQ (ear.begins, ear.ends);
    EXPECT_EQ (ear.ungestured, 0);
    EXPECT_EQ (ear.maxOpen, 1); // one cell at a time
    // The editor turns the rewrite into one step, undone as a whole.
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 0);
    // Takes the list of descriptions from 0 to 1: all the cells written by one click end up in a
    // single step.
    undoSteps (p);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);

    press (keys, 54.0f); // SERIES (x above half the width would be PARALLEL)
    // A fed both filters and now keeps only FILTER01, as the signal reaches FILTER02 through it;
    // FILTER01's own output moves from FX01 to FILTER02.
    EXPECT_EQ (gridText (p.parameters), "A>FILTER01 B>FX01 C>FX01 D>FX01 FILTER01>FILTER02 FILTER02>FX01 FX01>FX02 FX02>OUT");
    EXPECT_EQ (section.routingMode(), 0);
    undoSteps (p);
    // Two undos walk back one click each, first to the parallel wiring and then to the starting
    // grid, which shows that the undoSteps calls kept the clicks apart.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (gridText (p.parameters), parallel);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (gridText (p.parameters), "A>FILTER02 C>FX01 FX01>FX02 FX02>OUT");

    // A click on the key already lit still runs the rewrite (here it changes nothing).
    setGrid (p, "A>FILTER01 FILTER01>FILTER02 FILTER02>FX01");
    ear.reset();
    press (keys, 10.0f);
    // A and the two filter cells stand as before, while B, C and D had no cell and receive FX01,
    // just as B and D did in the first rewrite.
    EXPECT_EQ (gridText (p.parameters), "A>FILTER01 B>FX01 C>FX01 D>FX01 FILTER01>FILTER02 FILTER02>FX01");
}

TEST_F (FilterPanel, OscillatorRowRewiresOneOscillator)
{
    auto& row = section.getOscRow();
    // Keys 23.5 px wide, boundaries at x 28, 54.5 and 81.
    EXPECT_EQ (row.keyBounds (0), juce::Rectangle<float> (3.0f, 3.0f, 23.5f, 16.0f));
    // Keys are 3 px apart, so each starts 26.5 px after the last. Key 0 ends at 26.5 and key 1
    // starts at 29.5; the boundary is the middle of that gap, 28, and belongs to the key on its
    // right.
    EXPECT_EQ (row.keyAt (27.9f), 0);
    EXPECT_EQ (row.keyAt (28.0f), 1);
    EXPECT_EQ (row.keyAt (54.4f), 1);
    EXPECT_EQ (row.keyAt (54.5f), 2);
    EXPECT_EQ (row.keyAt (81.0f), 3);
    EXPECT_EQ (row.tooltipAt ({ 40, 10 }),
               juce::String::fromUTF8 ("OSC B \xe2\x86\x92 FILTER ") + dash
                   + " lit = OSC B runs through the selected filter (unlit = dry to the FX)");

    // SERIES with FILTER02 selected: B joins FILTER01, then goes dry to FX01 again.
    setGrid (p, "A>FILTER01 B>FX01 FILTER01>FILTER02 FILTER02>FX01");
    section.selectFilter (1);
    // A counts as lit although FILTER02 is selected and A has no cell into it: in SERIES, feeding
    // FILTER01 means passing through both filters.
    EXPECT_TRUE (section.isOscLit (0));
    EXPECT_FALSE (section.isOscLit (1));
    press (row, 40.0f);
    EXPECT_EQ (gridText (p.parameters), "A>FILTER01 B>FILTER01 FILTER01>FILTER02 FILTER02>FX01");
    EXPECT_TRUE (section.isOscLit (1));
    press (row, 40.0f);
    EXPECT_EQ (gridText (p.parameters), "A>FILTER01 B>FX01 FILTER01>FILTER02 FILTER02>FX01");

    // PARALLEL with FILTER02 selected: a lit C that also feeds FILTER01 leaves FILTER02 only.
    setGrid (p, "C>FILTER01 C>FILTER02 FILTER01>FX01 FILTER02>FX01");
    // In PARALLEL the lit state follows the selected filter's own cell, here C>FILTER02.
    EXPECT_TRUE (section.isOscLit (2));
    EXPECT_EQ (section.routingMode(), 1);
    EXPECT_EQ (section.getSelectedFilter(), 1);
    varn::test::HostEar ear (p);
    press (row, 60.0f);
    // C still has a filter to run through, so no FX01 cell is added for it. Only when the second
    // click removes its last filter does it go dry to FX01.
    EXPECT_EQ (gridText (p.parameters), "C>FILTER01 FILTER01>FX01 FILTER02>FX01");
    EXPECT_FALSE (section.isOscLit (2));
    undoSteps (p); // the editor closes the step after each click
    // Selecting FILTER01 lights C again without touching the grid, since C>FILTER01 was left in
    // place.
    section.selectFilter (0);
    EXPECT_TRUE (section.isOscLit (2));
    press (row, 60.0f);
    EXPECT_EQ (gridText (p.parameters), "C>FX01 FILTER01>FX01 FILTER02>FX01");
    EXPECT_EQ (ear.begins, ear.ends);
    EXPECT_EQ (ear.ungestured, 0);
    undoSteps (p);
    // A single undo brings back only the second click's C>FILTER01; the step of the first click
    // was closed before it.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (gridText (p.parameters), "C>FILTER01 FILTER01>FX01 FILTER02>FX01");
}

TEST_F (FilterPanel, HandleDragMovesCutoffAndResonance)
{
    hostSet ("filter.0.cutoff", 0.5f);
    hostSet ("filter.0.res", 0.2f);
    varn::test::HostEar ear (p);
    // The first argument is the phase of the drag: 0 starts it, 1 moves and 2 ends it. The start
    // notes the values that later moves are measured from.
    section.dragCutoffRes (0, 0.0f, 0.0f);
    // Sideways the distance is a fraction of the plot's width, upwards it is in pixels with 160 px
    // for the full range: 0.5 + 0.25 = 0.75, and 0.2 + 80 / 160 = 0.7.
    section.dragCutoffRes (1, 0.25f, -80.0f); // a quarter of the plot right, 80 px up
    EXPECT_NEAR (plain ("filter.0.cutoff"), 0.75f, 1e-5f);
    EXPECT_NEAR (plain ("filter.0.res"), 0.7f, 1e-5f);
    section.dragCutoffRes (1, 1.0f, -400.0f); // clamped at the ranges' ends
    EXPECT_FLOAT_EQ (plain ("filter.0.cutoff"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("filter.0.res"), 1.0f);
    section.dragCutoffRes (1, -0.1f, 0.0f); // measured from the start, not the last move
    // 0.5 - 0.1 = 0.4. Added to the clamped 1.0 of the previous move it would have been 0.9.
    EXPECT_NEAR (plain ("filter.0.cutoff"), 0.4f, 1e-5f);
    section.dragCutoffRes (2, 0.0f, 0.0f);
    // One gesture for the cutoff and one for the resonance, each held open across all three moves
    // instead of being opened anew for every move.
    EXPECT_EQ (ear.begins, 2);
    EXPECT_EQ (ear.ends, 2);
    EXPECT_EQ (ear.ungestured, 0);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 0);
    undoSteps (p);
    ASSERT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    // Both parameters return with one undo, to the values from before the drag and not to those of
    // an intermediate move.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (plain ("filter.0.cutoff"), 0.5f, 1e-5f);
    EXPECT_NEAR (plain ("filter.0.res"), 0.2f, 1e-5f);
}

TEST_F (FilterPanel, TimerSnapshotFollowsTheParameters)
{
    section.timerCallback();
    hostSet ("filter.1.cutoff", 0.3f);
    section.timerCallback();
    // Only the cutoff was set; type 1 and slope 0 are the default patch's Highpass 12 dB for
    // FILTER02.
    const auto s = section.readFilterState (1);
    EXPECT_FLOAT_EQ (s.cutoff, 0.3f);
    EXPECT_EQ (s.type, 1);
    EXPECT_EQ (s.slope, 0);
    EXPECT_FLOAT_EQ (s.sampleRate, 44100.0f); // no rate reported yet
    EXPECT_FLOAT_EQ (s.wetGain, 1.0f);

    // Hidden, the section stops polling; shown again, it polls.
    EXPECT_TRUE (section.isTimerRunning());
    // The timer must follow the section's visibility in both directions: if it did not restart, a
    // panel shown again would keep displaying old values.
    section.setVisible (false);
    EXPECT_FALSE (section.isTimerRunning());
    section.setVisible (true);
    EXPECT_TRUE (section.isTimerRunning());
}

TEST_F (FilterPanel, Gallery)
{
    // Ticks the section before painting, so the picture shows the parameters set just before. The
    // check is that each file gets written, at both scales; what it looks like is left to the eye.
    const auto shoot = [this] (const char* state)
    {
        section.timerCallback();
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("filter-section", state, section, scale, varn::chassis).existsAsFile());
    };
    shoot ("default");

    setGrid (p, "A>FILTER01 A>FILTER02 C>FILTER01 C>FILTER02 FILTER01>FX01 FILTER02>FX01");
    hostSet ("filter.1.type", 10.0f);
    hostSet ("filter.1.on", 1.0f);
    section.selectFilter (1);
    shoot ("parallel-comb");

    // Both filters go straight to OUT, which is neither SERIES nor PARALLEL, so this picture has
    // both routing keys unlit.
    setGrid (p, "A>FILTER01 B>FILTER02 FILTER01>OUT FILTER02>OUT");
    hostSet ("filter.0.type", 4.0f);
    section.selectFilter (0);
    shoot ("custom-peak");

    // The stepper with its left arrow held, and the tabs on their own.
    auto& stepper = section.getTypeStepper();
    stepper.mouseDown (eventAt (stepper, { 10.0f, 10.0f }));
    EXPECT_TRUE (varn::test::writeGallery ("filter-typestepper", "pressed-left", stepper, 2.0f, varn::glass).existsAsFile());
    // Releases the arrow after the picture, so that no press is left open when the fixture is torn
    // down.
    stepper.mouseUp (eventAt (stepper, { 10.0f, 10.0f }));
}

// The editor holds the section at its design rectangle; closing it leaves nothing behind.
class FilterInEditor : public varn::test::EditorFixture
{
};

TEST_F (FilterInEditor, SectionSitsInTheEditor)
{
    auto& ed = open();
    // The cast gives access to FilterSection's own methods and fails the test if the editor holds
    // some other component in that place.
    auto* section = dynamic_cast<FilterSection*> (&ed.getFilterSection());
    ASSERT_NE (section, nullptr);
    EXPECT_EQ (section->getBounds(), Rect (420, 361, 699, 267));
    EXPECT_NE (section->linkedStore(), nullptr);
    EXPECT_EQ (section->getTab (0).subtitle(), "LP " + dot + " 24");
    EXPECT_EQ (section->getTypeStepper().label(), "LOWPASS");
    auto picture = varn::test::paintComponentToImage (ed.getContent(), 1.0f, varn::chassis);
    EXPECT_TRUE (varn::test::writeGalleryImage (picture, "editor", "with-filter-section", 1.0f).existsAsFile());
    // The editor goes before the processor it refers to, as JUCE requires. From here on ed and
    // section point to destroyed objects and must not be used.
    editor.reset();
    proc.reset();
}
