// The filter panel's KEY switch: the click's three states (off, on by a row, on by an old
// key-tracking amount), the menu's explicit conversion and its refusals, one undo step per
// change, and the toast on a full modulation matrix.
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Palette.h"
#include "ui/filter/FilterPanelFixture.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

namespace
{
using varn::FilterSection;

// Builds one matrix row in the object form that setModAssignmentsFromVar takes. The depth is
// signed, so a negative one moves the target down.
juce::var row (int source, const juce::String& target, double depth, bool bipolar, bool mute = false)
{
    // The object is reference-counted and the returned var holds it, so the plain new needs no
    // delete.
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", bipolar);
    o->setProperty ("mute", mute);
    return juce::var (o);
}

// 256 rows on the operators' levels and pans: no room for another.
juce::Array<juce::var> fullMatrix()
{
    juce::Array<juce::var> full;
    // Each row pairs a different source and target: 32 sources on four operators give 128 levels,
    // then 128 pans. Row 200 has source 200 % 32 = 8, letter 200 / 32 % 4 = 2, so C, and the
    // target op.C.pan. No row touches a filter, so a full matrix alone does not light KEY.
    for (int i = 0; i < 256; ++i)
        full.add (row (i % 32, "op." + juce::String::charToString ((juce::juce_wchar) ('A' + (i / 32) % 4)) + (i < 128 ? ".level" : ".pan"),
                       0.5, false));
    return full;
}

// The fixture starts with no old amount and a note range of 10, so a test that sets neither has a
// KEY state that depends on its rows alone. The helpers load rows, click the real toggle and print
// the cutoff's rows as text for comparison.
class FilterKey : public varn::test::FilterPanel
{
protected:
    FilterKey()
    {
        // Toasts land in this layer, where a test can read the refusal text back.
        layer.attachTo (host);
        hostSet ("filter.0.keytrack", 0.0f);
        hostSet ("src.note.range", 10.0f);
    }

