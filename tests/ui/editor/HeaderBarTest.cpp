// The header bar: its chips and their places and tips, the clip LEDs and meters it polls,
// A/B compare, the preset list it keeps and the loads and inits it runs without a question
// (the questions themselves need real windows: tests/ui/window).
#include "HeaderFixture.h"

#include "params/ParameterHelp.h"
#include "state/StateChunk.h"
#include "support/Gallery.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Palette.h"

#include <gtest/gtest.h>

namespace
{
using varn::HeaderBar;
using varn::test::HeaderFixture;
using Rect = juce::Rectangle<int>;

class Header : public HeaderFixture
{
};

juce::String tipTitle (const juce::String& tip) { return tip.upToFirstOccurrenceOf (varn::tipSeparator(), false, false); }

TEST_F (Header, ChipsStandInTheirPlacesWithTheirTips)
{
    auto& b = makeBar();
    struct Expect
    {
        juce::Component& c;
        Rect bounds;
        int kind;
        const char* title;
    };
    const Expect expected[] = {
        { b.getSaveChip(), { 340, 4, 26, 26 }, 0, "SAVE PRESET" },
        { b.getPrevChip(), { 554, 4, 26, 26 }, 1, "PREVIOUS PRESET" },
        { b.getNextChip(), { 584, 4, 26, 26 }, 2, "NEXT PRESET" },
        { b.getRandomChip(), { 618, 4, 26, 26 }, 3, "RANDOMISE" },
        { b.settingsChip, { 1075, 4, 30, 26 }, 4, "SETTINGS" },
        { b.getAbChip (0), { 660, 4, 22, 26 }, 5, "COMPARE A" },
        { b.getAbChip (1), { 684, 4, 22, 26 }, 6, "COMPARE B" },
    };
    for (const auto& e : expected)
    {
        auto& chip = dynamic_cast<HeaderBar::Chip&> (e.c);
        EXPECT_EQ (chip.getBounds(), e.bounds) << e.title;
        EXPECT_EQ (chip.kind, e.kind) << e.title;
        EXPECT_EQ (tipTitle (chip.getTooltip()), e.title);
        EXPECT_TRUE (chip.isVisible());
    }
    EXPECT_TRUE (b.getSaveChip().accentIcon);
    EXPECT_TRUE (b.getRandomChip().accentIcon);
    EXPECT_FALSE (b.getNextChip().accentIcon);
    // Mac wording becomes the platform's.
    EXPECT_FALSE (b.getSaveChip().getTooltip().contains (juce::String::fromUTF8 ("\xe2\x8c\x98")));
    EXPECT_TRUE (b.getSaveChip().getTooltip().endsWith ("(CTRL+S)"));

    EXPECT_EQ (box().getBounds(), Rect (370, 4, 180, 26));
    EXPECT_EQ (tipTitle (box().getTooltip()), "PRESET");
    EXPECT_EQ (b.getVolumeKnob().getBounds(), Rect (814, 0, 34, 34));
    EXPECT_NE (b.getVolumeKnob().parameter, nullptr);
    EXPECT_EQ (b.getVolumeKnob().getParameterId(), "master.vol");
    EXPECT_EQ (b.getMeterArea(), Rect (851, 3, 108, 28));

    // A new instance shows "Init"; the tips of the meters come by region.
    EXPECT_EQ (box().getText(), "Init");
    EXPECT_EQ (box().getSelectedId(), 0);
    EXPECT_TRUE (b.tooltipAt ({ 955, 8 }).startsWith ("CLIP" + varn::tipSeparator() + "lights red for 1.5 s"));
    EXPECT_TRUE (b.tooltipAt ({ 870, 10 }).startsWith ("OUTPUT" + varn::tipSeparator()));
    EXPECT_TRUE (b.tooltipAt ({ 200, 10 }).isEmpty());
}

// The master volume is a bare knob face: at full volume no lit arc runs round it (the pointer
// alone shows the value), and nothing is drawn outside the face.
TEST_F (Header, TheVolumeKnobDrawsNoValueArc)
{
    auto& b = makeBar();
    auto& knob = b.getVolumeKnob();
    auto* volume = proc->parameters.getParameter ("master.vol");
    ASSERT_NE (volume, nullptr);
    constexpr float scale = 4.0f;
    const auto paintAt = [&] (float normalised)
    {
        volume->setValueNotifyingHost (normalised);
        knob.setValue (volume->convertFrom0to1 (normalised), juce::dontSendNotification);
        return varn::test::paintComponentToImage (knob, scale, varn::chassis);
    };
    const auto orange = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getRed() > 120 && c.getRed() - c.getBlue() > 70 && c.getRed() - c.getGreen() > 50;
            }
        return n;
    };
    const auto full = paintAt (1.0f);
    varn::test::writeGalleryImage (full, "header", "volume-full", scale);
    EXPECT_EQ (orange (full), 0);
    const auto silent = paintAt (0.0f);
    EXPECT_EQ (orange (silent), 0);
    // The pointer moves with the value.
    EXPECT_GT (varn::test::countDifferingPixels (full, silent, 8), 50);
}

