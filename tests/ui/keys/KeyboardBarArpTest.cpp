// The bar's arpeggiator side: stepping the mode through the modes and the USER patterns, ARP
// LEARN through the processor's capture into the pattern and the library, renaming, the ARP
// picker's tiles and picks, the knob selector and the mode chip.
#include "BarFixture.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "params/ParameterHelp.h"
#include "ui/keys/ArpPicker.h"

namespace
{
using varn::ArpPicker;
using varn::KeyboardBar;

// Adds three helpers to the bar fixture: pattern files for the USER slots, the name of the step
// that undo would take back next, and notes handed straight to the learn capture.
class BarArp : public varn::test::BarFixture
{
protected:
    // The name serves as both file name and JSON name. Both strings are pasted between quotes with
    // no escaping, so neither may hold a quote or a backslash: "Alpha" and "1 2 3" make Alpha.json
    // with {"name": "Alpha", "steps": "1 2 3"}.
    void patternFile (const char* name, const char* steps)
    {
        put ("ArpPatterns", juce::String (name) + ".json", juce::String (R"({"name": ")") + name + R"(", "steps": ")" + steps + R"("})");
    }
    juce::String lastStep() const { return processor->undoManager.getUndoDescription(); }
    void learnNotes (std::initializer_list<int> notes)
    {
        juce::MidiBuffer midi;
        // Each note-on goes one sample after the one before, so the played order is explicit in
        // the buffer: 60, 64, 67, 64 land at samples 0 to 3. No note-offs are sent.
        int t = 0;
        for (const int n : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 90), t++);
        processor->captureArpLearn (midi);
    }
};
} // namespace

TEST_F (BarArp, ModeStepsRunThroughModesThenUserPatterns)
{
    patternFile ("Alpha", "1 2 3");
    patternFile ("Beta", "3 . 1");
    // Mode 17 is the last one before the patterns, so a single step crosses over. The returned
    // number is a position in the joined list, Alpha at 18 and Beta at 19, and the run 17, 18, 19,
    // 0 shows the wrap.
    setPlain ("arp.mode", 17.0f);
    EXPECT_EQ (bar->stepArpMode (1), 18);
    EXPECT_EQ (processor->getArpPatternName(), "Alpha");
    EXPECT_EQ (lastStep(), "ARP MODE: Alpha");
    // Stepping also switches ARP on; the test never sets it itself.
    EXPECT_EQ (value ("arp.on"), 1.0f);
    EXPECT_EQ (bar->stepArpMode (1), 19);
    EXPECT_EQ (bar->stepArpMode (1), 0);
    EXPECT_EQ (lastStep(), "ARP MODE: UP");
    // Back from UP wraps to the end of the joined list, which is Beta and not the last built-in
    // mode.
    EXPECT_EQ (bar->stepArpMode (-1), 19);
    EXPECT_EQ (bar->getArpModeChip().text, "Beta");

    // A USER pattern that is in no slot: forward gives UP, back the last entry.
    processor->setArpPatternWithUndo (palix::arp::Pattern::fromText ("2 2 1"), "Loose", "test", true);
    EXPECT_EQ (bar->stepArpMode (1), 0);
    // The forward step has just left USER mode for UP, so the loose pattern is set again to give
    // the backward step the same start.
    processor->setArpPatternWithUndo (palix::arp::Pattern::fromText ("2 2 1"), "Loose", "test", true);
    EXPECT_EQ (bar->stepArpMode (-1), 19);
}

TEST_F (BarArp, LearnRecordsPlayedNotesIntoThePatternAndTheLibrary)
{
    // The same toggle starts and ends a learn. The notes must arrive between the two calls, while
    // the state is 1, and the second call commits them.
    bar->toggleArpLearn();
    EXPECT_EQ (processor->getArpLearnState(), 1);
    learnNotes ({ 60, 64, 67, 64 });
    bar->refreshArp();
    bar->toggleArpLearn();
    EXPECT_EQ (processor->getArpLearnState(), 0);
    EXPECT_EQ (lastStep(), "ARP LEARN");
    EXPECT_EQ (value ("arp.mode"), 18.0f);
    EXPECT_EQ (value ("arp.on"), 1.0f);
    EXPECT_EQ (processor->getArpPatternName(), "ARP 1");
    // Read afresh from the pattern files, so the comparison below proves that what was stored
    // equals what the processor plays.
    const auto library = varn::loadArpPatterns();
    ASSERT_EQ (library.size(), 1u);
    EXPECT_EQ (library[0].name, "ARP 1");
    EXPECT_TRUE (palix::arp::patternEquals (library[0].pattern, processor->getArpPattern()));
    EXPECT_EQ (bar->getArpModeChip().text, "ARP 1");
}

