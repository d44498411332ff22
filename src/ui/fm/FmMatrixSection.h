#pragma once

#include "ui/base/AttachedSlider.h"
#include "ui/base/ChromeCache.h"
#include "ui/base/HideWatch.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TipRegions.h"
#include "ui/fm/FmMatrixEz.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

// The FM panel of the MAIN page (400 x 263 at the default layout). It shows the frequency
// modulation of the four operators either as the full 4 x 4 matrix (the ADV view: a knob per
// ordered pair, the operators' feedback on the diagonal, a row of OUT levels, wires between
// the operators) or through its EZ view of eleven fixed algorithms, which covers the whole
// panel. The processor's EZ-view flag chooses the face; the panel mirrors it on its timer. The
// panel also keeps the editor-wide selected operator and takes "mod:" chips dropped on a cell.
// Message thread only; live values written by the audio thread are read without locks.
namespace varn
{
// How bright a wire or preview of an amount is: 0 below 0.005, 0.12 .. 0.25 up to 0.1, then
// rising to 1 at 1.
float fmAmountToLevel (float amount) noexcept;
void paintAmountBar (juce::Graphics& g, juce::Rectangle<float> r, float value, juce::Colour colour);
void paintWireArrow (juce::Graphics& g, float x, float y, float ux, float uy, juce::Colour colour, float e);

class FmMatrixSection : public juce::Component,
                        public ChromeLayer,
                        public tips::Regions,
                        public juce::DragAndDropTarget,
                        public juce::ChangeListener,
                        public ModStoreClient,
                        public juce::Timer
{
public:
    // ---- the pieces of the matrix -------------------------------------------------------------
    class RcSlider : public AttachedSlider, public ChromeLayer
    {
    public:
        ~RcSlider() override;
        std::function<void()> onContextMenu;
        std::unique_ptr<SliderBinding> attachment;

        void mouseDown (const juce::MouseEvent&) override;
        juce::String getTooltip() override;
        void paintChrome (juce::Graphics&) override;
    };

    class MatrixCellLnf : public VarnLookAndFeel
    {
    public:
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                               float endAngle, juce::Slider&) override;
    };

    class OnBadge : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        ~OnBadge() override;
        std::function<bool()> isOn;
        std::function<void()> onToggle;
        void mouseDown (const juce::MouseEvent&) override;
    };

    class ModRail : public juce::Component, public juce::TooltipClient
    {
    public:
        ModRail (FmMatrixSection& panel, const juce::String& id, juce::Component& cell);
        ~ModRail() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

        const juce::String& getParameterId() const noexcept { return parameterId; }
        juce::Component& getCell() const noexcept { return *cell; }
        // A depth drag ends as its release ends it (the release, the next press, the rail or
        // a parent hidden).
        void endDepthDrag();

    private:
        FmMatrixSection& panel;
        juce::String parameterId;
        juce::Component* cell;
        int dragRow = -1;
        HideWatch dragWatch { [this] { endDepthDrag(); } };
        float startDepth = 0.0f, startY = 0.0f;
    };

    class EzAdvToggle : public juce::Component, public tips::Regions
    {
    public:
        ~EzAdvToggle() override;
        std::function<void (bool)> onModeChange;
        bool ezShown = true;
        int hoveredHalf = -1;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void visitRegions (const Visitor& visit) override;
    };

    // The wire map of the ADV view.
    struct MatrixWires
    {
        struct Segment
        {
            float x1, y1, x2, y2;
            int destination, op;
        };
        struct Arrow
        {
            float x, y, ux, uy;
            int destination, op;
        };
        std::array<Segment, 40> segments {};
        std::array<Arrow, 16> arrows {};
        int numSegments = 0, numArrows = 0;
    };
    using Levels = std::array<std::uint8_t, 16>;

    explicit FmMatrixSection (PALIXAudioProcessor& processor);
    ~FmMatrixSection() override;

    // Installed by the MAIN page: called when the selected operator changes.
    std::function<void (int)> onOpSelected;

    // Clamps to 0..3; nothing when it is already selected.
    void setSelectedOp (int op);
    int getSelectedOp() const noexcept { return selectedOp; }
    void setEzMode (bool ez);
    bool isEzMode() const noexcept { return ezMode; }

    // ---- wires and repaints -------------------------------------------------------------------
    MatrixWires computeMatrixWires (const Levels& levels) const;
    juce::Rectangle<int> wireBounds (const MatrixWires& wires, int destination) const;
    bool updateWireLevels (const Levels& newLevels);
    Levels levelsNow() const;
    void cacheWireLevels();
    float displayedValue (int destination) const;
    juce::Rectangle<int> destinationBounds (int destination) const;
    juce::Rectangle<int> outPreviewBounds (int k) const;
    juce::Component* targetAt (juce::Point<int> p);
    void updateSourceIcon (int op, float value);
    void pollLiveModulation();
    void pollOpScopes();

    // ---- rails, menus, typed entry, ratio text ------------------------------------------------
    void rebuildRails();
    void addRailFor (juce::Component& slider);
    void layoutRails();
    void showCellMenu (const juce::String& id, juce::Component& cell);
    void openAmountEntry (const juce::String& id, juce::Component& cell);
    void commitAmountEntry (const juce::String& openingText);
    bool applyTypedAmount (const juce::String& id, const juce::String& text);
    void closeAmountEntry();
    juce::PopupMenu buildOperatorMenu (int op, const juce::String& id, FmMatrixEz::MenuKeys& keys);
    void performOperatorMenuItem (int op, int itemId, const FmMatrixEz::MenuKeys& keys);
    void showOperatorMenu (int op, const juce::String& id);
    void updateRatioText (int op);
    static juce::String ratioText (int mode, int coarse, float fine, int semi, int oct, float freq, int multi);

    // Where the panel's own menus go: empty shows them at the mouse (tests catch them here).
    std::function<void (juce::PopupMenu, std::function<void (int)>)> menuPresenter;

    // ---- component ------------------------------------------------------------------------------
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void paintChrome (juce::Graphics&) override;
    void visitRegions (const Visitor& visit) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    // ---- parts, for the MAIN page and the tests ---------------------------------------------
    FmMatrixEz& getEzView() noexcept { return *ezView; }
    RcSlider& getCell (int row, int column) noexcept { return cells[static_cast<size_t> ((row & 3) * 4 + (column & 3))]; }
    RcSlider& getOut (int k) noexcept { return outs[static_cast<size_t> (k & 3)]; }
    OnBadge& getBadge (int k) noexcept { return badges[static_cast<size_t> (k & 3)]; }
    EzAdvToggle& getToggle() noexcept { return toggle; }
    const std::vector<std::unique_ptr<ModRail>>& getRails() const noexcept { return rails; }
    juce::TextEditor* getAmountEntry() const noexcept { return amountEntry.get(); }
    juce::Component* getDropTarget() const noexcept { return dropTarget; }
    const Levels& getWireLevels() const noexcept { return wireLevels; }
    ModAssignStore* getStore() const noexcept { return linkedStore(); }
    bool isRailDragging() const noexcept { return railDrag; }
    const juce::String& destinationId (int d) const noexcept { return destinationIds[static_cast<size_t> (d)]; }
    void setLiveOffsetsForTest (const std::array<float, 16>& offsets) { liveOffsets = offsets; }
    std::array<std::array<float, 64>, 4>& scopes() noexcept { return opScopes; }

    static constexpr int slowPollMs = 1000 / 12, fastPollMs = 1000 / 24;

