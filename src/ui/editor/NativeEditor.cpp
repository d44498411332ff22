/*
 * Builds the editor window, switches what its two columns show, and routes shortcuts and file
 * drops. A tab click edits a copy of the pane state; setPanes() normalises it, stores it in the
 * processor on request and closes the settings sheet; applyPanes() then turns it into visibility,
 * wells, tab lights, chevrons and, through layoutChildren(), bounds. The children are placed in
 * fixed design coordinates, and resized() scales the content that holds them with one transform.
 * Window size and pane layout are kept in the processor, where the constructor reads them back.
 * The destructor unhooks listeners and callbacks before the members they point to are destroyed.
 */
#include "ui/editor/NativeEditor.h"

#include "params/ParameterHelp.h"
#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "platform/WindowSystem.h"
#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"
#include "ui/base/KnobFace.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/OutsideNames.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/ImportAlert.h"
#include "ui/editor/UndoHistory.h"

namespace varn
{
namespace
{
struct TabText
{
    // Doubles as the tab's label and as the first part of its tooltip.
    const char* caption;
    // Holds UTF-8 text with dashes and arrows, so it has to pass through utf8() before it becomes
    // a juce::String.
    const char* help;
};

// In the order the tabs stand: OSC, FX, ROUTE; then MODS, MATRIX.
const TabText leftTabTexts[] = {
    { "OSC", "LEFT column: the oscillators — harmonics, tuning, the EZ / ADV FM matrix and osc settings" },
    { "FX", "LEFT column: the FX pool in stacks S1 / S2 / S3 (EXPAND = all three stacks side by side with the mod dock)" },
    { "ROUTE", "LEFT column: the signal chain — osc → filters → FX stacks → out; drag the cables to re-route" },
};
// The position in this table is the paneR value itself (0 MODS, 1 MATRIX); the left tabs go
// through leftTabPane instead.
const TabText rightTabTexts[] = {
    { "MODS", "RIGHT column: the full mod + filter panels — sources, LFO / ENV editors, macros, assignments and both filters; drag a source onto any knob" },
    { "MATRIX", "RIGHT column: the mod matrix — every assignment as a row" },
};

// The plain juce::String constructor takes a const char* as ASCII and would garble the dashes and
// arrows of the help texts.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Exactly these modifiers (mouse buttons aside).
bool hasExactly (const juce::KeyPress& key, int modifierFlags)
{
    // Mouse-button flags stay out of the mask, so a shortcut still matches while a button is held.
    // Where JUCE makes command and ctrl the same flag, the union simply contains it once.
    constexpr int keyboardFlags = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                  | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
    // Equality, not a bit test: command + shift + Z fails the check for command alone, so it
    // reaches the redo branch instead of undoing.
    return (key.getModifiers().getRawFlags() & keyboardFlags) == modifierFlags;
}

// The letter must be passed in lower case, since only the key's side is folded: key code 'Z'
// becomes 'z' and matches, whichever case the platform reports.
bool isLetter (const juce::KeyPress& key, juce::juce_wchar letter)
{
    return juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode())) == letter;
}

// Reads the pair that resized() writes, which is how a newly opened editor gets the size of the
// previous one.
juce::Point<int> storedEditorSize (const PALIXAudioProcessor& p)
{
    return { p.editorW.load(), p.editorH.load() };
}
} // namespace

// ---- the content ------------------------------------------------------------------------------
NativeEditor::ContentComp::ContentComp()
    : chrome (*this, [this] (juce::Graphics& g) { paintStaticChrome (g); }, chassisLo)
{
    // Opaque promises JUCE that paint() covers the whole area. The gradient in paintStaticChrome()
    // spans the full design size, the same bounds resized() gives the content.
    setOpaque (true);
}

// Goes through the chrome cache, which calls paintStaticChrome() by way of the lambda given in the
// constructor.
void NativeEditor::ContentComp::paint (juce::Graphics& g) { chrome.paint (g); }

// JUCE calls this after the children have painted, so the memo lasts for one pass over the content
// and is dropped at its end.
void NativeEditor::ContentComp::paintOverChildren (juce::Graphics&) { resetImageTypeMemo(); }

