// The actions between the panels and the processor's model-change callbacks: what each one
// reaches, and that a closed editor leaves none of them behind.
#include "EditorFixture.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using varn::NativeEditor;
using varn::test::EditorFixture;

class PanelWiring : public EditorFixture
{
};

TEST_F (PanelWiring, ProcessorCallbacksReachTheirPanels)
{
    auto& ed = open();
    int midiMaps = 0, curves = 0, macroNames = 0, matrixNames = 0;
    ed.links.settingsRefreshMidiMap = [&] { ++midiMaps; };
    ed.links.modColumnReloadCurves = [&] { ++curves; };
    ed.links.modColumnRefreshMacroNames = [&] { ++macroNames; };
    ed.links.matrixRefreshSourceNames = [&] { ++matrixNames; };

    const int generation = ed.getLearnGeneration();
    proc->onMidiLearnChanged ("op.A.level", 20);
    EXPECT_EQ (ed.getLearnGeneration(), generation + 1);
    EXPECT_EQ (ed.getMidiMapRevision(), generation + 1);
    proc->onSpectrumChanged (-1);
    proc->onVoicingChanged();
    proc->onModCurveChanged (2);
    proc->onMacroNamesChanged();
    EXPECT_EQ ((std::vector<int> { midiMaps, curves, macroNames, matrixNames }), (std::vector<int> { 1, 1, 1, 1 }));
}

// A closed editor leaves no callback in the processor, so a state load and a block played
// afterwards reach nothing of it.
TEST_F (PanelWiring, ClosingLeavesNoCallbackBehind)
{
    juce::MemoryBlock state;
    proc->getStateInformation (state);
    open();
    editor.reset();

    EXPECT_FALSE (proc->onMidiLearnChanged);
    EXPECT_FALSE (proc->onModRowsChanged);
    EXPECT_FALSE (proc->onSpectrumChanged);
    EXPECT_FALSE (proc->onVoicingChanged);
    EXPECT_FALSE (proc->onModCurveChanged);
    EXPECT_FALSE (proc->onMacroNamesChanged);
    EXPECT_FALSE (proc->onFxLayoutChanged);
    EXPECT_FALSE (proc->onArpPatternChanged);
    EXPECT_FALSE (proc->onMidiProcessed);
    EXPECT_FALSE (proc->onBlockRendered);
    EXPECT_FALSE (proc->onGaterChanged);
    EXPECT_FALSE (proc->onResonatorChanged);
    EXPECT_FALSE (proc->onDynCurveChanged);
    EXPECT_FALSE (proc->onEqBandsChanged);

    proc->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    proc->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    proc->processBlock (buffer, midi);
    varn::test::deliverPendingMessages();
    proc->releaseResources();
}

TEST_F (PanelWiring, MacroSourcesAreNamedByTheProcessor)
{
    auto& ed = open();
    EXPECT_EQ (ed.matrixSourceName (18), proc->getMacroDisplayName (2));
    EXPECT_EQ (ed.matrixSourceName (16), "M1");
    EXPECT_EQ (ed.matrixSourceName (5), varn::modSourceName (5));
}

TEST_F (PanelWiring, AnOperatorSelectionReachesEveryPanel)
{
    auto& ed = open();
    std::vector<int> mod, processor, filter, dock;
    ed.links.modColumnFollowOperator = [&] (int o) { mod.push_back (o); };
    ed.links.processorSelectOperator = [&] (int o) { processor.push_back (o); };
    ed.links.filterSelectOperator = [&] (int o) { filter.push_back (o); };
    ed.links.fxDockSelectOperator = [&] (int o) { dock.push_back (o); };

    ed.getMainPage().getFmMatrix().setSelectedOp (2);
    EXPECT_EQ (mod, std::vector<int> { 2 });
    EXPECT_EQ (processor, std::vector<int> { 2 });
    EXPECT_EQ (filter, std::vector<int> { 2 });
    EXPECT_EQ (dock, std::vector<int> { 2 });

    ed.followOperatorSelection (7);
    EXPECT_EQ (mod.back(), 3);
    EXPECT_EQ (dock.back(), 7); // the dock clamps for itself

    // A press on a control of operator B selects B across the panels.
    ed.selectOperatorForParameter ("op.B.tune");
    EXPECT_EQ (ed.getMainPage().getSelectedOperator(), 1);
    EXPECT_EQ (mod.back(), 1);
}

