#include "ui/osc/SourcePanelHost.h"

#include "processor/PluginProcessor.h"
#include "ui/osc/AudioInPanel.h"
#include "ui/osc/FormantPanel.h"
#include "ui/osc/NoisePanel.h"
#include "ui/osc/PluckPanel.h"
#include "ui/osc/SamplePanel.h"
#include "ui/osc/WavetablePanel.h"
#include "ui/osc/WaveFramePicker.h"
#include "ui/editor/ImportAlert.h"
#include "ui/harmonics/WaveImport.h"

#include <cmath>

namespace varn
{
std::unique_ptr<juce::Component> makeSourcePanel (PALIXAudioProcessor& processor, int osc, int source)
{
    switch (source)
    {
        case oscSource::noise: return std::make_unique<NoisePanel> (processor, osc);
        case oscSource::audioIn: return std::make_unique<AudioInPanel> (processor, osc);
        case oscSource::pluck: return std::make_unique<PluckPanel> (processor, osc);
        case oscSource::formant: return std::make_unique<FormantPanel> (processor, osc);
        case oscSource::sample:
        case oscSource::granular: return std::make_unique<SamplePanel> (processor, osc, source == oscSource::granular);
        case oscSource::wavetable: return std::make_unique<WavetablePanel> (processor, osc);
        default: return nullptr;
    }
}

void paintSourcePanelChrome (int source, juce::Graphics& g, juce::Rectangle<float> area)
{
    switch (source)
    {
        case oscSource::noise: NoisePanel::paintChrome (g, area); break;
        case oscSource::audioIn: AudioInPanel::paintChrome (g, area); break;
        case oscSource::pluck: PluckPanel::paintChrome (g, area); break;
        case oscSource::formant: FormantPanel::paintChrome (g, area); break;
        case oscSource::sample:
        case oscSource::granular: SamplePanel::paintChrome (g, area, source == oscSource::granular); break;
        case oscSource::wavetable: WavetablePanel::paintChrome (g, area); break;
        default: break;
    }
}

ModVisPoll* sourcePanelPoll (juce::Component* panel)
{
    if (auto* p = dynamic_cast<NoisePanel*> (panel))
        return &p->getPoll();
    if (auto* p = dynamic_cast<AudioInPanel*> (panel))
        return &p->getPoll();
    if (auto* p = dynamic_cast<PluckPanel*> (panel))
        return &p->getPoll();
    if (auto* p = dynamic_cast<FormantPanel*> (panel))
        return &p->getPoll();
    if (auto* p = dynamic_cast<SamplePanel*> (panel))
        return &p->getPoll();
    if (auto* p = dynamic_cast<WavetablePanel*> (panel))
        return &p->getPoll();
    return nullptr;
}

juce::Rectangle<int> sourcePanelArea (int sectionHeight, int top)
{
    return { 8, top, 384, juce::jmax (60, sectionHeight - top - 7) };
}

//==============================================================================
SourcePanelSlot::SourcePanelSlot (PALIXAudioProcessor& p) : processor (p)
{
    setInterceptsMouseClicks (false, true);
    startTimer (33);
}

SourcePanelSlot::~SourcePanelSlot()
{
    stopTimer();
    chooser.reset();
    dismissAlertsOwnedBy (*this);
    panel.reset();
}

void SourcePanelSlot::importWav (int osc)
{
    chooser = std::make_unique<juce::FileChooser> (juce::String::fromUTF8 ("Import WAV (OSC ") + juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + ")",
                                                   juce::File::isAbsolutePath (lastWaveImportFolder()) ? juce::File (lastWaveImportFolder())
                                                                                       : wavetablesFolder(),
                                                   "*.wav");
    juce::Component::SafePointer<SourcePanelSlot> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe, osc] (const juce::FileChooser& fc) {
                              const auto file = fc.getResult();
                              if (safe == nullptr || ! file.existsAsFile())
                                  return;
                              const auto outcome = waveimport::importWaveFile (safe->processor, osc, file);
                              if (outcome.pickFrom != nullptr)
                                  openWaveFramePicker (safe->processor, *safe, sourcePanelArea (safe->getHeight(), panelTop),
                                                       outcome.pickFrom, osc);
                              else if (! outcome.message.isEmpty())
                                  showImportAlert (*safe, outcome.message.title, outcome.message.text);
                          });
}

int SourcePanelSlot::currentSource() const
{
    const auto* value = processor.parameters.getRawParameterValue (operatorPrefix (selectedOsc) + "src");
    const float v = value != nullptr ? value->load() : 0.0f;
    return std::isfinite (v) ? juce::jlimit (0, 7, (int) std::lround (v)) : 0;
}

void SourcePanelSlot::setOperator (int osc)
{
    selectedOsc = clampOscIndex (osc);
    refresh();
}

void SourcePanelSlot::refresh()
{
    const int source = currentSource();
    if (source != shownSource || selectedOsc != shownOsc)
        rebuild (selectedOsc, source);
}

void SourcePanelSlot::rebuild (int osc, int source)
{
    panel.reset();
    shownOsc = osc;
    shownSource = source;
    panel = makeSourcePanel (processor, osc, source);
    if (panel != nullptr)
    {
        addAndMakeVisible (*panel);
        if (auto* wavetable = dynamic_cast<WavetablePanel*> (panel.get()))
            wavetable->onImportWav = [this, osc] { importWav (osc); };
        panel->setBounds (sourcePanelArea (getHeight(), panelTop));
        syncPanelTimers();
    }
    repaint();
}

void SourcePanelSlot::paint (juce::Graphics& g)
{
    if (panel != nullptr)
        paintSourcePanelChrome (shownSource, g, panel->getBounds().toFloat());
}

void SourcePanelSlot::resized()
{
    if (panel != nullptr)
        panel->setBounds (sourcePanelArea (getHeight(), panelTop));
}

void SourcePanelSlot::timerCallback()
{
    refresh();
    if (auto* poll = sourcePanelPoll (panel.get()))
        poll->syncToVisibility();
    syncPanelTimers();
}

void SourcePanelSlot::syncPanelTimers()
{
    if (auto* audioIn = dynamic_cast<AudioInPanel*> (panel.get()))
        audioIn->syncMeterTimer();
    if (auto* samples = dynamic_cast<SamplePanel*> (panel.get()))
        samples->syncAnimationTimer();
}
} // namespace varn