// The comparison is by order as well as by value: the same rectangles in another order count as a
// change.
void NativeEditor::ContentComp::setWells (std::vector<juce::Rectangle<int>> newWells)
{
    // applyPanes() hands over a list on each run, often an unchanged one; returning here keeps the
    // cached picture.
    if (newWells == wells)
        return;
    wells = std::move (newWells);
    // Both calls are needed: repaint() alone would show the cached picture with the old wells.
    chrome.invalidate();
    repaint();
}

void NativeEditor::ContentComp::paintStaticChrome (juce::Graphics& g) const
{
    using namespace editor;
    fillVerticalGradient (g, juce::Rectangle<float> (0.0f, 0.0f, designWidth, designHeight),
                          { { 0.0f, chassisTop }, { 0.4f, chassis }, { 1.0f, chassisLo } });

    // The literal spans x 8 to 1121 and y 8 to 46. It has to cover all that the plate paints, so
    // moving rects::header means changing it too, or partial repaints leave the plate out.
    if (g.clipRegionIntersects ({ 8, 8, 1113, 38 }))
        paintPanelPlate (g, rects::header.toFloat(), 12.0f, 34.0f);

    for (const auto& r : wells)
    {
        // The margin of 2 pixels catches clips that touch just the rim: the well at 10, 54 of 400
        // x 156 is tested as x 8 to 412, y 52 to 212.
        if (! g.clipRegionIntersects (r.expanded (2)))
            continue;
        // The oscillator well under the harmonic section meets it closely: small cuts, and
        // only at the top left.
        const bool underHarmonics = r.getY() == 220;
        // The 220 above ties this to the lower well that applyPanes() adds for the OSC page; move
        // one and the other must follow. That well gets 8. The 400 x 156 well above it has a
        // shorter side of 156, not below 120, and gets 16.
        const float chamfer = underHarmonics ? 8.0f : (std::min (r.getWidth(), r.getHeight()) < 120 ? 12.0f : 16.0f);
        paintChamferedWell (g, r.toFloat(), chamfer, ! underHarmonics);
    }

    if (g.clipRegionIntersects ({ 8, 636, 1113, 84 }))
        paintChamferedWell (g, rects::keyboardBar.toFloat(), 12.0f, true);
}

// ---- construction -----------------------------------------------------------------------------
NativeEditor::NativeEditor (PALIXAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p), store (p), mainPage (p)
{
    // Before the editor opens any window: where no window manager has made them, the window
    // system's own atoms are missing, and every menu, tooltip or alert then draws an X error
    // that can stop the message thread and the OpenGL render thread for good.
    palix::platform::completeWindowManagerAtoms();
    store.pullFromProcessor();
    // Drops reach the header through this function object rather than directly, so filesDropped()
    // works with whatever is installed here.
    startOperatorImport = [this] (const juce::File& file) { header.importOperatorPreset (file); };

    setLookAndFeel (&look);
    addAndMakeVisible (content);

    content.addAndMakeVisible (mainPage);
    // Added hidden: applyPanes() at the end of the constructor decides whether this page and the
    // route page show. Children added later lie in front of earlier ones.
    content.addChildComponent (fxPage);
    content.addChildComponent (routePage);
    content.addAndMakeVisible (modSection);
    content.addAndMakeVisible (filterSection);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (keyboardBar);
    installTabs();
    installChevrons();
    installUndoHistory();
    installWindowHelpers();
    // Toasts and drag hints over everything else, as large as the content.
    feedback.attachTo (content);
    feedback.onUndo = [this] { stepHistory (false); };
    installSettingsSheet();

    setWantsKeyboardFocus (true);

    installPanelCallbacks();
    installProcessorCallbacks();

    // setSize() runs resized() at once, and layoutChildren() dereferences both history chips
    // there, so the install calls above have to come first.
    sizeInitially();

    // Set before attachTo(), so the context starts with them: it draws when something asks for a
    // repaint, not in a constant loop.
    glContext.setContinuousRepainting (false);
    glContext.setImageCacheSize (editor::glImageCacheBytes);
    glContext.attachTo (*this);

    // The size rule (the limits and the design's aspect) is the window's own size check.
    setConstrainer (&sizeRule);
    // The first flag lets the host resize the window, the second adds the corner grip.
    setResizable (true, true);

    auto stored = processorRef.getPaneLayout();
    palix::normalisePaneLayout (stored);
    panes = stored;
    // Applied directly instead of through setPanes(), so opening an editor writes nothing back to
    // the processor. It also repeats the layout, because sizeInitially() ran with the default
    // panes.
    applyPanes();
}

