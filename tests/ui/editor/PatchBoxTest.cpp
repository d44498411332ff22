// The preset box: its browse menu of folders, the search that typing runs, the keys of the
// box and of the search field, the placeholder's animation, stepping through the list and the
// number and tag marks. Menus are checked as the items they hold; showing them needs a real
// window (tests/ui/window).
#include "HeaderFixture.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/Palette.h"

#include <gtest/gtest.h>

namespace
{
using varn::HeaderBar;
using Box = varn::HeaderBar::PatchBox;
using varn::test::HeaderFixture;

// One line per item of the menu's top level: "---" for a separator, "[field]" for the search
// field, "> NAME" for a submenu (with its items indented after it), "* " for a ticked item,
// "(off) " for a disabled one.
void describe (const juce::PopupMenu& menu, juce::StringArray& out, const juce::String& indent = {})
{
    // Walks one level only; submenus are entered by the recursive call below, which keeps their
    // lines right after their parent's.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        juce::String line = indent;
        if (item.isSeparator)
            line << "---";
        else if (dynamic_cast<Box::SearchField*> (item.customComponent.get()) != nullptr)
            line << "[field " << item.itemID << "]";
        else
        {
            // The marks are added in a fixed order, tick, disabled, submenu, so a ticked folder
            // reads "* > Pads". Expected lists must use the same order.
            if (item.isTicked)
                line << "* ";
            if (! item.isEnabled)
                line << "(off) ";
            if (item.subMenu != nullptr)
                line << "> ";
            // Search results carry a custom component too, but not a SearchField, so they land
            // here and are shown by their plain item text.
            line << item.text;
            // Only IDs from 1 up to below initId are preset numbers. INIT PRESET and the other
            // commands print without one, which keeps their ID values out of the expected lists.
            if (item.itemID > 0 && item.itemID < Box::initId)
                line << " #" << item.itemID;
        }
        out.add (line);
        if (item.subMenu != nullptr)
            describe (*item.subMenu, out, indent + "  ");
    }
}

// Returns the lines as one array so that a test can compare a whole menu in a single check.
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    describe (menu, out);
    return out;
}

// Adds to the header fixture only a way to write numbered presets. Tests write their files before
// makeBar(), and call rebuildPresetList() when they change files after it.
class PresetBox : public HeaderFixture
{
protected:
    // Entries 1..n named E1.. at the top level (their file names sort in that order).
    void writeTopLevel (int n)
    {
        for (int i = 1; i <= n; ++i)
            writePreset ("E" + juce::String (i), "E" + juce::String (i));
    }
};

// Folders come before loose presets and the numbers run through them depth first: Warm is 1, Glass
// 2, Solo 3. The tick is repeated on every folder on the way to the current preset, and a folder
// without presets still shows, with a disabled (EMPTY) line.
TEST_F (PresetBox, BrowseMenuNestsTheFoldersAndTicksTheCurrentPreset)
{
    patches.getChildFile ("Empty").createDirectory();
    writePreset ("Pads/Soft/Warm", "Warm", "Pad");
    writePreset ("Pads/Glass", "Glass");
    writePreset ("Solo", "Solo");
    auto& b = makeBar();
    // Entry 0 of the list is Warm, which the menu shows as #1: a preset's ID is its index plus
    // one. The box takes up the new name and file on the next tick().
    proc->setPatchNameAndFile ("Warm", b.getPresets()[0].file.getFullPathName());
    b.tick();

    const juce::StringArray expected ({
        "[field -1]", "---",
        "> Empty", "  (off) (EMPTY)",
        "* > Pads", "  * > Soft", "    * Warm #1", "  Glass #2",
        "Solo #3", "---",
        "INIT PRESET", "---", "SHOW PRESETS FOLDER", "IMPORT OPERATOR PRESET...",
    });
    EXPECT_EQ (describe (box().buildBrowseMenu()), expected);

    // With nothing listed and no folders there is no separator before INIT PRESET.
    ASSERT_TRUE (patches.deleteRecursively());
    // deleteRecursively() removes the folder itself as well, so it is made again before the list
    // is rebuilt.
    patches.createDirectory();
    b.rebuildPresetList();
    EXPECT_EQ (describe (box().buildBrowseMenu()),
               juce::StringArray ({ "[field -1]", "---", "INIT PRESET", "---", "SHOW PRESETS FOLDER",
                                    "IMPORT OPERATOR PRESET..." }));
}

