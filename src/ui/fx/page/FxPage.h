#pragma once

// The editor page of the FX rack: the 30 slots as unit strips in three stack columns, the
// palette band above them and the modulation dock below. Strips are built once, strip s bound
// to slot s for good; every refresh decides which strip is shown, in which stack and at which
// height. Display order is slot order: the occupied slots are cut into three consecutive runs
// by "fx.stackBound0" and "fx.stackBound1". Two views: three columns side by side (the dock
// shown) or one stack at a time with the headers as tabs. Message thread only.

#include "ui/base/TipRegions.h"
#include "ui/fx/page/FxModDock.h"
#include "ui/fx/page/FxPalette.h"
#include "ui/fx/strip/FxSlotStrip.h"
#include "ui/fx/page/FxStackParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
class FxPage : public juce::Component, public tips::Regions, private juce::Timer
{
public:
    static constexpr int numSlots = 30;
    static constexpr int numStacks = 3;

    explicit FxPage (PALIXAudioProcessor& processor);
    ~FxPage() override;

    struct FocusTap : public juce::MouseListener
    {
        std::function<void()> onDown;
        void mouseDown (const juce::MouseEvent&) override
        {
            if (onDown)
                onDown();
        }
    };

    struct ColViewport : public juce::Viewport
    {
        std::function<void()> onVisibleAreaChanged;
        void visibleAreaChanged (const juce::Rectangle<int>&) override
        {
            if (onVisibleAreaChanged)
                onVisibleAreaChanged();
        }
    };

    // The column's scrolled content; a drop target for unit and palette drags.
    struct ChainList : public juce::Component, public juce::DragAndDropTarget
    {
        ChainList (FxPage& p, int k) : page (p), stack (k) {}
        FxPage& page;
        const int stack;

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragMove (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;
        void paintOverChildren (juce::Graphics& g) override;
    };

    struct Column
    {
        explicit Column (FxPage& page, int k) : list (page, k), header (k), addRow (k) {}
        FocusTap tap;
        ColViewport viewport;
        ChainList list;
        StackHeader header;
        AddRow addRow;
        StackVeil veil;
    };

    // Set by the editor shell, then applyStackViewMode.
    bool multiView = false;
    int shownStack = 0;
    int focusedStack = 0;

    void applyStackViewMode();
    void setFocusedStack (int k);
    void assignStacks();
    void layoutStacks();
    // Stack power and the add menu.
    void toggleStackPower (int k);
    void showStackPowerMenu (int k);
    void showAddMenu (int k);
    juce::PopupMenu buildAddMenu() const;

    // The rack edits. Positions are insertion indices within a stack; anything above the
    // stack's unit count means its end.
    static constexpr int endOfStack = 0x100000;
    struct PendingInsert
    {
        int stack = -1;
        int position = 0;
    };
    struct StackLayout
    {
        std::vector<int> slots;
        int bound0 = 0, bound1 = 0;
        int start (int k) const { return k <= 0 ? 0 : (k == 1 ? bound0 : bound1); }
        int end (int k) const { return k <= 0 ? bound0 : (k == 1 ? bound1 : (int) slots.size()); }
    };
    struct SlotTarget
    {
        int slot = -1;
        int bound0 = 0, bound1 = 0;
    };
    bool addUnit (int type, int stack, int position);
    void moveUnit (int slot, int stack, int position);
    bool copyUnit (int source, int stack, int position);
    StackLayout stackLayout (int leaveOut) const;
    static SlotTarget insertionTarget (int slot, const StackLayout& layout, int stack, int index);
    SlotTarget moveTarget (int slot, int stack, int position) const;
    void applySlotMove (int from, int to, int bound0, int bound1);
    void revealSlot (int slot);
    static bool isCopyKeyDown();
    PendingInsert pendingInsert;

