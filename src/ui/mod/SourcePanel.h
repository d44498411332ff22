#pragma once

// The settings of the note-derived modulation sources VEL, NOTE, AT and RND. For VEL, NOTE
// and AT the panel shows the source's response curve in an embedded curve editor; for RND it
// draws the DISTRIBUTION display (a histogram of the values a note draws, with a marker of
// the last one). Its rail of knobs and segmented selectors, bound to the "src." parameters,
// is a child of the modulation section, placed in its left column. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/KnobCell.h"
#include "ui/base/TipRegions.h"
#include "ui/mod/ModCurveEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
class SourcePanel : public juce::Component,
                    public ChromeLayer,
                    public tips::Regions,
                    public juce::AudioProcessorParameter::Listener,
                    public juce::AsyncUpdater,
                    public juce::Timer
{
public:
    // A segmented selector of a choice parameter; a click on another segment sets it as one
    // gesture.
    class Seg : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        Seg (juce::RangedAudioParameter& parameter, const juce::StringArray& labels, bool horizontal);

        juce::Rectangle<int> segmentBounds (int i) const;
        int getSelected() const noexcept { return selected; }
        const juce::StringArray& getLabels() const noexcept { return labels; }

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;

    private:
        juce::RangedAudioParameter& parameter;
        juce::StringArray labels;
        bool horizontal = true;
        int selected = -1;
        juce::ParameterAttachment attachment;
    };

    // The value rail of the left column: a child of the section, shown and hidden with the panel.
    class Rail : public juce::Component, public ChromeLayer, public tips::Regions
    {
    public:
        explicit Rail (PALIXAudioProcessor& processor);
        ~Rail() override;

        int source = 0;
        void setSource (int newSource);
        // " SETTINGS" after the source's name.
        juce::String headingText() const;

        const std::vector<std::unique_ptr<VarnKnobCell>>& getKnobs() const noexcept { return knobCells; }
        Seg* getDistribution() const noexcept { return distribution.get(); }
        Seg* getDraw() const noexcept { return draw.get(); }
        Seg* getGlide() const noexcept { return glide.get(); }

        void paint (juce::Graphics& g) override;
        void resized() override;
        void paintChrome (juce::Graphics& g) override;
        void visitRegions (const Visitor& visit) override;

    private:
        juce::Rectangle<float> valueBox (const VarnKnobCell& cell) const;
        std::unique_ptr<Seg> makeSeg (const juce::String& id, const juce::StringArray& labels, bool horizontal);

        PALIXAudioProcessor& processor;
        std::vector<std::unique_ptr<VarnKnobCell>> knobCells;
        std::unique_ptr<Seg> distribution, draw, glide;
    };

    explicit SourcePanel (PALIXAudioProcessor& processor);
    ~SourcePanel() override;

    // 0 VEL, 1 NOTE, 2 AT, 3 RND.
    int getSource() const noexcept { return source; }
    void setSource (int newSource);
    int getDistribution() const noexcept { return distribution; }
    float getLastValue() const noexcept { return lastValue; }

    Rail& getRail() noexcept { return rail; }
    ModCurveEditor& getEditor() noexcept { return editor; }

    // The RND histogram: 32 bins of 4096 draws of note 60 under the distribution.
    static std::array<int, 32> histogram (int distribution);
    // "LAST 0.73".
    static juce::String lastValueText (float value);
    static float markerX (float value);

    // The section's visibility; the live timer runs only while it and the panel are visible.
    bool live = true;
    void updateTimer();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
    void timerCallback() override;

private:
    int readDistribution() const;
    float readLastValue() const;

    PALIXAudioProcessor& processor;
    ModCurveEditor editor;
    Rail rail;
    juce::RangedAudioParameter* distributionParameter = nullptr;
    int source = 0;
    int distribution = 0;
    float lastValue = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourcePanel)
};
} // namespace varn
