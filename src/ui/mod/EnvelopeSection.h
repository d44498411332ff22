#pragma once

// The editor of one ADSR envelope in the modulation column: an operator's amplitude
// envelope (ENV1 of A to D) or one of the modulation envelopes ENV2 to ENV4. It draws the
// envelope over a time axis, lets the user drag its three points and bend its three
// segments, shows a dot for every sounding voice, and owns the four knob cells ATTACK,
// DECAY, SUSTAIN and RELEASE (the modulation section places them in its left column). The
// four operator envelopes can be linked, so that an edit of one applies to all four. The
// time axis is a view that zooms and scrolls without changing the sound. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/KnobCell.h"
#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
class EnvelopeSection : public juce::Component, public ChromeLayer, public tips::Regions, public juce::Timer
{
public:
    // LINK OSC AMPS.
    class LinkButton : public juce::Button
    {
    public:
        LinkButton() : juce::Button ("LINK OSC AMPS") {}
        bool linked = false;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // "FIT" or "ZOOM 1.5x"; a click returns to FIT.
    class ZoomChip : public juce::Button
    {
    public:
        ZoomChip() : juce::Button ("FIT") {}
        bool zoomed = false;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // ZOOM OUT (-) and ZOOM IN (+), repeating while held.
    class ZoomStepButton : public juce::Button
    {
    public:
        ZoomStepButton() : juce::Button ({}) {}
        bool plus = false;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // The strip whose thumb is the visible window of the whole span.
    class TimeScroller : public juce::Component, public tips::Regions
    {
    public:
        explicit TimeScroller (EnvelopeSection& owner);
        ~TimeScroller() override = default;

        juce::Rectangle<float> thumbBounds() const;
        bool hover = false, dragging = false;
        float dragStartX = 0.0f, dragStartView = 0.0f;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;

    private:
        EnvelopeSection& owner;
    };

    struct Geometry
    {
        float x0 = 12.0f, attackW = 0.0f, decayW = 0.0f, sustainW = 0.0f, releaseW = 0.0f, top = 22.0f, plotH = 40.0f,
              pxPerSec = 1.0f;
    };

    struct LiveDot
    {
        int stage = 0; // 0 attack, 1 decay, 2 sustain, 3 release
        float progress = 0.0f, level = 0.0f;
        bool releaseFlag = false; // released while still in the attack
        bool operator== (const LiveDot&) const = default;
    };

    struct Snapshot
    {
        std::array<float, 7> raw {};
        std::array<double, 4> knobValues {};
        int grabbed = 0, width = 0, height = 0;
        float viewStart = 0.0f, span = 0.0f;
        bool operator== (const Snapshot&) const = default;
    };

    // modEnvIndex -1: the amplitude envelope of operator oscIndex; 0..2: ENV2..ENV4, drawn in
    // the colour given (an operator envelope takes its source's colour instead).
    EnvelopeSection (PALIXAudioProcessor& processor, int oscIndex, const juce::String& title, int modEnvIndex,
                     juce::Colour colour);
    ~EnvelopeSection() override;

    // The four knob cells in the order ATTACK, DECAY, SUSTAIN, RELEASE (owned here).
    std::vector<VarnKnobCell*> knobs() const;

    // "env.A.amp." .. "env.D.amp." or "menv.2." .. "menv.4.".
    juce::String idPrefix() const;
    const juce::String& getTitle() const noexcept { return title; }
    int getOscIndex() const noexcept { return oscIndex; }
    int getModEnvIndex() const noexcept { return modEnvIndex; }
    juce::Colour getColour() const noexcept { return colour; }
    // The title's accent: the colour lightened until it reads on every surface.
    juce::Colour accentColour() const;

    // Whether the owner is on screen; with the component's own visibility it decides
    // whether the live timer runs (and, for a modulation envelope, whether the processor
    // publishes its dots).
    bool hostShowing = true;
    void updateLiveWatch();

