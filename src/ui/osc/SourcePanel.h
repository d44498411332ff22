#pragma once

#include "ui/base/KnobCell.h"
#include "ui/base/Showing.h"
#include "ui/base/SourceIcons.h"
#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class PALIXAudioProcessor;

// What the source panels of the special sources (NOISE, AUDIO IN, PLUCK, FORMANT and the
// later SAMPLE / WAVETABLE panels) share: the live-modulation poll, the strip of choice tabs in
// their top row, the sketch well and its drawing rules, and the small icons of the sources.
// Message thread only.
namespace varn
{
// ---- live modulation ------------------------------------------------------------------------
// The operator entries the engine publishes per operator (index k of 21), as bits of a mask.
namespace liveEntry
{
inline constexpr int crunch = 0, tilt = 1, ingain = 2, follow = 3, pdecay = 4, pbright = 5, ppick = 6,
                     pstretch = 7, fshift = 8, fres = 9, breath = 10, sstart = 11, gspray = 12, gsize = 13,
                     gdensity = 14, gjitter = 15, gpos = 16, vowel = 17, wtpos = 18, wtwarp = 19, wtspread = 20;
inline constexpr int count = 21;
inline constexpr int bit (int k) noexcept { return 1 << k; }
} // namespace liveEntry

// Entry k of operator osc of the processor's published block (0 for anything out of range).
float readLiveModEntry (const PALIXAudioProcessor& processor, int osc, int k) noexcept;

// Feeds a panel the live modulation of its operator while the panel is showing: every 33 ms
// it compares the entries of its mask with the values it last passed on and calls back with
// the bits of those that moved by more than the threshold.
class ModVisPoll : public juce::Timer
{
public:
    static constexpr float threshold = 0.0015f;
    static constexpr int intervalMs = 33;

    ModVisPoll (PALIXAudioProcessor* processor, int osc, juce::Component* owner, int mask,
                std::function<void (int)> callback);
    ~ModVisPoll() override;

    // Starts the poll (re-reading every entry and reporting them all) when the owner shows,
    // stops it when it does not.
    void syncToVisibility();
    void timerCallback() override;

    float value (int k) const noexcept { return k >= 0 && k < liveEntry::count ? values[(size_t) k] : 0.0f; }
    int getMask() const noexcept { return mask; }
    int getOsc() const noexcept { return osc; }

private:
    PALIXAudioProcessor* processor = nullptr;
    int osc = 0;
    juce::Component* owner = nullptr;
    int mask = 0;
    std::function<void (int)> callback;
    std::array<float, liveEntry::count> values {};
    ShowingCheck showing;
};


// ---- construction helpers -------------------------------------------------------------------
inline int clampOscIndex (int index) noexcept { return juce::jlimit (0, 3, index); }
// "op." + the operator letter + ".".
juce::String operatorPrefix (int osc);

// A parameter attachment when the tree has the parameter, else none.
std::unique_ptr<juce::ParameterAttachment> attachIfPresent (juce::AudioProcessorValueTreeState& tree,
                                                            const juce::String& id,
                                                            std::function<void (float)> onChange);

// A knob cell in the compact look of the oscillator panels, added to the parent and shown.
std::unique_ptr<VarnKnobCell> makeSourceKnob (juce::Component& parent, juce::AudioProcessorValueTreeState& tree,
                                              const juce::String& id, const juce::String& caption,
                                              std::function<juce::String (double)> valueText);

// Sets the parameter to the plain value as one complete host gesture that makes exactly one
// undo step (a tab click).
void setChoiceAsOneStep (juce::Component& panel, juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                         float plainValue);

// The help entry of the id as "TITLE — help" with the operator letter filled in; empty when
// the help table has none.
juce::String helpEntryTip (const juce::String& id);

// ---- the choice-tab strip -------------------------------------------------------------------
// The tabs of a panel's top row: where they are hit, drawn and reported as tooltip regions.
struct ChoiceTabStrip
{
    int count = 0;
    float hitX = 0.0f, hitWidth = 0.0f; // hit area hitX <= x < hitX + hitWidth, 0 <= y < 14
    float drawX = 0.0f, drawStep = 0.0f, drawWidth = 0.0f;
    int tipWidth = 0;

    // The tab under the point, -1 outside the strip.
    int indexAt (juce::Point<float> p) const noexcept;
    juce::Rectangle<float> drawnTab (int i) const noexcept;
    juce::Rectangle<int> tipRegion (int i) const noexcept;
    // The area a hover change repaints.
    juce::Rectangle<int> repaintArea() const noexcept;
    // The well of the chrome, relative to the panel.
    juce::Rectangle<float> well() const noexcept { return { hitX, 0.0f, hitWidth, 14.0f }; }
};

// Makes `index` the hovered tab (-1 none), repainting the strip's area when that changes.
void setHoveredTab (juce::Component& panel, const ChoiceTabStrip& strip, int& hovered, int index);

// The font of tab captions, status lines and small legends: Barlow at 8 px, bold, kerning 0.06.
juce::Font sourceTabFont();

// ---- the sketch well ------------------------------------------------------------------------
namespace sketch
{
inline constexpr float plotTop = 34.0f;
inline float wellHeight (float panelHeight) noexcept { return std::max (40.0f, panelHeight - 20.0f); }
inline float plotHeight (float wellH) noexcept { return std::max (0.0f, wellH - 24.0f); }
// The area a sketch well repaints: the well itself, or grown by 2 px for a parameter change.
juce::Rectangle<int> wellArea (int wellWidth, float panelHeight) noexcept;
juce::Rectangle<int> grownWellArea (int wellWidth, float panelHeight) noexcept;

// The clip of a sketch: inside the well's 1 px border.
juce::Rectangle<float> clipArea (float wellWidth, float wellH) noexcept;

// The strip label ("COLOUR", "EXCITE", "VOWEL") embossed at (x, y, width, 14).
void paintStripLabel (juce::Graphics& g, const juce::String& text, float x, float y, float width);
// A flat "slot" well (the tab well).
void paintTabWell (juce::Graphics& g, juce::Rectangle<float> r);
// The sketch well from "glass" to "bedBot".
void paintSketchWell (juce::Graphics& g, juce::Rectangle<float> r);
// A frequency tick of an axis (plotTop and P relative to the area's y) with its label.
void paintAxisTick (juce::Graphics& g, float tickX, float areaY, float P, const juce::String& label);

// The curve's fill region closed 20 px below the plot, faded 0.24 -> 0.05, then the curve
// with its halo, both in the colour.
void fillAndStrokeCurve (juce::Graphics& g, const juce::Path& curve, float rightX, float leftX, float P,
                         juce::Colour colour);
// The legend line (7, 23, wellWidth - 14, 9).
void drawLegend (juce::Graphics& g, const juce::String& text, float wellWidth);
// The legend's parts joined with " · ".
juce::String joinLegend (const juce::StringArray& parts);
} // namespace sketch

// ---- live values as the engine applies them ---------------------------------------------------
// value + offset clamped into 0..1, or the value itself when the offset is exactly 0.
float withLiveUnit (float value, float offset) noexcept;
} // namespace varn
