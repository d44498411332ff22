#pragma once

// A processor and its header bar over a patches folder of the benchmark's own, as the editor
// builds them; how long building the bar (its first scan of the folder) took.

#include "processor/PluginProcessor.h"
#include "ui/editor/HeaderBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace varn::bench
{
struct HeaderBarRig
{
    explicit HeaderBarRig (const juce::File& library)
    {
        setenv ("VARN_PATCHES_DIR", library.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<PALIXAudioProcessor>();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        bar = std::make_unique<varn::HeaderBar> (*processor, [] {});
        firstScanMs = juce::Time::getMillisecondCounterHiRes() - start;
        bar->setBounds (0, 0, 1109, 34);
    }
    ~HeaderBarRig()
    {
        bar.reset();
        processor.reset();
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<PALIXAudioProcessor> processor;
    std::unique_ptr<varn::HeaderBar> bar;
    double firstScanMs = 0.0;
};
} // namespace varn::bench