TEST_F (PresetBox, BothMenusSayWhatTheListLeavesOut)
{
    // Eight folders deep is the last level scanned, so this preset is listed and no note is due
    // yet.
    writePreset ("L1/L2/L3/L4/L5/L6/L7/L8/Kept", "Kept Deep");
    auto& b = makeBar();
    EXPECT_TRUE (box().libraryNotes.isEmpty());

    // A folder below the deepest level scanned: its presets are not listed, and the menus say so.
    writePreset ("L1/L2/L3/L4/L5/L6/L7/L8/L9/Lost", "Lost Deep");
    b.rebuildPresetList();
    // The preset in L9 adds no entry, so Kept Deep keeps the number 1 in both menus.
    ASSERT_EQ (b.getPresets().size(), 1u);
    const juce::String note ("(off) FOLDERS MORE THAN 8 LEVELS DEEP ARE NOT LISTED");

    const auto browse = describe (box().buildBrowseMenu());
    const auto at = browse.indexOf (note);
    // A missing note gives -1; the whole menu is then printed, and the test stops before it
    // indexes from there.
    ASSERT_GE (at, 0) << browse.joinIntoString ("\n");
    EXPECT_EQ (browse[at + 1], "---");
    EXPECT_EQ (browse[at + 2], "INIT PRESET");

    // Both preset names contain "deep", but the search sees only listed entries. The note comes
    // last, and also follows NO MATCHES, where it may be the reason nothing was found.
    EXPECT_EQ (describe (box().buildSearchMenu ("deep")), juce::StringArray ("[field -1]", "---", "Kept Deep #1", note));
    EXPECT_EQ (describe (box().buildSearchMenu ("lost")), juce::StringArray ("[field -1]", "---", "(off) NO MATCHES", note));
}

TEST_F (PresetBox, SearchMatchesEveryWordInListOrder)
{
    writePreset ("Bass/Sub Deep", "Sub Deep", "Bass", { "dark" });
    writePreset ("Bass/Wobble", "Wobble", "Bass");
    writePreset ("Lead/Dark Saw", "Dark Saw", "Lead");
    writePreset ("Keys", "Keys", {}, { "dark", "bass" });
    makeBar();
    auto& p = box();

    // Case and extra blanks don't matter, and the words may match in different parts of an entry:
    // entry 0 has "dark" in its word list and "Bass" as its folder, entry 3 has both in its word
    // list. Entries 1 and 2 have just one of the two words and drop out.
    EXPECT_EQ (p.findMatches ("  DARK   bass "), (std::vector<int> { 0, 3 }));
    EXPECT_EQ (p.findMatches ("lead"), (std::vector<int> { 2 }));
    // A query of blanks holds no words, so nothing is filtered out.
    EXPECT_EQ (p.findMatches ("  "), (std::vector<int> { 0, 1, 2, 3 }));

    p.setQuery ("dark");
    EXPECT_TRUE (p.isReopenPending());
    // findMatches() gives indices from 0, the menu IDs from 1: matches 0, 2 and 3 show as #1, #3
    // and #4. The gaps stay, because a number belongs to the entry and not to the row.
    const auto menu = describe (p.buildMenu());
    EXPECT_EQ (menu, juce::StringArray ({ "[field -1]", "---", "Sub Deep #1", "Dark Saw #3", "Keys #4" }));
    p.setQuery ("zzz");
    EXPECT_EQ (describe (p.buildMenu()), juce::StringArray ({ "[field -1]", "---", "(off) NO MATCHES" }));
    // (The reopen it posted runs after the box has gone, and then does nothing.)
}

