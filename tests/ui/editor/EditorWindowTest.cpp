// The editor window: its size rules, the one scaling transform over a fixed design layout,
// the column tabs and pane state, the shortcuts, the Operator-preset drop, the shared
// default look, and pictures of the whole window.
#include "EditorFixture.h"

#include "state/operator/PresetText.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/editor/DefaultLookScope.h"
#include "ui/editor/EditorGeometry.h"
#include "state/OperatorImport.h"

#include <gtest/gtest.h>

namespace
{
using varn::NativeEditor;
using varn::test::EditorFixture;
using Rect = juce::Rectangle<int>;

class EditorWindow : public EditorFixture
{
};

TEST_F (EditorWindow, IsWhatTheProcessorMakes)
{
    EXPECT_TRUE (proc->hasEditor());
    auto& ed = open();
    EXPECT_EQ (&ed.getProcessor(), proc.get());
    ASSERT_FALSE (ed.getChildren().isEmpty());
    EXPECT_EQ (ed.getChildren()[0], &ed.getContent());
    EXPECT_TRUE (ed.getContent().isOpaque());
    EXPECT_NE (dynamic_cast<varn::VarnLookAndFeel*> (&ed.getLookAndFeel()), nullptr);

    // Every panel finds the editor's store and processor above it.
    auto* host = varn::findModAssignHost (ed.getMainPage().getStrip (2));
    ASSERT_EQ (host, static_cast<varn::ModAssignHost*> (&ed));
    EXPECT_EQ (&host->getProcessor(), proc.get());
    EXPECT_EQ (&host->getModAssignStore().getProcessor(), proc.get());
    EXPECT_EQ (host->getMidiMapRevision(), 1);

    // Toasts of any panel land in this editor's layer, over everything, and its UNDO undoes here.
    auto& feedback = ed.getFeedback();
    EXPECT_EQ (varn::findFeedbackLayer (&ed.getMainPage().getStrip (1)), &feedback);
    EXPECT_EQ (feedback.getParentComponent(), &ed.getContent());
    EXPECT_EQ (ed.getContent().getChildren().getLast(), &feedback);
    EXPECT_EQ (feedback.getBounds(), Rect (0, 0, 1129, 728));
    proc->renameMacroWithUndo (1, "GRIT");
    ASSERT_TRUE (feedback.onUndo);
    feedback.onUndo();
    EXPECT_EQ (proc->getMacroName (1), "");

    // A new editor starts from the rows the processor holds.
    host->getModAssignStore().addRow (0, "op.A.level");
    ASSERT_EQ (host->getModAssignStore().size(), 1);

    // The store follows the processor: a row it refuses (no modulation target) does not
    // linger, and an undo reaches the store; a closed editor leaves no callback behind.
    host->getModAssignStore().addRow (0, "op.A.tune");
    EXPECT_EQ (host->getModAssignStore().size(), 1);
    proc->undoManager.undo();
    EXPECT_EQ (host->getModAssignStore().size(), proc->modAssignmentsToVar().size());
    proc->undoManager.redo();
    editor.reset();
    EXPECT_FALSE (proc->onModRowsChanged);
    EXPECT_EQ (open().getModAssignStore().size(), 1);
}

// The stored size vouches for itself or the window opens at 1.1 x the design.
TEST_F (EditorWindow, OpensAtTheStoredOrTheDefaultSize)
{
    struct Case
    {
        int storedW, storedH, w, h;
    };
    const Case cases[] = {
        { 0, 0, 1242, 801 },       // never stored
        { 1000, 730, 1242, 801 },  // a new processor's values: ratio off
        { 1129, 728, 1129, 728 },  // the design size
        { 1000, 800, 1242, 801 },  // ratio 0.8
        { 2300, 1483, 1242, 801 }, // wider than the limit
        { 563, 363, 1242, 801 },   // narrower than the limit
        { 1200, 780, 1200, 774 },  // ratio 0.65: the width stays, the height follows it
        { 2258, 1456, 2258, 1456 },
        { 564, 364, 564, 364 },
    };
    for (const auto& c : cases)
    {
        proc->editorW = c.storedW;
        proc->editorH = c.storedH;
        auto& ed = open();
        EXPECT_EQ (ed.getWidth(), c.w) << c.storedW << " x " << c.storedH;
        EXPECT_EQ (ed.getHeight(), c.h) << c.storedW << " x " << c.storedH;
        EXPECT_EQ (proc->editorW.load(), c.w);
        EXPECT_EQ (proc->editorH.load(), c.h);
        editor.reset();
    }
}

TEST_F (EditorWindow, ScaleSetsTheSizeWithinTheLimits)
{
    auto& ed = open();
    struct Case
    {
        float scale;
        int w, h;
    };
    for (const auto& c : { Case { 0.1f, 564, 364 }, Case { 5.0f, 2258, 1456 }, Case { 1.1f, 1242, 801 },
                           Case { 1.0f, 1129, 728 }, Case { 1.925f, 2173, 1401 } })
    {
        ed.setUiScale (c.scale);
        EXPECT_EQ (ed.getWidth(), c.w) << c.scale;
        EXPECT_EQ (ed.getHeight(), c.h) << c.scale;
        EXPECT_FLOAT_EQ (ed.currentUiScale(), (float) c.w / 1129.0f);
    }

    auto* constrainer = ed.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 564);
    EXPECT_EQ (constrainer->getMinimumHeight(), 364);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2258);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1456);
    EXPECT_TRUE (ed.isResizable());

    // A drag of the corner or a host's request ends inside the limits at the design's aspect.
    for (const auto& asked : { Rect (0, 0, 3000, 3000), Rect (0, 0, 100, 100), Rect (0, 0, 1500, 700), Rect (0, 0, 900, 1200) })
    {
        constrainer->setBoundsForComponent (&ed, asked, false, false, true, true);
        EXPECT_GE (ed.getWidth(), 564) << asked.toString();
        EXPECT_LE (ed.getWidth(), 2258) << asked.toString();
        EXPECT_GE (ed.getHeight(), 364) << asked.toString();
        EXPECT_LE (ed.getHeight(), 1456) << asked.toString();
        EXPECT_EQ (ed.getHeight(), varn::editor::heightForWidth (ed.getWidth())) << asked.toString();
        EXPECT_EQ (ed.getContent().getBounds(), Rect (0, 0, 1129, 728));
    }
}