TEST_F (Header, ClipLedsHoldAndClearAndOldClipsDoNotShow)
{
    proc->outputMeters[0].clip.store (1); // before the editor opened
    auto& b = makeBar();
    double now = 10000.0;
    b.nowMs = [&now] { return now; };
    b.tick();
    EXPECT_FALSE (b.isClipLit (0));

    proc->outputMeters[1].clip.store (1);
    b.tick();
    EXPECT_TRUE (b.isClipLit (1));
    EXPECT_FALSE (b.isClipLit (0));
    EXPECT_EQ (proc->outputMeters[1].clip.load(), 0); // taken by the bar

    // A second clip while lit holds it for 1500 ms from that tick.
    now += 1000.0;
    proc->outputMeters[1].clip.store (1);
    b.tick();
    now += 1499.0;
    b.tick();
    EXPECT_TRUE (b.isClipLit (1));
    now += 2.0;
    b.tick();
    EXPECT_FALSE (b.isClipLit (1));

    // A press on the meters puts both out at once; a press elsewhere does nothing.
    proc->outputMeters[0].clip.store (1);
    proc->outputMeters[1].clip.store (1);
    b.tick();
    ASSERT_TRUE (b.isClipLit (0) && b.isClipLit (1));
    b.mouseDown (varn::test::mouseEventAt (b, { 300.0f, 10.0f }));
    EXPECT_TRUE (b.isClipLit (0));
    b.mouseDown (varn::test::mouseEventAt (b, { 900.0f, 10.0f }));
    EXPECT_FALSE (b.isClipLit (0));
    EXPECT_FALSE (b.isClipLit (1));
    b.tick();
    EXPECT_FALSE (b.isClipLit (0));
}

TEST_F (Header, MetersReadHalfPixelSteps)
{
    auto& b = makeBar();
    proc->outputMeters[0].level.store (0.5f);
    proc->outputMeters[1].level.store (0.25f);
    proc->outputMeters[0].peak.store (0.75f);
    proc->outputMeters[1].peak.store (1.3f);
    b.tick();
    EXPECT_EQ (b.getMeterValues(), (std::array<int, 4> { 90, 45, 135, 234 }));
    proc->outputMeters[0].level.store (0.501f); // below half a pixel of the bar
    b.tick();
    EXPECT_EQ (b.getMeterValues()[0], 90);

    proc->outputMeters[0].clip.store (1);
    b.tick();
    b.activeLeftTab = 1;
    b.activeRightTab = 0;
    varn::test::writeGallery ("header", "meters-clip", b, 2.0f, varn::chassis);
}

TEST_F (Header, AbChipsSwitchAndCopyAsNamedSteps)
{
    auto& b = makeBar();
    EXPECT_TRUE (b.getAbChip (0).getToggleState());
    EXPECT_FALSE (b.getAbChip (1).getToggleState());
    EXPECT_TRUE (b.getAbChip (1).slotEmpty);

    // The active chip: nothing changes in the sound, but the bar refreshes and says so.
    varn::test::click (b.getAbChip (0));
    EXPECT_EQ (replaced, 1);
    EXPECT_FALSE (proc->undoManager.canUndo());

    varn::test::click (b.getAbChip (1));
    EXPECT_EQ (replaced, 2);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "A/B: B");
    EXPECT_TRUE (b.getAbChip (1).getToggleState());
    EXPECT_FALSE (b.getAbChip (0).getToggleState());
    EXPECT_FALSE (b.getAbChip (1).slotEmpty);

    b.performAbCopy (2);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "A/B: COPY B -> A");
    EXPECT_EQ (replaced, 3);
    b.performAbCopy (0); // the menu dismissed
    EXPECT_EQ (replaced, 3);

    // An undo reaches the chips through the poll.
    proc->undoManager.undo();
    proc->undoManager.undo();
    b.tick();
    EXPECT_TRUE (b.getAbChip (0).getToggleState());
    varn::test::writeGallery ("header", "ab-a-lit", b, 2.0f, varn::chassis);
}