TEST_F (PresetBox, AtMostFortyRowsThenTheMoreLine)
{
    // File names are padded (P00 to P56) so that they sort in number order; the names inside are
    // not, so the first row reads P0.
    for (int i = 0; i < 57; ++i)
        writePreset ("Many/P" + juce::String (i).paddedLeft ('0', 2), "P" + juce::String (i));
    makeBar();
    auto& p = box();
    p.setQuery ("p");
    auto lines = describe (p.buildMenu());
    // The field and the separator, 40 rows, and the line counting the rest: 57 - 40 = 17.
    ASSERT_EQ (lines.size(), 2 + 40 + 1);
    EXPECT_EQ (lines[lines.size() - 1], "(off) 17 MORE (TYPE TO NARROW)");

    // The rows carry their folder; 41 matches give a MORE line of 1, 40 none.
    const auto menu = p.buildMenu();
    // The iterator refers to the menu it walks, so the menu is held in a local that outlives it.
    // It starts before the first item: three steps pass the field and the separator and land on
    // the first row.
    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    it.next();
    it.next();
    auto* row = dynamic_cast<Box::ResultRow*> (it.getItem().customComponent.get());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->folder, "Many");
    EXPECT_EQ (row->name, "P0");
    EXPECT_EQ (it.getItem().itemID, 1);

    // Removes P41 to P56, 16 files, which leaves 41: one more than the limit.
    for (int i = 41; i < 57; ++i)
        patches.getChildFile ("Many/P" + juce::String (i) + ".varn").deleteFile();
    bar->rebuildPresetList();
    p.setQuery ("p");
    lines = describe (p.buildMenu());
    EXPECT_EQ (lines[lines.size() - 1], "(off) 1 MORE (TYPE TO NARROW)");
    patches.getChildFile ("Many/P40.varn").deleteFile();
    bar->rebuildPresetList();
    lines = describe (p.buildMenu());
    EXPECT_EQ (lines.size(), 42);
    EXPECT_FALSE (lines[41].contains ("MORE"));
}

// editQueryByKey() reports whether it used the key, which is not the same as whether the text
// changed: a leading blank or a Delete is used up and changes nothing.
TEST_F (PresetBox, TypingEditsTheQueryWithinItsLimits)
{
    struct Case
    {
        const char* before;
        juce::KeyPress key;
        bool used;
        const char* after;
    };
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // Return and Escape carry a character code ('\r' and 27) as a real key press does, so the
    // cases also show that control characters never end up in the query.
    const Case cases[] = {
        { "", juce::KeyPress ('a', {}, 'a'), true, "a" },
        { "", juce::KeyPress (' ', {}, ' '), true, "" },         // no leading blank
        { "ab", juce::KeyPress (' ', {}, ' '), true, "ab " },
        { "ab", juce::KeyPress (juce::KeyPress::backspaceKey), true, "a" },
        { "", juce::KeyPress (juce::KeyPress::backspaceKey), true, "" },
        { "ab", juce::KeyPress (juce::KeyPress::deleteKey), true, "ab" },
        { "ab", juce::KeyPress ('v', ctrl, 'v'), false, "ab" },  // shortcuts pass
        { "ab", juce::KeyPress (juce::KeyPress::returnKey, {}, '\r'), false, "ab" },
        { "ab", juce::KeyPress (juce::KeyPress::escapeKey, {}, 27), false, "ab" },
    };
    for (const auto& c : cases)
    {
        juce::String text (c.before);
        EXPECT_EQ (Box::editQueryByKey (text, c.key, false), c.used) << c.key.getTextDescription();
        EXPECT_EQ (text, c.after) << c.key.getTextDescription();
    }
    // At 40 characters a further letter is still used up but not added.
    juce::String full = juce::String::repeatedString ("x", 40);
    EXPECT_TRUE (Box::editQueryByKey (full, juce::KeyPress ('y', {}, 'y'), false));
    EXPECT_EQ (full.length(), 40);

    // The field hands every change to the box, which reopens the menu as a search.
    makeBar();
    Box::SearchField field ({}, 0.0);
    // The "-" stands for no call so far. An empty start value could not be told from a callback
    // that reports an empty query, as the last check here expects.
    juce::String seen = "-";
    field.onTextChange = [&seen] (const juce::String& t) { seen = t; };
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (' ', {}, ' '), nullptr));
    EXPECT_EQ (seen, "-");
    EXPECT_TRUE (field.keyPressed (juce::KeyPress ('k', {}, 'k'), nullptr));
    EXPECT_EQ (seen, "k");
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey), nullptr));
    EXPECT_EQ (seen, "");
}

