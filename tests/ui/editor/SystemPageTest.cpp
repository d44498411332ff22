// The settings sheet: where its controls sit, what each is bound to, the menus behind its
// chips, its widgets' clicks and RESET SETTINGS as one undo step. (The reset's question is
// an alert window: tests/ui/window.)
#include "EditorFixture.h"

#include "state/PatchFolders.h"
#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/editor/SystemPage.h"

#include <gtest/gtest.h>

namespace
{
using varn::SystemPage;
using Rect = juce::Rectangle<int>;

// Gives each test a fresh processor and a settings sheet built on it, over a scratch patches
// folder, so that saved patches and chosen defaults start from a known state. Tests drive the
// sheet through its accessors and read the outcome back from the processor, the chips' texts or
// the menus it builds.
class Settings : public varn::test::ScratchPatchesFolder
{
protected:
    // The flag is set in the constructor because SetUp runs later and hands over to the base's
    // set-up, which must find it already in place.
    Settings() : ScratchPatchesFolder ("varn-settings-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        // The scratch folder has to stand before the processor is constructed, and the processor
        // before the sheet that is built on it.
        ScratchPatchesFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
        sheet = std::make_unique<SystemPage> (*proc);
        sheet->setLookAndFeel (&look);
        // The origin is deliberately not zero: the bounds checked below are relative to the sheet,
        // so 40 and 30 must not show up in them.
        sheet->setBounds (40, 30, 1049, 668);
    }

    void TearDown() override
    {
        // JUCE does not own a component's look and feel, so the sheet lets go of it first. Then
        // the sheet goes before the processor it was built on, and the scratch folder is last, the
        // reverse of SetUp.
        sheet->setLookAndFeel (nullptr);
        sheet.reset();
        proc.reset();
        ScratchPatchesFolder::TearDown();
    }

    // Reads a parameter in its own units: getValue is normalised to 0..1 and the parameter's range
    // turns it back, so the tuning reads as 440 and not as a fraction. The id must exist, since
    // the look-up is dereferenced directly.
    float plain (const char* id) const
    {
        auto* p = proc->parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // The inverse of plain: takes a value in the parameter's units and sends it normalised through
    // the host-notifying path, so that listeners hear of it as they would of a real edit.
    void setPlain (const char* id, float v)
    {
        auto* p = proc->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // Flattens a menu into one string per entry, so that text, tick and item id are compared
    // together: a ticked entry reads "* 7 ST #8" and a separator "---". The iterator does not
    // descend into submenus.
    static juce::StringArray itemsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSeparator ? juce::String ("---")
                                      : (item.isTicked ? "* " : "") + item.text + " #" + juce::String (item.itemID));
        }
        return out;
    }

    // Declared before the sheet, so it is destroyed after it.
    varn::VarnLookAndFeel look;
    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<SystemPage> sheet;
};

