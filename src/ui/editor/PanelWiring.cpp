// The small actions that connect the editor's panels with each other and with the processor.
// The panels do not know each other: each offers callbacks, and the editor fills them here.
// Whatever is installed here is cleared here too, before any panel goes, so that nothing the
// processor or a panel calls later reaches a closed editor.
#include "ui/editor/NativeEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/OutsideNames.h"

namespace varn
{
namespace
{
constexpr int firstMacroSource = 16, lastMacroSource = 23;
}

// ---- the processor's model-change callbacks ---------------------------------------------------
void NativeEditor::installProcessorCallbacks()
{
    processorRef.onMidiLearnChanged = [this] (const juce::String&, int)
    {
        ++learnGeneration; // every knob re-reads its learn mark
        systemPage.refreshMidiMap();
        repaint();
    };
    // The store follows the processor's rows: every edit, undo and state load reports here,
    // and a row the processor refused never lingers in the store. The curve editors show
    // the rows' targets too.
    processorRef.onModRowsChanged = [this]
    {
        store.pullFromProcessor();
        modSection.reloadCurveEditors();
    };
    // A spectrum the processor changed itself (undo, redo, a load) replaces the section's copy.
    processorRef.onSpectrumChanged = [this] (int) { mainPage.refreshFromProcessor(); };
    processorRef.onVoicingChanged = [this]
    {
        if (auto* voicing = mainPage.getHarmonicSection().getVoicingPanel())
            voicing->refreshDisplay();
    };
    processorRef.onModCurveChanged = [this] (int) { modSection.reloadCurveEditors(); };
    processorRef.onMacroNamesChanged = [this]
    {
        modSection.getMacroColumn().refreshMacroNames (false);
        routePage.matrix.refreshSourceNames();
    };
}

void NativeEditor::clearProcessorCallbacks()
{
    processorRef.onMidiLearnChanged = nullptr;
    processorRef.onModRowsChanged = nullptr;
    processorRef.onSpectrumChanged = nullptr;
    processorRef.onVoicingChanged = nullptr;
    processorRef.onModCurveChanged = nullptr;
    processorRef.onMacroNamesChanged = nullptr;
}

void NativeEditor::followReplacedSound()
{
    store.pullFromProcessor();
    mainPage.refreshFromProcessor();
    modSection.reloadCurveEditors();
}

// ---- the panels' callbacks --------------------------------------------------------------------
void NativeEditor::installPanelCallbacks()
{
    mainPage.onOpSelected = [this] (int op) { followOperatorSelection (op); };
    modSection.openInRouteCallback = [this] (int source) { showSourceInMatrix (source); };

    routePage.graph.onHover = [this] (int node) { hoverHighlight (node); };
    routePage.graph.onSelectOsc = [this] (int op) { mainPage.selectOperator (juce::jlimit (0, 3, op)); };
    routePage.graph.onOpenNode = [this] (int node) { openNode (node); };
    routePage.onOpenStage = [this] (int kind, juce::Component* anchor, juce::Rectangle<int> area)
    {
        openNoteTool (kind, anchor, area);
    };
    routePage.matrix.sourceNameFor = [this] (int source) { return matrixSourceName (source); };
    routePage.matrix.refreshSourceNames();

    header.onWindowScale = [this] (float scale) { setUiScale (scale); };
    header.getWindowScale = [this] { return currentUiScale(); };
    systemPage.onScale = [this] (float scale) { setUiScale (scale); };
    systemPage.getScale = [this] { return currentUiScale(); };
}

void NativeEditor::clearPanelCallbacks()
{
    mainPage.onOpSelected = nullptr;
    modSection.openInRouteCallback = nullptr;
    routePage.graph.onHover = nullptr;
    routePage.graph.onSelectOsc = nullptr;
    routePage.graph.onOpenNode = nullptr;
    routePage.onOpenStage = nullptr;
    routePage.matrix.sourceNameFor = nullptr;
    header.onWindowScale = nullptr;
    header.getWindowScale = nullptr;
    systemPage.onScale = nullptr;
    systemPage.getScale = nullptr;
}

// ---- the actions ------------------------------------------------------------------------------
juce::String NativeEditor::matrixSourceName (int source) const
{
    if (source >= firstMacroSource && source <= lastMacroSource)
        return outsidenames::markControls (processorRef.getMacroDisplayName (source - firstMacroSource));
    return modSourceName (source);
}

void NativeEditor::followOperatorSelection (int op)
{
    const int o = juce::jlimit (0, 3, op);
    processorRef.editorOpEnvShown.store (o);
    // The column's ENV1 tab becomes that operator's envelope; it recounts and shows it.
    modSection.setEnvelopeOscillator (o);
    filterSection.setFocusOsc (o);
    fxPage.dock().setSelectedOperator (o);
}

void NativeEditor::showSourceInMatrix (int source)
{
    if (panes.paneR != 1 || panes.paneFull == 1)
    {
        auto next = panes;
        next.paneR = 1;
        next.paneFull = 0;
        setPanes (next, true);
    }
    auto& matrix = routePage.matrix;
    if (const int row = matrix.firstRowOfSource (source); row >= 0)
        matrix.scrollToRow (row);
}

void NativeEditor::hoverHighlight (int node)
{
    const int op = node >= 0 && node <= 3 ? node : -1;
    const int filter = node == 4 ? 0 : (node == 5 ? 1 : -1);
    filterSection.setHoverHighlight (op, filter);
}

void NativeEditor::openNode (int node)
{
    auto next = panes;
    if (node >= 0 && node <= 3)
    {
        next.paneL = 0;
        next.paneFull = 0;
        mainPage.selectOperator (node);
    }
    else if (node == 4 || node == 5)
    {
        next.paneR = 0;
        next.paneFull = 0;
    }
    else if (node >= 6 && node <= 8)
    {
        next.paneL = 2;
        next.paneFull = 0;
    }
    else
    {
        return;
    }

    if (palix::paneLayoutsDiffer (next, panes))
        setPanes (next, true);

    if (node == 4 || node == 5)
        filterSection.selectFilter (node - 4);
    if (node >= 6)
    {
        const int k = node - 6;
        fxPage.setFocusedStack (k);
        if (fxPage.shownStack != k)
        {
            fxPage.shownStack = k;
            fxPage.applyStackViewMode();
        }
        fxPage.setFocusedStack (k);
    }
}

void NativeEditor::openNoteTool (int kind, juce::Component* anchor, juce::Rectangle<int> area)
{
    // The chain's blocks open the very pickers of the keyboard bar, so a pick there behaves
    // (and is undone) exactly like one made from the bar.
    keyboardBar.lastChainTool = kind;
    if (kind == 0)
    {
        keyboardBar.showArpPicker (anchor, area);
        return;
    }
    ++keyboardBar.chainToolRequests;
    if (keyboardBar.pickersBlocked || anchor == nullptr)
        return;
    if (kind == 1)
    {
        keyboardBar.reloadUserChords();
        keyboardBar.showPicker (keyboardBar.makeChordPicker(), *anchor, area);
        return;
    }
    keyboardBar.reloadUserScales();
    keyboardBar.showPicker (keyboardBar.makeScalePicker(), *anchor, area);
}
} // namespace varn