TEST_F (PresetBox, BoxKeysStepOpenOrExtendTheQuery)
{
    writeTopLevel (3);
    auto& b = makeBar();
    auto& p = box();
    int steps = 0, lastStep = 0;
    // Replaces the step action with a counter, so the arrow keys load no preset in this test.
    p.onStep = [&] (int d) { ++steps; lastStep = d; };

    const auto shift = juce::ModifierKeys::shiftModifier;
    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (lastStep, -1);
    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (lastStep, 1);
    // Arrows with a modifier, and letters while no reopen is pending, are left for others; the
    // count of 2 shows that none of them stepped.
    EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, shift, 0)));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('q', {}, 'q')));
    EXPECT_EQ (steps, 2);

    // While the menu reopens, keys extend the query; shortcuts are swallowed.
    p.setQuery ("ab");
    // setQuery() leaves a reopen pending, and in that state every key tried here is used up: the
    // letter joins the query, while the shortcut and the arrow change neither the query nor the
    // step count.
    EXPECT_TRUE (p.keyPressed (juce::KeyPress ('c', {}, 'c')));
    EXPECT_EQ (p.getQuery(), "abc");
    EXPECT_TRUE (p.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (p.getQuery(), "abc");
    EXPECT_EQ (steps, 2);

    // A disabled box opens nothing, and a box that goes while a reopen is pending is left alone.
    p.setEnabled (false);
    // The generation stands in for a visible menu: if it doesn't move, openMenu() did nothing.
    const int generation = p.getMenuGeneration();
    p.openMenu();
    EXPECT_EQ (p.getMenuGeneration(), generation);
    b.getPatchBox().setQuery ("x");
    // Destroys the bar while the reopen posted by setQuery() is still queued; delivering the
    // messages then runs it with the box gone. b and p dangle from here on.
    bar.reset();
    varn::test::deliverPendingMessages();
}

TEST_F (PresetBox, PlaceholderTypesBlinksAndEmpties)
{
    struct Case
    {
        double t;
        int letters;
        bool caret;
    };
    // One letter appears every 40 ms, starting with the first: 39 gives 1 and 40 gives 2. At 700
    // the sum is 17 + 1 = 18, capped at 17. The caret is off at 1300, the text is empty at 1900,
    // and by 2180 typing has begun again. A negative time counts as the start.
    for (const auto& c : { Case { 0, 1, true }, Case { 39, 1, true }, Case { 40, 2, true }, Case { 700, 17, true },
                           Case { 1300, 17, false }, Case { 1900, 0, true }, Case { 2180, 1, true }, Case { -50, 1, true } })
    {
        // Starts at a value no frame can have, so a count that was never written fails the check.
        int letters = -1;
        bool caret = false;
        Box::SearchField::animationState (c.t, letters, caret);
        EXPECT_EQ (letters, c.letters) << c.t;
        EXPECT_EQ (caret, c.caret) << c.t;
    }

    // Pictures of the field typing, blinking and with a query; of a result row.
    makeBar();
    for (const auto& [state, t] : { std::pair { "typing", 200.0 }, std::pair { "full", 800.0 } })
    {
        Box::SearchField field ({}, 0.0);
        field.setLookAndFeel (&bar->getLookAndFeel());
        field.setSize (190, 28);
        // Sets the frame by time instead of waiting for it: 200 ms shows 200 / 40 + 1 = 6 letters,
        // 800 ms the full text.
        field.updateAnimation (t);
        varn::test::writeGallery ("presetsearch", juce::String ("field-") + state, field, 2.0f, varn::chassis);
        field.setLookAndFeel (nullptr);
    }
    Box::SearchField typed ("warm pa", 0.0);
    typed.setLookAndFeel (&bar->getLookAndFeel());
    typed.setSize (190, 28);
    varn::test::writeGallery ("presetsearch", "field-query", typed, 2.0f, varn::chassis);
    // The look belongs to the bar, so each component drawn here lets go of it once its picture is
    // written.
    typed.setLookAndFeel (nullptr);

    Box::ResultRow row ("Warm Pad", "Pads/Soft", true);
    row.setLookAndFeel (&bar->getLookAndFeel());
    int w = 0, h = 0;
    row.getIdealSize (w, h);
    EXPECT_EQ (h, 22);
    EXPECT_GT (w, 68);
    row.setSize (220, 22);
    varn::test::writeGallery ("presetsearch", "row", row, 2.0f, varn::chassis);
    row.setLookAndFeel (nullptr);
}

