#pragma once

// The arpeggiator's editor pieces beside the keyboard bar: the ARP picker (the 18 modes drawn as
// one bar each at the current settings, a LEARN tile, six USER pattern slots, and the RATE,
// OCTAVES, GATE and SWING knobs with the LATCH, RETRIGGER and SYNC TO BAR switches) and the bar's
// one arp knob that drives whichever of the four values is selected. Message thread.

#include "engine/voice/Arpeggiator.h"
#include "ui/base/KnobCell.h"
#include "ui/base/TipRegions.h"
#include "ui/keys/ArpPatternLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
inline constexpr int numArpModes = 18;
inline constexpr int arpUserMode = 18;

// "low to high" ... for the modes 0..17; empty for others.
juce::String arpModeDescription (int mode);
// The choice name of "arp.mode" for a mode 0..18.
juce::String arpModeName (int mode);

// Sets "arp.mode" and turns "arp.on" on as one undo step with the name; no step when both
// already hold those values.
void setArpModeOn (PALIXAudioProcessor& processor, int mode, const juce::String& undoName);

// One bar of an arp preview in the area: beat and octave lines and a bar per note.
void drawArpPreview (juce::Graphics& g, juce::Rectangle<float> r, const palix::arp::PreviewLayout& layout, int octaves,
                     int playStep, bool selected);

// The preview layout of a mode at the rate, octaves, gate and swing over four beats.
void layoutArpPreview (palix::arp::PreviewLayout& out, int mode, int rate, int octaves, float gate, float swing,
                       const palix::arp::Pattern& pattern, int noteCount);

class ArpPicker : public juce::Component, public juce::TooltipClient
{
public:
    struct Settings
    {
        int mode = 0, rate = 0, octaves = 1, playStep = -1, learnCount = 0, noteCount = 4;
        float gate = 0.0f, swing = 0.0f;
        bool on = false, latch = false, retrigger = false, syncBar = false;
        int learnState = 0;
        palix::arp::Pattern pattern;
        juce::String patternName;

        bool operator== (const Settings& o) const;
        bool operator!= (const Settings& o) const { return ! (*this == o); }
    };

    struct Tile
    {
        juce::Rectangle<int> bounds;
        int kind = 0; // 0 mode, 1 LEARN, 2 USER pattern, 3 empty USER slot
        int index = 0;
    };

    class LedRow : public juce::Component, public tips::Regions
    {
    public:
        LedRow (PALIXAudioProcessor& processor, juce::String parameterId, juce::String caption);
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void visitRegions (const Visitor& visit) override;
        bool isOn() const;

    private:
        PALIXAudioProcessor& processor;
        juce::String parameterId, caption;
    };

    explicit ArpPicker (PALIXAudioProcessor& processor);
    ~ArpPicker() override;

    std::function<void (int)> onRename;
    std::function<void()> onLearn;

    void poll();
    void reloadUserPatterns();
    Settings readSettings() const;
    void rebuildPreviews();
    void layoutTiles();
    int tileAt (juce::Point<int> point) const;
    void setHoverTile (int tile);
    void activateTile (int tile);
    juce::String subtitleText() const;
    int titleWidth() const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    juce::String getTooltip() override;

    const std::vector<Tile>& getTiles() const noexcept { return tiles; }
    const std::vector<UserArpPattern>& getUserPatterns() const noexcept { return userPatterns; }
    const Settings& getSettings() const noexcept { return settings; }
    int getSelectedTile() const noexcept { return selectedTile; }
    int getHoverTile() const noexcept { return hoverTile; }
    const palix::arp::PreviewLayout& modePreview (int mode) const { return modePreviews[(size_t) mode]; }
    VarnKnobCell& getKnob (int i) noexcept { return *knobs[(size_t) i]; }
    LedRow& getRow (int i) noexcept { return *rows[(size_t) i]; }
    juce::String tooltipForTile (int tile) const;
    // What the RENAME (1) / DELETE (2) menu of a USER slot does once it closes, for the pattern
    // stored in `file` (the one the menu was opened on), wherever it now sits; 0 does nothing.
    void slotMenuFinished (const juce::File& file, int result);

private:
    void showSlotMenu (int slot);
    void paintTile (juce::Graphics& g, const Tile& tile, int tileIndex);
    void storeFreshSettings();

    PALIXAudioProcessor& processor;
    std::array<std::unique_ptr<VarnKnobCell>, 4> knobs;
    std::array<std::unique_ptr<LedRow>, 3> rows;
    std::vector<UserArpPattern> userPatterns;
    std::array<palix::arp::PreviewLayout, numArpModes> modePreviews {};
    std::vector<palix::arp::PreviewLayout> userPreviews;
    palix::arp::PreviewLayout currentPreview {};
    Settings settings;
    std::vector<Tile> tiles;
    int hoverTile = -1, selectedTile = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ArpPicker)
};

class ArpKnobSel : public juce::Component, public tips::Regions
{
public:
    explicit ArpKnobSel (PALIXAudioProcessor& processor);
    ~ArpKnobSel() override;

    void update (bool lit);
    void step (int direction);
    juce::String valueText() const;
    int getIndex() const noexcept { return index; }
    bool isLit() const noexcept { return lit; }
    VarnKnobCell* getKnob() const noexcept { return knob.get(); }
    const juce::String& getShownText() const noexcept { return shownText; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void visitRegions (const Visitor& visit) override;

private:
    void makeKnob();
    juce::Rectangle<int> displayArea() const;

    PALIXAudioProcessor& processor;
    std::unique_ptr<VarnKnobCell> knob;
    int index = 0;
    bool lit = false;
    juce::String shownText;
};
} // namespace varn
