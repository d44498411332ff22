// The FX page: stack assignment, column geometry and views, strip heights, the pool-full
// badge, the strips' bindings and tooltip regions, and the gallery of every unit's knobs.
#include "ui/fx/page/FxPage.h"

#include "engine/fx/FxMappings.h"
#include "params/ChoiceNames.h"
#include "processor/PluginProcessor.h"
#include "support/Gallery.h"
#include "ui/base/LookAndFeel.h"
#include "../PageFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace varn;
using namespace varn::test;
namespace fxt = palix::fxtype;


// The expected bounds are plain pixel sums. The page is resized inside the test, so the checks
// after each setSize read the layout of the latest size only.
TEST_F (PageFixture, EmptyRackAndColumnGeometry)
{
    for (int k = 0; k < 3; ++k)
    {
        auto& c = page->column (k);
        EXPECT_EQ (c.header.title(), "STACK " + juce::String (k + 1));
        EXPECT_EQ (c.header.unitCount, 0);
        EXPECT_EQ (c.addRow.getY(), 0);
        // With no strips to stack, the list is stretched to the viewport's height. Once strips
        // fill a column its height comes from them instead, as the 741 in
        // StripHeightsFollowRackUnits shows.
        EXPECT_EQ (c.list.getHeight(), c.viewport.getHeight());
    }
    EXPECT_EQ (page->firstFreeSlot, 0);
    EXPECT_FALSE (page->poolFull);

    struct Width { int w; std::array<int, 3> x, width; };
    // Two gaps of 4 px come off the page width, the rest is divided by three in whole pixels and
    // the last column takes the remainder. 1109 - 8 = 1101 gives 367 each; 400 - 8 = 392 gives
    // 130, 130 and 132, so the last column still ends at 268 + 132 = 400.
    for (const auto& c : { Width { 1109, { 0, 371, 742 }, { 367, 367, 367 } }, Width { 400, { 0, 134, 268 }, { 130, 130, 132 } } })
    {
        page->setSize (c.w, 600);
        for (int k = 0; k < 3; ++k)
        {
            // From the top: palette 62, gap 4, header 26 from y 66, gap 4, viewport from y 96. The
            // dock takes the bottom 26 of 600 and starts at 574; less another gap of 4 that leaves
            // 574 - 4 - 96 = 474 for the viewport.
            EXPECT_EQ (page->column (k).viewport.getBounds(), juce::Rectangle<int> (c.x[(size_t) k], 96, c.width[(size_t) k], 474));
            EXPECT_EQ (page->column (k).header.getBounds(), juce::Rectangle<int> (c.x[(size_t) k], 66, c.width[(size_t) k], 26));
        }
    }
    // The second case left the page 400 wide, so palette and dock are measured at that width.
    EXPECT_EQ (page->palette().getBounds(), juce::Rectangle<int> (0, 0, 400, 62));
    EXPECT_EQ (page->dock().getBounds(), juce::Rectangle<int> (0, 574, 400, 26));
    EXPECT_TRUE (page->dock().isVisible());

    // Low pages give columns of height 0.
    page->setSize (600, 100);
    // The same sum gives 100 - 26 - 4 - 96 = -26 here, so the height has to be clamped at 0.
    EXPECT_EQ (page->column (0).viewport.getHeight(), 0);
}

// A stack bound counts units in slot order, not slot numbers. Slots 2, 5, 6 and 9 are units 0 to
// 3, and a unit goes to stack 1 if its position is below bound 0, else to stack 2 if it is below
// bound 1, else to stack 3. With bounds 1 and 3, slot 2 (position 0) is in stack 1, slots 5 and 6
// (1 and 2) in stack 2 and slot 9 (3) in stack 3.
TEST_F (PageFixture, StackAssignmentByBounds)
{
    for (int s : { 2, 5, 6, 9 })
        setType (*proc, s, fxt::delay);

    struct Case { float b0, b1; const char* expected; };
    const Case cases[] = {
        { 0.0f, 0.0f, "2:S3 5:S3 6:S3 9:S3 " },   // both bounds zero: every unit in stack 3
        { 1.0f, 3.0f, "2:S1 5:S2 6:S2 9:S3 " },
        { 10.0f, 20.0f, "2:S1 5:S1 6:S1 9:S1 " }, // bounds beyond the units
        { 3.0f, 1.0f, "2:S1 5:S1 6:S1 9:S3 " },   // bound 1 below bound 0: stack 2 stays empty
    };
    for (const auto& c : cases)
    {
        setRaw (*proc, "fx.stackBound0", c.b0);
        setRaw (*proc, "fx.stackBound1", c.b1);
        refresh();
        EXPECT_EQ (stacks(), c.expected) << c.b0 << " " << c.b1;
    }
    // These counts belong to the last case, bounds 3 and 1. Position 3 is below neither bound and
    // falls through to stack 3, while positions 0 to 2 were already taken by bound 0.
    EXPECT_EQ (page->column (0).header.unitCount, 3);
    EXPECT_EQ (page->column (1).header.unitCount, 0);
    EXPECT_EQ (page->column (2).header.unitCount, 1);
    // Slot 0 was given no type, so its strip belongs to no column: it stays hidden and its ear
    // shows a dash instead of a position.
    EXPECT_EQ (page->strip (0).earLabel, "-");
    EXPECT_FALSE (page->strip (0).isVisible());
}