void NativeEditor::installTabs()
{
    for (size_t i = 0; i < leftTabs.size(); ++i)
    {
        auto& tab = leftTabs[i];
        tab.setButtonText (leftTabTexts[i].caption);
        tab.setTooltip (joinWithTipSeparator (leftTabTexts[i].caption, utf8 (leftTabTexts[i].help)));
        // Captured by value, as the loop variable is gone when the click comes. Tab 1 (FX) yields
        // paneL 2 and tab 2 (ROUTE) yields paneL 1.
        const int value = leftTabPane[i];
        tab.onClick = [this, value]
        {
            // Copied at click time, so fields the tab does not set, such as paneMatFull, keep
            // their current value.
            auto next = panes;
            next.paneL = value;
            // A tab click leaves the full-width FX layout, even a click on the FX tab itself.
            next.paneFull = 0;
            setPanes (next, true);
        };
        content.addAndMakeVisible (tab);
    }
    for (size_t i = 0; i < rightTabs.size(); ++i)
    {
        auto& tab = rightTabs[i];
        tab.setButtonText (rightTabTexts[i].caption);
        tab.setTooltip (joinWithTipSeparator (rightTabTexts[i].caption, utf8 (rightTabTexts[i].help)));
        const int value = static_cast<int> (i);
        tab.onClick = [this, value]
        {
            auto next = panes;
            next.paneR = value;
            // The right column is hidden while the FX page spans the window, so choosing a right
            // tab has to end that layout for its page to appear.
            next.paneFull = 0;
            setPanes (next, true);
        };
        content.addAndMakeVisible (tab);
    }
}

void NativeEditor::sizeInitially()
{
    const auto stored = storedEditorSize (processorRef);
    const auto size = editor::initialEditorSize (stored.x, stored.y);
    setSize (size.x, size.y);
}

NativeEditor::~NativeEditor()
{
    // An alert of this editor must not outlive it (it uses the editor's look).
    dismissAlertsOwnedBy (*this);
    clearSettingsSheet();
    tooltipsAttachment.reset();
    tooltipWindow.reset();
    // These three listeners are members declared after the content and so destroyed before it;
    // left registered, the content would hold dangling pointers.
    content.removeMouseListener (&opPressSelect);
    content.removeMouseListener (&focusRing);
    content.removeMouseListener (&fieldFocusReleaser);
    removeUndoHistory();
    feedback.onUndo = nullptr;
    feedback.detach();
    // Detaching ends the context's rendering, so the image caches are emptied below with no frame
    // of it still drawing from them.
    glContext.detach();
    clearKnobImageCache();
    clearUiCaches();
    clearProcessorCallbacks();
    clearPanelCallbacks();
    for (auto& tab : leftTabs)
        tab.onClick = nullptr;
    for (auto& tab : rightTabs)
        tab.onClick = nullptr;
    // The component holds a bare pointer to look, a member that is destroyed before the base
    // class, so the pointer is cleared first.
    setLookAndFeel (nullptr);
}

// ---- painting and size ------------------------------------------------------------------------
void NativeEditor::paint (juce::Graphics& g) { g.fillAll (chassisLo); }

// The scale comes from the width alone: 2258 pixels over 1129 gives 2.0. The content keeps its
// design bounds, so no child needs to know the scale.
void NativeEditor::resized()
{
    const float s = static_cast<float> (getWidth()) / static_cast<float> (editor::designWidth);
    content.setTransform (juce::AffineTransform::scale (s));
    content.setBounds (0, 0, editor::designWidth, editor::designHeight);
    layoutChildren();
    focusRing.setBounds (0, 0, editor::designWidth, editor::designHeight);
    systemPage.refreshUiScaleSelection();
    // Stored before the size rule is checked; if the size is then corrected, the second resized()
    // overwrites these values.
    processorRef.editorW.store (getWidth());
    processorRef.editorH.store (getHeight());
    followSizeRule();
}

