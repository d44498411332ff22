#pragma once

#include "ui/base/AttachedSlider.h"
#include "ui/base/KnobCell.h"
#include "ui/editor/DiagChip.h"
#include "ui/editor/MidiMapList.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

// The settings sheet: what is set once for an instance or for the computer rather than per
// sound. Tuning, velocity and bend, voice stealing and the sustain pedal, MIDI input and MPE,
// the randomiser's switches and strength, the display options, the default preset, the
// diagnostics opt-in and a reset of it all. Host parameters ("global." and "rand.") change
// through the parameter tree with gestures; instance options live in the processor and are
// saved with the host project. Every change applies at once. Message thread only.
namespace varn
{
class SystemPage : public juce::Component, public juce::Slider::Listener, private juce::Timer
{
public:
    // A key-cap chip with a text and, when it opens a menu, a drop-down marker.
    class ChipButton : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        ChipButton();
        juce::String text;
        bool showMarker = true, hover = false, pressed = false, accentText = false;
        std::function<void()> onClick;
        void setText (const juce::String& newText);
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    // A toggle drawn as a key cap with an LED.
    class ChipToggle : public juce::ToggleButton
    {
    public:
        using juce::ToggleButton::ToggleButton;
        int idealWidth() const;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // A row of segments, one of them lit.
    class Segmented : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        int extraWidth = 18;
        juce::StringArray items;
        int selected = -1;
        std::function<void (int)> onChange;
        std::unique_ptr<juce::ParameterAttachment> attachment;

        int segmentWidth (int i) const;
        int idealWidth() const;
        void setSelected (int index);
        void bindChoiceParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                  const juce::StringArray& texts);
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    class AmountBar : public AttachedSlider
    {
    public:
        void paint (juce::Graphics&) override;
    };

    class CloseKey : public juce::TextButton
    {
    public:
        CloseKey() : juce::TextButton ("close") { setMouseCursor (juce::MouseCursor::PointingHandCursor); }
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    class AboutPanel;

    explicit SystemPage (PALIXAudioProcessor& processor);
    ~SystemPage() override;

    std::function<void (float)> onScale;
    std::function<float()> getScale;
    std::function<void()> onClose;
    std::function<void()> onTooltipDelayChanged;

    void refreshChipTexts();
    void refreshRandomiser();
    void refreshUiScaleSelection();
    void refreshTooltipSelection();
    void refreshBendChips();
    void refreshLoadReadout();
    // Re-reads the MIDI-learn mappings (when the sheet opens and on every learn change).
    void refreshMidiMap();
    // Covers the body with the PRIVACY (0) or FONT LICENCES (1) page; closed by its CLOSE chip or Esc.
    void showAboutPage (int page);
    void closeAboutPage();
    MidiMapList& getMidiMapList() noexcept { return midiMap; }
    AboutPanel& getAboutPanel() noexcept { return *aboutPanel; }
    ChipButton& privacy() noexcept { return privacyChip; }
    ChipButton& licences() noexcept { return licenceChip; }
    juce::String loadReadoutText() const;
    // The readout as last painted (it follows the audio thread only while the sheet shows).
    const juce::String& shownReadoutText() const noexcept { return readoutText; }
    void updateTimer();

    void setTooltipDelayIndex (int index);
    void applyUiScaleIndex (int index);
    void setBendSplit (bool on);

    // ---- the menus and the reset (SystemPageMenus.cpp) ------------------------------------------
    juce::PopupMenu buildMidiChannelMenu() const;
    juce::PopupMenu buildMpeRangeMenu() const;
    juce::PopupMenu buildBendMenu (const juce::String& id) const;
    juce::PopupMenu buildFxCountMenu() const;
    juce::PopupMenu buildDefaultPresetMenu (juce::StringArray& keys) const;
    void chooseMidiChannel (int id);
    void chooseMpeRange (int id);
    void chooseBend (const juce::String& id, int itemId);
    void chooseFxCount (int id);
    void chooseDefaultPreset (int id, const juce::StringArray& keys);
    void showMidiChannelMenu();
    void showMpeRangeMenu();
    void showBendMenu (const juce::String& id, ChipButton& chip);
    void showFxCountMenu();
    void showDefaultPresetMenu();
    std::unique_ptr<juce::AlertWindow> makeResetAlert();
    void confirmResetSettings();
    void resetSettings();
    // The parameter the UP or DOWN chip edits now ("" when it opens nothing).
    juce::String bendTarget (bool downChip) const;

