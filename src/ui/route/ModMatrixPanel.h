#pragma once

// The MOD MATRIX list of the ROUTE page: one row per modulation assignment of the editor's
// store, in the store's order. A row shows its source (colour bar and name), the amount as a
// bipolar slider with its percentage, the range it drives its destination through, the ±
// key (both ways), the destination's name, the mute eye and the X that removes it. Clicking
// the source or the destination name opens a popup to change it; an empty slot or a dropped
// "mod:" source starts a new row. The panel follows the store as a change listener: a change
// of shape (count, a source or a target) rebuilds the rows, a change of values refreshes them
// in place. Every edit goes through the store as one undo step. Message thread only.

#include "ui/base/AttachedSlider.h"
#include "ui/base/ModAssignStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace varn
{
// The short name of a destination shown in rows, tooltips and undo labels
// ("FILTER01 · CUTOFF", "FX 2 · DELAY TIME", "OSC A · GRAIN POS"); the id itself when it is
// none of the known forms. The tree (may be null) names the FX slots' parameters.
juce::String destinationDisplayName (const juce::String& id, const juce::AudioProcessorValueTreeState* tree);

class ModMatrixPanel : public juce::Component, public juce::DragAndDropTarget, public juce::ChangeListener
{
public:
    // ---- geometry -------------------------------------------------------------------------
    static constexpr int firstRowY = 44;
    static constexpr int rowPitch = 30;
    static constexpr int rowHeight = 27;
    static constexpr int scrollStripWidth = 5;
    static constexpr int wideLayoutWidth = 560;

    // The columns of a row rw pixels wide.
    struct Columns
    {
        bool wide = false;
        int amountWidth = 40;
        juce::Rectangle<int> slider; // in a row of height rh (set by the caller's row height)
    };
    static Columns columnsFor (int rowWidth, int rowHeightPx = rowHeight) noexcept;
    // The header's count: "3 ASSIGNMENTS · 256 MAX".
    static juce::String assignmentCountText (int rows);

    // ---- the row's controls ---------------------------------------------------------------
    class AmountSlider : public AttachedSlider
    {
    public:
        bool muted = false, bipolar = false;
        void paint (juce::Graphics& g) override;
    };

    class ChipButton : public juce::TextButton
    {
    public:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    class EyeButton : public juce::Button
    {
    public:
        EyeButton() : juce::Button ("mute") {}
        bool muted = false;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    class Row : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        Row (ModMatrixPanel& owner, int index, const ModAssign& assign);
        ~Row() override;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        // True when rangeText, combinedText or combinedCount changed.
        bool updateRange();
        void updateTooltip();
        void refreshFrom (const ModAssign& assign);
        // sourceName + " > " + destinationName: the label of the row's undo steps and toast.
        juce::String assignmentLabel() const;
        // A typed value or the reset: one undo step.
        void applyDepth (double depth);

        // The store index of this row's own (source, destination) pair now: its own index while
        // the store still has it there, else wherever the pair moved to, else -1 (gone). The
        // store may change before its notification reaches the panel; edits made meanwhile
        // must land on this row, never on whichever row took its place.
        int liveIndex() const;

        juce::RangedAudioParameter* parameter = nullptr;
        std::unique_ptr<juce::ParameterAttachment> attachment;
        juce::String rangeText, combinedText;
        int combinedCount = 0;
        ModMatrixPanel& owner;
        int index = 0;
        int source = 0;
        juce::String destination;
        bool dragging = false;
        bool muted = false;
        juce::uint8 hoverZone = 0;
        AmountSlider amount;
        ChipButton bipolarKey, removeKey;
        EyeButton eye;
        juce::String sourceName, destinationName;
        juce::Colour sourceColour;

    private:
        void setHoverZone (juce::uint8 zone);
        juce::Rectangle<int> percentArea() const;
        void endDrag();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    explicit ModMatrixPanel (ModAssignStore& store);
    ~ModMatrixPanel() override;

    // The display name of a source (the editor names the macros); may be empty.
    std::function<juce::String (int)> sourceNameFor;

    void refreshSourceNames();
    void scrollToRow (int row);
    // The index of the first row of the source (for OPEN IN ROUTE), -1 when it has none.
    int firstRowOfSource (int source) const;
    void rebuildRows();
    juce::String sourceNameOf (int source) const;

    // ---- popups and row edits -------------------------------------------------------------
    void showRowSourceMenu (int row);
    void showDestinationMenu (int row, int newSource);
    void showAddRowMenu (int source);
    void buildSourceMenu (juce::PopupMenu& menu, int row, juce::StringArray& ids) const;
    void buildDestinationMenu (juce::PopupMenu& menu, juce::StringArray& ids, const juce::String& current,
                               bool isKeyRow) const;
    bool setRowSource (int row, int source);
    bool setRowDestination (int row, int source, const juce::String& id);
    // The store index of a (source, target) pair (pairs are unique), -1 when it has none.
    int indexOfPair (int source, const juce::String& target) const;

    // What a popup's answer picks: ids[result - 1], or empty for a dismissed menu or an answer
    // outside the ids.
    static juce::String menuChoice (const juce::StringArray& ids, int result);

    // ---- what the panel shows -------------------------------------------------------------
    int visibleRows() const noexcept;
    bool scrolls() const noexcept;
    int usableWidth() const noexcept;
    int trackHeight() const noexcept;
    int rowAt (juce::Point<int> p) const;
    int getFirstVisibleRow() const noexcept { return firstVisibleRow; }
    int rowCount() const noexcept { return (int) rows.size(); }
    Row* getRow (int i) const noexcept { return i >= 0 && i < rowCount() ? rows[(size_t) i].get() : nullptr; }
    ModAssignStore& getStore() noexcept { return store; }
    bool isDragHovering() const noexcept { return dragHover; }
    int getHoverRow() const noexcept { return hoverRow; }
    float getWheelAccumulator() const noexcept { return wheelAccumulator; }
    // The area the last popup was opened at, in panel coordinates.
    juce::Rectangle<int> getLastPopupArea() const noexcept { return lastPopupArea; }

    // Shows a filled popup at an area (panel coordinates) and later hands its answer (a menu
    // id, 0 when dismissed) to the callback. Empty: the framework's asynchronous popup at that
    // area on the screen. Tests put their own here to read and answer the menus.
    using MenuOpener = std::function<void (juce::PopupMenu menu, juce::Rectangle<int> area, std::function<void (int)> answer)>;
    MenuOpener openMenu;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    friend class Row;

    void layoutRows();
    void scrollFromStrip (const juce::MouseEvent& e);
    void dragHoverAt (juce::Point<int> p);
    void showMenuAt (juce::PopupMenu menu, juce::Rectangle<int> area, std::shared_ptr<juce::StringArray> ids,
                     std::function<void (ModMatrixPanel&, const juce::String&)> onChoice);

    juce::AudioProcessorValueTreeState& tree() const;

    ModAssignStore& store;
    bool applyingStore = false;
    bool dragHover = false;
    int hoverRow = -1;
    std::vector<std::unique_ptr<Row>> rows;
    int firstVisibleRow = 0;
    float wheelAccumulator = 0.0f;
    juce::Rectangle<int> lastPopupArea;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModMatrixPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixPanel)
};
} // namespace varn