TEST_F (Header, ARefusedSlotIsToldAndChangesNothing)
{
    juce::Component window;
    window.setSize (1129, 728);
    varn::FeedbackLayer layer;
    layer.attachTo (window);
    auto& b = makeBar();
    window.addAndMakeVisible (b);

    // B holds a sound the restore refuses (a root of this system's in another case).
    juce::MemoryBlock refused;
    palix::writeStateChunk (juce::XmlElement ("palixstate"), refused);
    palix::AbSlots slots;
    slots.entries[1] = { true, { refused, "Other", {}, false } };
    ASSERT_TRUE (proc->restoreAbSlots (slots, nullptr));
    proc->setPatchNameAndFile ("Mine", {});
    b.tick();

    varn::test::click (b.getAbChip (1));
    EXPECT_EQ (layer.getToastText(), "B NOT LOADED: ITS SOUND WAS REFUSED");
    b.performAbCopy (2);
    EXPECT_EQ (layer.getToastText(), "B -> A NOT COPIED: ITS SOUND WAS REFUSED");
    b.tick();
    EXPECT_TRUE (b.getAbChip (0).getToggleState());
    EXPECT_EQ (b.getPatchBox().getText(), "Mine");
    EXPECT_FALSE (proc->undoManager.canUndo());
    varn::test::writeGallery ("header", "ab-refused", window, 1.0f, varn::chassis);
    window.removeChildComponent (&b);
}

TEST_F (Header, PresetListLabelsFoldersAndSearchTexts)
{
    writePreset ("Pads/Soft/Warm", "Warm", "Pad", { " airy ", "", "slow" });
    writePreset ("Pads/Soft/Warm copy", "Warm");
    writePreset ("Keys/Warm", "Warm");
    writePreset ("Top", "Top");
    auto& b = makeBar();

    const auto& list = b.getPresets();
    ASSERT_EQ (list.size(), 4u);
    // Sub-folders before a folder's own files, each sorted by name.
    EXPECT_EQ (list[0].rel, "Keys/Warm.varn");
    EXPECT_EQ (list[1].folder, "Pads/Soft");
    EXPECT_EQ (list[1].rel, "Pads/Soft/Warm copy.varn"); // ' ' sorts before '.'
    EXPECT_EQ (list[2].tags, juce::StringArray ({ "airy", "slow" }));
    EXPECT_EQ (list[3].folder, "");

    auto& p = box();
    ASSERT_EQ (p.getNumItems(), 4);
    EXPECT_EQ (p.getItemId (0), 1);
    EXPECT_EQ (p.getItemId (3), 4);
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    EXPECT_EQ (p.getItemText (0), "Warm"); // the only one of its name in its folder
    EXPECT_EQ (p.getItemText (1), "Warm" + dot + "Warm copy");
    EXPECT_EQ (p.getItemText (2), "Warm" + dot + "Warm");
    EXPECT_EQ (p.searchTexts[2], "warm pads/soft pad airy slow");
    EXPECT_EQ (p.searchTexts[3], "top   ");
    EXPECT_EQ (p.entryFolders[1], "Pads/Soft");
    EXPECT_EQ (p.rowFolders[0], "Keys");

    // Without a file, a name is current only when it is unique in the list.
    proc->setPatchNameAndFile ("Top", {});
    EXPECT_TRUE (b.isCurrentEntry (list[3]));
    proc->setPatchNameAndFile ("Warm", {});
    EXPECT_FALSE (b.isCurrentEntry (list[0]));
    proc->setPatchNameAndFile ("Warm", list[2].file.getFullPathName());
    EXPECT_TRUE (b.isCurrentEntry (list[2]));
    EXPECT_FALSE (b.isCurrentEntry (list[1]));
}

