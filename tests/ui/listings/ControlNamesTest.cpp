// A name may hold a control character: "a\nb.varn" (a preset named "a\nb preset"), "a\nb.wav" in
// Samples or IRs, a library's JSON "name" with "\n" in it. Drawn on one line the framework cuts
// such a name at the break, so "a\nb" read as "a". Every list and every box that shows a chosen
// name draws the mark in its place; the file and its name stay as they are.
#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "MenuTexts.h"
#include "OpenEditor.h"

#include "params/ParameterHelp.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "ui/base/OutsideNames.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/NativeEditor.h"
#include "ui/editor/PatchBox.h"
#include "ui/fx/editors/IrChip.h"
#include "ui/fx/page/FxPage.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/harmonics/UserShapes.h"
#include "ui/harmonics/UserWaveFiles.h"
#include "ui/keys/ArpPicker.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/KeyboardBar.h"
#include "ui/keys/TilePicker.h"
#include "ui/osc/SamplePanel.h"

#include <gtest/gtest.h>

namespace
{
namespace names = varn::outsidenames;

juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
const juce::String mark = juce::String::charToString (names::controlMark);

using varn::test::itemTexts;
using varn::test::subMenu;

TEST (OutsideNames, ControlCharactersAreMarked)
{
    struct Case
    {
        juce::String name, shown;
    };
    const Case cases[] = {
        { "a\nb", "a" + mark + "b" },
        { "\tx\r", mark + "x" + mark },
        { "a\x7f" "b\x1b", "a" + mark + "b" + mark },
        { u8 ("a\xc2\x85" "b"), "a" + mark + "b" },             // NEL, a control of its own
        { u8 ("a\xe2\x80\xa8" "b\xe2\x80\xa9"), "a" + mark + "b" + mark }, // line and paragraph separators
        { u8 ("Caf\xc3\xa9 \xc2\xb7 Pad"), u8 ("Caf\xc3\xa9 \xc2\xb7 Pad") },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (names::markControls (c.name), c.shown) << c.name;

    // Bytes that are not UTF-8 are not walked; a message shows them replaced, and marked.
    const std::string latin1 = "x\xe9\n";
    const juce::String raw (juce::CharPointer_UTF8 (latin1.data()), juce::CharPointer_UTF8 (latin1.data() + latin1.size()));
    EXPECT_EQ (names::markControls (raw), raw);
    EXPECT_EQ (names::shownName ("/a/" + raw), u8 ("x\xef\xbf\xbd") + mark);
}

// The characters that draw as nothing or reorder the rest of a name are marked as the controls
// are: two files that differ only in one of them no longer look the same.
TEST (OutsideNames, InvisibleFormatCharactersAreMarked)
{
    struct Case
    {
        juce::juce_wchar c;
        bool marked;
    };
    const Case cases[] = {
        { 0x200b, true }, { 0x200c, true }, { 0x200d, true },                   // zero-width space, non-joiner, joiner
        { 0x2060, true }, { 0x2061, true }, { 0x2064, true }, { 0x180e, true }, // word joiner, invisible operators, vowel separator
        { 0x200e, true }, { 0x200f, true }, { 0x061c, true },                   // direction marks
        { 0x202a, true }, { 0x202b, true }, { 0x202c, true }, { 0x202d, true }, { 0x202e, true }, // embeddings, overrides
        { 0x2066, true }, { 0x2067, true }, { 0x2068, true }, { 0x2069, true }, // isolates
        { 0xfeff, true },                                                       // byte order mark
        { 0x00ad, true }, { 0x034f, true }, { 0x3164, true }, { 0xfe0f, true }, // soft hyphen, grapheme joiner, filler, selector
        { 0xe0041, true }, { 0xe0100, true },                                   // a tag, a selector beyond the BMP
        { 0x0600, false }, { 0x00a0, false }, { 0x2010, false }, { 0x2070, false }, // signs and blanks that draw
        { 0x1f3b9, false }, { 0x00e9, false }, { 0x2027, false }, { 0xfe10, false },
    };
    for (const auto& c : cases)
    {
        const auto name = "a" + juce::String::charToString (c.c) + "b";
        EXPECT_EQ (names::markControls (name), c.marked ? "a" + mark + "b" : name) << juce::String::toHexString ((int) c.c);
    }
    EXPECT_EQ (names::markControls (u8 ("RLO\xe2\x80\xae" "EMAN")), "RLO" + mark + "EMAN");
    EXPECT_EQ (names::shownName (u8 ("/IRs/\xe2\x80\x8bhall.wav")), mark + "hall.wav");
}

class ControlNames : public varn::test::ScratchPatchesFolder
{
protected:
    ControlNames() : ScratchPatchesFolder ("varn-controlnames-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        ScratchPatchesFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
    }

    void TearDown() override
    {
        editor.reset();
        bar.reset();
        proc.reset();
        ScratchPatchesFolder::TearDown();
    }

    juce::File sibling (const char* name)
    {
        const auto folder = patches.getParentDirectory().getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    juce::File writePreset (const juce::String& relPath, const juce::String& name)
    {
        const auto file = patches.getChildFile (relPath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (proc->savePatch (name, {}, {}, "test", file)) << relPath;
        proc->setPatchNameAndFile ("Init", {});
        proc->patchDirty.store (false);
        return file;
    }

    void put (const char* folder, const char* fileName, const juce::String& text)
    {
        ASSERT_TRUE (sibling (folder).getChildFile (fileName).replaceWithText (text, false, false, "\r\n"));
    }

    varn::NativeEditor& openEditor() { return varn::test::openEditorOf (*proc, editor); }

    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::HeaderBar> bar;
    std::unique_ptr<varn::NativeEditor> editor;
};

TEST_F (ControlNames, PresetListAndSearchShowTheMark)
{
    const auto broken = writePreset ("a\nb.varn", "a\nb preset");
    writePreset ("a.varn", "a preset");
    writePreset ("x\ny/Deep.varn", "Deep");
    bar = std::make_unique<varn::HeaderBar> (*proc, [] {});
    bar->setBounds (0, 0, 1109, 34);
    auto& box = bar->getPatchBox();

    // The list keeps the name and the file as they are.
    bool listed = false;
    for (const auto& e : bar->getPresets())
        if (e.file == broken)
        {
            listed = true;
            EXPECT_EQ (e.name, "a\nb preset");
            EXPECT_EQ (e.rel, "a\nb.varn");
        }
    EXPECT_TRUE (listed);
    EXPECT_TRUE (broken.existsAsFile());

    const auto shown = "a" + mark + "b preset";
    const auto browse = box.buildBrowseMenu();
    const auto texts = itemTexts (browse);
    EXPECT_TRUE (texts.contains (shown)) << texts.joinIntoString ("|");
    EXPECT_TRUE (texts.contains ("a preset"));
    const auto* folder = subMenu (browse, "x" + mark + "y");
    ASSERT_NE (folder, nullptr) << texts.joinIntoString ("|");
    EXPECT_EQ (itemTexts (*folder), juce::StringArray ("Deep"));
    EXPECT_TRUE (itemTexts (box.buildSearchMenu ("preset")).contains (shown));
    EXPECT_TRUE (itemTexts (box.buildSearchMenu ("deep")).contains ("Deep"));

    // The box shows the current preset the same way, found in the list or not.
    proc->setPatchNameAndFile ("a\nb preset", broken.getFullPathName());
    bar->refreshCurrentPatch();
    EXPECT_EQ (box.getText(), shown);
    proc->setPatchNameAndFile ("c\nd", {});
    bar->refreshCurrentPatch();
    EXPECT_EQ (box.getText(), "c" + mark + "d");

    for (float scale : { 1.0f, 2.0f })
    {
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (box.buildBrowseMenu(), scale), "header",
                                                    "browse-control-names", scale)
                         .existsAsFile());
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (box.buildSearchMenu ("preset"), scale), "header",
                                                    "search-control-names", scale)
                         .existsAsFile());
    }
    EXPECT_TRUE (varn::test::writeGallery ("header", "control-names", *bar, 2.0f, juce::Colour (0xff141212)).existsAsFile());
}

