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
protected:
    // Every panel's idea of the selected operator.
    std::vector<int> selectedEverywhere (NativeEditor& ed) const
    {
        return { ed.getMainPage().getSelectedOperator(), ed.getModSection().getEnvelopeOsc(),
                 proc->editorOpEnvShown.load(), ed.getFilterSection().getFocusOsc(),
                 ed.getFxPage().dock().selectedOperator };
    }
};

TEST_F (PanelWiring, ALearnedControllerShowsAtOnce)
{
    auto& ed = open();
    auto& sheet = ed.getSystemPage();
    const auto rowsBefore = sheet.getMidiMapList().getRows().size();
    const int generation = ed.getLearnGeneration();

    proc->assignCcById (20, "op.A.level", false); // reports through the learn callback
    EXPECT_EQ (ed.getLearnGeneration(), generation + 1);
    EXPECT_EQ (ed.getMidiMapRevision(), generation + 1);
    EXPECT_EQ (sheet.getMidiMapList().getRows().size(), rowsBefore + 1);

    proc->unlearnParameter ("op.A.level");
    EXPECT_EQ (ed.getLearnGeneration(), generation + 2);
    EXPECT_EQ (sheet.getMidiMapList().getRows().size(), rowsBefore);
}

// A closed editor leaves no callback in the processor, so a state load and a block played
// afterwards reach nothing of it (the sanitizer build finds any that does).
TEST_F (PanelWiring, ClosingLeavesNoCallbackBehind)
{
    juce::MemoryBlock state;
    proc->getStateInformation (state);
    auto& ed = open();
    ed.setSettingsOpen (true);
    ed.setPanes ({ 1, 1, 0, false }, true);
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
    proc->assignCcById (21, "op.B.level", false);
    proc->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    proc->processBlock (buffer, midi);
    varn::test::deliverPendingMessages();
    proc->releaseResources();

    // A second editor on the same processor gets its own callbacks, and leaves none either.
    open();
    EXPECT_TRUE (proc->onModRowsChanged);
    editor.reset();
    EXPECT_FALSE (proc->onModRowsChanged);
}

TEST_F (PanelWiring, MacroSourcesAreNamedByTheProcessor)
{
    auto& ed = open();
    EXPECT_EQ (ed.matrixSourceName (18), proc->getMacroDisplayName (2));
    EXPECT_EQ (ed.matrixSourceName (16), "M1");
    EXPECT_EQ (ed.matrixSourceName (23), "M8");
    EXPECT_EQ (ed.matrixSourceName (5), varn::modSourceName (5));
}

TEST_F (PanelWiring, AnOperatorSelectionReachesEveryPanel)
{
    auto& ed = open();
    EXPECT_EQ (selectedEverywhere (ed), (std::vector<int> { 0, 0, 0, 0, 0 }));

    ed.getMainPage().getFmMatrix().setSelectedOp (2);
    EXPECT_EQ (selectedEverywhere (ed), (std::vector<int> { 2, 2, 2, 2, 2 }));
    // The column's ENV1 tab now stands for operator C's envelope.
    auto& envTab = ed.getModSection().getTab (4);
    EXPECT_EQ (envTab.sourceIndex, varn::modSource::env1A + 2);
    EXPECT_EQ (envTab.extraText, "C");
    EXPECT_EQ (ed.getFxPage().dock().chips[0]->source, varn::modSource::env1A + 2);

    ed.followOperatorSelection (7);
    EXPECT_EQ (ed.getModSection().getEnvelopeOsc(), 3);
    EXPECT_EQ (ed.getFxPage().dock().selectedOperator, 3);

    // A press on a control of operator B selects B across the panels; other ids nothing.
    ed.selectOperatorForParameter ("op.B.tune");
    EXPECT_EQ (selectedEverywhere (ed), (std::vector<int> { 1, 1, 1, 1, 1 }));
    ed.selectOperatorForParameter ("master.vol");
    EXPECT_EQ (selectedEverywhere (ed), (std::vector<int> { 1, 1, 1, 1, 1 }));

    // The ROUTE graph's operator nodes select the same way.
    ed.getRoutePage().graph.onSelectOsc (3);
    EXPECT_EQ (selectedEverywhere (ed), (std::vector<int> { 3, 3, 3, 3, 3 }));
}

TEST_F (PanelWiring, OpenInRouteShowsTheMatrix)
{
    auto& ed = open();
    ed.setPanes ({ 2, 0, 1, false }, true);
    ed.getModSection().openInRouteCallback (6);
    EXPECT_EQ (ed.getPanes().paneR, 1);
    EXPECT_EQ (ed.getPanes().paneFull, 0);
    EXPECT_EQ (ed.getPanes().paneL, 2);
    EXPECT_EQ (proc->getPaneLayout().paneR, 1);
    EXPECT_TRUE (ed.getRoutePage().isVisible());
    EXPECT_TRUE (ed.getRoutePage().showMatrix);
}

