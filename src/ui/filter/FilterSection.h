#pragma once

// The filter panel of the MAIN page: one 699 x 267 component that edits the engine's two
// section filters FILTER01 and FILTER02. One of them is the selected filter; the tabs with
// their power switches, the knob row, the type stepper, the slope tabs and the oscillator
// row work on it. The SERIES / PARALLEL keys rewrite the routing grid for both filters.
// Settings are host parameters, read through raw value pointers cached at construction and
// written as one gesture per edit (the editor turns gestures into undo steps). Instead of
// listening to parameters the section polls every 41 ms and repaints only the children whose
// inputs changed. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/KnobCell.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TipRegions.h"
#include "ui/filter/FilterResponse.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace palix
{
struct SectionFilterScope;
}

namespace varn
{
// A filter type's three slope or variant names and the caption of its special knob.
struct FilterVariantInfo
{
    const juce::StringArray& names;
    juce::String specialCaption;
};
FilterVariantInfo filterVariantInfo (int type);

// The short name of a filter type ("LP", "SCR BP"); the index is clamped to 0..17.
juce::String filterShortName (int type);

// "12dB" -> "12 dB/oct"; a variant name ("POS") stays as it is.
juce::String slopeDisplayText (const juce::String& s);

// ---- key tracking of a section filter's cutoff ----------------------------------------------
// A row of the given source (10 NOTE, 25 KEY) on filter n's cutoff.
bool isFilterKeyRow (const juce::var& row, int n, int source);
// The KEY switch's click: 0 a KEY row was added or unmuted, or the old amount became a NOTE
// row; 1 key tracking was turned off; 2 the modulation matrix is full (nothing changed).
int setFilterKeyTracking (PALIXAudioProcessor& processor, int n);
// 0 the old amount can become a NOTE row; 1 there is none; 2 a NOTE row on the cutoff is
// unipolar or muted; 3 the matrix is full.
int canConvertFilterKey (PALIXAudioProcessor& processor, int n);
// The menu's conversion, one undo step "Convert KEY to NOTE mod"; false when refused.
bool convertFilterKeyToNoteMod (PALIXAudioProcessor& processor, int n);

class FilterSection : public juce::Component,
                      public ChromeLayer,
                      public juce::Timer,
                      public juce::ChangeListener,
                      public ModStoreClient
{
public:
    // ---- the children -------------------------------------------------------------------
    // FILTER01 / FILTER02 with its power switch and its type subtitle.
    class FilterTab : public juce::Component, public tips::Regions
    {
    public:
        int index = 0;
        std::function<bool()> isOn;
        std::function<juce::String()> subtitle, summary;
        std::function<void()> onSelect, onPowerToggle;
        bool selected = false;
        bool highlighted = false; // the ROUTE graph's pointer is over this filter's node

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // SERIES and PARALLEL; neither is lit for a custom wiring of the grid.
    class RoutingToggle : public juce::Component, public tips::Regions
    {
    public:
        std::function<int()> mode;
        std::function<void (bool parallel)> onClick;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // One key per oscillator A to D: lit = it runs through the selected filter.
    class AbcdRow : public juce::Component, public tips::Regions
    {
    public:
        std::function<bool (int)> isLit;
        std::function<void (int)> onClick;
        std::function<int()> focus;

        // Key i's rectangle for the row's current size.
        juce::Rectangle<float> keyBounds (int i) const;
        // The key a press at x hits (the boundaries lie in the middle of the gaps).
        int keyAt (float x) const;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // The type name between a left and a right arrow; the middle opens the full list.
    class TypeStepper : public juce::Component, public tips::Regions
    {
    public:
        std::function<juce::String()> label;
        std::function<void (int)> step;
        std::function<void()> openList;
        int pressed = 0;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // One of the three slope (or variant) tabs. A click does not toggle it: the section
    // writes the parameter and sets all three toggle states.
    class SlopeTab : public juce::TextButton
    {
    public:
        std::function<juce::String()> tooltipFn;
        bool oneStage = false;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        juce::String getTooltip() override;
    };

    class Analyser;

    // The response graph: both filters' curves over a log-frequency axis, the selected one in
    // front with a handle that drags cutoff (across) and resonance (up and down), and a hover
    // readout of frequency and level. It holds no settings: everything comes through the
    // callbacks, so it works (drawing less) with any of them empty.
    class ResponseView : public juce::Component, public ChromeLayer, public tips::Regions
    {
    public:
        // Where key tracking (KEY) and the selected modulation source (MOD) move a filter's
        // cutoff, in positions 0..1; the caller zeroes it before asking.
        struct Band
        {
            bool keyBand = false, modBand = false;
            float keyLow = 0.0f, keyHigh = 0.0f, modLow = 0.0f, modHigh = 0.0f;
            juce::uint32 colour = 0;
        };

        std::function<void (int, Band&)> getCutoffBand;
        std::function<void (int, fresp::FilterState&)> getFilterState;
        std::function<int()> getSelectedFilter;
        std::function<int()> getAnalyserMode;
        std::function<void (int phase, float dCutoff, float dRes)> onHandleDrag;
        const Analyser* analyser = nullptr;

        // The plot for the current size, and the mapping of positions and levels into it.
        juce::Rectangle<float> plot() const noexcept;
        float xOf (float position) const noexcept;
        float yOf (float db) const noexcept;

        // "FILTER01 · OFF" or "CUTOFF 1.20 KHZ · RES 35% · 24 dB/oct".
        juce::String headerText() const;
        // "1.20 KHZ  +3.5 dB".
        static juce::String readoutText (float frequency, float db);
        // "65 HZ", "2.09 KHZ" for a position.
        static juce::String spacedFrequency (float position);
        // The strip a readout at hover x covers.
        juce::Rectangle<int> readoutArea (float x) const;

        float getHoverX() const noexcept { return hoverX; }
        juce::Point<float> getHandle() const noexcept { return handle; }
        bool isDragging() const noexcept { return dragging; }
        bool hitsHandle (juce::Point<float> p) const noexcept;

        void paint (juce::Graphics& g) override;
        void paintChrome (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        // A handle drag ends as its release does (also when the view or a parent is hidden
        // during it, or at an undo key).
        void endHandleDrag();
        HideWatch dragWatch { [this] { endHandleDrag(); } };
        float hoverXFor (juce::Point<float> p) const noexcept;
        void setHover (float x);
        void drawCurve (juce::Graphics& g, const fresp::FilterState& st, int filter, bool selected);
        void drawBandBar (juce::Graphics& g, float lo, float hi, float y, juce::Colour colour, const juce::String& label);
        juce::Path curvePath (const fresp::FilterState& st) const;

        float hoverX = -1.0f;
        juce::Point<float> handle;
        bool dragging = false;
    };

    // The KEY switch of the selected filter, over the response view's lower left.
    class KeyToggle : public juce::Component, public tips::Regions
    {
    public:
        std::function<bool()> isOn;
        std::function<void()> onClick, onRightClick;
        int filterIndex = 0;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // The analyser of the selected filter's output: a short FFT for the whole range and a
    // long, frequency-reassigned one for the bass, kept as one level per pixel column; a
    // falling spectrum line with peak hold and a scrolling spectrogram image. Every buffer
    // is made by the constructor and configure; a tick allocates nothing.
    class Analyser
    {
    public:
        static constexpr int longSize = 8192;
        static constexpr int maxShortSize = 8192;
        static constexpr int maxRowsPerTick = 8;
        // How far behind the counter a read may reach: the audio thread may be writing the
        // rest of the ring.
        static constexpr uint32_t reachableHistory = 63488;

        Analyser();

        void configure (int columns, int rows);
        void reset();
        // One analysis step over the samples that arrived since the last; true when the view
        // must repaint.
        bool tick (const palix::SectionFilterScope& tap, double sampleRate, int mode);
        // The spectrogram under, the spectrum line over, inside the plot rectangle.
        void paintAnalyser (juce::Graphics& g, int mode, juce::Rectangle<float> plot) const;
        void setFftIndex (int index);
        void setSpeed (int index);

        int columns = 0, rows = 0;
        std::vector<float> display, peak, spectrogramColumn, spectrumColumn, bassPower, bassPeakDb, bassWeight;
        std::vector<double> binLow, binHigh, binCentre;
        std::vector<double> longRe, longIm;
        std::vector<float> longRaw, smoothA, smoothB, decimated;
        double cachedRate = 0.0;
        int cachedSize = 0;
        int silentSamples = 0;
        bool silent = false;
        bool discardOlder = false;
        uint32_t readPosition = 0;
        std::vector<int> holdTicks;
        juce::Image image;
        std::vector<float> rowBuffer;
        int fftIndex = 2, fftSize = 4096;
        int rowsAdded = 0;
        double rowPhase = 0.0;
        int speed = 0, framesPerSecond = 60;
        int blankRows = 0;
        uint32_t lastWriteCount = 0;
        bool primed = false;
        std::vector<float> shortInput, shortMagnitude;
        std::vector<double> shortRe, shortIm;

    private:
        void read (const palix::SectionFilterScope& tap, float* destination, int count, int back) const;
        void analyse (const palix::SectionFilterScope& tap, double sampleRate, int back);
        void analyseBass (const float* x, double rate);
        void analyseShort (double rate);
        bool pushRows (int count);

        uint32_t tickCounter = 0; // the tap's counter as this tick read it
        int decimation = 1;
    };

    // SPECTRUM (bit 1) or SPECTROGRAM (bit 2): a key that toggles its bit of the mode.
    class SpecToggle : public juce::Component, public tips::Regions
    {
    public:
        int bit = 1;
        std::function<int()> getAnalyserMode;
        std::function<void()> onClick;

        juce::String caption() const { return bit == 2 ? "SPECTROGRAM" : "SPECTRUM"; }
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    // SPEED FAST / MED / SLOW: a click cycles the analyser's time base.
    class SpecSpeedChip : public juce::Component, public tips::Regions
    {
    public:
        std::function<int()> getSpeed;
        std::function<void()> onClick;

        juce::String speedName() const;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;
    };

    class SpecTimer : public juce::Timer
    {
    public:
        std::function<void()> callback;
        void timerCallback() override
        {
            if (callback)
                callback();
        }
    };

    // What the previous timer tick saw.
    struct Snapshot
    {
        std::array<fresp::FilterState, 2> filters;
        int selected = 0;
        int routingMode = -1;
        int litMask = 0;
        bool keyState = false;
    };
    static fresp::FilterState initialFilterState() noexcept;

    // The cached raw values of one filter's parameters (null for a missing id).
    struct FilterBinding
    {
        std::atomic<float>* on = nullptr;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* slope = nullptr;
        std::atomic<float>* special = nullptr;
        std::atomic<float>* cutoff = nullptr;
        std::atomic<float>* res = nullptr;
        std::atomic<float>* drive = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* pan = nullptr;
        std::atomic<float>* keytrack = nullptr;
        int cutoffDest = -1, resDest = -1, driveDest = -1, mixDest = -1, panDest = -1;
    };

    explicit FilterSection (PALIXAudioProcessor& processor);
    ~FilterSection() override;

    // Shows filter n (clamped to 0..1); also called by the editor.
    void selectFilter (int n);
    int getSelectedFilter() const noexcept { return selectedFilter; }

    // The editor's marks: the operator the oscillator row underlines (the one selected across
    // the editor), and the operator (-1 none) and filter tab (-1 none) under the pointer in
    // the ROUTE graph. Each repaints only what changed.
    void setFocusOsc (int op);
    int getFocusOsc() const noexcept { return focusOsc; }
    void setHoverHighlight (int op, int filter);
    int getHighlightedOsc() const noexcept { return highlightedOsc; }

    // ---- operations the children's callbacks run -----------------------------------------
    void togglePower (int n);
    juce::String typeName (int n) const;
    void stepType (int delta);
    void showTypeMenu();
    void applyTypeMenuResult (int result);
    void setSlope (int k);
    void refreshSlopeTabs();
    juce::String filterSubtitle (int n) const;
    juce::String filterSummary (int n) const;
    juce::String slopeTip (int k) const;

    int routingMode() const;
    void setRoutingCell (int src, int dst, bool on);
    void applyRouting (bool parallel);
    bool isOscLit (int i) const;
    void toggleOscRoute (int i);

    // A filter's settings as the response draws them, with the live modulation the audio
    // thread published and the old key tracking at the newest note.
    fresp::FilterState readFilterState (int n) const;
    void readCutoffBand (int n, ResponseView::Band& band) const;

    // KEY: lit when filter n follows the played note (a row or an old amount).
    bool keyActive() const;
    void toggleKey();
    void showKeyMenu();
    // The right-click menu for a conversion check result (0..3) and its result handler.
    static juce::PopupMenu makeKeyMenu (int reason);
    void applyKeyMenuResult (int result, int filter);

    // Brings the analyser and the processor's analysis tap in line with the settings.
    void syncAnalyser();
    // The analyser's own timer tick.
    void analyserTick();

    // ---- component ----------------------------------------------------------------------
    void paint (juce::Graphics& g) override;
    void paintChrome (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // ---- the parts, for the tests ----------------------------------------------------------
    FilterTab& getTab (int n) noexcept { return tabs[(size_t) juce::jlimit (0, 1, n)]; }
    RoutingToggle& getRoutingToggle() noexcept { return routingToggle; }
    AbcdRow& getOscRow() noexcept { return oscRow; }
    TypeStepper& getTypeStepper() noexcept { return typeStepper; }
    ResponseView& getResponseView() noexcept { return responseView; }
    SlopeTab& getSlopeTab (int k) noexcept { return slopeTabs[(size_t) juce::jlimit (0, 2, k)]; }
    KeyToggle& getKeyToggle() noexcept { return keyToggle; }
    SpecToggle& getSpecToggle (int k) noexcept { return specToggles[(size_t) juce::jlimit (0, 1, k)]; }
    SpecSpeedChip& getSpeedChip() noexcept { return speedChip; }
    Analyser& getAnalyser() noexcept { return analyser; }
    SpecTimer& getSpecTimer() noexcept { return specTimer; }
    const std::vector<std::unique_ptr<VarnKnobCell>>& getKnobs() const noexcept { return knobs; }
    // Where the response view goes.
    static juce::Rectangle<int> responseArea() noexcept { return { 125, 40, 566, 220 }; }
    // The full type list (ids 1..18, the current type ticked) as the middle of the stepper
    // shows it.
    static juce::PopupMenu makeTypeMenu (int currentType);
    // A handle drag of the response view: phase 0 begins, 1 moves (dCutoff as a fraction of
    // the plot width, dRes in px, downward positive), 2 ends.
    void dragCutoffRes (int phase, float dCutoff, float dRes);

private:
    bool cellOn (int src, int dst) const;
    int rawRounded (std::atomic<float>* value, int fallback) const;
    int typeOf (int n) const;
    int slopeOf (int n) const;
    juce::RangedAudioParameter* filterParameter (int n, const char* suffix) const;
    void makeKnob (const juce::String& id, const juce::String& caption, std::function<juce::String (double)> text,
                   std::function<double (const juce::String&)> parser);
    static bool sameFilterState (const fresp::FilterState& a, const fresp::FilterState& b) noexcept;

    bool keyState = false;
    float dragStartCutoff = 0.0f, dragStartRes = 0.0f;
    // The parameters a handle drag began its gestures on (null while none runs).
    juce::RangedAudioParameter *dragCutoff = nullptr, *dragRes = nullptr;
    Snapshot last;
    bool snapshotValid = false;
    int shownSelected = -1, shownType = -1, shownSlope = -1;
    std::array<FilterBinding, 2> bindings;
    std::array<juce::String, 2> cutoffIds;
    std::array<std::array<std::atomic<float>*, 6>, 6> cells {};
    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    std::array<FilterTab, 2> tabs;
    RoutingToggle routingToggle;
    TypeStepper typeStepper;
    std::array<SlopeTab, 3> slopeTabs;
    AbcdRow oscRow;
    ResponseView responseView;
    KeyToggle keyToggle;
    std::array<SpecToggle, 2> specToggles;
    SpecSpeedChip speedChip;
    Analyser analyser;
    SpecTimer specTimer;
    int analysedFilter = -1;
    int shownSpecMode = 0;
    std::vector<std::unique_ptr<VarnKnobCell>> knobs;
    int selectedFilter = 0;
    int focusOsc = 0;
    int highlightedOsc = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FilterSection)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSection)
};
} // namespace varn
