#include "ui/editor/UndoHistory.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/DrawKit.h"
#include "ui/base/Fonts.h"
#include "ui/base/HideWatch.h"
#include "ui/base/OutsideNames.h"

#include <algorithm>
#include <utility>

namespace varn
{
namespace
{
const char* const undoIcon = "M4.5 2 1.8 4.8l2.7 2.7M2 4.8h6.2a3.6 3.6 0 0 1 0 7.2H5";
const char* const redoIcon = "M9.5 2l2.7 2.8-2.7 2.7M12 4.8H5.8a3.6 3.6 0 0 0 0 7.2H9";

// The parameter values into the tree, so the open transaction records them.
void flushParameterValues (PALIXAudioProcessor& p)
{
    p.absorbForeignParameterValues();
    p.parameters.copyState();
}
} // namespace

// ---- the chips --------------------------------------------------------------------------------
NativeEditor::HistoryChip::HistoryChip() : juce::TextButton (juce::String()) { setChamfer (*this, -1.0); }
NativeEditor::HistoryChip::~HistoryChip() { stopTimer(); }

void NativeEditor::HistoryChip::mouseDown (const juce::MouseEvent& e)
{
    stopTimer();
    suppressNextClick = false;
    // A disabled chip has nothing to step or to list: no press of any button acts.
    if (! isEnabled())
        return;
    if (e.mods.isPopupMenu())
    {
        suppressNextClick = true;
        if (onHistory)
            onHistory();
        return;
    }
    juce::TextButton::mouseDown (e);
    startTimer (holdMs);
}

void NativeEditor::HistoryChip::timerCallback()
{
    stopTimer();
    auto* parent = getParentComponent();
    if (isDown() && isEnabled() && parent != nullptr && parent->isShowing())
    {
        suppressNextClick = true;
        if (onHistory)
            onHistory();
    }
}

void NativeEditor::HistoryChip::mouseUp (const juce::MouseEvent& e)
{
    stopTimer();
    juce::TextButton::mouseUp (e);
}

void NativeEditor::HistoryChip::clicked (const juce::ModifierKeys& modifiers)
{
    const bool suppressed = suppressNextClick;
    suppressNextClick = false;
    if (suppressed || modifiers.isRightButtonDown())
        return;
    if (onStep)
        onStep();
}

void NativeEditor::HistoryChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    paintKeyCap (g, getLocalBounds().toFloat(), down && enabled, highlighted && enabled);
    auto icon = svgIconPath (isRedo ? redoIcon : undoIcon);
    icon.applyTransform (juce::AffineTransform::scale (13.0f / 14.0f)
                             .translated (static_cast<float> (getWidth()) / 2.0f - 6.5f,
                                          static_cast<float> (getHeight()) / 2.0f - 6.5f));
    const juce::Colour colour = ! enabled ? mutedText : (down ? ink : offCaption);
    strokePathEmbossed (g, icon, 1.4f, colour);
}

// ---- the editor's part ------------------------------------------------------------------------
void NativeEditor::installUndoHistory()
{
    undoClockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    undoChip = std::make_unique<HistoryChip>();
    redoChip = std::make_unique<HistoryChip>();
    redoChip->isRedo = true;
    undoChip->onStep = [this] { stepHistory (false); };
    redoChip->onStep = [this] { stepHistory (true); };
    undoChip->onHistory = [this] { showHistoryMenu (false); };
    redoChip->onHistory = [this] { showHistoryMenu (true); };
    undoChip->setTooltip (toPlatformWording (juce::String::fromUTF8 (
        "UNDO \xe2\x80\x94 step back (\xe2\x8c\x98Z); hold or right-click for the history, pick a step to jump back to it")));
    redoChip->setTooltip (toPlatformWording (juce::String::fromUTF8 (
        "REDO \xe2\x80\x94 step forward (\xe2\x87\xa7\xe2\x8c\x98Z); hold or right-click for the history, pick a step to "
        "jump forward to it")));
    content.addAndMakeVisible (*undoChip);
    content.addAndMakeVisible (*redoChip);

    undoTracker = std::make_unique<UndoGestureTracker> (*this);
    // On the editor itself: the pop-overs (the glide curve, the pickers) are its children beside
    // the content, and their presses and drags hold a step open as much as the content's do.
    addMouseListener (undoTracker.get(), true);
    processorRef.undoManager.addChangeListener (this);
    updateHistoryChips();
    startTimer (undohistory::timerMs);
}