TEST_F (PanelWiring, OpeningANodeShowsItsPage)
{
    auto& ed = open();
    auto& graph = ed.getRoutePage().graph;
    // A filter node from the expanded FX page: MODS on the right, FX compact, FILTER02.
    ed.setPanes ({ 2, 1, 1, true }, true);
    graph.onOpenNode (5);
    EXPECT_EQ (ed.getPanes().paneL, 2);
    EXPECT_EQ (ed.getPanes().paneR, 0);
    EXPECT_EQ (ed.getPanes().paneFull, 0);
    EXPECT_TRUE (ed.getPanes().paneMatFull); // the matrix height is kept for later
    EXPECT_EQ (ed.getFilterSection().getSelectedFilter(), 1);
    EXPECT_FALSE (ed.getFxPage().multiView);

    // A stack node: the FX page in the left column with that stack in its single view.
    ed.setPanes ({ 0, 0, 0, false }, true);
    graph.onOpenNode (7);
    EXPECT_EQ (ed.getPanes().paneL, 2);
    EXPECT_EQ (ed.getFxPage().shownStack, 1);

    // An operator node: OSC, and the operator selected everywhere.
    graph.onOpenNode (2);
    EXPECT_EQ (ed.getPanes().paneL, 0);
    EXPECT_EQ (selectedEverywhere (ed), (std::vector<int> { 2, 2, 2, 2, 2 }));

    const auto before = ed.getPanes();
    graph.onOpenNode (9);
    graph.onOpenNode (-1);
    EXPECT_FALSE (palix::paneLayoutsDiffer (ed.getPanes(), before));
}

TEST_F (PanelWiring, HoverHighlightsOperatorsAndFilters)
{
    auto& ed = open();
    auto& filters = ed.getFilterSection();
    auto& graph = ed.getRoutePage().graph;
    struct Case
    {
        int node, op;
        bool tab1, tab2;
    };
    for (const auto& c : { Case { 2, 2, false, false }, Case { 4, -1, true, false }, Case { 5, -1, false, true },
                           Case { 7, -1, false, false }, Case { 0, 0, false, false }, Case { -1, -1, false, false } })
    {
        graph.onHover (c.node);
        EXPECT_EQ (filters.getHighlightedOsc(), c.op) << c.node;
        EXPECT_EQ (filters.getTab (0).highlighted, c.tab1) << c.node;
        EXPECT_EQ (filters.getTab (1).highlighted, c.tab2) << c.node;
    }
}

// A sound replaced as a whole by the header (a preset, the init sound, A / B) reaches the
// store and the panels even when the processor said nothing of its rows.
TEST_F (PanelWiring, AReplacedSoundReachesThePanels)
{
    auto& ed = open();
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", 2);
    o->setProperty ("target", "master.vol");
    o->setProperty ("depth", 0.5);
    juce::Array<juce::var> rows { juce::var (o) };
    auto told = std::move (proc->onModRowsChanged);
    proc->onModRowsChanged = nullptr;
    ASSERT_TRUE (proc->setModAssignmentsFromVar (rows));
    proc->onModRowsChanged = std::move (told);
    ASSERT_TRUE (ed.getModAssignStore().getRows().empty());

    ed.followReplacedSound();
    EXPECT_EQ (ed.getModAssignStore().getRows().size(), 1u);
}

// A spectrum the processor changed and a sound the header replaced both bring the EZ view up to
// date with the parameters at once (its own refresh waits for the message loop); the advanced
// view leaves the EZ view alone.
TEST_F (PanelWiring, TheEzViewFollowsTheProcessorAtOnce)
{
    auto& ed = open();
    auto& fm = ed.getMainPage().getFmMatrix();
    auto& ez = fm.getEzView();
    fm.setEzMode (true);
    auto* out = proc->parameters.getParameter ("out.A");
    ASSERT_NE (out, nullptr);
    const auto setOut = [out] (float v) { out->setValueNotifyingHost (out->convertTo0to1 (v)); };

    setOut (0.25f); // no message delivered: the view has not seen it
    proc->onSpectrumChanged (-1);
    EXPECT_FLOAT_EQ (ez.getRouting().out[0], 0.25f);
    setOut (0.6f);
    ed.followReplacedSound();
    EXPECT_FLOAT_EQ (ez.getRouting().out[0], 0.6f);

    fm.setEzMode (false);
    setOut (0.1f);
    proc->onSpectrumChanged (-1);
    ed.followReplacedSound();
    EXPECT_FALSE (ez.isActive());
    EXPECT_FLOAT_EQ (ez.getRouting().out[0], 0.6f);
}
} // namespace
