#pragma once

#include "processor/ModelStore.h"
#include "ui/base/ChromeCache.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/editor/DefaultLookScope.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/MainPage.h"
#include "ui/editor/MenuTab.h"
#include "ui/editor/Placeholder.h"
#include "ui/filter/FilterSection.h"
#include "ui/mod/ModSection.h"
#include "ui/route/RoutePage.h"
#include "ui/fx/FxPage.h"
#include "ui/keys/KeyboardBar.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <vector>

class PALIXAudioProcessor;

// The plug-in's editor window. It lays out one design of 1129 x 728 pixels in its one child,
// the content, and scales the content as a whole to the window width; the window keeps the
// design's aspect between half and double its size, by the host or by the corner grip. It
// decides what the two columns show (the pane state, kept in the processor so it is saved
// with the host project), answers the window's shortcuts, takes a dropped Operator preset and
// holds the shared default look while it is open. Panels that are not built yet sit at their
// rectangles as placeholders. Message thread only.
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

    // ---- what the panels below find by walking up their parents ---------------------------
    // The modulation-assignment rows of every panel, filled from the processor.
    ModAssignStore& getModAssignStore() override { return store; }
    // The processor the editor was made for.
    PALIXAudioProcessor& getProcessor() override { return processor; }
    // Knobs re-read their MIDI-learn marks when it changes.
    int getMidiMapRevision() override { return learnGeneration; }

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

    ContentComp& getContent() noexcept { return content; }
    MainPage& getMainPage() noexcept { return mainPage; }
    juce::Component& getFxPage() noexcept { return fxPage; }
    RoutePage& getRoutePage() noexcept { return routePage; }
    juce::Component& getModSection() noexcept { return modSection; }
    juce::Component& getFilterSection() noexcept { return filterSection; }
    juce::Component& getHeader() noexcept { return header; }
    HeaderBar& getHeaderBar() noexcept { return header; }
    juce::Component& getKeyboardBar() noexcept { return keyboardBar; }
    MenuTab& getLeftTab (int i) noexcept { return leftTabs[static_cast<size_t> (i)]; }
    MenuTab& getRightTab (int i) noexcept { return rightTabs[static_cast<size_t> (i)]; }
    juce::OpenGLContext& getGlContext() noexcept { return glContext; }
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
    void installTabs();
    void installRoutePage();
    // The graph asked to open a node: an osc, a filter or an FX stack.
    void openRouteNode (int node);
    // A block of the ROUTE page's MIDI chain was clicked: stage 0 ARP, 1 CHORD, 2 SCALE.
    void openChainStage (int stage, juce::Component* anchor, juce::Rectangle<int> area);
    void installUndoHistory();
    void removeUndoHistory();

    PALIXAudioProcessor& processor;
    DefaultLookScope::Hold sharedLook;
    VarnLookAndFeel look;
    juce::OpenGLContext glContext;
    ContentComp content;
    ModAssignStore store;
    MainPage mainPage;
    FxPage fxPage { processor };
    RoutePage routePage { processor.parameters, store };
    FeedbackLayer feedback;
    ModSection modSection { processor };
    FilterSection filterSection { processor };
    HeaderBar header { processor, [this] { store.pullFromProcessor(); } };
    KeyboardBar keyboardBar { processor };
    std::array<MenuTab, 3> leftTabs;
    std::array<MenuTab, 2> rightTabs;
    PaneState panes;
    int learnGeneration = 1;
    std::unique_ptr<HistoryChip> undoChip, redoChip;
    std::unique_ptr<UndoGestureTracker> undoTracker;
    std::array<int, 2> historySizes { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeEditor)
};
} // namespace varn