// DELAY and CHORUS are one rack unit high, REVERB two and DYNAMICS three, which gives strips of
// 136, 184 and 236 px. Both bounds are 4, so all four units share the first column and the others
// stay empty.
TEST_F (PageFixture, StripHeightsFollowRackUnits)
{
    setType (*proc, 0, fxt::delay);
    setType (*proc, 1, fxt::reverb);
    setType (*proc, 2, fxt::dynamics);
    setType (*proc, 3, fxt::chorus);
    setRaw (*proc, "fx.stackBound0", 4.0f);
    setRaw (*proc, "fx.stackBound1", 4.0f);
    refresh();

    auto& list = page->column (0).list;
    // Each strip starts 5 px below the one before: 136 + 5 = 141, 141 + 184 + 5 = 330, 330 + 236 +
    // 5 = 571, 571 + 136 + 5 = 712 for the add row. That row is 24 high and is followed by the
    // same gap, so the list ends at 741.
    EXPECT_EQ (page->strip (0).getBounds(), juce::Rectangle<int> (0, 0, 367, 136));
    EXPECT_EQ (page->strip (1).getBounds(), juce::Rectangle<int> (0, 141, 367, 184));
    EXPECT_EQ (page->strip (2).getBounds(), juce::Rectangle<int> (0, 330, 367, 236));
    EXPECT_EQ (page->strip (3).getBounds(), juce::Rectangle<int> (0, 571, 367, 136));
    EXPECT_EQ (page->column (0).addRow.getBounds(), juce::Rectangle<int> (0, 712, 367, 24));
    EXPECT_EQ (list.getHeight(), 741);
    EXPECT_EQ (page->strip (3).getParentComponent(), &list);

    test::writeGallery ("fx-page", "three-stacks", *page, 1.0f);

    // A unit that becomes NONE leaves its column; the ones below move up by its height + 5.
    setType (*proc, 1, fxt::none);
    refresh();
    EXPECT_FALSE (page->strip (1).isVisible());
    EXPECT_EQ (page->strip (2).getY(), 141);
    // The emptied slot is the lowest one without a unit, so it comes before the unused slots from
    // 4 upwards.
    EXPECT_EQ (page->firstFreeSlot, 1);
}

TEST_F (PageFixture, PoolFullBadgeAndTip)
{
    // All 30 slots must hold a type other than NONE, as a single empty one ends the full state.
    // Bounds 10 and 20 then put ten units in each stack.
    for (int s = 0; s < 30; ++s)
        setType (*proc, s, s % 2 == 0 ? fxt::delay : fxt::chorus);
    setRaw (*proc, "fx.stackBound0", 10.0f);
    setRaw (*proc, "fx.stackBound1", 20.0f);
    refresh();
    EXPECT_EQ (page->firstFreeSlot, -1);
    EXPECT_TRUE (page->poolFull);
    // The tip is tied to this rectangle: the point (1050, 58) used below lies inside x 1001 to
    // 1101 and y 54 to 65.
    EXPECT_EQ (page->poolBadgeRect(), juce::Rectangle<int> (1001, 54, 100, 11));
    const auto tip = page->tooltipAt ({ 1050, 58 });
    EXPECT_TRUE (tip.startsWith ("FX POOL FULL"));
    EXPECT_TRUE (tip.endsWith ("all 30 FX slots hold an FX: a palette drop is refused until you clear one (type NONE); moving FX still works"));
    EXPECT_EQ (page->column (1).header.unitCount, 10);

    test::writeGallery ("fx-page", "pool-full", *page, 1.0f);

    setType (*proc, 7, fxt::none);
    refresh();
    EXPECT_FALSE (page->poolFull);
    // The same point has no tip once slot 7 is free, so the region goes away together with the
    // badge.
    EXPECT_TRUE (page->tooltipAt ({ 1050, 58 }).isEmpty());
}

