// The bar's chord and scale tools: CHORD LEARN from played notes, the readout and its preset
// steps, the SCALE chips and steps, the pickers the chips open and saving USER chords and
// scales, each checked for the parameters it sets and the undo steps it makes.
#include "BarFixture.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "params/ParameterHelp.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/keys/TilePicker.h"

namespace
{
using varn::KeyboardBar;
using varn::TilePicker;

// Adds what the chord and scale tests share: reading the chord parameters, running the bar's timer
// by hand, pressing CHORD LEARN, and looking into the pickers' tiles.
class BarNotes : public varn::test::BarFixture
{
protected:
    varn::ChordIntervals intervals() { return varn::readChordIntervals (processor->parameters); }
    // Runs the timer callback directly instead of waiting for it. Chips, readout and learning
    // follow outside changes there, so a test ticks after setPlain or playMidi before it looks at
    // the bar.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            bar->timerCallback();
    }
    // The same press starts a learn and, while one runs, ends it and commits what was gathered.
    void clickLearn() { click (bar->getLearnLed(), { 5.0f, 5.0f }); }

    // Turns the base pointer the bar hands out into one of the picker's own type. The cast comes
    // before the release, so exactly one owner holds the picker afterwards. EXPECT is used because
    // ASSERT needs a function returning void.
    template <typename Picker>
    std::unique_ptr<Picker> as (std::unique_ptr<juce::Component> c)
    {
        auto* p = dynamic_cast<Picker*> (c.get());
        EXPECT_NE (p, nullptr);
        c.release();
        return std::unique_ptr<Picker> (p);
    }
    // Gives the first tile of that name in section order, or null. The pointer leads into the
    // picker, so it must not be used after the picker is replaced.
    const TilePicker::Tile* tileNamed (const TilePicker& picker, const juce::String& name)
    {
        for (const auto& section : picker.getSections())
            for (const auto& tile : section.tiles)
                if (tile.name == name)
                    return &tile;
        return nullptr;
    }
    // Counts the marks over all sections, which catches a second marked tile that a lookup by name
    // would miss.
    int currentTiles (const TilePicker& picker)
    {
        int n = 0;
        for (const auto& section : picker.getSections())
            for (const auto& tile : section.tiles)
                n += tile.current ? 1 : 0;
        return n;
    }
};

// Spelled as UTF-8 bytes and decoded explicitly, since a plain char literal given to juce::String
// is meant to be ASCII.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
} // namespace

TEST_F (BarNotes, LearningAHeldChordTakesTheNotesAboveTheLowest)
{
    clickLearn();
    EXPECT_TRUE (bar->isChordLearning());
    EXPECT_EQ (bar->getChordReadout().text, "PLAY" + ellipsis);
    EXPECT_TRUE (bar->getChordReadout().lit);

    // While the keys are held the learn stays open, even after a tick; it commits on the tick
    // after they are let go.
    playMidi ({ 60, 64, 67 });
    tick();
    EXPECT_TRUE (bar->isChordLearning());
    playMidi ({ 60, 64, 67 }, false);
    tick();
    EXPECT_FALSE (bar->isChordLearning());
    // Counted from the lowest note: 64 - 60 = 4 and 67 - 60 = 7. The lowest note itself is not
    // stored, and unused places are 0.
    EXPECT_EQ (intervals(), (varn::ChordIntervals { 4, 7, 0, 0, 0, 0 }));
    EXPECT_EQ (steps(), juce::StringArray ("Chord: learn"));
    EXPECT_EQ (value ("chord.on"), 1.0f);
}