void NativeEditor::followSizeRule()
{
    // A host's check of a size keeps every size within the limits (editor::WindowSizeRule), so a
    // host may give the window a size off the rule. It is put right once the host's resize is
    // over: the window takes the largest size of the rule inside it, and the host follows the
    // plug-in's own resize as it does for a UI SCALE choice.
    if (editor::followsSizeRule (getWidth(), getHeight()))
        return;
    // The editor may be closed before the message arrives, hence the SafePointer instead of a bare
    // this.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<NativeEditor> (this)]
    {
        if (auto* self = safe.getComponent())
        {
            // Measured again here, since more resizes may have come in between. If several calls
            // were queued, the later ones find the size already right and do nothing.
            const auto size = editor::sizeWithin (self->getWidth(), self->getHeight());
            if (size.x != self->getWidth() || size.y != self->getHeight())
                self->setSize (size.x, size.y);
        }
    });
}

void NativeEditor::layoutChildren()
{
    using namespace editor;
    // Header controls are children of the content, not of the header, so their positions are
    // offset by the header's origin.
    const auto h = rects::header.getPosition();
    header.setBounds (rects::header);
    leftTabs[0].setBounds (h.x + 7, h.y + 8, 38, 18);
    leftTabs[1].setBounds (h.x + 47, h.y + 8, 32, 18);
    // Sits between its tab and the next: FX ends at 79, the chevron covers 81 to 95 and ROUTE
    // starts at 97, with 2 pixels between neighbours.
    fxChevron.setBounds (h.x + 81, h.y + 8, 14, 18);
    leftTabs[2].setBounds (h.x + 97, h.y + 8, 48, 18);
    rightTabs[0].setBounds (h.x + 970, h.y + 8, 42, 18);
    rightTabs[1].setBounds (h.x + 1014, h.y + 8, 38, 18);
    matrixChevron.setBounds (h.x + 1054, h.y + 8, 14, 18);
    undoChip->setBounds (h.x + 712, h.y + 4, 26, 26);
    redoChip->setBounds (h.x + 742, h.y + 4, 26, 26);
    settingsOverlay.setBounds (rects::settingsOverlay);
    systemPage.setBounds (rects::settingsSheet);

    mainPage.setBounds (rects::leftColumn);
    fxPage.setBounds (panes.paneFull == 1 ? rects::wideColumns : rects::leftColumn);

    // The same condition as in applyPanes(); the two must agree, or the matrix is shown in bounds
    // meant for another layout.
    const bool matrixShown = panes.paneR == 1 && panes.paneFull != 1;
    // One page draws both the chain and the matrix, so its bounds depend on which it shows: both
    // take the wide area, the matrix alone takes the right column or just the MODS area, and the
    // chain alone takes the left column. The filter section was added later and lies in front
    // where they overlap.
    if (panes.paneL == 1)
        routePage.setBounds (matrixShown ? rects::wideColumns : rects::leftColumn);
    else if (matrixShown)
        routePage.setBounds (panes.paneMatFull ? rects::rightColumn : rects::modSection);
    else
        routePage.setBounds (rects::leftColumn);

    modSection.setBounds (rects::modSection);
    filterSection.setBounds (rects::filterSection);
    keyboardBar.setBounds (rects::keyboardBar);
}

void NativeEditor::setUiScale (float scale)
{
    // Only the window size is set; the transform, the layout and the stored size follow from
    // resized().
    const auto size = editor::editorSizeForScale (scale);
    setSize (size.x, size.y);
}

float NativeEditor::currentUiScale() const noexcept
{
    return static_cast<float> (getWidth()) / static_cast<float> (editor::designWidth);
}

// ---- the columns ------------------------------------------------------------------------------
void NativeEditor::setPanes (PaneState state, bool storeInProcessor)
{
    // Normalised before it is kept, so panes and the processor receive the same cleaned state.
    palix::normalisePaneLayout (state);
    panes = state;
    if (storeInProcessor)
    {
        auto stored = state;
        processorRef.setPaneLayout (stored);
    }
    // Applies to each pane change, also one that is not stored: the sheet would otherwise cover
    // the page just chosen.
    setSettingsOpen (false);
    applyPanes();
}