    // Loads the rows into the processor first, then refreshes the host's store from it so that the
    // section sees the same matrix. Clearing the history last means the undo steps read later
    // belong to the action under test.
    void setRows (const juce::Array<juce::var>& rows)
    {
        p.setModAssignmentsFromVar (juce::var (rows));
        host.store.pullFromProcessor();
        p.undoManager.clearUndoHistory();
    }
    // The array is copied out while the var that owns it is still alive; returning a reference or
    // pointer here would dangle.
    juce::Array<juce::var> rows() { return *p.modAssignmentsToVar().getArray(); }
    // The rows on filter 0's cutoff as "source:depth:b|u[:m]".
    juce::String cutoffRows()
    {
        // Rows keep their matrix order, so a comparison also checks where a new row was put.
        // Depths are rounded to two decimals, so 0.00025 prints as 0.00, and an empty string means
        // the cutoff has no row.
        juce::StringArray out;
        for (const auto& r : rows())
            if (r.getProperty ("target", {}).toString() == "filter.0.cutoff")
                out.add (juce::String ((int) r["modIdx"]) + ":" + juce::String ((double) r["depth"], 2) + ":"
                         + ((bool) r["bipolar"] ? "b" : "u") + ((bool) r.getProperty ("mute", false) ? ":m" : ""));
        return out.joinIntoString (" ");
    }
    void click() { section.getKeyToggle().mouseDown (varn::test::makeMouseEvent (section.getKeyToggle(), { { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier })); }

    varn::FeedbackLayer layer;
};

TEST_F (FilterKey, ClickTurnsTheKeyRowOnAndOffAsOneStepEach)
{
    // With neither an old amount nor a row, KEY is off, and the click adds source 25 at full
    // bipolar depth. The step list reads newest first, so "off" stands before "on" after the
    // second click.
    EXPECT_FALSE (section.keyActive());
    click();
    EXPECT_EQ (cutoffRows(), "25:1.00:b");
    EXPECT_TRUE (section.keyActive());
    EXPECT_EQ (varn::test::undoSteps (p), "Filter KEY: on");

    click();
    EXPECT_EQ (cutoffRows(), "");
    EXPECT_FALSE (section.keyActive());
    EXPECT_EQ (varn::test::undoSteps (p), "Filter KEY: off | Filter KEY: on");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (cutoffRows(), "25:1.00:b");
}

// KEY on puts its row in place of every bipolar NOTE row of the cut-off, muted ones too (a
// unipolar one stays); KEY off takes the KEY row and every NOTE row of the cut-off. Each is one
// step that undo takes back; the other filter's rows are not touched.
TEST_F (FilterKey, KeyOnReplacesTheNoteRowsAndKeyOffRemovesThem)
{
    // The NOTE rows (source 10) are muted on purpose: an unmuted one on this cutoff already counts
    // as KEY on, and the first click would then remove rows instead of adding one.
    setRows ({ row (10, "filter.0.cutoff", 0.3, true, true), row (10, "filter.0.cutoff", 0.2, false, true),
               row (10, "filter.1.cutoff", 0.4, true, true) });
    click();
    EXPECT_EQ (cutoffRows(), "10:0.20:u:m 25:1.00:b");
    EXPECT_EQ (varn::test::undoSteps (p), "Filter KEY: on");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (cutoffRows(), "10:0.30:b:m 10:0.20:u:m");
    // Redo returns to the state with KEY on, which the next click needs in order to switch it off.
    ASSERT_TRUE (p.undoManager.redo());

    click();
    EXPECT_EQ (cutoffRows(), "");
    EXPECT_FALSE (section.keyActive());
    EXPECT_EQ (varn::test::undoSteps (p), "Filter KEY: off | Filter KEY: on");
    EXPECT_EQ (rows().size(), 1);
    EXPECT_EQ (rows()[0].getProperty ("target", {}).toString(), "filter.1.cutoff");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (cutoffRows(), "10:0.20:u:m 25:1.00:b");
}

// Each case: the rows and old amount before a click, what the click leaves and its step.
TEST_F (FilterKey, ClickCases)
{
    // The result is what setFilterKeyTracking returns: 0 where KEY ends up on through a row, 1
    // where it ends up off. The range is the note source's range, which scales the depth made from
    // an old amount.
    struct Case
    {
        const char* name;
        juce::Array<juce::var> before;
        float oldAmount, range;
        int result;
        const char* after;
        const char* step;
    };
    const juce::String c = "filter.0.cutoff";
    // An old amount becomes a depth of amount * range / 20: 1.0 at range 10 gives 0.50, at range 1
    // it gives 0.05. A muted NOTE row that is taken over gets this depth in place of its own
    // (0.50, not 0.20 + 0.50) and becomes bipolar and unmuted.
    const Case cases[] = {
        { "muted KEY row is unmuted", { row (25, c, 1.0, true, true) }, 0.0f, 10.0f, 0, "25:1.00:b", "Filter KEY: on" },
        { "a NOTE row alone is removed", { row (10, c, 0.3, true) }, 0.0f, 10.0f, 1, "", "Filter KEY: off" },
        { "off takes the muted NOTE rows too", { row (10, c, 0.3, false), row (10, c, 0.4, true, true), row (25, c, 1.0, true) },
          0.0f, 10.0f, 1, "", "Filter KEY: off" },
        { "old amount becomes a NOTE row", {}, 1.0f, 10.0f, 0, "10:0.50:b", "Filter KEY: to NOTE mod" },
        { "its depth follows the note range", {}, 1.0f, 1.0f, 0, "10:0.05:b", "Filter KEY: to NOTE mod" },
        { "a muted NOTE row is taken over", { row (10, c, 0.2, false, true) }, 1.0f, 10.0f, 0, "10:0.50:b",
          "Filter KEY: to NOTE mod" },
        { "an amount at the threshold is no KEY", {}, 0.0005f, 10.0f, 0, "25:1.00:b", "Filter KEY: on" },
        { "old amount and a row: both go", { row (25, c, 1.0, true) }, 0.6f, 10.0f, 1, "", "Filter KEY: off" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        setRows (k.before);
        hostSet ("filter.0.keytrack", k.oldAmount);
        hostSet ("src.note.range", k.range);
        // Called directly instead of through a click, because the return value is checked as well.
        EXPECT_EQ (varn::setFilterKeyTracking (p, 0), k.result);
        EXPECT_EQ (cutoffRows(), k.after);
        // The old amount ends at zero whichever way the click went, so it cannot go on moving the
        // cutoff beside the new row or after KEY is off.
        EXPECT_FLOAT_EQ (plain ("filter.0.keytrack"), 0.0f);
        EXPECT_EQ (varn::test::undoSteps (p), k.step);

        // One undo brings back the rows and the old amount together.
        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_NEAR (plain ("filter.0.keytrack"), k.oldAmount, 1e-6f);
        EXPECT_EQ (rows().size(), k.before.size());
    }
}

// Without room for a row, turning KEY on adds nothing and says so; an old amount with no
// NOTE row to take it is switched off instead (one step that undo takes back).
TEST_F (FilterKey, FullMatrixRefusesKeyOnAndTurnsAnOldAmountOff)
{
    setRows (fullMatrix());
    ASSERT_EQ (rows().size(), 256);
    // The refused click must leave no trace but the toast: the same 256 rows, KEY dark and no
    // empty undo step.
    click();
    EXPECT_EQ (rows().size(), 256);
    EXPECT_EQ (layer.getToastText(), "MOD MATRIX FULL: REMOVE A ROW TO USE KEY");
    EXPECT_FALSE (section.keyActive());
    EXPECT_EQ (varn::test::undoSteps (p), "");

    hostSet ("filter.0.keytrack", 0.8f);
    EXPECT_TRUE (section.keyActive()) << "lit by the old amount";
    // Two items: the conversion itself and the line that gives the reason, here 3 for a full
    // matrix.
    EXPECT_EQ (FilterSection::makeKeyMenu (varn::canConvertFilterKey (p, 0)).getNumItems(), 2);
    EXPECT_EQ (varn::canConvertFilterKey (p, 0), 3);
    // Converting would need a new NOTE row, so the only change that fits is to zero the amount.
    // That makes the click an "off" with result 1, not a refusal.
    EXPECT_EQ (varn::setFilterKeyTracking (p, 0), 1);
    EXPECT_FLOAT_EQ (plain ("filter.0.keytrack"), 0.0f);
    EXPECT_EQ (rows().size(), 256);
    EXPECT_FALSE (section.keyActive());
    EXPECT_EQ (varn::test::undoSteps (p), "Filter KEY: off");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (plain ("filter.0.keytrack"), 0.8f, 1e-6f);
    EXPECT_EQ (rows().size(), 256);
}

TEST_F (FilterKey, MenuConvertsOnlyWhatItCan)
{
    const juce::String c = "filter.0.cutoff";
    struct Case
    {
        const char* name;
        juce::Array<juce::var> before;
        float oldAmount;
        int reason;
        const char* after; // the cutoff rows after the menu's conversion
    };
    // Reasons: 0 converts, 1 has no old amount, 2 is blocked by a unipolar or muted NOTE row.
    // Unlike the click, the menu adds to an existing bipolar row: 0.8 + 1.0 * 10 / 20 = 1.3,
    // clamped to 1.00. It also accepts the threshold amount 0.0005, which the click treats as no
    // KEY.
    const Case cases[] = {
        { "no old amount", {}, 0.0f, 1, "" },
        { "at the threshold it converts", {}, 0.0005f, 0, "10:0.00:b" },
        { "a new NOTE row", {}, 1.0f, 0, "10:0.50:b" },
        { "added onto a bipolar NOTE row, clamped", { row (10, c, 0.8, true) }, 1.0f, 0, "10:1.00:b" },
        { "a unipolar NOTE row refuses", { row (10, c, 0.8, false) }, 1.0f, 2, "10:0.80:u" },
        { "a muted NOTE row refuses", { row (10, c, 0.8, true, true) }, 1.0f, 2, "10:0.80:b:m" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        setRows (k.before);
        hostSet ("filter.0.keytrack", k.oldAmount);
        EXPECT_EQ (varn::canConvertFilterKey (p, 0), k.reason);
        // Run for the refused cases too, so the conversion must hold back by itself and not rely
        // on the menu item being disabled.
        section.applyKeyMenuResult (1, 0);
        EXPECT_EQ (cutoffRows(), k.after);
        EXPECT_EQ (varn::test::undoSteps (p), k.reason == 0 ? "Convert KEY to NOTE mod" : "");
        if (k.reason == 0)
        {
            EXPECT_FLOAT_EQ (plain ("filter.0.keytrack"), 0.0f);
        }
        p.undoManager.clearUndoHistory();
    }

    // The menu: the conversion item is enabled only when it can run; the line says why.
    const auto itemsOf = [] (int reason)
    {
        juce::StringArray texts;
        // The menu is kept in a variable because the iterator walks its items and must not outlive
        // it.
        const auto menu = FilterSection::makeKeyMenu (reason);
        juce::PopupMenu::MenuItemIterator it (menu);
        bool firstEnabled = false;
        while (it.next())
        {
            // The list is still empty only on the first pass, since the text is added at the end
            // of the loop. That picks out the conversion item; the lines after it are information
            // and must stay disabled.
            if (texts.isEmpty())
                firstEnabled = it.getItem().isEnabled;
            else
                EXPECT_FALSE (it.getItem().isEnabled);
            texts.add (it.getItem().text);
        }
        return std::make_pair (firstEnabled, texts);
    };
    EXPECT_TRUE (itemsOf (0).first);
    EXPECT_EQ (itemsOf (0).second[0], "CONVERT KEY TO MOD");
    EXPECT_FALSE (itemsOf (1).first);
    EXPECT_EQ (itemsOf (1).second[1], "NO OLD KEY VALUE TO CONVERT: CLICK KEY FOR THE KEY MOD ROW");
    EXPECT_EQ (itemsOf (2).second[1], "A NOTE > CUTOFF ROW EXISTS (UNIPOLAR / MUTED)");
    EXPECT_EQ (itemsOf (3).second[1], "THE MOD MATRIX IS FULL");
}

TEST_F (FilterKey, ToggleFollowsTheSelectionAndShowsItsState)
{
    auto& toggle = section.getKeyToggle();
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (131, 243, 48, 15));
    section.selectFilter (1);
    EXPECT_EQ (toggle.filterIndex, 1);
    // Stays empty if no region is visited, and the check of its start below then fails.
    juce::String tip;
    toggle.visitRegions ([&] (juce::Rectangle<int>, const juce::String& key, const juce::String& t)
    {
        EXPECT_EQ (key, "KEY");
        tip = t;
    });
    // The tip counts filters from one, so index 1 reads FILTER02. The dash is given as UTF-8 bytes
    // through fromUTF8, because a plain literal passed to juce::String should hold ASCII only.
    EXPECT_TRUE (tip.startsWith ("FILTER02 KEY" + juce::String::fromUTF8 (" \xe2\x80\x94 ") + "the cutoff follows"));
    // Back to the first filter, whose old amount and rows the fixture set up, before the off and
    // on pictures are taken.
    section.selectFilter (0);

    section.timerCallback();
    EXPECT_TRUE (varn::test::writeGallery ("filter-key", "off", toggle, 3.0f, varn::glass).existsAsFile());
    click();
    section.timerCallback();
    EXPECT_TRUE (varn::test::writeGallery ("filter-key", "on", toggle, 3.0f, varn::glass).existsAsFile());
}
} // namespace

namespace
{
// Where the cutoff moves: the KEY band from an old amount and KEY rows, the MOD band from
// the selected source's rows, and the live values the response draws.
class FilterBands : public FilterKey
{
protected:
    FilterSection::ResponseView::Band band (int n = 0)
    {
        // A fresh band for each call, so no flag or edge from an earlier read can carry over.
        FilterSection::ResponseView::Band b;
        section.readCutoffBand (n, b);
        return b;
    }
};

TEST_F (FilterBands, KeyAndModBands)
{
    const juce::String c = "filter.0.cutoff";
    // With the cutoff in the middle, the bars have room on both sides and their edges are not cut
    // at 0 or 1.
    hostSet (c, 0.5f);
    hostSet ("filter.0.keytrack", 0.5f);
    EXPECT_FALSE (band().keyBand) << "an amount of 0.5 shows no bar";
    hostSet ("filter.0.keytrack", 0.6f);
    EXPECT_TRUE (band().keyBand);
    // The bar reaches three octaves each way. The old amount moves a tenth of the range per octave
    // at 1, so 0.6 gives 3 * 0.06 = 0.18 around 0.5.
    EXPECT_NEAR (band().keyLow, 0.32f, 1e-6f);
    EXPECT_NEAR (band().keyHigh, 0.68f, 1e-6f);

    hostSet ("filter.0.keytrack", 0.0f);
    setRows ({ row (25, c, 1.0, true), row (3, c, -0.25, false) });
    auto b = band();
    EXPECT_TRUE (b.keyBand);
    // The cutoff's range spans a ratio of 1000, so an octave is 1 / log2(1000) = 0.10034 of it. A
    // full KEY row moves three octaves each way, which is 0.30103, slightly more than the old
    // amount's rounded tenth per octave would give.
    EXPECT_NEAR (b.keyLow, 0.5f - 0.30103f, 1e-5f);
    EXPECT_NEAR (b.keyHigh, 0.5f + 0.30103f, 1e-5f);
    EXPECT_FALSE (b.modBand) << "no source selected";

    host.store.selectedSource = 3;
    b = band();
    EXPECT_TRUE (b.modBand);
    // A unipolar row moves the cutoff to one side only. Depth -0.25 goes from 0.5 down to 0.25,
    // and the edges come out in ascending order although the depth is negative.
    EXPECT_NEAR (b.modLow, 0.25f, 1e-6f);
    EXPECT_NEAR (b.modHigh, 0.5f, 1e-6f);
    EXPECT_EQ (b.colour, varn::modSourceColour (3).getARGB());
    EXPECT_FALSE (band (1).keyBand || band (1).modBand) << "the other filter's cutoff has no rows";

    section.timerCallback();
    hostSet ("filter.0.on", 1.0f);
    section.timerCallback();
    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (varn::test::writeGallery ("filter-response", "key-and-mod-bars", section.getResponseView(), scale,
                                               varn::glass).existsAsFile());
    host.store.selectedSource = -1;
}

TEST_F (FilterBands, DrawnStateCarriesLiveModulationAndTheNewestNote)
{
    hostSet ("filter.0.cutoff", 0.5f);
    hostSet ("filter.0.res", 0.2f);
    hostSet ("filter.0.pan", 0.0f);
    hostSet ("filter.0.keytrack", 1.0f);
    // Key tracking is measured from note 60, so 72 is the octave that the expected shift is based
    // on.
    p.newestNoteNumber = 72;
    auto s = section.readFilterState (0);
    EXPECT_NEAR (s.cutoff, 0.6f, 1e-6f) << "an octave up with the old amount at 1 moves a tenth";
    EXPECT_FLOAT_EQ (s.baseCutoff, 0.5f);

    PALIXAudioProcessor::LiveModTable live;
    const auto dest = [] (const char* id) { return (size_t) palix::modDestinationOf (id); };
    // Offsets add to the parameter's own value: resonance goes from 0.2 to 0.5. The mix offset of
    // -2 is larger than the whole range, so the result must stop at 0 wherever the knob stands.
    live.offsets[dest ("filter.0.res")] = 0.3f;
    live.offsets[dest ("filter.0.pan")] = 0.2f;
    live.offsets[dest ("filter.0.mix")] = -2.0f;
    // The cutoff also takes a shift in semitones, separate from the offsets. It adds to the old
    // amount's shift: 0.6 + 0.1003 is about 0.7003.
    live.semitones[dest ("filter.0.cutoff")] = 12.0f;
    p.liveModOffsets.write (live);
    s = section.readFilterState (0);
    EXPECT_NEAR (s.res, 0.5f, 1e-6f);
    EXPECT_NEAR (s.pan, 0.4f, 1e-6f) << "pan moves twice the offset over its -1..1 range";
    EXPECT_FLOAT_EQ (s.mix, 0.0f);
    EXPECT_NEAR (s.cutoff, 0.6f + 12.0f / (12.0f * std::log2 (1000.0f)), 2e-3f) << "a KEY shift of an octave";

    // An empty table and note 60 bring the processor back to a state with no live shift.
    p.liveModOffsets.write (PALIXAudioProcessor::LiveModTable {});
    p.newestNoteNumber = 60;
}
} // namespace