TEST_F (BarNotes, SingleKeysAddUpAndFarNotesOrLoneNotesCommitNothing)
{
    clickLearn();
    for (const int n : { 60, 64, 67 })
    {
        // Each key is let go before the next is played. Unlike a chord held together, this does
        // not commit on release: the notes add up until the LED is pressed again.
        playMidi ({ n });
        playMidi ({ n }, false);
        tick();
    }
    EXPECT_TRUE (bar->isChordLearning());
    clickLearn();
    EXPECT_EQ (intervals(), (varn::ChordIntervals { 4, 7, 0, 0, 0, 0 }));

    // Drops the step of the first learn, so the empty list below speaks for the second one alone.
    processor->undoManager.clearUndoHistory();
    clickLearn();
    // 36 and 64 are 28 semitones apart, too far to make one chord, so the closing press ends the
    // learn without touching a parameter or the undo history.
    playMidi ({ 36 });
    playMidi ({ 36 }, false);
    tick();
    playMidi ({ 64 });
    playMidi ({ 64 }, false);
    clickLearn();
    EXPECT_FALSE (bar->isChordLearning());
    EXPECT_TRUE (steps().isEmpty());

    // Esc cancels; without a learn it is left to the editor.
    clickLearn();
    // These two would make a valid chord, so the empty history below shows that Esc throws the
    // gathered notes away.
    playMidi ({ 50, 53 });
    EXPECT_TRUE (bar->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (bar->isChordLearning());
    EXPECT_FALSE (bar->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (steps().isEmpty());
}

TEST_F (BarNotes, ReadoutNamesTheChordAndDimsWhileMono)
{
    bar->applyChordPreset (3); // maj7
    tick();
    EXPECT_EQ (bar->getChordReadout().text, varn::chordDisplayName ({ 4, 7, 11 }, {}));
    EXPECT_TRUE (bar->getChordReadout().lit);
    EXPECT_EQ (steps(), juce::StringArray ("Chord: maj7"));
    // Value 0 is mono, where the chord stays set but the readout goes dark and the section's LED
    // turns grey.
    setPlain ("voice.mode", 0.0f);
    tick();
    EXPECT_FALSE (bar->getChordReadout().lit);
    EXPECT_TRUE (bar->getSectionLed (1).isGreyed());
}

TEST_F (BarNotes, ChordStepsRunThroughTheCycleAndTheUserChords)
{
    bar->applyChordPreset (22); // quartal: not in the cycle
    // From a chord outside the cycle a forward step enters at its first entry. The step back from
    // there wraps to entry 8.
    bar->stepChord (1);
    EXPECT_EQ (intervals(), varn::factoryChordIntervals (0));
    bar->stepChord (-1);
    EXPECT_EQ (intervals(), varn::factoryChordIntervals (8)); // octave, the last of the cycle

    // A USER chord equal to "maj": after it was applied the steps continue from it.
    put ("Chords", "Mine.json", R"({"name": "Mine", "intervals": [4, 7]})");
    bar->reloadUserChords();
    // Pick ids from 1000 on are USER chords by index. In the preset numbering they follow the 24
    // factory chords, so the first is 24.
    bar->applyChordPick (1000);
    // Factory chord 0 has the same intervals 4 and 7, so they alone can't tell the two apart; the
    // answer 24 depends on which one was applied last.
    EXPECT_EQ (bar->currentChordPresetIndex (intervals()), 24);
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Chord: Mine");
    bar->stepChord (1); // from the last USER chord it wraps to maj
    // The intervals are the same before and after this step; only the remembered preset changes
    // from 24 to 0.
    EXPECT_EQ (bar->currentChordPresetIndex (intervals()), 0);
    bar->stepChord (-1);
    EXPECT_EQ (bar->currentChordPresetIndex (intervals()), 24);
}

TEST_F (BarNotes, ChipClicksStepAtTheEndsAndClickInTheMiddle)
{
    auto& chip = bar->getScaleChip();
    int steps = 0, clicks = 0;
    // Both handlers are replaced by counters, so the presses change no scale. The two ends give -1
    // and +1, which sum to 0, and the right press adds to neither count.
    chip.onStep = [&steps] (int d) { steps += d; };
    chip.onClick = [&clicks] { ++clicks; };
    click (chip, { 5.0f, 8.0f });
    click (chip, { 58.0f, 8.0f });
    click (chip, { 30.0f, 8.0f });
    click (chip, { 30.0f, 8.0f }, right);
    EXPECT_EQ (steps, 0);
    EXPECT_EQ (clicks, 1);
    // Without a step handler the ends count as part of the middle, so the same press at the left
    // end now clicks.
    chip.onStep = nullptr;
    click (chip, { 5.0f, 8.0f });
    EXPECT_EQ (clicks, 2);
    EXPECT_EQ (chip.textArea(), juce::Rectangle<float> (3.0f, 2.0f, 54.0f, 12.0f));
}

TEST_F (BarNotes, ScaleRootStepsAsOneNamedStepAndTheChipsFollow)
{
    // The root starts at 0 and wraps to 11, which is B. The chip's text follows without a tick,
    // and the scale is not switched on by it.
    EXPECT_EQ (bar->stepScaleRoot (-1), 11);
    EXPECT_EQ (value ("scale.root"), 11.0f);
    EXPECT_EQ (steps(), juce::StringArray ("SCALE KEY: B"));
    EXPECT_EQ (bar->getRootChip().text, "B");
    EXPECT_FALSE (bar->getRootChip().lit);
    click (bar->getRootChip(), { 38.0f, 8.0f }); // the right arrow
    EXPECT_EQ (value ("scale.root"), 0.0f);

    setPlain ("scale.on", 1.0f);
    tick();
    EXPECT_TRUE (bar->getScaleChip().lit);
    EXPECT_TRUE (bar->getSectionLed (2).isOn());

    // The mode icon cycles SNAP, DROP, SHADE.
    for (const float expected : { 1.0f, 2.0f, 0.0f })
    {
        click (bar->getScaleModeIcon(), { 8.0f, 8.0f });
        EXPECT_EQ (value ("scale.mode"), expected);
    }
    EXPECT_EQ (bar->getScaleModeIcon().mode, 0);
    EXPECT_TRUE (bar->scaleModeTooltip().startsWith ("SCALE MODE: SNAP"));
}

TEST_F (BarNotes, ScaleStepsSkipTheTypesOutsideTheCycle)
{
    setPlain ("scale.type", 12.0f); // WHOLE TONE
    // From 12, outside the cycle, forward goes to the first type. Back from 13 passes over 12 and
    // lands on 11, the last built-in one in the cycle.
    bar->stepScale (1);
    EXPECT_EQ (value ("scale.type"), 0.0f);
    setPlain ("scale.type", 13.0f);
    tick();
    bar->stepScale (-1);
    EXPECT_EQ (value ("scale.type"), 11.0f); // BLUES, with no USER scale

    put ("Scales", "Five.json", R"({"name": "Five", "degrees": [0, 2, 4, 7, 9]})");
    setPlain ("scale.type", 13.0f);
    tick();
    // USER scales follow the built-in types in the cycle, so with one present the step back from
    // 13 reaches it instead of BLUES. The chip shows its name in capitals while the stored name
    // keeps its case.
    bar->stepScale (-1);
    EXPECT_EQ (value ("scale.type"), 14.0f); // the USER scale, as CUSTOM
    EXPECT_EQ (bar->getCurrentUserScaleName(), "Five");
    EXPECT_EQ (bar->getScaleChip().text, "FIVE");
}

TEST_F (BarNotes, ADraggedSectionHidesItsBody)
{
    auto& chord = bar->getSectionLed (1);
    EXPECT_EQ (bar->getLearnLed().getBounds(), juce::Rectangle<int> (223, 32, 64, 16));
    EXPECT_EQ (bar->getChordReadout().getBounds(), juce::Rectangle<int> (223, 56, 64, 16));
    EXPECT_EQ (bar->getRootChip().getBounds(), juce::Rectangle<int> (301, 32, 41, 16));
    EXPECT_EQ (bar->getScaleModeIcon().getBounds(), juce::Rectangle<int> (344, 32, 18, 16));
    EXPECT_EQ (bar->getScaleChip().getBounds(), juce::Rectangle<int> (301, 56, 61, 16));
    press (chord, { 10.0f, 8.0f });
    drag (chord, { 40.0f, 8.0f });
    // Only the dragged section's body hides; the scale chips stay visible. On release the body
    // returns and lines up with the left edge of its section.
    EXPECT_FALSE (bar->getLearnLed().isVisible());
    EXPECT_FALSE (bar->getChordReadout().isVisible());
    EXPECT_TRUE (bar->getRootChip().isVisible());
    release (chord, { 40.0f, 8.0f });
    EXPECT_TRUE (bar->getLearnLed().isVisible());
    EXPECT_EQ (bar->getChordReadout().getX(), bar->getSectionLed (1).getX());
}

TEST_F (BarNotes, ChordPickerMarksTheCurrentChordAndItsPicksApply)
{
    bar->applyChordPreset (0);
    auto picker = as<TilePicker> (bar->makeChordPicker());
    EXPECT_EQ (picker->getTitle(), "CHORD");
    // Four columns of 102 px and 12 px more: 420.
    EXPECT_EQ (picker->getWidth(), 4 * 102 + 12);
    // Asserted first because the next line dereferences the pointer.
    ASSERT_NE (tileNamed (*picker, "maj"), nullptr);
    EXPECT_TRUE (tileNamed (*picker, "maj")->current);
    EXPECT_EQ (currentTiles (*picker), 1);
    EXPECT_EQ (tileNamed (*picker, "maj")->tooltip, "maj" + varn::tipSeparator() + "plays " + varn::chordIntervalsText ({ 4, 7 }) + " above each key");
    EXPECT_EQ (picker->getSections()[0].tiles.size(), 16u);
    EXPECT_TRUE (picker->getFooter()[0].enabled && picker->getFooter()[1].enabled);

    // Id 100 clears the chord: all intervals become 0, no tile is marked, and the first two footer
    // entries are disabled in a picker made afterwards.
    bar->applyChordPick (100);
    EXPECT_EQ (intervals(), varn::ChordIntervals {});
    picker = as<TilePicker> (bar->makeChordPicker());
    EXPECT_EQ (currentTiles (*picker), 0);
    EXPECT_FALSE (picker->getFooter()[0].enabled || picker->getFooter()[1].enabled);

    put ("Chords", "A.json", R"({"name": "A", "intervals": [3]})");
    const auto b = put ("Chords", "B.json", R"({"name": "B", "intervals": [5]})");
    bar->reloadUserChords();
    picker = as<TilePicker> (bar->makeChordPicker());
    ASSERT_EQ (picker->getSections()[1].tiles.size(), 2u);
    // A USER tile carries two ids: 1000 plus its index applies the chord, 2000 plus its index
    // deletes the file. B is at index 1, hence 2001.
    EXPECT_EQ (picker->getSections()[1].tiles[1].secondId, 2001);
    bar->applyChordPick (2001);
    EXPECT_FALSE (b.exists());
    EXPECT_EQ (bar->getUserChords().size(), 1u);
    // With B gone, A is still at index 0, so 1000 applies its single interval 3.
    bar->applyChordPick (1000);
    EXPECT_EQ (intervals(), (varn::ChordIntervals { 3, 0, 0, 0, 0, 0 }));
    varn::test::writeGallery ("keys-chordpicker", "user", *as<TilePicker> (bar->makeChordPicker()), 2.0f, juce::Colour (0xff141212));
}

TEST_F (BarNotes, ScalePickerTilesTipsAndUserMatch)
{
    setPlain ("scale.root", 2.0f);
    // The tick comes before the picker is made, as the tooltip names the current root, D for 2.
    tick();
    auto picker = as<TilePicker> (bar->makeScalePicker());
    const auto* major = tileNamed (*picker, "MAJOR");
    ASSERT_NE (major, nullptr);
    EXPECT_EQ (major->tooltip, "MAJOR" + varn::tipSeparator()
                                   + "degrees R 2 3 4 5 6 7 from the root (D now): the dots show them in one octave, the bar is the root");
    EXPECT_TRUE (major->current);
    EXPECT_EQ (picker->getFooter()[1].id, -1);
    EXPECT_FALSE (picker->getFooter()[1].enabled);

    put ("Scales", "Five.json", R"({"name": "Five", "degrees": [0, 2, 4, 7, 9]})");
    bar->reloadUserScales();
    bar->applyScalePick (false, 1000);
    tick();
    picker = as<TilePicker> (bar->makeScalePicker());
    EXPECT_TRUE (picker->getSections()[1].tiles[0].current);
    // The mark has moved from MAJOR to the USER tile; only one tile may carry it.
    EXPECT_EQ (currentTiles (*picker), 1);
    varn::test::writeGallery ("keys-scalepicker", "user", *picker, 2.0f, juce::Colour (0xff141212));

    auto root = as<varn::KeyPicker> (bar->makeRootPicker());
    EXPECT_EQ (root->getRoot(), 2);
    root->pick (7);
    EXPECT_EQ (value ("scale.root"), 7.0f);
    EXPECT_EQ (bar->getRootChip().text, "G");
    varn::test::writeGallery ("keys-rootpicker", "d", *root, 2.0f, juce::Colour (0xff141212));
}

TEST_F (BarNotes, SavingReplacesBySameNameAndExplainsFailures)
{
    const auto file = put ("Chords", "Wide.json", R"({"name": "Wide", "intervals": [7, 12]})");
    bar->applyChordPreset (0);
    // The name matches "Wide" regardless of case, so the chord is replaced rather than added. Its
    // first interval turns from 7 into the 4 of maj.
    bar->saveChordAs ("wIDE");
    EXPECT_EQ (bar->getUserChords().size(), 1u);
    EXPECT_EQ (varn::chordPresetIntervals (24, bar->getUserChords())[0], 4);
    EXPECT_TRUE (file.exists());

    setPlain ("scale.type", 5.0f);
    tick();
    bar->saveScaleAs ("  Dark  ");
    EXPECT_EQ (bar->getCurrentUserScaleName(), "Dark");
    ASSERT_EQ (bar->getUserScales().size(), 1u);
    // Saved from type 5, the USER scale must hold that type's mask. The spaces around the name
    // were trimmed, and the saved scale is now the current one.
    EXPECT_EQ (bar->getUserScales()[0].mask, varn::scaleTypeMasks[5]);

    // These functions only word a failure that has already happened. An unusable name is reported
    // first, then an empty chord; with both in order, the folder is what remains to blame.
    EXPECT_EQ (KeyboardBar::chordSaveFailure ("  ", { 4 }), "\"\" can't be a file name: use letters or numbers.");
    EXPECT_EQ (KeyboardBar::chordSaveFailure (".hidden", { 4 }), "\".hidden\" can't be a file name: use letters or numbers.");
    EXPECT_EQ (KeyboardBar::chordSaveFailure ("Ok", {}), "There is no chord to save.");
    EXPECT_EQ (KeyboardBar::chordSaveFailure ("Ok", { 4 }), "Couldn't write to " + varn::chordsFolder().getFullPathName() + ".");
    EXPECT_EQ (KeyboardBar::scaleSaveFailure ("Ok"), "Couldn't write to " + varn::scalesFolder().getFullPathName() + ".");
}

TEST_F (BarNotes, Gallery)
{
    const juce::Colour bed (0xff0e0d0d);
    setPlain ("scale.on", 1.0f);
    setPlain ("scale.root", 9.0f);
    setPlain ("scale.type", 1.0f);
    setPlain ("scale.mode", 1.0f);
    bar->applyChordPreset (4);
    tick();
    varn::test::writeGallery ("keys-bar", "chord-scale", *bar, 2.0f, bed);
    // The learn starts with a chord already set, so the second picture shows the same bar with the
    // learn running.
    clickLearn();
    tick();
    varn::test::writeGallery ("keys-bar", "learning", *bar, 2.0f, bed);
}

TEST_F (BarNotes, PickersOpenWhenTheBarGoesCloseWithIt)
{
    // The bar goes while its window stays (a host closing the editor keeps its own window):
    // the pickers go at once and their boxes neither show nor hold the mouse any longer.
    bar->showPicker (bar->makeChordPicker(), bar->getChordReadout(), {});
    bar->showArpPicker (nullptr, {});
    // Safe pointers turn null when their component is deleted, so they can still be asked after
    // the bar has gone. They have to be gathered before that, while the bar can name its picker.
    juce::Component::SafePointer<varn::ArpPicker> arp (bar->getOpenArpPicker());
    ASSERT_NE (arp.getComponent(), nullptr);
    std::vector<juce::Component::SafePointer<juce::Component>> boxes;
    for (auto* c : window.getChildren())
        if (dynamic_cast<juce::CallOutBox*> (c) != nullptr)
            boxes.emplace_back (c);
    ASSERT_EQ (boxes.size(), 2u);

    bar.reset();
    // Checked before any message is delivered: the picker must go together with the bar, not
    // later.
    EXPECT_EQ (arp.getComponent(), nullptr);
    // A box may outlive the bar until messages run, but then it must be hidden and its one child
    // must be empty, with no picker left inside.
    for (auto& box : boxes)
        EXPECT_TRUE (box == nullptr || (! box->isVisible() && box->getNumChildComponents() == 1
                                        && box->getChildComponent (0)->getNumChildComponents() == 0));
    // Lets the pending deletions run; after that no box may be left.
    varn::test::deliverPendingMessages();
    for (auto& box : boxes)
        EXPECT_EQ (box.getComponent(), nullptr);
    // A modal component left behind would go on blocking mouse input to the window that stays.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
