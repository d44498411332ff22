#pragma once

// The EQ unit's band editor, drawn over its live visual (which draws the response curve
// underneath): the points of the six bands on a frequency and gain plane and a row of six
// band chips (a switch part with the band number, a type part with the band's glyph). It
// never edits the unit itself: every gesture is reported through a callback, and the strip
// turns it into a band-set step or a gesture on FREQ, GAIN and Q. Message thread only.

#include "engine/fx/models/EqBands.h"
#include "ui/base/HideWatch.h"
#include "ui/fx/strip/FxSlotStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varn
{
// "BAND " followed by the band number (band + 1); every EQ step name uses it.
juce::String eqBandLabel (int band);
// The band type names of the menus and step names ("LOW CUT" .. "HIGH CUT").
juce::String eqBandTypeWord (int type);
// Whether a band type has a gain (LOW SHELF, BELL, HI SHELF).
bool eqTypeHasGain (int type) noexcept;
// The type's default Q (not normalised).
double eqTypeDefaultQ (int type) noexcept;
// The type's small glyph, a 14 x 8 px drawing centred on the rectangle's centre.
juce::Path eqBandTypeGlyph (int type, juce::Rectangle<float> area);

class FxSlotStrip::EqOverlay : public juce::Component, public tips::Regions
{
public:
    // The plane and the chip row for the overlay's size.
    struct Geometry
    {
        float plotX = 0, plotY = 0, plotW = 0, plotH = 0;
        float chipY = 0, chipH = 0, chipW = 0, switchW = 0;

        float chipX (int chip) const noexcept { return 4.0f + (float) chip * (chipW + 2.0f); }
        float typeX (int chip) const noexcept { return chipX (chip) + switchW + 2.0f; }
        float typeW (int chip) const noexcept { return std::max (chipX (chip) + chipW - typeX (chip), 0.0f); }
        juce::Rectangle<float> plot() const noexcept { return { plotX, plotY, plotW, plotH }; }
        // The plot grown by 3 px, where presses and the wheel count.
        juce::Rectangle<float> grownPlot() const noexcept
        {
            return { plotX - 3.0f, plotY - 3.0f, std::max (plotW + 6.0f, 0.0f), std::max (plotH + 6.0f, 0.0f) };
        }
        float xOfHz (double hz) const noexcept;
        float yOfDb (float db) const noexcept;
    };

    // Pushed by the strip.
    palix::EqBands bands;
    juce::Colour accentColour { 0xffff5c00 };
    // The selected band's live (modulated) freq and gain, -1 when no ring is shown.
    float liveFreq = -1.0f, liveGain = -1.0f;

    std::function<void (int band)> onSelectBand, onToggleBand;
    std::function<void (int band, juce::Rectangle<int> typeArea)> onTypeMenu;
    std::function<void (int band)> onBandMenu, onEditFreq, onResetBand;
    std::function<void()> onBackgroundMenu;
    std::function<void (double hz, double db)> onAddBand;
    std::function<void (int band)> onDragStart;
    std::function<void (float freq, float gain, bool hasGain)> onDragMove;
    std::function<void()> onDragEnd;
    std::function<void (int band, int direction, bool fine)> onWheelQ;

    int hoverPoint = -1, hoverSwitch = -1, hoverType = -1;
    int draggedBand = -1;
    HideWatch pressWatch { [this] { endOpenPress(); } };
    float dragFreq = 0.5f, dragGain = 0.5f;

    EqOverlay();

    Geometry geometry() const noexcept;
    // The band's point from its stored freq and gain (the gain counts for the gain types only).
    juce::Point<float> bandPoint (const palix::EqBand& band) const noexcept;
    juce::Point<float> bandPoint (int band) const noexcept;
    // The frequency in Hz and the gain in dB under a point (the plane spans +-18 dB).
    std::pair<double, double> valuesAt (juce::Point<float> p) const noexcept;

    int bandAt (juce::Point<float> p) const noexcept;
    int chipSwitchAt (juce::Point<float> p) const noexcept;
    int chipTypeAt (juce::Point<float> p) const noexcept;

    bool hitTest (int x, int y) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    // A press whose release never arrived ends as its release would (at the next press, when
    // the overlay or a parent of it is hidden, when the strip goes).
    void endOpenPress();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visitRegions (const Visitor& visit) override;

private:
    void paintAxes (juce::Graphics&, const Geometry&) const;
    void paintPoints (juce::Graphics&) const;
    void paintRing (juce::Graphics&) const;
    void paintChips (juce::Graphics&, const Geometry&) const;

    juce::Point<float> pressPosition;

    JUCE_DECLARE_NON_COPYABLE (EqOverlay)
};
} // namespace varn
