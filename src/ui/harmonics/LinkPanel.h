#pragma once

// The SETTINGS view's links of one oscillator: which osc it is hard-synced to (SYNC), which osc
// ring-modulates it (RING MOD) with the RING MIX fader, and a strip that shows where its unison
// copies sit in the stereo field. The harmonic section places the start-phase and width cells
// and the wave screen over the panel's right-hand well. Every value is a host parameter of the
// osc, mirrored through listeners, so automation and undo show at once. Message thread only.
#include "ui/base/AttachedSlider.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/PressMotion.h"
#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varn
{
class LinkPanel : public juce::Component, public tips::Regions
{
public:
    // One of the two pickers: a tab naming the linked osc that opens a menu of the others.
    class Picker : public juce::Component, public juce::TooltipClient
    {
    public:
        Picker (juce::AudioProcessorValueTreeState& tree, juce::juce_wchar letter, bool ring);
        ~Picker() override;

        std::function<void()> onChange;

        int getPicked() const noexcept { return picked; }
        bool isRing() const noexcept { return ring; }
        juce::String caption() const;
        void showMenu();
        juce::PopupMenu buildMenu() const;
        // What the menu's callback does with a result.
        void handleMenuResult (int result);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

    private:
        void parameterChanged (float value);

        juce::AudioProcessorValueTreeState& tree;
        int ownOsc = 0;
        bool ring = false;
        juce::String parameterId;
        int picked = -1;
        PressMotion motion;
        std::unique_ptr<juce::ParameterAttachment> listener;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Picker)
    };

    class MixLnf : public VarnLookAndFeel
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    };

    LinkPanel (juce::AudioProcessorValueTreeState& tree, int osc);
    ~LinkPanel() override;

    std::function<void()> onChange;

    void setRowMode (int n);
    int getRowMode() const noexcept { return rowMode; }
    int getOsc() const noexcept { return osc; }
    float getWidthValue() const noexcept { return width; }
    int getUnison() const noexcept { return unison; }

    Picker& getSyncPicker() noexcept { return *syncPicker; }
    Picker& getRingPicker() noexcept { return *ringPicker; }
    AttachedSlider& getMixFader() noexcept { return mixFader; }

    // The status texts of the two wells.
    juce::String syncStatus() const;
    juce::String ringStatus() const;

    static void paintChrome (juce::Graphics& g, juce::Rectangle<int> bounds, int rowMode);
    void paintUnisonDots (juce::Graphics& g);

    void paint (juce::Graphics&) override;
    void resized() override;
    void visitRegions (const Visitor& visit) override;

private:
    juce::AudioProcessorValueTreeState& tree;
    int osc = 0;
    float width = 1.0f;
    int unison = 1;
    std::unique_ptr<juce::ParameterAttachment> widthListener, unisonListener;
    int rowMode = 2;
    juce::String letter;
    std::unique_ptr<Picker> syncPicker, ringPicker;
    MixLnf mixLook;
    AttachedSlider mixFader;
    juce::RangedAudioParameter* mixParameter = nullptr;
    std::unique_ptr<SliderBinding> faderAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkPanel)
};
} // namespace varn