void NativeEditor::applyPanes()
{
    // The full-width FX layout wins over the right column: with paneFull 1 the matrix counts as
    // not shown even if paneR is 1. With paneL 2, paneFull 0, paneR 1 and paneMatFull 0, the FX
    // page stands left, the matrix top right and the filters below it.
    const bool fxFull = panes.paneFull == 1;
    const bool matrixShown = panes.paneR == 1 && ! fxFull;
    const bool matrixTopOnly = matrixShown && ! panes.paneMatFull;

    mainPage.setVisible (panes.paneL == 0);
    fxPage.setVisible (panes.paneL == 2);
    if (fxPage.multiView != fxFull)
    {
        fxPage.multiView = fxFull; // all three stacks side by side exactly in the full-width layout
        fxPage.applyStackViewMode();
    }
    // The route page lays itself out again for a new view only.
    const bool showChain = panes.paneL == 1, compact = ! panes.paneMatFull;
    // Compactness is updated here as well, so a change of both view and height costs one layout
    // pass; the branch below handles a change of height alone.
    if (routePage.showChain != showChain || routePage.showMatrix != matrixShown)
    {
        routePage.showChain = showChain;
        routePage.showMatrix = matrixShown;
        routePage.compactMatrix = compact;
        routePage.resized();
        invalidateChrome (routePage);
        routePage.repaint();
    }
    else if (routePage.compactMatrix != compact)
    {
        routePage.compactMatrix = compact;
        routePage.resized();
        routePage.repaint();
    }
    // Visible for either of its two views, so it can stand in the right column while another page
    // fills the left.
    routePage.setVisible (panes.paneL == 1 || matrixShown);
    modSection.setVisible (! fxFull && panes.paneR == 0);
    filterSection.setVisible (! fxFull && (panes.paneR == 0 || matrixTopOnly));
    updateModDropSliderTimers (mainPage);

    std::vector<juce::Rectangle<int>> wells;
    if (fxFull)
    {
        wells.push_back (editor::rects::wideColumns);
    }
    else
    {
        if (panes.paneL == 0)
        {
            // Two wells with a gap of 10 pixels: the first ends at y 210 and the second runs from
            // 220 to 628.
            wells.push_back ({ 10, 54, 400, 156 });
            wells.push_back ({ 10, 220, 400, 408 });
        }
        else
        {
            wells.push_back (editor::rects::leftColumn);
        }
        if (panes.paneR == 0 || matrixTopOnly)
        {
            wells.push_back (editor::rects::modSection);
            wells.push_back (editor::rects::filterSection);
        }
        else
        {
            wells.push_back (editor::rects::rightColumn);
        }
    }
    content.setWells (std::move (wells));

    // Without dontSendNotification a changed toggle state would count as a click, run the tab's
    // onClick and re-enter setPanes().
    for (size_t i = 0; i < leftTabs.size(); ++i)
        leftTabs[i].setToggleState (panes.paneL == leftTabPane[i], juce::dontSendNotification);
    rightTabs[0].setToggleState (panes.paneR == 0 && ! fxFull, juce::dontSendNotification);
    rightTabs[1].setToggleState (panes.paneR == 1 && ! fxFull, juce::dontSendNotification);
    // The header lights the tab of each group that shows (none on the right while the FX
    // page spans both columns).
    const int left = panes.paneL == 2 ? 1 : (panes.paneL == 1 ? 2 : 0);
    const int right = fxFull ? -1 : panes.paneR;
    if (left != header.activeLeftTab || right != header.activeRightTab)
    {
        header.activeLeftTab = left;
        header.activeRightTab = right;
        // In header coordinates, with room around the controls: the left group covers x 7 to 145
        // and this strip runs from -8 to 157; the right group covers 970 to 1068 and its strip 955
        // to 1083.
        header.repaint (-8, -9, 165, 52);
        header.repaint (955, -9, 128, 52);
    }

    {
        const bool active = panes.paneL == 2;
        const bool expanded = active && fxFull;
        if (! active)
            applyChevron (fxChevron, false, false, "EXPAND", "FX LAYOUT",
                          "pick FX in the header first: this chevron then EXPANDS the FX page to the full window "
                          "(FX pool + all three stacks side by side) and COLLAPSES it back");
        else if (expanded)
            applyChevron (fxChevron, true, true, "COLLAPSE", "COLLAPSE FX",
                          "back to the compact FX page: one stack at a time in the left column, the right column "
                          "comes back (view setting, saved with the session)");
        else
            applyChevron (fxChevron, true, false, "EXPAND", "EXPAND FX",
                          "show the FX page full window: the FX pool and all three stacks side by side with the "
                          "mod dock, the right column is hidden (view setting, saved with the session)");
    }
    {
        // False while the FX page is expanded, so the matrix chevron goes dim then, even with
        // paneR still at 1.
        const bool active = matrixShown;
        const bool expanded = active && panes.paneMatFull;
        if (! active)
            applyChevron (matrixChevron, false, false, "EXPAND", "MATRIX HEIGHT",
                          "pick MATRIX in the header first: this arrow then shows the matrix at FULL height (the "
                          "whole right column) and REDUCES it back");
        else if (expanded)
            applyChevron (matrixChevron, true, true, "REDUCE", "REDUCE HEIGHT",
                          "back to the reduced matrix: it replaces only the MODS section at the top, the filters "
                          "stay in view below (view setting, saved with the session)");
        else
            applyChevron (matrixChevron, true, false, "EXPAND", "SHOW FULL HEIGHT",
                          "show the matrix over the whole right column, the filters are hidden (view setting, "
                          "saved with the session)");
    }

    // A pane change leaves the window size alone, so resized() does not run and the new bounds
    // have to be set here.
    layoutChildren();
}