    // ---- the parts, for the tests -----------------------------------------------------------------
    struct Section
    {
        juce::Rectangle<int> bounds;
        int title = 0;
    };
    struct Caption
    {
        juce::Rectangle<int> bounds;
        juce::String text;
    };
    const std::vector<Section>& getSections() const noexcept { return sections; }
    const std::vector<Caption>& getCaptions() const noexcept { return captions; }
    VarnKnobCell& getKnob (int i) noexcept { return *knobs[static_cast<size_t> (i)]; }
    Segmented& velocityCurve() noexcept { return velCurve; }
    Segmented& voiceStealSelector() noexcept { return steal; }
    Segmented& harmonicsSelector() noexcept { return harmonics; }
    Segmented& tooltipsSelector() noexcept { return tooltips; }
    Segmented& spectrumSelector() noexcept { return spectrum; }
    Segmented& fxVisualsSelector() noexcept { return fxVisuals; }
    Segmented& uiScaleSelector() noexcept { return uiScale; }
    Segmented& sustainSelector() noexcept { return sustain; }
    AmountBar& getAmountBar() noexcept { return amountBar; }
    ChipButton& fxCount() noexcept { return fxCountChip; }
    ChipToggle& mpe() noexcept { return mpeToggle; }
    ChipButton& mpeRange() noexcept { return mpeRangeChip; }
    ChipButton& midiChannel() noexcept { return midiChannelChip; }
    ChipButton& panic() noexcept { return panicChip; }
    ChipButton& defaultPreset() noexcept { return defaultPresetChip; }
    ChipButton& bendUp() noexcept { return bendUpChip; }
    ChipButton& bendDown() noexcept { return bendDownChip; }
    ChipButton& allOn() noexcept { return allOnChip; }
    ChipButton& allOff() noexcept { return allOffChip; }
    ChipButton& resetChip() noexcept { return resetSettingsChip; }
    ChipToggle& split() noexcept { return splitToggle; }
    ChipToggle& wheel() noexcept { return wheelToggle; }
    ChipToggle& category (int i) noexcept { return *dice[static_cast<size_t> (i)]; }
    ChipToggle& binPhases() noexcept { return *dice[16]; }
    ChipToggle& tuningTypes() noexcept { return *dice[17]; }
    CloseKey& getCloseKey() noexcept { return closeKey; }
    DiagChip& getDiagChip() noexcept { return diagChip; }
    juce::Rectangle<int> getReadoutArea() const noexcept { return readoutArea; }

    // ---- juce::Component -----------------------------------------------------------------------------
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;

    static constexpr int timerMs = 250;
    struct ScaleRow
    {
        int percent;
        float factor;
    };
    static constexpr std::array<ScaleRow, 7> scaleRows { { { 75, 0.825f }, { 90, 1.0f }, { 100, 1.1f }, { 110, 1.21f },
                                                           { 125, 1.375f }, { 150, 1.65f }, { 175, 1.925f } } };

private:
    void timerCallback() override;
    void bindBendChip (ChipButton& chip, const juce::String& id, bool down);
    void setGestured (const juce::String& id, float plainValue);

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    // The reset question while it is open; the sheet closes it when it goes.
    juce::Component::SafePointer<juce::AlertWindow> resetAlert;
    int bendUpShown = 2, bendDownShown = 2, bendRangeShown = 2;
    bool bendSplitShown = false;
    juce::String readoutText;
    int mapRows = 0;

    std::vector<std::unique_ptr<VarnKnobCell>> ownedKnobs;
    std::vector<VarnKnobCell*> knobs;
    Segmented velCurve, steal, harmonics, tooltips, spectrum, fxVisuals, uiScale, sustain;
    AmountBar amountBar;
    ChipButton fxCountChip;
    ChipToggle mpeToggle { "MPE" };
    ChipButton mpeRangeChip, midiChannelChip, panicChip, defaultPresetChip, bendUpChip, bendDownChip, allOnChip,
        allOffChip, showFolderChip, resetSettingsChip;
    ChipButton privacyChip, licenceChip;
    CloseKey closeKey;
    DiagChip diagChip;
    ChipToggle splitToggle { "SPLIT" };
    std::unique_ptr<juce::ParameterAttachment> bendUpAttachment, bendDownAttachment, bendRangeAttachment,
        bendSplitAttachment, velCurveAttachment;
    ChipToggle wheelToggle { "DRIVES MATRIX" };
    std::array<std::unique_ptr<ChipToggle>, 18> dice;
    std::unique_ptr<juce::ButtonParameterAttachment> wheelAttachment;
    MidiMapList midiMap;
    std::unique_ptr<AboutPanel> aboutPanel;

    std::vector<Section> sections;
    std::vector<Caption> captions;
    juce::Rectangle<int> readoutArea, mappingCountArea, mappingHintArea, amountTextArea, aboutArea;
    int subtitleX = 362, footerY = 0, noteX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemPage)
};

// "FX AUTO" for 0, else "FX " and the count.
juce::String fxCountText (int count);
} // namespace varn