TEST_F (ControlNames, PresetListMarksInvisibleFormatCharacters)
{
    const auto override = u8 ("RLO\xe2\x80\xae" "EMAN"), hidden = u8 ("Pad\xe2\x80\x8b");
    writePreset ("rlo.varn", override);
    writePreset ("pad-hidden.varn", hidden);
    writePreset ("pad.varn", "Pad");
    bar = std::make_unique<varn::HeaderBar> (*proc, [] {});
    bar->setBounds (0, 0, 1109, 34);
    auto& box = bar->getPatchBox();

    const auto texts = itemTexts (box.buildBrowseMenu());
    for (const auto& shown : { "RLO" + mark + "EMAN", "Pad" + mark, juce::String ("Pad") })
        EXPECT_TRUE (texts.contains (shown)) << shown << " in " << texts.joinIntoString ("|");
    proc->setPatchNameAndFile (override, {});
    bar->refreshCurrentPatch();
    EXPECT_EQ (box.getText(), "RLO" + mark + "EMAN");

    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (box.buildBrowseMenu(), scale), "header",
                                                    "browse-format-names", scale)
                         .existsAsFile());
    EXPECT_TRUE (varn::test::writeGallery ("header", "format-names", *bar, 2.0f, juce::Colour (0xff141212)).existsAsFile());
}