// A rebuild over a library that did not change leaves the box as it is; any change of a file,
// a new file or a removed one reaches the labels, folders and search texts.
TEST_F (Header, RebuildKeepsWhatDidNotChangeAndTakesEveryChange)
{
    writePreset ("Pads/Warm", "Warm", "Pad", { "airy" });
    writePreset ("Top", "Top");
    auto& b = makeBar();
    auto& p = box();
    ASSERT_EQ (p.getNumItems(), 2);

    proc->setPatchNameAndFile ("Top", b.getPresets()[1].file.getFullPathName());
    b.rebuildPresetList();
    ASSERT_EQ (p.getNumItems(), 2);
    EXPECT_EQ (p.getSelectedId(), 2);   // the current patch is shown again
    EXPECT_EQ (p.searchTexts[0], "warm pads pad airy");

    // A file saved again with other metadata, and a second "Warm" beside the first.
    writePreset ("Pads/Warm", "Warm", "Lead", { "bright", "cold" });
    writePreset ("Pads/Warm 2", "Warm");
    b.rebuildPresetList();
    ASSERT_EQ (p.getNumItems(), 3);
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    EXPECT_EQ (p.getItemText (0), "Warm" + dot + "Warm 2");
    EXPECT_EQ (p.getItemText (1), "Warm" + dot + "Warm");
    EXPECT_EQ (p.searchTexts[1], "warm pads lead bright cold");
    EXPECT_EQ (b.getPresets()[1].tags, juce::StringArray ({ "bright", "cold" }));

    // A file removed outside the program.
    ASSERT_TRUE (b.getPresets()[0].file.deleteFile());
    b.rebuildPresetList();
    ASSERT_EQ (p.getNumItems(), 2);
    EXPECT_EQ (p.getItemText (0), "Warm");
    EXPECT_EQ (p.getItemText (1), "Top");
    EXPECT_EQ (p.searchTexts.size(), 2);
}

TEST_F (Header, EmptyFolderGivesAnEmptyBoxShowingTheName)
{
    auto& b = makeBar();
    EXPECT_EQ (box().getNumItems(), 0);
    EXPECT_TRUE (b.getPresets().empty());
    b.stepPreset (1); // nothing to step to
    EXPECT_FALSE (proc->undoManager.canUndo());
    proc->setPatchNameAndFile ("RANDOM RED FOX", {});
    b.tick();
    EXPECT_EQ (box().getText(), "RANDOM RED FOX");
}

TEST_F (Header, LoadingAListedPresetIsOneStepAndTheCurrentOneLoadsNothing)
{
    writePreset ("Bass/Deep", "Deep", "Bass");
    writePreset ("Lead", "Lead");
    auto& b = makeBar();
    ASSERT_EQ (box().getNumItems(), 2);

    b.loadPresetById (0);
    b.loadPresetById (3);
    EXPECT_FALSE (proc->undoManager.canUndo());

    b.loadPresetById (1);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Load preset");
    EXPECT_EQ (proc->getPatchName(), "Deep");
    EXPECT_EQ (replaced, 1);
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (box().getProperties()["num"].toString(), "001");
    EXPECT_EQ (box().getProperties()["tag"].toString(), "BASS");

    // The current, unchanged preset: no reload, no step.
    const int steps = proc->undoManager.getNumActionsInCurrentTransaction();
    b.loadPresetById (1);
    EXPECT_EQ (proc->undoManager.getNumActionsInCurrentTransaction(), steps);
    EXPECT_EQ (replaced, 1);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);

    // INIT of a clean sound asks nothing.
    b.initPreset();
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "Init preset");
    EXPECT_EQ (proc->getPatchName(), "Init");
    EXPECT_EQ (box().getText(), "Init");
    EXPECT_EQ (box().getProperties()["num"].toString(), "");
    EXPECT_EQ (replaced, 2);
}

