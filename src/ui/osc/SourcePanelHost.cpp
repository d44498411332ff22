/*
 * Maps an operator's source number to the panel class that serves it, for building the panel,
 * painting its chrome and finding its poll. The factory and the chrome painter switch over the
 * same numbers, and sample and granular share one class told apart by a flag. The poll lookup goes
 * by runtime type, since it is given only a component. A new panel therefore needs an entry in all
 * three functions.
 */
#include "ui/osc/SourcePanelHost.h"

#include "processor/PluginProcessor.h"
#include "ui/osc/AudioInPanel.h"
#include "ui/osc/FormantPanel.h"
#include "ui/osc/NoisePanel.h"
#include "ui/osc/PluckPanel.h"
#include "ui/osc/SamplePanel.h"
#include "ui/osc/WavetablePanel.h"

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

// The painters are called on the classes, so the chrome can be drawn without a panel object
// existing.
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

// The caller gets a pointer without ownership and must not use it after the panel is gone. A null
// panel fails each cast and ends in the null return.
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

} // namespace varn