TEST_F (ControlNames, LibraryListsAndChosenNamesShowTheMark)
{
    sibling ("IRs").getChildFile ("a\nb.wav").replaceWithText ("RIFF");
    sibling ("Samples").getChildFile ("a\nb.wav").replaceWithText ("RIFF");
    varn::userwave::Wave wave;
    wave.amps[0] = 1.0f;
    ASSERT_TRUE (sibling ("Wavetables").getChildFile ("a\nb.varnwt").replaceWithText (juce::JSON::toString (varn::userwave::toJson ("a\nb", wave))));
    put ("Shapes", "ab.json", R"({"name": "a\nb", "points": [0, 0, 0, 1, 1, 0]})");
    put ("Chords", "ab.json", R"({"name": "a\nb", "intervals": [1, 6]})");
    put ("Scales", "ab.json", R"({"name": "a\nb", "degrees": [0, 1, 7]})");
    put ("ArpPatterns", "ab.json", R"({"name": "a\nb", "steps": "0 1"})");
    const auto upper = "A" + mark + "B", lower = "a" + mark + "b";

    auto& ed = openEditor();

    // IRs: the menu and the name the chip and the undo step take.
    auto& strip = ed.getFxPage().strip (0);
    const auto irMenu = strip.buildIrMenu (varn::listIrFiles());
    EXPECT_TRUE (itemTexts (irMenu).contains (upper)) << itemTexts (irMenu).joinIntoString ("|");
    EXPECT_EQ (varn::irDisplayName (sibling ("IRs").getChildFile ("a\nb.wav").getFullPathName()), upper);

    // Samples.
    auto& harmonics = ed.getMainPage().getHarmonicSection();
    proc->parameters.getParameter ("op.A.src")->setValueNotifyingHost (proc->parameters.getParameter ("op.A.src")->convertTo0to1 (5.0f));
    auto* samples = dynamic_cast<varn::SamplePanel*> (harmonics.getSourcePanel());
    ASSERT_NE (samples, nullptr);
    juce::PopupMenu sampleMenu;
    juce::Array<juce::File> files;
    samples->buildSampleMenu (sampleMenu, files);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "a\nb.wav");
    EXPECT_TRUE (itemTexts (sampleMenu).contains (upper)) << itemTexts (sampleMenu).joinIntoString ("|");

    // The wave menu's USER list, and user shapes.
    proc->parameters.getParameter ("op.A.src")->setValueNotifyingHost (proc->parameters.getParameter ("op.A.src")->convertTo0to1 (0.0f));
    const auto waveMenu = harmonics.getWaveCombo().buildMenu();
    const auto* user = subMenu (waveMenu, "USER");
    ASSERT_NE (user, nullptr);
    EXPECT_TRUE (itemTexts (*user).contains (lower)) << itemTexts (*user).joinIntoString ("|");
    // The arrows step on from the wave the box shows marked: after the last factory wave the user
    // wave, then the first special source (not back to the first factory wave).
    auto& combo = harmonics.getWaveCombo();
    combo.setSelectedId (33, juce::dontSendNotification);
    harmonics.getArrow (true).onClick();
    EXPECT_EQ (combo.getText(), lower);
    EXPECT_EQ (harmonics.sourceType(), 0);
    harmonics.getArrow (true).onClick();
    EXPECT_NE (harmonics.sourceType(), 0) << combo.getText();
    proc->parameters.getParameter ("op.A.src")->setValueNotifyingHost (proc->parameters.getParameter ("op.A.src")->convertTo0to1 (0.0f));

    const auto shapesMenu = varn::userShapesMenu (varn::loadUserShapes(), nullptr);
    EXPECT_EQ (itemTexts (shapesMenu), juce::StringArray (lower));

    // Chords, scales and patterns: their pickers' tiles and tips, and the bar's readouts once chosen.
    auto& keys = ed.getKeyboard();
    keys.reloadUserChords();
    keys.reloadUserScales();
    std::unique_ptr<varn::TilePicker> chords (dynamic_cast<varn::TilePicker*> (keys.makeChordPicker().release()));
    ASSERT_NE (chords, nullptr);
    ASSERT_EQ (chords->getSections()[1].tiles.size(), 1u);
    const auto& chordTile = chords->getSections()[1].tiles[0];
    EXPECT_EQ (chordTile.name, "a\nb");   // the name itself; the tile draws it marked
    EXPECT_TRUE (chordTile.tooltip.startsWith (lower + varn::tipSeparator())) << chordTile.tooltip;
    keys.applyChordPick (chordTile.id);
    EXPECT_EQ (keys.getChordReadout().text, lower);

    keys.applyScalePick (false, 1000);
    keys.timerCallback();
    EXPECT_EQ (keys.getScaleChip().text, upper);

    auto arps = keys.makeArpPicker();
    ASSERT_EQ (arps->getUserPatterns().size(), 1u);
    int userTile = -1;
    for (int t = 0; t < (int) arps->getTiles().size(); ++t)
        if (arps->getTiles()[(size_t) t].kind == 2)
            userTile = t;
    ASSERT_GE (userTile, 0);
    EXPECT_TRUE (arps->tooltipForTile (userTile).startsWith (lower + varn::tipSeparator()));
    arps->activateTile (userTile);
    keys.refreshArp();
    EXPECT_EQ (keys.getArpModeChip().text, lower);

    // The undo history names the steps that carry a name the same way.
    const auto history = itemTexts (ed.buildHistoryMenu (false));
    EXPECT_TRUE (history.contains ("ARP PATTERN: " + lower)) << history.joinIntoString ("|");

    // A tile draws the name as the mark shows it, pixel for pixel.
    const auto tilePicture = [] (const juce::String& name)
    {
        varn::TilePicker::Section section { "USER", {}, {} };
        section.tiles.push_back ({ 1000, name, {}, {}, true, false, 0 });
        varn::TilePicker picker ("CHORD", { section }, {}, 4, 98, 34, [] (int) {});
        return varn::test::paintComponentToImage (picker, 2.0f);
    };
    EXPECT_EQ (varn::test::countDifferingPixels (tilePicture ("a\nb"), tilePicture (lower), 0), 0);
    EXPECT_GT (varn::test::countDifferingPixels (tilePicture ("a\nb"), tilePicture ("a"), 0), 0);
    // An override no longer turns the rest round, nor does a zero-width space vanish.
    EXPECT_EQ (varn::test::countDifferingPixels (tilePicture (u8 ("RLO\xe2\x80\xae" "EMAN")), tilePicture ("RLO" + mark + "EMAN"), 0), 0);
    EXPECT_GT (varn::test::countDifferingPixels (tilePicture (u8 ("RLO\xe2\x80\xae" "EMAN")), tilePicture ("RLONAME"), 0), 0);
    EXPECT_EQ (varn::test::countDifferingPixels (tilePicture (u8 ("a\xe2\x80\x8b" "b")), tilePicture (lower), 0), 0);

    const auto background = juce::Colour (0xff141212);
    for (float scale : { 1.0f, 2.0f })
    {
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (irMenu, scale, &strip.getLookAndFeel()), "ir-menu",
                                                    "control-names", scale)
                         .existsAsFile());
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (sampleMenu, scale), "sample-menu", "control-names", scale)
                         .existsAsFile());
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (*user, scale), "wave-menu", "user-control-names", scale)
                         .existsAsFile());
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (shapesMenu, scale), "shapes-menu", "control-names", scale)
                         .existsAsFile());
    }
    EXPECT_TRUE (varn::test::writeGallery ("keys-chordpicker", "control-names", *chords, 2.0f, background).existsAsFile());
    EXPECT_TRUE (varn::test::writeGallery ("keys-scalepicker", "control-names",
                                           *std::unique_ptr<juce::Component> (keys.makeScalePicker()), 2.0f, background)
                     .existsAsFile());
    arps->poll();
    EXPECT_TRUE (varn::test::writeGallery ("keys-arppicker", "control-names", *arps, 1.5f, background).existsAsFile());
    EXPECT_TRUE (varn::test::writeGallery ("keys-bar", "control-names", ed.getKeyboardBar(), 2.0f, background).existsAsFile());
}
} // namespace