void NativeEditor::selectOperatorForParameter (const juce::String& parameterId)
{
    const int op = operatorIndexOfId (parameterId);
    if (op >= 0 && op <= 3)
        mainPage.selectOperator (op);
}

// ---- keys and drops ---------------------------------------------------------------------------
bool NativeEditor::keyPressed (const juce::KeyPress& key)
{
    using juce::ModifierKeys;
    // Only arms the ring. The key is not consumed, so it falls through to the final return false
    // and focus still moves.
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! focusRing.armed)
    {
        focusRing.armed = true;
        updateFocusRing();
    }
    // Undo and redo act on the processor's history wherever the focus is, and are used up
    // even when there is nothing to undo.
    if (isLetter (key, 'z') && hasExactly (key, ModifierKeys::commandModifier))
    {
        stepHistory (false);
        return true;
    }
    if ((isLetter (key, 'z') && hasExactly (key, ModifierKeys::commandModifier | ModifierKeys::shiftModifier))
        || (isLetter (key, 'y') && hasExactly (key, ModifierKeys::commandModifier)))
    {
        stepHistory (true);
        return true;
    }
    // Tested ahead of the modal and text-field checks, so Escape closes an open sheet even when
    // one of its fields has the focus. With the sheet closed, the key passes on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && settingsOpen
        && (key.getModifiers().getRawFlags()
            & (ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier)) == 0)
    {
        setSettingsOpen (false);
        return true;
    }
    // The preset keys leave open menus, alerts and text fields alone.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return false;
    // Climbs the parents because the focus may lie on a child inside a text editor rather than on
    // the editor itself.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        for (auto* c = focused; c != nullptr; c = c->getParentComponent())
            if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
                return false;
    if (isLetter (key, 's') && hasExactly (key, ModifierKeys::commandModifier))
    {
        header.saveAction();
        return true;
    }
    if ((key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey))
        && hasExactly (key, ModifierKeys::commandModifier))
    {
        header.stepPreset (key.isKeyCode (juce::KeyPress::leftKey) ? -1 : 1);
        return true;
    }
    // Every other key goes on (to the framework's focus traversal for Tab).
    return false;
}

// Has no side effects, as it is asked during a drag and again by filesDropped().
bool NativeEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    // One preset whose name is not UTF-8 is taken too, to be refused with the reason; no file is
    // made of such a name.
    if (files.size() == 1 && ! palix::platform::isOutsideTextUtf8 (files[0]))
        return outsidenames::hasExtension (files[0], "adv;adg");
    return isOperatorPresetDrop (files);
}

void NativeEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // Checked again at the drop, since a modal window may have opened meanwhile. Calling an empty
    // std::function would throw, hence the second test.
    if (! isInterestedInFileDrag (files) || ! startOperatorImport)
        return;
    // Has to come before any juce::File is made from the name; the same test in
    // isInterestedInFileDrag() let it through just to be refused here.
    if (! palix::platform::isOutsideTextUtf8 (files[0]))
    {
        refuseOperatorPresetName (header, files[0]);
        return;
    }
    juce::String refusal;
    const auto file = palix::platform::fileFromOutsidePath (files[0], &refusal);
    // An empty File means the path was turned down; refusal then carries the reason into the
    // message.
    if (file == juce::File())
    {
        refuseOperatorPresetPath (header, files[0], refusal);
        return;
    }
    startOperatorImport (file);
}
} // namespace varn