TEST_F (Settings, EverythingSitsWhereTheLayoutSays)
{
    auto& s = *sheet;
    // An ASSERT, as the lines below index into the sections and would run past the end of a
    // shorter list.
    ASSERT_EQ (s.getSections().size(), 6u);
    EXPECT_EQ (s.getSections()[0].bounds, Rect (18, 58, 328, 159));
    EXPECT_EQ (s.getSections()[3].bounds, Rect (360, 217, 328, 373));
    // Three columns share the 1049 pixels: margins of 18, gaps of 14 and widths 328, 328 and 329.
    // The odd pixel goes to the last, which ends at 702 + 329 = 1031, or 1049 - 18.
    EXPECT_EQ (s.getSections()[4].bounds, Rect (702, 58, 329, 309));
    EXPECT_EQ (s.getSections()[5].bounds, Rect (702, 381, 329, 199));
    // The knobs spread 260 pixels over three gaps of 86.67, so the rounded steps are 87, 86 and
    // 87.
    const int knobX[] = { 30, 117, 203, 290 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (s.getKnob (i).getBounds(), Rect (knobX[i], 92, 44, 44));
    const int toggleX[] = { 714, 817, 920 };
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen toggles fill rows of three, 26 pixels apart: number 15 starts row 5 at y = 177 +
        // 130 = 307. The third column is 99 wide instead of 97 to end at 1019, the same right edge
        // as ALL OFF.
        const auto b = s.category (i).getBounds();
        EXPECT_EQ (b.getX(), toggleX[i % 3]) << i;
        EXPECT_EQ (b.getY(), 177 + 26 * (i / 3)) << i;
        EXPECT_EQ (b.getWidth(), i % 3 == 2 ? 99 : 97) << i;
    }
    EXPECT_EQ (s.allOn().getBounds(), Rect (714, 337, 148, 20));
    EXPECT_EQ (s.allOff().getBounds(), Rect (870, 337, 149, 20));
    EXPECT_EQ (s.getAmountBar().getBounds(), Rect (806, 94, 173, 16));
    EXPECT_EQ (s.getCloseKey().getBounds(), Rect (1003, 9, 28, 28));
    EXPECT_EQ (s.getReadoutArea(), Rect (122, 319, 212, 20));
    EXPECT_EQ (s.resetChip().getBounds(), Rect (921, 640, 110, 20));
    // Only the position is pinned here; the chip's width is left open.
    EXPECT_EQ (s.getDiagChip().getBounds().getPosition(), juce::Point<int> (18, 612));
    EXPECT_EQ (s.midiChannel().getBounds(), Rect (464, 92, 100, 20));
    EXPECT_EQ (s.category (0).getButtonText(), "OSC TUNING");
    EXPECT_EQ (s.category (15).getButtonText(), "VOICING");

    juce::StringArray captions;
    for (const auto& c : s.getCaptions())
        captions.add (c.text);
    // The comparison covers order as well as wording, so moving a caption in the list fails here
    // too.
    EXPECT_EQ (captions, juce::StringArray ({ "VELOCITY CURVE", "PITCH BEND", "VOICE STEAL", "SUSTAIN PEDAL", "LOAD",
                                              "INPUT CHANNEL", "MPE", "MOD WHEEL", "STUCK NOTES", "AMOUNT", "HARMONICS",
                                              "FX COUNT", "UI SCALE", "TOOLTIPS", "SPECTRUM DETAIL", "FX VISUALS",
                                              "DEFAULT PRESET", "PRESET FILES" }));

    // What a new instance shows.
    EXPECT_EQ (s.loadReadoutText(), "VOICES 0/16   DSP 0%");
    EXPECT_EQ (s.midiChannel().text, "OMNI");
    EXPECT_EQ (s.mpeRange().text, "RANGE 48 ST");
    EXPECT_EQ (s.defaultPreset().text, "NONE");
    EXPECT_EQ (s.fxCount().text, "FX AUTO");
    EXPECT_EQ (s.bendUp().text, "UP 2");
    EXPECT_EQ (s.velocityCurve().selected, 0);
    EXPECT_EQ (s.tooltipsSelector().selected, 2);
    EXPECT_EQ (s.harmonicsSelector().selected, 1);
    EXPECT_EQ (s.voiceStealSelector().items[0], "OLDEST");
    EXPECT_EQ (s.uiScaleSelector().items[2], "100%");
    EXPECT_TRUE (s.category (9).getToggleState());
    EXPECT_FALSE (s.category (6).getToggleState());
    varn::test::writeGallery ("settings", "sheet", s, 1.0f, varn::chassis);
    varn::test::writeGallery ("settings", "sheet", s, 2.0f, varn::chassis);
}

TEST_F (Settings, BendChipsFollowSplit)
{
    auto& s = *sheet;
    // Without the split DOWN repeats the value of UP and is dimmed.
    setPlain ("global.bendRange", 7.0f);
    EXPECT_EQ (s.bendUp().text, "UP 7");
    EXPECT_EQ (s.bendDown().text, "DOWN 7");
    EXPECT_FLOAT_EQ (s.bendDown().getAlpha(), 0.4f);
    EXPECT_TRUE (s.bendTarget (true).isEmpty()); // DOWN opens nothing
    EXPECT_EQ (s.bendTarget (false), "global.bendRange");
    // Item ids are semitones plus one, because a popup menu returns 0 when it is dismissed. UP
    // starts at 1 ST, hence id 2, while DOWN below also offers 0 as id 1.
    EXPECT_EQ (itemsOf (s.buildBendMenu ("global.bendRange"))[0], "1 ST #2");

    // Turning the split on leaves both directions at 7, but DOWN now has its own parameter.
    s.setBendSplit (true);
    EXPECT_TRUE (s.split().getToggleState());
    EXPECT_EQ (s.bendUp().text, "UP 7");
    EXPECT_EQ (s.bendDown().text, "DOWN 7");
    EXPECT_FLOAT_EQ (s.bendDown().getAlpha(), 1.0f);
    EXPECT_EQ (s.bendTarget (true), "global.bendDown");
    const auto items = itemsOf (s.buildBendMenu ("global.bendDown"));
    EXPECT_EQ (items[0], "0 (OFF) #1");
    EXPECT_EQ (items[7], "* 7 ST #8");
    // Id 1 means 0 semitones; UP keeps its 7, which shows that the two are no longer tied.
    s.chooseBend ("global.bendDown", 1);
    EXPECT_EQ (s.bendDown().text, "DOWN 0");
    EXPECT_EQ (s.bendUp().text, "UP 7");
}