TEST_F (BarArp, RenamingThePatternInUseIsOneStep)
{
    patternFile ("Alpha", "1 2 3");
    patternFile ("Beta", "3 . 1");
    const auto library = varn::loadArpPatterns();
    processor->setArpPatternWithUndo (library[0].pattern, "Alpha", "use", true);
    // Putting the pattern in use made a step of its own; clearing it leaves the rename as the only
    // entry checked below.
    processor->undoManager.clearUndoHistory();

    // Slot 0 is Alpha. The spaces around the new name are trimmed, and the processor's pattern
    // name follows because this pattern is in use.
    EXPECT_TRUE (bar->renameArpPatternAt (0, "  Gamma  "));
    EXPECT_EQ (processor->getArpPatternName(), "Gamma");
    EXPECT_EQ (steps(), juce::StringArray ("ARP RENAME"));
    // The library sorts by name, so the renamed entry moves behind Beta to index 1. Index 0 in the
    // next rename is therefore Beta.
    EXPECT_EQ (varn::loadArpPatterns()[1].name, "Gamma");

    // Another entry: only its file.
    EXPECT_TRUE (bar->renameArpPatternAt (0, "Aleph"));
    EXPECT_EQ (processor->getArpPatternName(), "Gamma");
    EXPECT_EQ (steps().size(), 1);
    // Two entries exist, so index 5 is out of range and the call reports false.
    EXPECT_FALSE (bar->renameArpPatternAt (5, "Nope"));
}

TEST_F (BarArp, ASlotMenuActsOnThePatternItWasOpenedFor)
{
    patternFile ("Beta", "3 . 1");
    patternFile ("Gamma", "0 1");
    auto picker = bar->makeArpPicker();
    // A copy of the file, not a reference into the list, because the list is rebuilt while this is
    // still needed.
    const auto beta = picker->getUserPatterns()[0].file;

    // A pattern that sorts first arrives while the menu of Beta's slot is open.
    patternFile ("Alpha", "1 0");
    picker->reloadUserPatterns();

    int renamed = -1;
    picker->onRename = [&renamed] (int slot) { renamed = slot; };
    // Result 1 means rename. Beta was in slot 0 when the menu opened but Alpha has pushed it to
    // slot 1, so the callback must get 1, found through the file.
    picker->slotMenuFinished (beta, 1);
    EXPECT_EQ (renamed, 1);

    // Result 2 deletes the file, and the picker's list is up to date at once without a reload from
    // the test.
    picker->slotMenuFinished (beta, 2);
    EXPECT_FALSE (beta.exists());
    ASSERT_EQ (picker->getUserPatterns().size(), 2u);
    EXPECT_EQ (picker->getUserPatterns()[0].name, "Alpha");
    EXPECT_EQ (picker->getUserPatterns()[1].name, "Gamma");

    // Once its pattern is gone the menu does nothing.
    renamed = -1;
    // Slot 1 now holds Gamma. A menu that remembered the slot number would rename or delete that
    // pattern instead.
    picker->slotMenuFinished (beta, 1);
    picker->slotMenuFinished (beta, 2);
    EXPECT_EQ (renamed, -1);
    EXPECT_EQ (picker->getUserPatterns().size(), 2u);
}