TEST_F (PresetBox, SteppingWrapsThroughTheList)
{
    writeTopLevel (5);
    auto& b = makeBar();
    struct Case
    {
        const char* from; // nullptr: nothing selected
        int delta;
        const char* to;
    };
    // With nothing selected a step counts from the first entry: +1 goes from E1 to E2, and -1
    // wraps round to E5.
    for (const auto& c : { Case { "E3", 1, "E4" }, Case { "E3", -1, "E2" }, Case { "E5", 1, "E1" },
                           Case { "E1", -1, "E5" }, Case { nullptr, 1, "E2" }, Case { nullptr, -1, "E5" } })
    {
        // The number in the name is also the entry's ID, as the entries are listed in that order:
        // "E3" loads ID 3.
        if (c.from != nullptr)
            b.loadPresetById (juce::String (c.from).getTrailingIntValue());
        else
        {
            // A name that is not in the list, with no file, leaves the box without a selection;
            // the assertion makes sure of it before the step.
            proc->setPatchNameAndFile ("RANDOM ICY OWL", {});
            b.tick();
            ASSERT_EQ (box().getSelectedId(), 0);
        }
        // Lowers the dirty flag, so each case steps from the same state whatever the load or
        // rename before it left.
        proc->patchDirty.store (false);
        b.stepPreset (c.delta);
        EXPECT_EQ (proc->getPatchName(), c.to) << (c.from != nullptr ? c.from : "none") << " " << c.delta;
    }

    // The chips step too.
    varn::test::click (b.getNextChip());
    EXPECT_EQ (proc->getPatchName(), "E1");
    varn::test::click (b.getPrevChip());
    EXPECT_EQ (proc->getPatchName(), "E5");
}

TEST_F (PresetBox, OneEntryStepsOntoItselfAndLoadsNothing)
{
    writeTopLevel (1);
    auto& b = makeBar();
    b.loadPresetById (1);
    // Counted after the first load, so any undo step that stepping adds would show. In a list of
    // one both directions wrap onto the entry already loaded.
    const auto steps = proc->undoManager.getUndoDescriptions().size();
    b.stepPreset (1);
    b.stepPreset (-1);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), steps);
}

TEST_F (PresetBox, NumberAndTagMarkTheSelectedEntry)
{
    // Six presets in A take 1 to 6, Seven in its subfolder gets 7, and Top, outside any folder,
    // comes last as 8.
    for (int i = 1; i <= 6; ++i)
        writePreset ("A/N" + juce::String (i), "N" + juce::String (i));
    writePreset ("Pads/Soft/Seven", "Seven");
    writePreset ("Top", "Top");
    auto& b = makeBar();
    b.loadPresetById (7);
    // The number is padded to three digits. The tag is the innermost folder in capitals, SOFT and
    // not PADS, and is empty for a preset at the top level.
    EXPECT_EQ (box().getProperties()["num"].toString(), "007");
    EXPECT_EQ (box().getProperties()["tag"].toString(), "SOFT");
    varn::test::writeGallery ("header", "number-tag", b, 2.0f, varn::chassis);
    b.loadPresetById (8);
    EXPECT_EQ (box().getProperties()["num"].toString(), "008");
    EXPECT_EQ (box().getProperties()["tag"].toString(), "");

    // Two presets of one name in different folders and no file: the first is selected.
    proc->setPatchNameAndFile ("N1", {});
    writePreset ("B/N1", "N1");
    b.rebuildPresetList();
    // Without a file only the name can decide, and it fits both A/N1 (ID 1) and B/N1; the earlier
    // entry in the list wins.
    proc->setPatchNameAndFile ("N1", {});
    b.tick();
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (box().getText(), "N1");
}
} // namespace