// The corner grip ends on a size of the rule, the height of its width, from any window: the
// dimension a drag of one edge moves decides, a corner drag follows the one that grew past the
// aspect, and edges that do not move stay.
TEST_F (EditorWindow, TheGripEndsOnASizeOfTheRule)
{
    auto& ed = open();
    auto* grip = ed.getConstrainer();
    ASSERT_NE (grip, nullptr);
    struct Case
    {
        Rect from, asked;
        bool top, left, bottom, right;
        Rect kept;
    };
    const Case cases[] = {
        // the corner, from the 50 % window to the 100 % one and back, and to 75 %
        { { 0, 0, 621, 400 }, { 0, 0, 1242, 801 }, false, false, true, true, { 0, 0, 1242, 801 } },
        { { 0, 0, 1242, 801 }, { 0, 0, 621, 400 }, false, false, true, true, { 0, 0, 621, 400 } },
        { { 0, 0, 1242, 801 }, { 0, 0, 931, 600 }, false, false, true, true, { 0, 0, 931, 600 } },
        { { 0, 0, 621, 400 }, { 0, 0, 1000, 645 }, false, false, true, true, { 0, 0, 1000, 645 } },
        // a corner drag mostly down follows the height, mostly across the width
        { { 0, 0, 1242, 801 }, { 0, 0, 1250, 900 }, false, false, true, true, { 0, 0, 1396, 900 } },
        { { 0, 0, 1242, 801 }, { 0, 0, 1400, 810 }, false, false, true, true, { 0, 0, 1400, 903 } },
        // the bottom edge alone: the width follows, centred on the old window
        { { 0, 0, 1242, 801 }, { 0, 0, 1242, 600 }, false, false, true, false, { 156, 0, 930, 600 } },
        // the left edge alone: the right edge stays, the height follows about the old middle
        { { 100, 0, 1242, 801 }, { 0, 0, 1342, 801 }, false, true, false, false, { 0, -32, 1342, 865 } },
        // the top-left corner: the bottom-right corner stays
        { { 100, 100, 1242, 801 }, { 0, 0, 1342, 850 }, true, true, false, false, { 0, -15, 1342, 865 } },
        // the limits
        { { 0, 0, 1242, 801 }, { 0, 0, 5000, 5000 }, false, false, true, true, { 0, 0, 2258, 1456 } },
        { { 0, 0, 1242, 801 }, { 0, 0, 10, 10 }, false, false, true, true, { 0, 0, 564, 364 } },
    };
    for (const auto& c : cases)
    {
        auto bounds = c.asked;
        grip->checkBounds (bounds, c.from, {}, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ (bounds.toString(), c.kept.toString()) << c.from.toString() << " asked " << c.asked.toString();
        EXPECT_EQ (bounds.getHeight(), varn::editor::heightForWidth (bounds.getWidth())) << c.asked.toString();
    }
}

// A host may give the window any size within the limits (its check of a size keeps it); a size
// off the rule is put right once the host's resize is over: the largest size of the rule inside.
TEST_F (EditorWindow, ASizeOffTheRuleFromTheHostIsPutRight)
{
    auto& ed = open();
    struct Case
    {
        int w, h, keptW, keptH;
    };
    for (const auto& c : { Case { 1242, 800, 1241, 800 }, Case { 931, 601, 931, 600 }, Case { 1500, 700, 1086, 700 },
                           Case { 900, 1200, 900, 580 }, Case { 931, 600, 931, 600 }, Case { 565, 364, 565, 364 } })
    {
        ed.setSize (c.w, c.h);
        varn::test::deliverPendingMessages();
        EXPECT_EQ (ed.getWidth(), c.keptW) << c.w << " x " << c.h;
        EXPECT_EQ (ed.getHeight(), c.keptH) << c.w << " x " << c.h;
        EXPECT_EQ (proc->editorW.load(), c.keptW);
        EXPECT_EQ (proc->editorH.load(), c.keptH);
    }
}

// However large the window, the content is the design size under one scale.
TEST_F (EditorWindow, OneTransformScalesTheDesignLayout)
{
    auto& ed = open();
    for (const int width : { 1242, 564, 2258, 1700 })
    {
        ed.setSize (width, juce::roundToInt (width * 728.0 / 1129.0));
        auto& content = ed.getContent();
        EXPECT_EQ (content.getBounds(), Rect (0, 0, 1129, 728));
        const auto t = content.getTransform();
        const float s = (float) width / 1129.0f;
        EXPECT_FLOAT_EQ (t.mat00, s);
        EXPECT_FLOAT_EQ (t.mat11, s);
        EXPECT_FLOAT_EQ (t.mat01, 0.0f);
        EXPECT_FLOAT_EQ (t.mat02, 0.0f);
        EXPECT_EQ (proc->editorW.load(), width);

        EXPECT_EQ (ed.getHeader().getBounds(), Rect (10, 10, 1109, 34));
        EXPECT_EQ (ed.getMainPage().getBounds(), Rect (10, 54, 400, 574));
        EXPECT_EQ (ed.getModSection().getBounds(), Rect (420, 54, 699, 297));
        EXPECT_EQ (ed.getFilterSection().getBounds(), Rect (420, 361, 699, 267));
        EXPECT_EQ (ed.getKeyboardBar().getBounds(), Rect (10, 638, 1109, 80));
        for (auto* c : std::initializer_list<juce::Component*> { &ed.getHeader(), &ed.getMainPage(), &ed.getModSection(),
                                                                 &ed.getFilterSection(), &ed.getKeyboardBar() })
            EXPECT_EQ (c->getParentComponent(), &content);
    }
}

TEST_F (EditorWindow, TabsStandInTheirOrderWithTheirTips)
{
    auto& ed = open();
    struct Tab
    {
        varn::MenuTab& tab;
        const char* caption;
        Rect bounds;
        const char* tip;
    };
    const Tab tabs[] = {
        { ed.getLeftTab (0), "OSC", { 17, 18, 38, 18 },
          "OSC — LEFT column: the oscillators — harmonics, tuning, the EZ / ADV FM matrix and osc settings" },
        { ed.getLeftTab (1), "FX", { 57, 18, 32, 18 },
          "FX — LEFT column: the FX pool in stacks S1 / S2 / S3 (EXPAND = all three stacks side by side with the mod dock)" },
        { ed.getLeftTab (2), "ROUTE", { 107, 18, 48, 18 },
          "ROUTE — LEFT column: the signal chain — osc → filters → FX stacks → out; drag the cables to re-route" },
        { ed.getRightTab (0), "MODS", { 980, 18, 42, 18 },
          "MODS — RIGHT column: the full mod + filter panels — sources, LFO / ENV editors, macros, assignments and both filters; drag a source onto any knob" },
        { ed.getRightTab (1), "MATRIX", { 1024, 18, 38, 18 },
          "MATRIX — RIGHT column: the mod matrix — every assignment as a row" },
    };
    for (const auto& t : tabs)
    {
        EXPECT_EQ (t.tab.getButtonText(), t.caption);
        EXPECT_EQ (t.tab.getName(), juce::String());
        EXPECT_EQ (t.tab.getBounds(), t.bounds) << t.caption;
        EXPECT_EQ (t.tab.getTooltip(), juce::String::fromUTF8 (t.tip)) << t.caption;
        EXPECT_EQ (t.tab.getParentComponent(), &ed.getContent());
        EXPECT_DOUBLE_EQ ((double) t.tab.getProperties()["varnChamfer"], -1.0);
    }
    EXPECT_TRUE (ed.getLeftTab (0).getToggleState());
    EXPECT_TRUE (ed.getRightTab (0).getToggleState());
}

// OSC, FX, ROUTE stand for the stored values 0, 2, 1; a click stores the columns in the
// processor and shows their pages.
TEST_F (EditorWindow, TabClicksSetAndStoreTheColumns)
{
    auto& ed = open();
    struct Step
    {
        bool left;
        int index;
        int paneL, paneR;
        bool main, fx, route, mods, filters;
    };
    const Step steps[] = {
        { true, 1, 2, 0, false, true, false, true, true },   // FX
        { true, 2, 1, 0, false, false, true, true, true },   // ROUTE
        { false, 1, 1, 1, false, false, true, false, true }, // MATRIX beside the chain, reduced
        { true, 0, 0, 1, true, false, true, false, true },   // OSC with the matrix on the right
        { false, 0, 0, 0, true, false, false, true, true },  // MODS
    };
    for (const auto& s : steps)
    {
        auto& tab = s.left ? ed.getLeftTab (s.index) : ed.getRightTab (s.index);
        varn::test::click (tab);
        const auto stored = proc->getPaneLayout();
        EXPECT_EQ (ed.getPanes().paneL, s.paneL) << tab.getButtonText();
        EXPECT_EQ (ed.getPanes().paneR, s.paneR) << tab.getButtonText();
        EXPECT_EQ (stored.paneL, s.paneL);
        EXPECT_EQ (stored.paneR, s.paneR);
        EXPECT_EQ (ed.getMainPage().isVisible(), s.main) << tab.getButtonText();
        EXPECT_EQ (ed.getFxPage().isVisible(), s.fx) << tab.getButtonText();
        EXPECT_EQ (ed.getRoutePage().isVisible(), s.route) << tab.getButtonText();
        EXPECT_EQ (ed.getModSection().isVisible(), s.mods) << tab.getButtonText();
        EXPECT_EQ (ed.getFilterSection().isVisible(), s.filters) << tab.getButtonText();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (ed.getLeftTab (i).getToggleState(), NativeEditor::leftTabPane[(size_t) i] == s.paneL);
        EXPECT_EQ (ed.getRightTab (1).getToggleState(), s.paneR == 1);
    }
    EXPECT_EQ (ed.getRoutePage().getBounds(), Rect (10, 54, 400, 574));
}

TEST_F (EditorWindow, StoredPanesAreSanitisedAndPlaced)
{
    struct Case
    {
        palix::PaneLayout stored;
        int paneL, paneR, paneFull;
        std::vector<Rect> wells;
        Rect route;
    };
    const std::vector<Rect> oscWells { { 10, 54, 400, 156 }, { 10, 220, 400, 408 }, { 420, 54, 699, 297 }, { 420, 361, 699, 267 } };
    const Case cases[] = {
        { { 2, 1, 1, true }, 2, 1, 1, { { 10, 54, 1109, 574 } }, { 10, 54, 400, 574 } },
        { { 0, 0, 1, false }, 0, 0, 0, oscWells, { 10, 54, 400, 574 } },
        { { 7, 3, 0, false }, 0, 0, 0, oscWells, { 10, 54, 400, 574 } },
        { { -1, 0, 0, false }, 0, 0, 0, oscWells, { 10, 54, 400, 574 } },
        { { 0, 1, 0, true }, 0, 1, 0, { { 10, 54, 400, 156 }, { 10, 220, 400, 408 }, { 420, 54, 699, 574 } }, { 420, 54, 699, 574 } },
        { { 2, 1, 0, false }, 2, 1, 0, { { 10, 54, 400, 574 }, { 420, 54, 699, 297 }, { 420, 361, 699, 267 } }, { 420, 54, 699, 297 } },
        { { 1, 1, 0, false }, 1, 1, 0, { { 10, 54, 400, 574 }, { 420, 54, 699, 297 }, { 420, 361, 699, 267 } }, { 10, 54, 1109, 574 } },
    };
    for (const auto& c : cases)
    {
        auto stored = c.stored;
        proc->setPaneLayout (stored);
        auto& ed = open();
        EXPECT_EQ (ed.getPanes().paneL, c.paneL);
        EXPECT_EQ (ed.getPanes().paneR, c.paneR);
        EXPECT_EQ (ed.getPanes().paneFull, c.paneFull);
        EXPECT_EQ (ed.getContent().getWells(), c.wells) << c.stored.paneL << c.stored.paneR << c.stored.paneFull;
        EXPECT_EQ (ed.getRoutePage().getBounds(), c.route);
        EXPECT_EQ (ed.getFxPage().getWidth(), c.paneFull == 1 ? 1109 : 400);
        editor.reset();
    }
}

TEST_F (EditorWindow, UndoAndRedoKeysActOnTheProcessorsHistory)
{
    auto& ed = open();
    proc->renameMacroWithUndo (0, "BASS");
    ASSERT_EQ (proc->getMacroName (0), "BASS");

    EXPECT_TRUE (ed.keyPressed (varn::test::ctrlKey ('z')));
    EXPECT_EQ (proc->getMacroName (0), "");
    EXPECT_TRUE (ed.keyPressed (varn::test::ctrlKey ('Z', juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (proc->getMacroName (0), "BASS");
    EXPECT_TRUE (ed.keyPressed (varn::test::ctrlKey ('Z')));
    EXPECT_TRUE (ed.keyPressed (varn::test::ctrlKey ('y')));
    EXPECT_EQ (proc->getMacroName (0), "BASS");

    // Nothing left to redo: still used up, nothing changes.
    EXPECT_TRUE (ed.keyPressed (varn::test::ctrlKey ('y')));
    EXPECT_EQ (proc->getMacroName (0), "BASS");

    // The modifiers must match exactly.
    EXPECT_FALSE (ed.keyPressed (varn::test::ctrlKey ('z', juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (ed.keyPressed (varn::test::ctrlKey ('y', juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (ed.keyPressed (juce::KeyPress ('z')));
    EXPECT_FALSE (ed.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (ed.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (proc->getMacroName (0), "BASS");
}

// A text field that has nothing of its own to undo hands Ctrl+Z on, and the editor undoes.
TEST_F (EditorWindow, CtrlZUndoesWithATextFieldFocused)
{
    auto& ed = open();
    juce::TextEditor field;
    ed.getContent().addAndMakeVisible (field);
    field.setBounds (500, 20, 100, 16);
    field.setText ("NAME", juce::dontSendNotification);

    proc->renameMacroWithUndo (2, "WOBBLE");
    EXPECT_TRUE (varn::test::deliverKey (field, varn::test::ctrlKey ('z')));
    EXPECT_EQ (proc->getMacroName (2), "");
    EXPECT_TRUE (varn::test::deliverKey (field, varn::test::ctrlKey ('y')));
    EXPECT_EQ (proc->getMacroName (2), "WOBBLE");
    EXPECT_EQ (field.getText(), "NAME");
}

TEST_F (EditorWindow, OneOperatorPresetDropStartsItsImport)
{
    auto& ed = open();
    juce::StringArray started;
    ed.startOperatorImport = [&started] (const juce::File& f) { started.add (f.getFullPathName()); };

    const juce::String dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    const auto path = [&dir] (const char* name) { return dir + "/" + name; };
    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };
    const Case cases[] = {
        { { path ("Bell.adg") }, true },
        { { path ("Pad.adv") }, true },
        { { path ("LOUD.ADV") }, true },
        { { path ("a.adv"), path ("b.adv") }, false },
        { { path ("kick.wav") }, false },
        { { path ("adg") }, false },
        { {}, false },
    };
    for (const auto& c : cases)
    {
        started.clear();
        EXPECT_EQ (ed.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (",");
        EXPECT_EQ (varn::isOperatorPresetDrop (c.files), c.accepted);
        ed.filesDropped (c.files, 100, 100);
        EXPECT_EQ (started.size(), c.accepted ? 1 : 0);
        if (c.accepted)
        {
            EXPECT_EQ (started[0], c.files[0]);
        }
    }
    // The MAIN page takes no file drags of its own yet: they go on to the window.
    EXPECT_FALSE (ed.getMainPage().isInterestedInFileDrag ({ path ("Bell.adg") }));
}

// Without a stand-in, the drop runs the import: the sound becomes the preset, as one undo step.
TEST_F (EditorWindow, ADroppedPresetBecomesTheSound)
{
    auto& ed = open();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-editor-drop");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Plain.adv");
    const auto bytes = varn::test::PresetText ("Plain").set ("Globals/Algorithm", "0").gzipped();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    ASSERT_TRUE (ed.isInterestedInFileDrag ({ file.getFullPathName() }));
    ed.filesDropped ({ file.getFullPathName() }, 200, 300);
    EXPECT_EQ (proc->getPatchName(), "Plain");
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), juce::StringArray ("IMPORT OPERATOR: Plain"));
    EXPECT_TRUE (ed.keyPressed (varn::test::ctrlKey ('z')));
    EXPECT_NE (proc->getPatchName(), "Plain");
    folder.deleteRecursively();
}

// The editor's look is the framework's default while any editor is open.
TEST_F (EditorWindow, LastEditorToCloseResetsTheDefaultLook)
{
    const auto isVarnDefault = []
    { return dynamic_cast<varn::VarnLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr; };
    ASSERT_FALSE (isVarnDefault());

    PALIXAudioProcessor second;
    auto& first = open();
    std::unique_ptr<juce::AudioProcessorEditor> other (second.createEditor());
    EXPECT_TRUE (isVarnDefault());
    auto* shared = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (shared, &first.getLookAndFeel());

    editor.reset();
    EXPECT_TRUE (isVarnDefault());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    other.reset();
    EXPECT_FALSE (isVarnDefault());

    // A later editor makes a fresh one.
    open();
    EXPECT_TRUE (isVarnDefault());
    editor.reset();
    EXPECT_FALSE (isVarnDefault());
}

TEST_F (EditorWindow, SelectsTheOperatorOfAParameter)
{
    auto& ed = open();
    std::vector<int> told;
    ed.getMainPage().onOpSelected = [&told] (int op) { told.push_back (op); };
    ed.selectOperatorForParameter ("op.C.tune");
    ed.selectOperatorForParameter ("env.B.amp.attack");
    ed.selectOperatorForParameter ("global.master");
    EXPECT_EQ (told, (std::vector<int> { 2, 1 }));
    EXPECT_EQ (ed.getMainPage().getSelectedOperator(), 1);
}

// The static chrome: the background, the header plate, the wells of the pane state and
// the keyboard bed, in one cached image; and pictures of the window.
TEST_F (EditorWindow, PaintsTheWindowAndItsColumnStates)
{
    auto& ed = open();
    const auto picture = varn::test::paintComponentToImage (ed, 1.0f);
    ASSERT_EQ (picture.getWidth(), 1242);
    ASSERT_EQ (picture.getHeight(), 801);
    EXPECT_TRUE (ed.getContent().getChromeHost().isValid());
    varn::test::writeGalleryImage (picture, "editor", "osc-mods", 1.1f);

    // The header plate differs from the chassis beside it; the area between the columns is
    // chassis, and a well is darker than the chassis around it.
    const auto at = [&picture] (int x, int y) { return picture.getPixelAt (juce::roundToInt (x * 1.1), juce::roundToInt (y * 1.1)); };
    EXPECT_NE (at (300, 27).getARGB(), at (300, 5).getARGB());
    // (The well is probed in the gap between the FM panel's first two cards.)
    const auto gap = ed.getContent().getLocalPoint (&ed.getMainPage().getFmMatrix(), juce::Point<int> (100, 150));
    EXPECT_LT (at (gap.x, gap.y).getBrightness(), at (415, 400).getBrightness() + 0.02f);

    struct State
    {
        const char* name;
        palix::PaneLayout panes;
    };
    for (const auto& s : { State { "fx", { 2, 0, 0, false } }, State { "fx-full", { 2, 0, 1, false } },
                           State { "route-matrix", { 1, 1, 0, false } }, State { "osc-matrix-full", { 0, 1, 0, true } } })
    {
        ed.setPanes (s.panes, false);
        varn::test::writeGalleryImage (varn::test::paintComponentToImage (ed, 1.0f), "editor", s.name, 1.1f);
    }

    ed.setPanes ({}, false);
    ed.setUiScale (1.925f);
    const auto large = varn::test::paintComponentToImage (ed, 1.0f);
    EXPECT_EQ (large.getWidth(), 2173);
    varn::test::writeGalleryImage (large, "editor", "osc-mods", 1.925f);
    ed.setUiScale (0.1f);
    varn::test::writeGalleryImage (varn::test::paintComponentToImage (ed, 1.0f), "editor", "osc-mods", 0.5f);
}

TEST_F (EditorWindow, TabsPaintLitAndUnlit)
{
    auto& ed = open();
    auto& osc = ed.getLeftTab (0);
    auto& fx = ed.getLeftTab (1);
    const auto lit = varn::test::paintComponentToImage (osc, 4.0f, varn::chassis);
    const auto unlit = varn::test::paintComponentToImage (fx, 4.0f, varn::chassis);
    varn::test::writeGalleryImage (lit, "menu-tab", "lit", 4.0f);
    varn::test::writeGalleryImage (unlit, "menu-tab", "unlit", 4.0f);
    // Lit: the accent chip fills it; unlit: a faint sheen over the chassis.
    EXPECT_EQ (lit.getPixelAt (6, lit.getHeight() / 2 + 10).getARGB(), varn::accent.getARGB());
    EXPECT_LT (varn::test::countChangedPixels (unlit, varn::chassis, 40), unlit.getWidth() * unlit.getHeight() / 3);
    EXPECT_FLOAT_EQ (varn::MenuTab::unlitSheen (false, false), 0.05f);
    EXPECT_FLOAT_EQ (varn::MenuTab::unlitSheen (true, false), 0.09f);
    EXPECT_FLOAT_EQ (varn::MenuTab::unlitSheen (true, true), 0.02f);
}
} // namespace