TEST_F (PanelWiring, OpenInRouteShowsTheMatrix)
{
    auto& ed = open();
    ed.setPanes ({ 2, 0, 1, false }, true);
    std::vector<int> scrolled;
    ed.links.matrixScrollToSource = [&] (int s) { scrolled.push_back (s); };
    ed.showSourceInMatrix (6);
    EXPECT_EQ (ed.getPanes().paneR, 1);
    EXPECT_EQ (ed.getPanes().paneFull, 0);
    EXPECT_EQ (ed.getPanes().paneL, 2);
    EXPECT_EQ (proc->getPaneLayout().paneR, 1);
    EXPECT_EQ (scrolled, std::vector<int> { 6 });
}

TEST_F (PanelWiring, OpeningANodeShowsItsPage)
{
    auto& ed = open();
    // A filter node from the expanded FX page: MODS on the right, FX compact, FILTER02.
    ed.setPanes ({ 2, 1, 1, false }, true);
    ed.openNode (5);
    EXPECT_EQ (ed.getPanes().paneL, 2);
    EXPECT_EQ (ed.getPanes().paneR, 0);
    EXPECT_EQ (ed.getPanes().paneFull, 0);
    EXPECT_EQ (dynamic_cast<varn::FilterSection&> (ed.getFilterSection()).getSelectedFilter(), 1);

    // A stack node: the FX page in the left column with that stack in its single view.
    ed.setPanes ({ 0, 0, 0, false }, true);
    ed.openNode (7);
    EXPECT_EQ (ed.getPanes().paneL, 2);
    EXPECT_EQ (dynamic_cast<varn::FxPage&> (ed.getFxPage()).shownStack, 1);

    // An operator node: OSC and the operator selected.
    ed.openNode (2);
    EXPECT_EQ (ed.getPanes().paneL, 0);
    EXPECT_EQ (ed.getMainPage().getFmMatrix().getSelectedOp(), 2);

    const auto before = ed.getPanes();
    ed.openNode (9);
    ed.openNode (-1);
    EXPECT_EQ (ed.getPanes().paneL, before.paneL);
    EXPECT_EQ (ed.getPanes().paneR, before.paneR);
}

TEST_F (PanelWiring, HoverHighlightsOperatorsAndFilters)
{
    auto& ed = open();
    std::vector<std::pair<int, int>> told;
    ed.links.filterHighlight = [&] (int op, int filter) { told.emplace_back (op, filter); };
    for (int node : { 2, 4, 5, 7, -1 })
        ed.hoverHighlight (node);
    EXPECT_EQ (told, (std::vector<std::pair<int, int>> { { 2, -1 }, { -1, 0 }, { -1, 1 }, { -1, -1 }, { -1, -1 } }));
}

TEST_F (PanelWiring, NoteToolsOpenOnTheKeyboardBar)
{
    auto& ed = open();
    std::vector<int> asked;
    bool blocked = false;
    ed.links.keyboardNoteToolRequested = [&] (int kind)
    {
        asked.push_back (kind);
        return ! blocked;
    };
    auto& bar = ed.getKeyboard();
    ed.openNoteTool (0, &bar.getChordReadout(), {});
    EXPECT_NE (bar.getOpenArpPicker(), nullptr);
    varn::test::deliverPendingMessages();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    varn::test::deliverPendingMessages();

    blocked = true;
    const int before = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    ed.openNoteTool (1, &bar.getChordReadout(), {});
    ed.openNoteTool (2, nullptr, {});
    varn::test::deliverPendingMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), before);
    EXPECT_EQ (asked, (std::vector<int> { 0, 1, 2 }));
}
} // namespace