TEST_F (Settings, SelectorsShowTheirValuesAndWriteThem)
{
    auto& s = *sheet;
    // 0.3 belongs to none of the fixed curves, so the selector falls to segment 3, CUSTOM; 0.55 is
    // the value of segment 2.
    setPlain ("global.velCurve", 0.3f);
    EXPECT_EQ (s.velocityCurve().selected, 3);
    setPlain ("global.velCurve", 0.55f);
    EXPECT_EQ (s.velocityCurve().selected, 2);
    s.velocityCurve().onChange (3); // CUSTOM writes nothing
    EXPECT_NEAR (plain ("global.velCurve"), 0.55f, 1e-4f);
    s.velocityCurve().onChange (1);
    EXPECT_NEAR (plain ("global.velCurve"), -0.5f, 1e-4f);

    // Index 4 is the off position: it is kept as the delay and also clears the tooltip parameter.
    // Any of the other choices tried here sets the parameter again.
    s.setTooltipDelayIndex (4);
    EXPECT_EQ (proc->getTipDelay(), 4);
    EXPECT_FLOAT_EQ (plain ("global.tooltips"), 0.0f);
    s.setTooltipDelayIndex (1);
    EXPECT_FLOAT_EQ (plain ("global.tooltips"), 1.0f);
    EXPECT_EQ (s.tooltipsSelector().selected, 1);

    float applied = 0.0f;
    float current = 1.3f;
    // The scale lives outside the sheet and is reached through these two callbacks. The lambda
    // updates both variables, so the sheet reads back what it has just applied.
    s.onScale = [&applied, &current] (float f) { applied = current = f; };
    s.getScale = [&current] { return current; };
    s.refreshUiScaleSelection();
    // 1.3 matches no item, so no segment is lit.
    EXPECT_EQ (s.uiScaleSelector().selected, -1);
    s.applyUiScaleIndex (5);
    EXPECT_FLOAT_EQ (applied, 1.65f);
    EXPECT_EQ (s.uiScaleSelector().selected, 5);

    s.spectrumSelector().onChange (0);
    EXPECT_EQ (proc->getSpecFft(), 0);
    s.fxVisualsSelector().onChange (2);
    EXPECT_EQ (proc->getFxVisualsMode(), 2);

    // A press on the selected segment, or right of the last one, does nothing.
    auto& steal = s.voiceStealSelector();
    steal.mouseDown (varn::test::mouseEventAt (steal, { 3.0f, 10.0f }));
    EXPECT_EQ (steal.selected, 0);
    // Five pixels past the last segment: the position must not be clamped onto it.
    steal.mouseDown (varn::test::mouseEventAt (steal, { (float) steal.idealWidth() + 5.0f, 10.0f }));
    EXPECT_FLOAT_EQ (plain ("global.stealRule"), 0.0f);
    // Two pixels into the second segment, so the press selects index 1 and writes it as the rule.
    steal.mouseDown (varn::test::mouseEventAt (steal, { (float) steal.segmentWidth (0) + 2.0f, 10.0f }));
    EXPECT_FLOAT_EQ (plain ("global.stealRule"), 1.0f);
    EXPECT_EQ (steal.selected, 1);
}