TEST_F (PageFixture, SingleStackView)
{
    setType (*proc, 0, fxt::delay);
    setType (*proc, 1, fxt::eq);
    setRaw (*proc, "fx.stackBound0", 1.0f);
    setRaw (*proc, "fx.stackBound1", 2.0f);
    page->multiView = false;
    page->shownStack = 1;
    // The two fields are written directly, so applyStackViewMode has to run before the page
    // reflects them; the setSize after it lays the page out at the width the bounds below expect.
    page->applyStackViewMode();
    page->setSize (700, 600);

    EXPECT_FALSE (page->dock().isVisible());
    EXPECT_EQ (page->palette().getHeight(), 88);
    EXPECT_EQ (page->column (0).header.getY(), 92);
    EXPECT_FALSE (page->column (0).viewport.isVisible());
    EXPECT_TRUE (page->column (1).viewport.isVisible());
    EXPECT_FALSE (page->column (2).viewport.isVisible());
    // The palette is 88 high here, so the header starts at 92 and the viewport at 92 + 26 + 4 =
    // 122. The dock is hidden and gives up its space: 122 + 474 = 596 leaves only a 4 px margin at
    // the bottom.
    EXPECT_EQ (page->column (1).viewport.getBounds(), juce::Rectangle<int> (0, 122, 700, 474));
    EXPECT_TRUE (page->column (1).header.shown);
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE (page->column (k).header.lit);
    EXPECT_EQ (page->strip (1).getBounds(), juce::Rectangle<int> (0, 0, 700, 184));
    test::writeGallery ("fx-page", "single-stack", *page, 1.0f);

    // A click on another tab shows that stack.
    auto& header = page->column (0).header;
    const auto ms = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent up (ms, { 20.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &header, &header,
                               juce::Time::getCurrentTime(), { 20.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    // The press alone switches the stack; no mouseUp is sent. The page relays out by itself,
    // without a refresh from the test.
    static_cast<juce::Component&> (header).mouseDown (up);
    EXPECT_EQ (page->shownStack, 0);
    EXPECT_TRUE (page->column (0).viewport.isVisible());
    EXPECT_FALSE (page->column (1).viewport.isVisible());
}

TEST_F (PageFixture, LayoutChangesFromTheProcessorRefreshAtOnce)
{
    ASSERT_TRUE (proc->onFxLayoutChanged != nullptr);
    setType (*proc, 4, fxt::phaser);
    // The test calls the processor's callback itself and does not call refresh(), so the strip can
    // only have become visible through the page's own handler.
    proc->onFxLayoutChanged();
    EXPECT_TRUE (page->strip (4).isVisible());
    // The processor outlives the page here. A callback left behind would run on a destroyed page,
    // so the page's destruction has to clear all five.
    page.reset();
    // No callback of a closed page remains.
    EXPECT_TRUE (proc->onFxLayoutChanged == nullptr);
    EXPECT_TRUE (proc->onGaterChanged == nullptr);
    EXPECT_TRUE (proc->onResonatorChanged == nullptr);
    EXPECT_TRUE (proc->onDynCurveChanged == nullptr);
    EXPECT_TRUE (proc->onEqBandsChanged == nullptr);
}

TEST_F (PageFixture, KnobEditsAreHostGestures)
{
    setType (*proc, 0, fxt::delay);
    refresh();
    auto& strip = page->strip (0);
    auto& knob = strip.unitKnobs[0];
    ASSERT_TRUE (knob.isVisible());

    // The parameter calls this listener for value changes and for the begin and end of a gesture.
    // A host needs one begin and one end around a drag to record it as a single edit; the number
    // of changes in between is left open.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0, changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    } gestures;
    auto* param = proc->parameters.getParameter ("fx.0.p0");
    param->addListener (&gestures);
    const float before = param->getValue();

    const auto ms = juce::Desktop::getInstance().getMainMouseSource();
    auto event = [&] (float y)
    {
        // The press point stays at y 17 in each event while the current point moves, so the drag
        // to y -40 is 57 px upwards.
        return juce::MouseEvent (ms, { 17.0f, y }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time::getCurrentTime(),
                                 { 17.0f, 17.0f }, juce::Time::getCurrentTime(), 1, false);
    };
    auto& c = static_cast<juce::Component&> (knob);
    c.mouseDown (event (17.0f));
    c.mouseDrag (event (-40.0f));
    c.mouseUp (event (-40.0f));
    // The parameter keeps only a pointer to the listener, which is a local of this test, so it
    // must be removed before the test returns.
    param->removeListener (&gestures);

    EXPECT_NE (param->getValue(), before);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_GT (gestures.changes, 0);
}

TEST_F (PageFixture, StripTooltipRegions)
{
    auto titles = [] (FxSlotStrip& s)
    {
        std::string out;
        s.visitRegions ([&out] (juce::Rectangle<int>, const juce::String& key, const juce::String& tip)
        {
            // A region without a key is listed by the first word of its tip. EMPTY SLOT contains a
            // space, so it can only have come from a key.
            out += (key.isEmpty() ? tip.upToFirstOccurrenceOf (" ", false, false) : key).toStdString() + ",";
        });
        return out;
    };
    auto& empty = page->strip (0);
    empty.setSize (367, 136);
    EXPECT_EQ (titles (empty), "GRIP,RACK,EMPTY SLOT,");
    EXPECT_TRUE (empty.tooltipAt ({ 350, 50 }).endsWith ("pick an FX on the side tab or drop one from the palette"));
    // A low strip keeps the grip from y 13.
    empty.setSize (367, 20);
    // Starting from false makes the check fail too when no grip region is visited at all. The
    // expected grip is cut off by the strip's bottom edge: 13 + 7 = 20.
    bool gripAt13 = false;
    empty.visitRegions ([&] (juce::Rectangle<int> r, const juce::String&, const juce::String& tip)
    {
        if (tip.startsWith ("GRIP"))
            gripAt13 = r == juce::Rectangle<int> (0, 13, 22, 7);
    });
    EXPECT_TRUE (gripAt13);

    setType (*proc, 1, fxt::compression);
    setType (*proc, 2, fxt::limiter); // shown as COMPRESSION
    setType (*proc, 3, fxt::phaser);
    refresh();
    EXPECT_EQ (titles (page->strip (1)).find ("L,R,LEVELS"), std::string::npos);
    EXPECT_EQ (titles (page->strip (2)).find ("L,R,LEVELS"), std::string::npos);
    // The string also fixes the order of the visit: meters first, then MIX, then the unit's knobs.
    EXPECT_NE (titles (page->strip (3)).find ("L,R,LEVELS,MIX,RATE,DEPTH,FEEDBACK,STAGES,CENTER"), std::string::npos);

    setType (*proc, 4, fxt::freqshift);
    refresh();
    EXPECT_EQ (page->strip (4).typeList.getText(), "PITCH");
    EXPECT_TRUE (page->strip (4).removeKeyTip().startsWith ("REMOVE PITCH"));
}

TEST_F (PageFixture, TypeListAndShownTypes)
{
    std::string names;
    // FREQSHIFT is written out here because the strips list that type as PITCH, and the expected
    // string must tell the two entries apart.
    for (int t : fxTypeMenuOrder ({ 1, 2, 3, 4, 5, 6 }, true))
        names += (t == fxt::freqshift ? juce::String ("FREQSHIFT") : palix::fxTypeNames[t]).toStdString() + " ";
    EXPECT_EQ (names, "DELAY REVERB UTILITY STUTTER CHORUS PHASER FLANGER GATER DISTORTION DEGRADE EXCITER "
                      "COMPRESSION DYNAMICS MULTIBAND GATE TRANSIENT FILTER EQ FREQSHIFT PITCH RESONATOR ");
    // With false the menu loses three of its 21 entries.
    EXPECT_EQ (fxTypeMenuOrder ({ 1, 2, 3, 4, 5, 6 }, false).size(), 18u);

    // A PITCH unit's p4 across one half switches the shown type, not the parameter.
    setType (*proc, 0, fxt::pitch);
    refresh();
    EXPECT_EQ (page->strip (0).listedType(), (int) fxt::pitch);
    setRaw (*proc, "fx.0.p4", 0.0f);
    // 0.9 is a normalised value. Starting from 0 it crosses one half, so listedType() answers
    // FREQSHIFT although fx.0.type still reads PITCH; code that needs the stored type must read
    // the parameter.
    proc->parameters.getParameter ("fx.0.p4")->setValueNotifyingHost (0.9f);
    refresh();
    EXPECT_EQ (page->strip (0).listedType(), (int) fxt::freqshift);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (proc->parameters.getParameter ("fx.0.type"))->getIndex(),
               (int) fxt::pitch);
    EXPECT_EQ (page->strip (0).captions[0], "SHIFT");
}

// One picture per unit type and mode: the strip's knob layout at the three-column width.
TEST_F (PageFixture, GalleryOfEveryUnitsKnobs)
{
    // The pairs in set are written after p0 to p9 have been zeroed, and rows is the expected
    // height in rack units.
    struct Unit { const char* name; int type; std::vector<std::pair<const char*, float>> set; int rows; };
    const Unit units[] = {
        { "delay", fxt::delay, {}, 1 }, { "reverb", fxt::reverb, {}, 2 }, { "reverb-ir", fxt::reverb, { { "p5", 0.9f } }, 2 },
        { "chorus", fxt::chorus, {}, 1 }, { "phaser", fxt::phaser, {}, 1 }, { "flanger", fxt::flanger, {}, 1 },
        { "distortion", fxt::distortion, {}, 1 }, { "compression", fxt::compression, {}, 1 },
        { "degrade", fxt::degrade, {}, 1 }, { "degrade-tape", fxt::degrade, { { "p9", 1.0f } }, 1 },
        { "filter", fxt::filter, {}, 1 }, { "eq", fxt::eq, {}, 2 }, { "freqshift", fxt::freqshift, {}, 1 },
        { "utility", fxt::utility, {}, 2 }, { "gater", fxt::gater, {}, 1 }, { "gater-steps", fxt::gater, { { "p9", 1.0f } }, 1 },
        { "transient", fxt::transient, {}, 1 }, { "gate", fxt::gate, {}, 1 }, { "pitch", fxt::pitch, {}, 1 },
        { "exciter", fxt::exciter, {}, 1 }, { "multiband", fxt::multiband, {}, 1 },
        { "stutter", fxt::stutter, { { "sync", 1.0f } }, 2 }, { "stutter-free", fxt::stutter, { { "sync", 0.0f } }, 2 },
        { "dynamics", fxt::dynamics, {}, 3 }, { "resonator", fxt::resonator, {}, 3 },
        { "resonator-comb", fxt::resonator, { { "p9", 1.0f } }, 3 }, { "none", fxt::none, {}, 1 },
    };
    auto& strip = page->strip (0);
    for (const auto& u : units)
    {
        SCOPED_TRACE (u.name);
        setType (*proc, 0, u.type);
        // All cases reuse slot 0, so values such as p9 from the case before must be cleared. Only
        // p0 to p9 are; sync is not, which is why both STUTTER cases set it themselves.
        for (int i = 0; i < 10; ++i)
            proc->parameters.getParameter ("fx.0.p" + juce::String (i))->setValueNotifyingHost (0.0f);
        for (const auto& [name, v] : u.set)
            proc->parameters.getParameter ("fx.0." + juce::String (name))->setValueNotifyingHost (v);
        refresh();
        strip.relayoutKnobs();
        EXPECT_EQ (strip.rackUnits(), u.rows);
        // The height follows from rackUnits(), so it is set only after the refresh and relayout
        // for the new type. The width 367 must match the one given to slotKnobBounds below.
        strip.setSize (367, fxStripHeightForUnits (strip.rackUnits()));

        // Every knob sits where the layout puts it; a stepped one shows as its cell there.
        for (const auto& s : strip.currentKnobLayout().slots)
        {
            if (u.type == fxt::none)
                break;
            // A negative knob number is no index into choiceCells, so it is tested first; such a
            // slot goes straight to strip.knob().
            if (s.knob >= 0 && strip.choiceCells[(size_t) s.knob] != nullptr && strip.choiceCells[(size_t) s.knob]->isVisible())
            {
                EXPECT_FALSE (strip.knob (s.knob).isVisible());
                EXPECT_LE (strip.choiceCells[(size_t) s.knob]->getBottom(), strip.getHeight());
                continue;
            }
            EXPECT_TRUE (strip.knob (s.knob).isVisible());
            EXPECT_EQ (strip.knob (s.knob).getBounds(), slotKnobBounds (367, u.type, s));
            EXPECT_LE (strip.knob (s.knob).getBottom(), strip.getHeight());
        }
        // A default File means that no picture was written.
        EXPECT_FALSE (test::writeGallery ("fx-strip", u.name, strip, 1.0f) == juce::File());
    }
    // NONE is the last case in the table, so the strip still shows an empty slot here.
    test::writeGallery ("fx-strip", "none", strip, 2.0f);
}
