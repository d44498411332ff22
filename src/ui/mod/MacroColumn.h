#pragma once

// The column of the eight macros M1 to M8 in the modulation section. One macro can be
// selected; the section then lists that macro's targets. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TipRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PALIXAudioProcessor;

namespace varn
{
class MacroColumn : public juce::Component,
                    public ChromeLayer,
                    public tips::Regions,
                    public juce::ChangeListener,
                    public ModStoreClient
{
public:
    // Called with the newly selected macro 0..7.
    std::function<void (int)> onMacroSelected;

    explicit MacroColumn (PALIXAudioProcessor& processor);
    ~MacroColumn() override;

    // -1 when no macro is selected.
    int getSelectedMacro() const noexcept { return selected; }
    // Selects macro i (clamped to 0..7) and reports it, unless it is selected already.
    void selectMacro (int i);
    // Selects without reporting; -1 deselects.
    void setSelectedMacro (int i);

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    PALIXAudioProcessor& processor;
    int selected = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroColumn)
};
} // namespace varn