TEST_F (Settings, MidiAndRandomiserOptions)
{
    auto& s = *sheet;
    EXPECT_FLOAT_EQ (s.mpeRange().getAlpha(), 0.4f);
    // 30 is not one of the regular choices, so the menu puts it first, ticked, ahead of 2 ST. Ids
    // are 1000 plus the semitones, which is why 1096 below gives 96.
    proc->setMpeRange (30);
    const auto mpe = itemsOf (s.buildMpeRangeMenu());
    EXPECT_EQ (mpe[0], "* 30 ST #1030");
    EXPECT_EQ (mpe[1], "2 ST #1002");
    EXPECT_EQ (mpe[4], "48 ST (MPE STANDARD) #1048");
    s.chooseMpeRange (1096);
    EXPECT_EQ (s.mpeRange().text, "RANGE 96 ST");
    varn::test::click (s.mpe());
    EXPECT_TRUE (proc->getMpeOn());
    EXPECT_FLOAT_EQ (s.mpeRange().getAlpha(), 1.0f);

    EXPECT_EQ (itemsOf (s.buildMidiChannelMenu())[0], "* OMNI (ALL CHANNELS) #1");
    // Ids are the channel plus one, as id 1 stands for OMNI, stored as 0; 11 therefore selects
    // channel 10. The FX count below follows the same pattern, id 4 giving 3.
    s.chooseMidiChannel (11);
    EXPECT_EQ (proc->getMidiChannel(), 10);
    EXPECT_EQ (s.midiChannel().text, "CH 10");

    s.chooseFxCount (4);
    EXPECT_EQ (s.fxCount().text, "FX 3");
    EXPECT_EQ (itemsOf (s.buildFxCountMenu())[3], "* 3 FX #4");

    // ALL OFF darkens every category, WAVES remembering its mode; ALL ON brings it back.
    setPlain ("rand.harm", 2.0f);
    varn::test::click (s.allOff());
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (s.category (i).getToggleState()) << i;
    EXPECT_FLOAT_EQ (plain ("rand.harm"), 0.0f);
    // 0xffc0 covers bits 6 to 15 of the mask; the lower six are not checked.
    EXPECT_EQ (proc->randomCategoryMask.load() & 0xffc0, 0);
    varn::test::click (s.allOn());
    // The mode returns as 2, not as the default 1, so it was remembered and not merely switched
    // on.
    EXPECT_FLOAT_EQ (plain ("rand.harm"), 2.0f);
    EXPECT_TRUE (s.category (13).getToggleState());

    // The bar writes the amount.
    s.getAmountBar().setValue (40.0, juce::sendNotificationSync);
    // The synchronous notification runs the bar's listeners inside setValue, so the processor
    // already has the amount.
    EXPECT_EQ (proc->getRandomAmount(), 40);
    varn::test::writeGallery ("settings", "amount-40", s.getAmountBar(), 2.0f, varn::chassis);
}

TEST_F (Settings, DefaultPresetMenuNamesFoldersAndStems)
{
    auto& s = *sheet;
    juce::StringArray keys;
    EXPECT_EQ (itemsOf (s.buildDefaultPresetMenu (keys)), juce::StringArray ({ "* NONE #1", "---" }));

    ASSERT_TRUE (proc->savePatch ("Warm", {}, {}, "test", patches.getChildFile ("Pads/Warm.varn")));
    ASSERT_TRUE (proc->savePatch ("Lead One", {}, {}, "test", patches.getChildFile ("lead1.varn")));
    // The menu builder fills keys in step with the entries, so the list starts empty: item id n
    // stands for keys[n - 2], after NONE as id 1.
    keys.clear();
    const auto items = itemsOf (s.buildDefaultPresetMenu (keys));
    ASSERT_EQ (items.size(), 4);
    EXPECT_EQ (items[2], "Pads / Warm #2");
    // The file's stem is added because it differs from the patch name; "Warm" above matches its
    // stem and shows only its folder.
    EXPECT_EQ (items[3], juce::String::fromUTF8 ("Lead One  \xc2\xb7  lead1 #3"));
    EXPECT_EQ (keys, juce::StringArray ({ "Pads/Warm.varn", "lead1.varn" }));
    s.chooseDefaultPreset (2, keys);
    // The default is stored as a path relative to the patches folder, with its extension, which
    // the chip leaves off.
    EXPECT_EQ (palix::defaultPatchPath(), "Pads/Warm.varn");
    EXPECT_EQ (s.defaultPreset().text, "Pads/Warm");
    s.chooseDefaultPreset (1, keys);
    EXPECT_EQ (s.defaultPreset().text, "NONE");
}

