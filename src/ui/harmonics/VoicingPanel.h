#pragma once

// The VOICING view of the harmonic section: the on/off key, the ANALOG knob and plate, the
// RANDOMISE GRID and RE-SEED keys, the SEED display, a readout line, the slot board (the
// DETUNE GRID of 16 voice slots x 4 oscillator rows, with the rows' drag tabs beside it) and
// the six scaling knobs. Every value it shows lives in the processor: nine host parameters
// and the 64-value voicing table; the panel keeps no sound state of its own. Message thread.
#include "ui/base/HideWatch.h"
#include "ui/base/KnobCell.h"
#include "ui/base/PressMotion.h"
#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class PALIXAudioProcessor;

namespace varn
{
class VoicingPanel : public juce::Component, public tips::Regions
{
public:
    //==============================================================================
    class OnKey : public juce::Button
    {
    public:
        OnKey (juce::AudioProcessorValueTreeState& tree);
        ~OnKey() override;

        std::function<void()> onChangeHook;
        void toggleParameter();

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        std::unique_ptr<juce::ParameterAttachment> attachment;
    };

    class TextKey : public juce::Button
    {
    public:
        explicit TextKey (const juce::String& caption);
        ~TextKey() override;

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    class LaneTab : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit LaneTab (int laneIndex);
        ~LaneTab() override;

        int getLane() const noexcept { return lane; }
        bool isDragging() const noexcept { return dragging; }
        // "mod:" + the lane's modulation source index (VOICE A is 28).
        juce::String dragText() const;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        int lane = 0;
        bool dragging = false;
    };

    class SeedBox : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit SeedBox (juce::AudioProcessorValueTreeState& tree);
        ~SeedBox() override;

        int getShownSeed() const noexcept { return shownSeed; }
        juce::String seedText() const; // four digits, "0042"
        void resetSeed();
        void showSeedMenu();
        void openSeedEntry();
        void handleMenuResult (int item);
        // What the entry's commit does with the text (false when it is refused).
        bool commitSeedText (const juce::String& text);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        juce::AudioProcessorValueTreeState& tree;
        juce::RangedAudioParameter* parameter = nullptr;
        std::unique_ptr<juce::ParameterAttachment> attachment;
        int shownSeed = 0;
        bool armedReset = false;
        PressMotion motion;

        JUCE_DECLARE_WEAK_REFERENCEABLE (SeedBox)
    };

    class SlotBoard : public juce::Component, public tips::Regions
    {
    public:
        struct Hit
        {
            int kind = 0; // 0 none, 1 slot header, 2 cell
            int slot = -1;
            int lane = -1;
            bool operator== (const Hit& o) const noexcept { return kind == o.kind && slot == o.slot && lane == o.lane; }
        };

        SlotBoard (VoicingPanel& owner, PALIXAudioProcessor& processor);
        ~SlotBoard() override;

        static Hit hitAt (int x, int y) noexcept;
        static juce::String percentText (float v);
        static juce::String slotName (int slot);
        static juce::String cellStepName (const Hit& hit);
        // The cell's value in the default pattern.
        static float defaultCellValue (int slot, int lane) noexcept;
        // The box of a hit's item in board coordinates (empty for nothing).
        static juce::Rectangle<int> itemArea (const Hit& hit) noexcept;

        void updateSoundingSlots (juce::uint32 mask);
        juce::uint32 getSoundingSlots() const noexcept { return soundingMask; }
        juce::String describeHit (const Hit& hit) const;
        const Hit& getHovered() const noexcept { return hovered; }
        bool isDragRunning() const noexcept { return dragHit.kind != 0; }
        // A cell drag whose release never arrived ends as its release would: what it wrote is
        // its step (the next press, hiding the board or a parent of it, destruction).
        void endOpenDrag();

        void writeCell (const Hit& hit, float value);
        bool commitCell (const Hit& hit, float value);
        bool resetCell (const Hit& hit);
        void openCellEntry (const Hit& hit);
        // The entry's commit: false when the text holds no digit or no finite number.
        bool commitCellText (const Hit& hit, const juce::String& text);
        void showCellMenu (const Hit& hit);
        void handleMenuResult (const Hit& hit, int item);

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void visitRegions (const Visitor& visit) override;

    private:
        using Table = std::array<float, 64>;
        void setHover (const Hit& hit);
        void repaintItem (const Hit& hit);
        float cellValue (const Hit& hit) const;
        Table currentTable() const;

        juce::uint32 soundingMask = 0;
        Hit hovered, dragHit;
        bool moved = false;
        Table before {};
        int lastX = 0, lastY = 0;
        float dragValue = 0.0f;
        bool armedReset = false;
        PressMotion motion;
        HideWatch hideWatch { [this] { endOpenDrag(); } };
        VoicingPanel& panel;
        PALIXAudioProcessor& processor;

        JUCE_DECLARE_WEAK_REFERENCEABLE (SlotBoard)
    };

    //==============================================================================
    explicit VoicingPanel (PALIXAudioProcessor& processor);
    ~VoicingPanel() override;

    void refreshDisplay();
    void syncToParameters();
    void setReadout (const juce::String& text);
    juce::String defaultReadout() const;
    float parameterValue (const juce::String& id) const;
    bool isActive() const noexcept { return active; }
    const juce::String& getReadout() const noexcept { return readout; }

    static void paintChrome (juce::Graphics& g, juce::Rectangle<float> bounds);

    // The children, for the harmonic section and for tests.
    OnKey& getOnKey() noexcept { return *onKey; }
    SeedBox& getSeedBox() noexcept { return *seedBox; }
    SlotBoard& getBoard() noexcept { return *board; }
    TextKey& getRandomiseKey() noexcept { return *randomiseKey; }
    TextKey& getReseedKey() noexcept { return *reseedKey; }
    LaneTab& getLaneTab (int lane) noexcept { return *laneTabs[(size_t) (lane & 3)]; }
    VarnKnobCell& getAnalogCell() noexcept { return *analogCell; }
    VarnKnobCell& getKnobCell (int index) noexcept { return *knobCells[(size_t) index]; }

    static constexpr int panelWidth = 384;
    static const juce::Rectangle<int> analogPlate, readoutArea, voicePlate, readoutTextBox;
    // The horizontal squeeze the readout is drawn with in its box.
    static float readoutScale (const juce::Font& font, const juce::String& text);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visitRegions (const Visitor& visit) override;

private:
    void resetReadoutUnlessBoardBusy();

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;

    std::unique_ptr<OnKey> onKey;
    std::unique_ptr<SeedBox> seedBox;
    std::unique_ptr<SlotBoard> board;
    std::unique_ptr<TextKey> randomiseKey, reseedKey;
    std::array<std::unique_ptr<LaneTab>, 4> laneTabs;
    std::unique_ptr<VarnKnobCell> analogCell;
    std::array<std::unique_ptr<VarnKnobCell>, 6> knobCells;
    std::unique_ptr<juce::ParameterAttachment> onAttachment, analogAttachment, modeAttachment, countAttachment;

    bool initialised = false;
    bool active = false;
    bool analogResetArmed = false;
    PressMotion motion;
    juce::String readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicingPanel)
};
} // namespace varn
