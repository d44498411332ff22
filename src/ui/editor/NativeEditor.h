#pragma once

#include "processor/ModelStore.h"
#include "ui/base/ChromeCache.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/editor/DefaultLookScope.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/MainPage.h"
#include "ui/editor/MenuTab.h"
#include "ui/editor/SystemPage.h"
#include "ui/filter/FilterSection.h"
#include "ui/mod/ModSection.h"
#include "ui/route/RoutePage.h"
#include "ui/fx/page/FxPage.h"
#include "ui/keys/KeyboardBar.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

// The plug-in's editor window. It lays out one design of 1129 x 728 pixels in its one child,
// the content, and scales the content as a whole to the window width; the window keeps the
// design's aspect between half and double its size, by the host or by the corner grip. It
// decides what the two columns show (the pane state, kept in the processor so it is saved
// with the host project), answers the window's shortcuts, takes a dropped Operator preset and
// holds the shared default look while it is open. Message thread only.
namespace varn
{
using PaneState = palix::PaneLayout;

class NativeEditor : public juce::AudioProcessorEditor,
                     public juce::DragAndDropContainer,
                     public juce::FileDragAndDropTarget,
                     public ModAssignHost,
                     public juce::Timer,
                     public juce::ChangeListener
{
public:
    explicit NativeEditor (PALIXAudioProcessor& processor);
    ~NativeEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // A drag and drop of a panel starts: its picture is kept, so an undo key can call it off.
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;

    // ---- what the panels below find by walking up their parents ---------------------------
    // The modulation-assignment rows of every panel, filled from the processor.
    ModAssignStore& getModAssignStore() override { return store; }
    // The processor the editor was made for.
    PALIXAudioProcessor& getProcessor() override { return processorRef; }
    // Knobs re-read their MIDI-learn marks when it changes.
    int getMidiMapRevision() override { return learnGeneration; }

    // A modulation source dropped on a control: its operator becomes the selected one.
    void focusParameter (const juce::String& parameterId) override { selectOperatorForParameter (parameterId); }

    // Selects the operator a parameter id belongs to (A to D) across the panels; other ids
    // select nothing.
    void selectOperatorForParameter (const juce::String& parameterId);

    // Sanitises and applies a pane state; with storeInProcessor it is kept for the project.
    void setPanes (PaneState state, bool storeInProcessor);
    const PaneState& getPanes() const noexcept { return panes; }
    // Shows, hides and arranges the pages for the current pane state.
    void applyPanes();
    // Places every child at design size.
    void layoutChildren();

    // The window size of a UI scale, and the current scale (width / 1129).
    void setUiScale (float scale);
    float currentUiScale() const noexcept;

    // The call a dropped Operator preset goes through (replaced by tests).
    std::function<void (const juce::File&)> startOperatorImport;

    // ---- window-wide helpers ----------------------------------------------------------------
    // Opens or closes the settings sheet over the dimmed window.
    void setSettingsOpen (bool open);
    bool isSettingsOpen() const noexcept { return settingsOpen; }
    // Makes the tooltip window follow the processor's tooltip-delay index (4 = no tooltips).
    void applyTooltipSettings();
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    int getTipDelayMs() const noexcept { return tipDelayMs; }
    // Recomputes and repaints the keyboard-focus ring.
    void updateFocusRing();
    // The parameter id behind a pressed control (its own or a parent's below stop), or empty.
    static juce::String findPressedParameterId (const juce::Component* pressed, const juce::Component* stop);

    // ---- actions between the panels ---------------------------------------------------------
    // An operator was selected somewhere: every panel follows it.
    void followOperatorSelection (int op);
    // Brings the matrix into view and scrolls to the first row of the source.
    void showSourceInMatrix (int source);
    // The pointer is over a node of the signal-chain graph (-1 = none).
    void hoverHighlight (int node);
    // A node of the signal-chain graph was opened: 0..3 operators, 4..5 filters, 6..8 stacks.
    void openNode (int node);
    // A block of the MIDI chain asked for its picker: 0 arpeggiator, 1 chords, 2 scales.
    void openNoteTool (int kind, juce::Component* anchor, juce::Rectangle<int> area);
    // The name the matrix shows for a modulation source (macros by their display name).
    juce::String matrixSourceName (int source) const;
    // The store, the harmonic section and the modulation column follow a sound the header
    // replaced as a whole (a preset, the init sound, A / B).
    void followReplacedSound();

    int getLearnGeneration() const noexcept { return learnGeneration; }

    // ---- the parts, for the panels' wiring and the tests ----------------------------------
    class ContentComp : public juce::Component, public ChromeHostOwner
    {
    public:
        ContentComp();
        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        ChromeHost& getChromeHost() override { return chrome; }

        // The wells of the static chrome, in content coordinates; a change invalidates the cache.
        void setWells (std::vector<juce::Rectangle<int>> newWells);
        const std::vector<juce::Rectangle<int>>& getWells() const noexcept { return wells; }

        // The static chrome: background gradient, header plate, wells and keyboard bed, each
        // drawn only where it meets the clip region.
        void paintStaticChrome (juce::Graphics& g) const;

    private:
        std::vector<juce::Rectangle<int>> wells;
        ChromeHost chrome;
    };

    // One of the two layout chevrons beside the FX and the MATRIX tab.
    class FxChevron : public juce::TextButton
    {
    public:
        FxChevron();
        ~FxChevron() override;
        bool keyPressed (const juce::KeyPress& key) override;
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

        bool expanded = false; // the mode is on: the arrow leads back
        bool active = false;   // applies to the current page: drawn lit
        bool vertical = false; // the matrix-height chevron (up / down)
    };

    // The ring around the focused control once the user works with Tab.
    class FocusRing : public juce::Component, public juce::FocusChangeListener
    {
    public:
        explicit FocusRing (NativeEditor& owner);
        ~FocusRing() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void globalFocusChanged (juce::Component* focused) override;

        bool armed = false;
        juce::Rectangle<int> ring;
        float ringChamfer = 0.0f;

    private:
        NativeEditor& editor;
    };

    // The dimming layer that carries the settings sheet.
    class SettingsOverlay : public juce::Component
    {
    public:
        SettingsOverlay();
        ~SettingsOverlay() override;
        void mouseDown (const juce::MouseEvent& e) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;

        std::function<void()> onDismiss;
        std::function<bool (juce::Point<int>)> passThrough;
    };

    // Any press selects the operator of the pressed control.
    class OpPressSelect : public juce::MouseListener
    {
    public:
        explicit OpPressSelect (NativeEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        NativeEditor& editor;
    };

    // A press outside a marked text field takes the keyboard focus from it.
    class FieldFocusReleaser : public juce::MouseListener
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
    };

    ContentComp& getContent() noexcept { return content; }
    MainPage& getMainPage() noexcept { return mainPage; }
    FxPage& getFxPage() noexcept { return fxPage; }
    RoutePage& getRoutePage() noexcept { return routePage; }
    ModSection& getModSection() noexcept { return modSection; }
    FilterSection& getFilterSection() noexcept { return filterSection; }
    juce::Component& getHeader() noexcept { return header; }
    HeaderBar& getHeaderBar() noexcept { return header; }
    juce::Component& getKeyboardBar() noexcept { return keyboardBar; }
    KeyboardBar& getKeyboard() noexcept { return keyboardBar; }
    MenuTab& getLeftTab (int i) noexcept { return leftTabs[static_cast<size_t> (i)]; }
    MenuTab& getRightTab (int i) noexcept { return rightTabs[static_cast<size_t> (i)]; }
    juce::OpenGLContext& getGlContext() noexcept { return glContext; }
    FxChevron& getFxChevron() noexcept { return fxChevron; }
    FxChevron& getMatrixChevron() noexcept { return matrixChevron; }
    FocusRing& getFocusRing() noexcept { return focusRing; }
    SettingsOverlay& getSettingsOverlay() noexcept { return settingsOverlay; }
    SystemPage& getSystemPage() noexcept { return systemPage; }
    // The header's SETTINGS chip: it opens and closes the sheet, and its clicks pass the
    // overlay (the editor hands it the header's chip when it is built).
    void attachSettingsChip (juce::Button* chip);
    FeedbackLayer& getFeedback() noexcept { return feedback; }

    // ---- the undo history (UndoHistory.cpp) -------------------------------------------------
    class HistoryChip;
    class UndoGestureTracker;
    HistoryChip& getUndoChip() noexcept { return *undoChip; }
    HistoryChip& getRedoChip() noexcept { return *redoChip; }
    juce::MouseListener& getUndoTracker() noexcept;
    void updateHistoryChips();
    juce::PopupMenu buildHistoryMenu (bool redo);
    void showHistoryMenu (bool redo);
    // A history menu's result, with the history sizes it was built from.
    void applyHistoryChoice (int itemId, bool redo, int undoCount, int redoCount);
    // One step back (redo false) or forward through the history, as the keys, the chips and
    // the toast's UNDO take it; false when nothing moved. The undo and the redo never act
    // under a held drag: it ends first, as its release would (endHeldPresses), so an undo
    // takes back the drag itself. The panels that keep a copy of a model read it again after.
    bool stepHistory (bool redo);
    // Ends every press still held on a control of the editor, and the readout of its drag;
    // a drag and drop running from the editor is called off, as Escape calls it off (nothing
    // is dropped). True when something was held.
    bool endHeldPresses();
    // True while no control keeps an undo step of its own open (an assignment being dragged,
    // a level of the EZ FM view).
    bool isUndoIdle();
    const std::array<int, 2>& getHistorySizes() const noexcept { return historySizes; }
    // The clock of the gesture rules (replaced by tests).
    std::function<double()> undoClockMs;
    bool mouseHeld = false;
    double lastMouseActivityMs = -1e12, lastWheelMs = -1e12;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The pane value of each left tab in the order OSC, FX, ROUTE.
    static constexpr std::array<int, 3> leftTabPane { 0, 2, 1 };

private:
    void sizeInitially();
    // Puts a window size off the size rule right, once the resize that gave it is over.
    void followSizeRule();
    void installTabs();
    void installChevrons();
    void installWindowHelpers();
    void installSettingsSheet();
    void clearSettingsSheet();
    // The panels' callbacks and the processor's model-change callbacks (PanelWiring.cpp);
    // each is cleared again before the panels go.
    void installPanelCallbacks();
    void clearPanelCallbacks();
    void installProcessorCallbacks();
    void clearProcessorCallbacks();
    void installUndoHistory();
    void removeUndoHistory();
    void applyChevron (FxChevron& chevron, bool active, bool expanded, const char* caption, const char* title,
                       const char* help);
    bool isOverSettingsChip (juce::Point<int> p) const;

    // Calls off every drag and drop still running; true when one was.
    bool cancelRunningDrags();

    // The processor as its own type (the base's `processor` is the same object).
    PALIXAudioProcessor& processorRef;
    // The pictures of the drags and drops started here, which the framework adds to the editor
    // as its last child when a drag starts and deletes when it ends.
    std::vector<juce::Component::SafePointer<juce::Component>> dragPictures;
    editor::WindowSizeRule sizeRule;
    DefaultLookScope::Hold sharedLook;
    VarnLookAndFeel look;
    juce::OpenGLContext glContext;
    ContentComp content;
    ModAssignStore store;
    MainPage mainPage;
    FxPage fxPage { processorRef };
    RoutePage routePage { processorRef.parameters, store };
    SystemPage systemPage { processorRef };
    SettingsOverlay settingsOverlay;
    OpPressSelect opPressSelect { *this };
    FocusRing focusRing { *this };
    FeedbackLayer feedback;
    ModSection modSection { processorRef };
    FilterSection filterSection { processorRef };
    HeaderBar header { processorRef, [this] { followReplacedSound(); } };
    KeyboardBar keyboardBar { processorRef };
    std::array<MenuTab, 3> leftTabs;
    std::array<MenuTab, 2> rightTabs;
    FxChevron fxChevron, matrixChevron;
    PaneState panes;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    int tipDelayMs = 150;
    std::unique_ptr<juce::ParameterAttachment> tooltipsAttachment;
    bool settingsOpen = false;
    int lastTipDelayIndex = 2;
    int learnGeneration = 1;
    std::unique_ptr<HistoryChip> undoChip, redoChip;
    std::unique_ptr<UndoGestureTracker> undoTracker;
    std::array<int, 2> historySizes { -1, -1 };
    FieldFocusReleaser fieldFocusReleaser;
    juce::Button* settingsChip = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeEditor)
};
} // namespace varn
