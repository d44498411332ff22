#pragma once

// The editor page of the FX rack: the 30 slots as unit strips in three stack columns, the
// palette band above them and the modulation dock below. Strips are built once, strip s bound
// to slot s for good; every refresh decides which strip is shown, in which stack and at which
// height. Display order is slot order: the occupied slots are cut into three consecutive runs
// by "fx.stackBound0" and "fx.stackBound1". Two views: three columns side by side (the dock
// shown) or one stack at a time with the headers as tabs. Message thread only.

#include "ui/base/TipRegions.h"
#include "ui/fx/FxSlotStrip.h"
#include "ui/fx/FxStackParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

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

    struct ChainList : public juce::Component
    {
        ChainList (FxPage& p, int k) : page (p), stack (k) {}
        FxPage& page;
        const int stack;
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
        std::unique_ptr<juce::ParameterAttachment> power;
    };

    // Set by the editor shell, then applyStackViewMode.
    bool multiView = false;
    int shownStack = 0;
    int focusedStack = 0;

    void applyStackViewMode();
    void setFocusedStack (int k);
    void assignStacks();
    void layoutStacks();
    // The page refresh: bypass states, label rows, layout and the pool badge.
    void timerCallback() override;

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
    juce::Component& palette() { return paletteBand; }
    juce::Component& dock() { return modDock; }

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

private:
    void updateVeils();
    int visualsLevelOf (int slot) const;
    bool wantsScope (const FxSlotStrip& strip) const;
    void takeScopeFrames (FxSlotStrip& strip, int sourceSlot);
    int columnTop() const { return multiView ? 96 : 122; }

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    std::array<std::unique_ptr<Column>, numStacks> columns;
    std::array<std::unique_ptr<FxSlotStrip>, numSlots> strips;
    juce::Component paletteBand, modDock;
    std::atomic<float>* stackBound0 = nullptr;
    std::atomic<float>* stackBound1 = nullptr;
    bool paletteNarrow = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};
} // namespace varn