TEST_F (BarArp, PickerTilesPicksAndKeys)
{
    patternFile ("Alpha", "1 2 3");
    auto picker = bar->makeArpPicker();
    EXPECT_EQ (picker->getWidth(), 592);
    EXPECT_EQ (picker->getHeight(), 394);
    const auto& tiles = picker->getTiles();
    ASSERT_EQ (tiles.size(), 25u);
    EXPECT_EQ (tiles[7].bounds, juce::Rectangle<int> (106, 98, 92, 58));
    // Tile 18 is of another kind than the USER slots, so Alpha is tile 19 here although stepping
    // counts it as 18. Tile 20 is the first empty slot.
    EXPECT_EQ (tiles[18].kind, 1);
    EXPECT_EQ (tiles[19].kind, 2);
    EXPECT_EQ (tiles[20].kind, 3);
    EXPECT_TRUE (picker->tooltipForTile (20).startsWith ("EMPTY SLOT"));
    EXPECT_TRUE (picker->tooltipForTile (1).startsWith ("DOWN" + varn::tipSeparator() + "the order the held notes are played in: high to low"));
    EXPECT_EQ (picker->getSelectedTile(), 0);
    EXPECT_EQ (picker->modePreview (0).noteCount, 4);

    // A mode tile: mode and ARP on in one step; the same again makes none.
    click (*picker, { 110.0f, 100.0f });
    EXPECT_EQ (value ("arp.mode"), 7.0f);
    EXPECT_EQ (value ("arp.on"), 1.0f);
    EXPECT_EQ (steps(), juce::StringArray ("ARP MODE: DIVERGE"));
    click (*picker, { 110.0f, 100.0f });
    EXPECT_EQ (steps().size(), 1);
    EXPECT_EQ (picker->getSelectedTile(), 7);
    // A right press on an empty slot opens nothing and changes nothing.
    click (*picker, { 200.0f, 250.0f }, right);
    EXPECT_EQ (steps().size(), 1);

    // A USER tile: the pattern in USER mode.
    click (*picker, { 120.0f, 250.0f });
    EXPECT_EQ (value ("arp.mode"), 18.0f);
    EXPECT_EQ (lastStep(), "ARP PATTERN: Alpha");
    EXPECT_EQ (picker->getSelectedTile(), 19);

    // USER mode with a pattern in no slot: nothing selected; the arrows start at tile 0.
    processor->setArpPatternWithUndo (palix::arp::Pattern::fromText ("2 1"), "Other", "test", true);
    // The pattern was changed behind the picker's back; poll makes it compare its selection with
    // the processor again.
    picker->poll();
    EXPECT_EQ (picker->getSelectedTile(), -1);
    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (picker->getHoverTile(), 0);
    picker->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    // Down moves by a whole row of six tiles, from 0 to 6.
    EXPECT_EQ (picker->getHoverTile(), 6);
    varn::test::writeGallery ("keys-arppicker", "user", *picker, 1.5f, juce::Colour (0xff141212));
}

TEST_F (BarArp, KnobSelectorWrapsAndLightsWithArp)
{
    auto& sel = bar->getArpKnobs();
    EXPECT_EQ (sel.getBounds(), juce::Rectangle<int> (119, 26, 90, 28));
    EXPECT_EQ (sel.getIndex(), 0);
    // The upper left spot steps back and wraps from 0 to 3, the last of four knobs; the upper
    // right one below steps forward from 3 to 0.
    click (sel, { 35.0f, 5.0f });
    EXPECT_EQ (sel.getIndex(), 3);
    EXPECT_EQ (sel.getKnob()->getParameterId(), "arp.swing");
    click (sel, { 80.0f, 5.0f });
    EXPECT_EQ (sel.getIndex(), 0);
    // A press lower down and a right press on the step spot must both leave the index alone; one
    // check covers the two.
    click (sel, { 35.0f, 20.0f });
    click (sel, { 35.0f, 5.0f }, right);
    EXPECT_EQ (sel.getIndex(), 0);

    EXPECT_FALSE (sel.isLit());
    setPlain ("arp.on", 1.0f);
    // The tick is run by hand, as the selector takes over the ARP state there.
    bar->timerCallback();
    EXPECT_TRUE (sel.isLit());
    EXPECT_EQ (sel.getShownText(), sel.valueText());
}

TEST_F (BarArp, ModeChipShowsTheModeAndItsSteps)
{
    auto& chip = bar->getArpModeChip();
    EXPECT_EQ (chip.getBounds(), juce::Rectangle<int> (119, 56, 90, 16));
    EXPECT_EQ (chip.text, "UP");
    EXPECT_FALSE (chip.lit);
    EXPECT_EQ (chip.preview.noteCount, 4);
    EXPECT_GT (chip.preview.shown, 0);
    EXPECT_EQ (chip.textWidth(), 45);
    // The rest of the chip takes 45 px: 90 leaves 45 for the text and 45 leaves none. The width is
    // put back afterwards because the presses below rely on it.
    chip.setSize (45, 16);
    EXPECT_EQ (chip.textWidth(), 0);
    chip.setSize (90, 16);

    int steps = 0;
    // This handler takes the place of the chip's own, so the presses only add up here: 1 + 1 - 1 =
    // 1. The local count also hides the fixture's steps() in this test.
    chip.onStep = [&steps] (int d) { steps += d; };
    click (chip, { 85.0f, 8.0f });
    click (chip, { 85.0f, 8.0f });
    click (chip, { 4.0f, 8.0f });
    EXPECT_EQ (steps, 1);

    setPlain ("arp.on", 1.0f);
    setPlain ("arp.mode", 6.0f);
    bar->timerCallback();
    EXPECT_EQ (chip.text, "CONVERGE");
    EXPECT_TRUE (chip.lit);
    varn::test::writeGallery ("keys-bar", "arp-on", *bar, 2.0f, juce::Colour (0xff0e0d0d));
}