TEST_F (Header, FollowsTheProcessorsPatchWithinOneTick)
{
    const auto file = writePreset ("Pads/Glass", "Glass");
    auto& b = makeBar();

    // The dirty LED follows the flag.
    proc->patchDirty.store (true);
    b.tick();
    EXPECT_TRUE ((bool) box().getProperties()["dirty"]);
    varn::test::writeGallery ("header", "dirty", b, 2.0f, varn::chassis);

    // A path that differs only in case: where the file system ignores case it is the entry's
    // file; where case counts it names no listed file, and the name finds the entry.
    proc->setPatchNameAndFile ("Glass", file.getFullPathName().toUpperCase());
    proc->patchDirty.store (false);
    b.tick();
    EXPECT_FALSE ((bool) box().getProperties()["dirty"]);
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (box().getProperties()["tag"].toString(), "PADS");
    varn::test::writeGallery ("header", "preset-tagged", b, 2.0f, varn::chassis);

    // RANDOMISE renames the sound at once, without asking even when dirty.
    proc->patchDirty.store (true);
    varn::test::click (b.getRandomChip());
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "RANDOMISE");
    b.tick();
    EXPECT_TRUE (box().getText().startsWith ("RANDOM ")) << box().getText();
    EXPECT_EQ (box().getSelectedId(), 0);
}
} // namespace

namespace
{
TEST_F (Header, TheEditorPlacesTheBarAndPassesItsKeys)
{
    writePreset ("A1", "A1");
    writePreset ("B2", "B2");
    std::unique_ptr<varn::NativeEditor> ed (dynamic_cast<varn::NativeEditor*> (proc->createEditor()));
    ASSERT_NE (ed, nullptr);
    auto& b = ed->getHeaderBar();
    EXPECT_EQ (&ed->getHeader(), static_cast<juce::Component*> (&b));
    EXPECT_EQ (b.getBounds(), Rect (10, 10, 1109, 34));
    EXPECT_EQ (b.activeLeftTab, 0);
    EXPECT_EQ (b.activeRightTab, 0);

    // Nothing selected: Ctrl+Right goes to the second entry, Ctrl+Left then to the first.
    EXPECT_TRUE (ed->keyPressed (varn::test::ctrlKey (juce::KeyPress::rightKey)));
    EXPECT_EQ (proc->getPatchName(), "B2");
    EXPECT_TRUE (ed->keyPressed (varn::test::ctrlKey (juce::KeyPress::leftKey)));
    EXPECT_EQ (proc->getPatchName(), "A1");
    EXPECT_FALSE (ed->keyPressed (juce::KeyPress (juce::KeyPress::leftKey,
                                                  juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    // (Ctrl+S opens the save dialog, a real window: tests/ui/window.)
    EXPECT_FALSE (ed->keyPressed (varn::test::ctrlKey ('s', juce::ModifierKeys::shiftModifier)));

    // The FX tab lit: its glow in the bar.
    varn::test::click (ed->getLeftTab (1));
    EXPECT_EQ (b.activeLeftTab, 1);
    varn::test::writeGallery ("editor", "header-fx", *ed, 1.1f, varn::chassis);
}
// Where letter case counts, "bass.varn" beside "Bass.varn" is a preset of its own: the box names
// the file that is current, not the first whose path matches without regard to case.
TEST_F (Header, TheBoxNamesTheFileThatDiffersOnlyInLetterCase)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "file names ignore case here";
    const auto upper = writePreset ("Bass", "Bass");
    const auto lower = writePreset ("bass", "bass");
    auto& b = makeBar();
    ASSERT_EQ (b.getPresets().size(), 2u);
    ASSERT_EQ (b.getPresets()[1].file, lower);

    proc->setPatchNameAndFile ("bass", lower.getFullPathName());
    b.refreshCurrentPatch();
    EXPECT_EQ (box().getSelectedId(), 2);
    EXPECT_EQ (box().getProperties()["num"].toString(), "002");

    // Following the processor: the same name with the other file is another preset.
    proc->setPatchNameAndFile ("bass", upper.getFullPathName());
    b.tick();
    EXPECT_EQ (box().getSelectedId(), 1);
    proc->setPatchNameAndFile ("bass", lower.getFullPathName());
    b.tick();
    EXPECT_EQ (box().getSelectedId(), 2);
    EXPECT_FALSE (varn::HeaderBar::samePatchPath (upper.getFullPathName(), lower.getFullPathName()));
    EXPECT_TRUE (varn::HeaderBar::samePatchPath (lower.getFullPathName(), lower.getFullPathName()));
}
} // namespace
