// The small actions that connect the editor's panels with each other and with the processor.
// The panels do not know each other: each offers callbacks, and these fill them. A panel that
// has not joined the window yet is reached through the editor's PanelLinks hooks.
#include "ui/editor/NativeEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/base/ModAssignStore.h"

namespace varn
{
void NativeEditor::installProcessorCallbacks()
{
    processor.onMidiLearnChanged = [this] (const juce::String&, int)
    {
        ++learnGeneration;
        if (links.settingsRefreshMidiMap)
            links.settingsRefreshMidiMap();
        repaint();
    };
    // The store follows the processor's rows: every edit, undo and state load reports here,
    // and a row the processor refused never lingers in the store.
    processor.onModRowsChanged = [this] { store.pullFromProcessor(); };
    // A spectrum the processor changed itself (undo, redo, a load) replaces the section's copy.
    processor.onSpectrumChanged = [this] (int)
    {
        auto& harmonics = mainPage.getHarmonicSection();
        harmonics.clearPushPending();
        harmonics.pullHarmonics();
    };
    processor.onVoicingChanged = [this]
    {
        if (auto* voicing = mainPage.getHarmonicSection().getVoicingPanel())
            voicing->refreshDisplay();
    };
    processor.onModCurveChanged = [this] (int)
    {
        if (links.modColumnReloadCurves)
            links.modColumnReloadCurves();
    };
    processor.onMacroNamesChanged = [this]
    {
        if (links.modColumnRefreshMacroNames)
            links.modColumnRefreshMacroNames();
        if (links.matrixRefreshSourceNames)
            links.matrixRefreshSourceNames();
    };
}

void NativeEditor::clearProcessorCallbacks()
{
    processor.onMidiLearnChanged = nullptr;
    processor.onModRowsChanged = nullptr;
    processor.onSpectrumChanged = nullptr;
    processor.onVoicingChanged = nullptr;
    processor.onModCurveChanged = nullptr;
    processor.onMacroNamesChanged = nullptr;
}

juce::String NativeEditor::matrixSourceName (int source) const
{
    constexpr int firstMacro = 16, lastMacro = 23;
    if (source >= firstMacro && source <= lastMacro)
        return processor.getMacroDisplayName (source - firstMacro);
    return modSourceName (source);
}

void NativeEditor::followOperatorSelection (int op)
{
    const int o = juce::jlimit (0, 3, op);
    if (links.modColumnFollowOperator)
        links.modColumnFollowOperator (o);
    if (links.processorSelectOperator)
        links.processorSelectOperator (o);
    if (links.filterSelectOperator)
        links.filterSelectOperator (o);
    if (links.fxDockSelectOperator)
        links.fxDockSelectOperator (op);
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
    if (links.matrixScrollToSource)
        links.matrixScrollToSource (source);
}

void NativeEditor::hoverHighlight (int node)
{
    const int op = node >= 0 && node <= 3 ? node : -1;
    const int filter = node == 4 ? 0 : (node == 5 ? 1 : -1);
    if (links.filterHighlight)
        links.filterHighlight (op, filter);
}

void NativeEditor::openNode (int node)
{
    auto next = panes;
    if (node >= 0 && node <= 3)
    {
        next.paneL = 0;
        next.paneFull = 0;
        mainPage.getFmMatrix().setSelectedOp (node);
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

    if (next.paneL != panes.paneL || next.paneR != panes.paneR || next.paneFull != panes.paneFull
        || next.paneMatFull != panes.paneMatFull)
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
    // The bar's own bookkeeping (the last tool asked for, the count, a block on its pickers).
    const bool allowed = ! links.keyboardNoteToolRequested || links.keyboardNoteToolRequested (kind);
    if (kind == 0)
    {
        keyboardBar.showArpPicker (anchor, area);
        return;
    }
    if (! allowed)
        return;
    if (kind == 1)
    {
        keyboardBar.reloadUserChords();
        keyboardBar.showPicker (keyboardBar.makeChordPicker(),
                                anchor != nullptr ? *anchor : keyboardBar.getChordReadout(), area);
        return;
    }
    keyboardBar.reloadUserScales();
    keyboardBar.showPicker (keyboardBar.makeScalePicker(), anchor != nullptr ? *anchor : keyboardBar.getScaleChip(),
                            area);
}
} // namespace varn