    // Drags over the stack columns: the insertion line where a drop would land.
    struct DropIndicator
    {
        int stack = -1;
        int position = 0;
        int lineY = 0;
        bool refused = false;
        bool atEnd = false;
        bool copy = false;
        bool operator== (const DropIndicator&) const = default;
    };
    struct DragScroller : public juce::Timer
    {
        explicit DragScroller (FxPage& p) : page (p) {}
        void timerCallback() override;
        FxPage& page;
    };
    struct CopyKeyPoller : public juce::Timer
    {
        explicit CopyKeyPoller (FxPage& p) : page (p) {}
        void timerCallback() override;
        FxPage& page;
    };
    void dragOverColumn (const juce::String& description, juce::Point<int> position, int stack);
    void dropOnColumn (const juce::String& description, juce::Point<int> position, int stack);
    void dragLeftColumn();
    DropIndicator computeDropIndicator (const juce::String& description, juce::Point<int> position, int stack) const;
    void setDropIndicator (const DropIndicator& line);
    juce::Rectangle<int> dropIndicatorBounds (const DropIndicator& line) const;
    void paintDropIndicator (juce::Graphics& g, int stack);
    DropIndicator dropLine;
    juce::String dragDescription;
    juce::Point<int> lastDragPosition;
    int dragStack = -1;
    bool dragCopyKey = false;
    int scrollStack = -1;
    DragScroller dragScroller { *this };
    CopyKeyPoller copyKeyPoller { *this };

    // The page refresh: bypass states, label rows, layout and the pool badge.
    void timerCallback() override;
    // Every strip reads its unit models again (gater steps, resonator, dynamics curve, EQ
    // bands) and redraws them where they changed: after an undo or a redo, whose parameter
    // steps move an EQ's selected band without a model callback.
    void rereadUnitModels();

    // The live feeds (the 16 ms feed tick while the page is on screen).
    struct FeedTimer : public juce::Timer
    {
        explicit FeedTimer (FxPage& p) : page (p) {}
        void timerCallback() override { page.pollFeeds (-1.0f); }
        FxPage& page;
    };

    // One feed tick; a negative dt is measured from the clock.
    void pollFeeds (float dt);
    void setFeedsActive (bool on);
    // Reads the faceplates folder again and lets every strip take its new look.
    void reloadFaceplates();
    // Shows a folder in the system's file browser (SHOW FACEPLATES FOLDER, EXPORT TEMPLATE).
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };
    bool feedsActive = false;
    std::array<std::array<float, 11>, numSlots> liveValues {};
    juce::int64 lastMeterSequence = -1;
    double lastTickMs = 0.0;
    FeedTimer feedTimer { *this };

    std::array<int, numSlots> stackOfSlot {};
    std::array<int, numStacks> unitCounts {};
    int firstFreeSlot = -1;
    bool poolFull = false;
    bool busy = false;

    FxSlotStrip& strip (int s) { return *strips[(size_t) s]; }
    Column& column (int k) { return *columns[(size_t) k]; }
    FxPalette& palette() { return paletteBand; }
    FxModDock& dock() { return modDock; }

    // Column k's left edge and width for the page's width; the column height Hc.
    int columnX (int k) const;
    int columnWidth (int k) const;
    int columnHeight() const { return std::max (getHeight() - 126, 0); }
    juce::Rectangle<int> poolBadgeRect() const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void visibilityChanged() override;
    void visitRegions (const Visitor& visit) override;

    void updateVeils();

private:
    void onTypeChosen (int slot, int type, bool byStrip);
    void duplicateUnit (int slot);
    void rackEditDone (int stack, int position, int fallbackSlot);
    int visualsLevelOf (int slot) const;
    bool wantsScope (const FxSlotStrip& strip) const;
    void takeScopeFrames (FxSlotStrip& strip, int sourceSlot);
    int columnTop() const { return multiView ? 96 : 122; }

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    std::array<std::unique_ptr<Column>, numStacks> columns;
    std::array<std::unique_ptr<FxSlotStrip>, numSlots> strips;
    FxPalette paletteBand;
    FxModDock modDock;
    std::atomic<float>* stackBound0 = nullptr;
    std::atomic<float>* stackBound1 = nullptr;
    bool paletteNarrow = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};
} // namespace varn