void NativeEditor::removeUndoHistory()
{
    stopTimer();
    processorRef.undoManager.removeChangeListener (this);
    removeMouseListener (undoTracker.get());
    undoChip->onStep = nullptr;
    undoChip->onHistory = nullptr;
    redoChip->onStep = nullptr;
    redoChip->onHistory = nullptr;
}

juce::MouseListener& NativeEditor::getUndoTracker() noexcept { return *undoTracker; }

bool NativeEditor::isUndoIdle()
{
    return ! store.isGestureOpen() && mainPage.getFmMatrix().getEzView().getController().gestureOperator() < 0;
}

void NativeEditor::updateHistoryChips()
{
    // A step that only a host value opened is no edit: it neither lights UNDO nor hides REDO.
    processorRef.dropForeignOnlyStep();
    undoChip->setEnabled (processorRef.undoManager.canUndo());
    redoChip->setEnabled (processorRef.undoManager.canRedo());
}

void NativeEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateHistoryChips();
    // An undo or redo whose sound was refused stayed where it was; the user reads why here.
    if (const auto notice = processorRef.undoManager.takeRefusalNotice(); notice.isNotEmpty())
        feedback.showToast (notice);
}

juce::PopupMenu NativeEditor::buildHistoryMenu (bool redo)
{
    // The newest step with its final name, one the tree has not flushed yet too.
    processorRef.takeInNewestEdit();
    const auto undos = processorRef.undoManager.getUndoDescriptions();
    const auto redos = processorRef.undoManager.getRedoDescriptions();
    historySizes = { undos.size(), redos.size() };
    const auto& list = redo ? redos : undos;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addSectionHeader (redo ? "REDO HISTORY" : "UNDO HISTORY");
    menu.addItem (undohistory::currentStateId, "CURRENT STATE", true, true);
    const int n = list.size();
    for (int i = 1; i <= std::min (n, undohistory::maxListed); ++i)
        // A step's name may hold a name from a file (a preset's, a chord's): drawn on one line.
        menu.addItem (i, list[i - 1].isEmpty() ? juce::String ("Edit") : outsidenames::markControls (list[i - 1]));
    if (n > undohistory::maxListed)
        menu.addItem (undohistory::overflowId,
                      "+ " + juce::String (n - undohistory::maxListed) + (redo ? " LATER STEPS" : " OLDER STEPS"), false,
                      false);
    return menu;
}

void NativeEditor::showHistoryMenu (bool redo)
{
    auto menu = buildHistoryMenu (redo);
    const auto sizes = historySizes;
    juce::Component::SafePointer<NativeEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (redo ? redoChip.get() : undoChip.get()),
                        [safe, redo, sizes] (int result)
                        {
                            if (safe != nullptr)
                                safe->applyHistoryChoice (result, redo, sizes[0], sizes[1]);
                        });
}

void NativeEditor::applyHistoryChoice (int itemId, bool redo, int undoCount, int redoCount)
{
    if (itemId < 1 || itemId > undohistory::maxListed)
        return;
    auto& um = processorRef.undoManager;
    processorRef.takeInNewestEdit();
    if (um.getUndoDescriptions().size() != undoCount || um.getRedoDescriptions().size() != redoCount)
        return;
    for (int i = 0; i < itemId; ++i)
    {
        if (redo ? ! um.canRedo() : ! um.canUndo())
            break;
        if (! (redo ? um.redoInFxScope() : um.undoInFxScope()))
            break;
    }
    fxPage.rereadUnitModels();
    updateHistoryChips();
}