// The step holds the tuning, bend and voice parameters; the randomiser's switches and the
// tooltip switch are written after it has closed, so its undo leaves them at their defaults.
TEST_F (Settings, ResetIsOneStepForTheParametersOfTheSheet)
{
    auto& s = *sheet;
    setPlain ("global.a4Hz", 432.0f);
    setPlain ("global.bendRange", 12.0f);
    setPlain ("rand.tune", 0.0f);
    setPlain ("rand.phase", 1.0f);
    setPlain ("rand.harm", 0.0f);
    proc->setMidiChannel (3);
    proc->setRandomAmount (20);
    // The edits above would leave steps of their own; clearing them lets the list below hold the
    // reset alone.
    proc->undoManager.clearUndoHistory();
    float scale = 1.65f;
    s.onScale = [&scale] (float f) { scale = f; };
    s.getScale = [&scale] { return scale; };

    s.resetSettings();
    EXPECT_FLOAT_EQ (plain ("global.a4Hz"), 440.0f);
    EXPECT_FLOAT_EQ (plain ("global.bendRange"), 2.0f);
    EXPECT_FLOAT_EQ (plain ("rand.tune"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("rand.phase"), 0.0f);
    EXPECT_EQ (proc->getMidiChannel(), 0);
    EXPECT_EQ (proc->getRandomAmount(), 100);
    // The 100% item, index 2, stands for a factor of 1.1, just as index 5 stands for 1.65.
    EXPECT_FLOAT_EQ (scale, 1.1f);
    EXPECT_EQ (s.uiScaleSelector().selected, 2);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), juce::StringArray (juce::String ("RESET SETTINGS")));

    proc->undoManager.undo();
    EXPECT_FLOAT_EQ (plain ("global.a4Hz"), 432.0f);
    EXPECT_FLOAT_EQ (plain ("global.bendRange"), 12.0f);
    EXPECT_FLOAT_EQ (plain ("rand.tune"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("rand.phase"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("rand.harm"), 1.0f); // PRESET
    EXPECT_EQ (proc->undoManager.getRedoDescriptions(), juce::StringArray (juce::String ("RESET SETTINGS")));
}

// Tooltips switched off come back on with the reset, and stay on when the reset is undone.
TEST_F (Settings, ResetSwitchesTooltipsOnOutsideItsStep)
{
    auto& s = *sheet;
    s.setTooltipDelayIndex (4);
    // Gives the reset's step a parameter to change, so that undoing it has a visible effect to
    // compare with the tooltip switch.
    setPlain ("global.velSens", 0.5f);
    ASSERT_FLOAT_EQ (plain ("global.tooltips"), 0.0f);
    proc->undoManager.clearUndoHistory();

    s.resetSettings();
    EXPECT_EQ (proc->getTipDelay(), 2);
    EXPECT_FLOAT_EQ (plain ("global.tooltips"), 1.0f);
    const auto steps = proc->undoManager.getUndoDescriptions();
    ASSERT_FALSE (steps.isEmpty());
    EXPECT_EQ (steps[0], "RESET SETTINGS");
    // Steps that landed on top of the reset are taken off first, so that the next undo is the
    // reset itself. The canUndo test ends the loop if the name never turns up.
    while (proc->undoManager.canUndo() && proc->undoManager.getUndoDescription() != "RESET SETTINGS")
        proc->undoManager.undo();
    proc->undoManager.undo();
    EXPECT_FLOAT_EQ (plain ("global.velSens"), 0.5f);
    EXPECT_FLOAT_EQ (plain ("global.tooltips"), 1.0f);
}

TEST_F (Settings, ChipsClickOnlyWhenReleasedInside)
{
    int clicks = 0;
    SystemPage::ChipButton chip;
    chip.setSize (100, 20);
    chip.onClick = [&clicks] { ++clicks; };
    chip.mouseDown (varn::test::mouseEventAt (chip, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    // x = 150 lies outside the 100 pixel chip, so the press is abandoned without a click.
    chip.mouseUp (varn::test::mouseEventAt (chip, { 150.0f, 10.0f }));
    EXPECT_EQ (clicks, 0);
    // The right button counts as a click as well, provided that it is released inside.
    chip.mouseDown (varn::test::mouseEventAt (chip, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    chip.mouseUp (varn::test::mouseEventAt (chip, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (varn::fxCountText (0), "FX AUTO");
    EXPECT_EQ (varn::fxCountText (5), "FX 5");
}
} // namespace