private:
    struct PressSelect : juce::MouseListener
    {
        explicit PressSelect (FmMatrixSection& p) : panel (p) {}
        void mouseDown (const juce::MouseEvent&) override;
        FmMatrixSection& panel;
    };
    struct ScopeTimer : juce::Timer
    {
        explicit ScopeTimer (FmMatrixSection& p) : panel (p) {}
        void timerCallback() override { panel.pollOpScopes(); }
        FmMatrixSection& panel;
    };

    void setupMatrixSlider (RcSlider& slider);
    void installSliderHooks (RcSlider& slider, const juce::String& id);
    void destinationValueChanged (int destination);
    void paintWires (juce::Graphics& g, const Levels& levels) const;
    void paintOutPreview (juce::Graphics& g, int k, juce::Colour colour, float value) const;
    void paintCellAmount (juce::Graphics& g, int row, int column) const;
    void paintOutAmount (juce::Graphics& g, int k) const;
    void showMenuAt (juce::PopupMenu menu, std::function<void (int)> callback);
    juce::RangedAudioParameter* parameterOf (const juce::String& id) const;

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    MatrixCellLnf cellLook;
    std::array<RcSlider, 16> cells;
    std::array<RcSlider, 4> outs;
    std::array<OnBadge, 4> badges;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    std::vector<std::unique_ptr<ModRail>> rails;
    bool railDrag = false;
    juce::Component* dropTarget = nullptr;
    int selectedOp = -1;
    std::array<float, 16> liveOffsets {};
    bool levelsValid = false;
    Levels wireLevels {};
    std::array<std::array<float, 64>, 4> opScopes {};
    std::array<bool, 4> noiseOrInput {}, audioInput {};
    std::array<int, 4> iconKind {};
    juce::uint32 scopeSerial = 0;
    bool scopeActive = false;
    ScopeTimer scopeTimer { *this };
    PressSelect pressSelect { *this };
    std::array<juce::String, 16> destinationIds;
    std::array<int, 16> destinationIndex {};
    std::unique_ptr<juce::TextEditor> amountEntry;
    juce::String amountEntryId;
    std::unique_ptr<FmMatrixEz> ezView;
    EzAdvToggle toggle;
    bool ezMode = false;
    bool modeApplied = false;

    friend class ModRail;
    JUCE_DECLARE_WEAK_REFERENCEABLE (FmMatrixSection)
    JUCE_DECLARE_NON_COPYABLE (FmMatrixSection)
};
} // namespace varn