void NativeEditor::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    dragPictures.erase (std::remove_if (dragPictures.begin(), dragPictures.end(),
                                        [] (const auto& picture) { return picture == nullptr; }),
                        dragPictures.end());
    // The framework has just added the drag's picture, which stays on top, as the last child.
    if (const int n = getNumChildComponents(); n > 0)
        if (auto* picture = getChildComponent (n - 1); picture != &content && picture->isAlwaysOnTop())
            dragPictures.emplace_back (picture);
}

bool NativeEditor::cancelRunningDrags()
{
    bool cancelled = false;
    // A drop takes its picture out of the editor at once; the framework deletes it a little later.
    for (auto picture : std::exchange (dragPictures, {}))
        if (picture != nullptr && picture->getParentComponent() == this)
        {
            // Escape is the framework's own way to call a drag off: the picture goes back and is
            // deleted, the target under it hears the drag leave, and nothing is dropped.
            picture->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            cancelled = true;
        }
    return cancelled;
}

bool NativeEditor::endHeldPresses()
{
    const bool dragsCancelled = cancelRunningDrags();
    if (HideWatch::endEveryPress (*this) == 0 && ! dragsCancelled)
        return false;
    // The drag's readout goes with it, and its parameter values close as a step of their own.
    feedback.endPressHint();
    palix::commitParameterStep (processorRef.parameters);
    return true;
}

bool NativeEditor::stepHistory (bool redo)
{
    endHeldPresses();
    auto& um = processorRef.undoManager;
    const bool moved = redo ? um.redoInFxScope() : um.undoInFxScope();
    fxPage.rereadUnitModels();
    updateHistoryChips();
    return moved;
}

void NativeEditor::timerCallback()
{
    const double now = undoClockMs();
    const bool calm = now - lastMouseActivityMs >= undohistory::calmMs;
    if (mouseHeld && calm && ! juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        mouseHeld = false;
    if (! mouseHeld && calm && processorRef.undoManager.getNumActionsInCurrentTransaction() > 0 && isUndoIdle())
        processorRef.undoManager.beginUnnamedTransaction();
    updateHistoryChips();
}

// ---- gestures ---------------------------------------------------------------------------------
void NativeEditor::UndoGestureTracker::mouseEnter (const juce::MouseEvent&)
{
    if (! editor.mouseHeld && editor.isUndoIdle())
        flushParameterValues (editor.processorRef);
}

void NativeEditor::UndoGestureTracker::mouseDown (const juce::MouseEvent&)
{
    editor.mouseHeld = true;
    editor.lastMouseActivityMs = editor.undoClockMs();
    if (editor.isUndoIdle())
        editor.processorRef.undoManager.beginUnnamedTransaction();
}

void NativeEditor::UndoGestureTracker::mouseDrag (const juce::MouseEvent&)
{
    editor.lastMouseActivityMs = editor.undoClockMs();
}

void NativeEditor::UndoGestureTracker::mouseUp (const juce::MouseEvent&)
{
    editor.mouseHeld = false;
    editor.lastMouseActivityMs = editor.undoClockMs();
    if (editor.isUndoIdle())
        palix::commitParameterStep (editor.processorRef.parameters);
    editor.updateHistoryChips();
}

void NativeEditor::UndoGestureTracker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    const double previous = editor.lastWheelMs;
    const double now = editor.undoClockMs();
    editor.lastMouseActivityMs = now;
    editor.lastWheelMs = now;
    if (! editor.isUndoIdle())
        return;
    if (now - previous >= wheelBurstGapMs)
        editor.processorRef.undoManager.beginUnnamedTransaction();
    flushParameterValues (editor.processorRef);
}
} // namespace varn