    // ---- the drawing ------------------------------------------------------------------------
    Geometry layoutGeometry() const;
    static float curveShape (float t, float c);
    // The point of segment 0 (attack), 1 (decay) or 2 (release) at t, in component pixels.
    juce::Point<float> segmentPoint (const Geometry& geometry, int segment, float t) const;
    // Handle 1..6 (table in the source), or nothing for 0.
    juce::Point<float> handlePoint (const Geometry& geometry, int handle) const;
    bool handleShown (const Geometry& geometry, int handle) const;
    int hitHandle (juce::Point<float> p) const;
    juce::Point<float> dotPosition (const Geometry& geometry, const LiveDot& dot) const;
    std::vector<LiveDot> readLiveDots() const;
    const std::vector<LiveDot>& getLiveDots() const noexcept { return liveDots; }
    Snapshot takeSnapshot() const;

    // ---- the link ---------------------------------------------------------------------------
    bool isAmpLinkOn() const;
    void toggleAmpLink();
    LinkButton& getLinkButton() noexcept { return linkButton; }

    // ---- the view ---------------------------------------------------------------------------
    float fitSpan() const;
    float currentSpan() const;
    float viewStartTime() const { return zoomed ? viewStart : 0.0f; }
    float wholeSpan() const { return std::max (fitSpan(), currentSpan()); }
    bool isZoomed() const noexcept { return zoomed; }
    void setView (float start, float span);
    void zoomAt (float x, float factor);
    void zoomAroundCentre (float factor);
    void scrollTo (float start);
    void resetToFit();
    void refreshZoomControls();
    ZoomChip& getZoomChip() noexcept { return zoomChip; }
    ZoomStepButton& getZoomOutButton() noexcept { return zoomOutButton; }
    ZoomStepButton& getZoomInButton() noexcept { return zoomInButton; }
    TimeScroller& getTimeScroller() noexcept { return timeScroller; }
    int getGrabbed() const noexcept { return grabbed; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void timerCallback() override;

private:
    struct Twin
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int slot = 0;
    };

    float raw (int slot) const;
    float sustainLevel() const;
    float levelY (const Geometry& geometry, float level) const;
    void paintTimeGrid (juce::Graphics& g, const Geometry& geometry);
    void setParameterFromDrag (int slot, float value);
    void collectLinkedTwins (std::initializer_list<int> slots);
    void beginLinkedGestures();
    void pushToLinkedTwins (int slot, float normalised);
    void endLinkedGestures (const juce::String& stepName);
    void applyKnobEditToTwins (int slot, float normalised, bool finished);
    void installKnobHooks();
    void freezeSpan();
    // Ends a grab as the release does: the gestures close, the linked step is named. It also
    // runs when the section or a parent is hidden during the grab, and at an undo key.
    void releaseGrab();
    HideWatch grabWatch { [this] { releaseGrab(); } };
    // Ends the knobs' presses whose release never arrived, as their releases would (on
    // destruction, while the section's hooks still stand).
    void endKnobPresses();

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    int oscIndex = 0;
    juce::String title;
    int modEnvIndex = -1;
    juce::Colour colour;
    int accentChars = 1;
    LinkButton linkButton;
    std::vector<Twin> linkedTwins;
    bool linkedGesturesOpen = false, propagating = false;
    int activeKnob = -1;
    std::array<std::unique_ptr<juce::ParameterAttachment>, 4> linkAttachments;
    std::array<juce::RangedAudioParameter*, 4> linkParams {};
    ZoomChip zoomChip;
    ZoomStepButton zoomOutButton, zoomInButton;
    TimeScroller timeScroller { *this };
    bool zoomed = false;
    float viewStart = 0.0f, viewSpan = 1.0f;
    bool spanFrozen = false;
    float frozenSpan = 1.0f, secondsPerPixel = 0.0f;
    juce::Point<float> dragAccum, lastDragPos;
    std::array<std::atomic<float>*, 7> rawValue {};
    std::vector<juce::RangedAudioParameter*> params;
    int grabbed = 0;
    std::vector<juce::RangedAudioParameter*> gestureParams;
    juce::Point<float> downPos;
    std::array<float, 7> startValue {};
    std::vector<std::unique_ptr<VarnKnobCell>> knobCells;
    std::vector<LiveDot> liveDots;
    Snapshot lastSnapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeSection)
};
} // namespace varn
