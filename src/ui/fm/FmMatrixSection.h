#pragma once

#include "ui/base/TipRegions.h"
#include "ui/fm/FmMatrixEz.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PALIXAudioProcessor;

// The FM panel of the MAIN page (400 x 263 at the default layout). It keeps the editor-wide
// selected operator and shows the FM routing through its EZ view, which covers the whole
// panel; its timer feeds the view's live-modulation poll. Message thread only.
namespace varn
{
class FmMatrixSection : public juce::Component, public tips::Regions, public juce::Timer
{
public:
    explicit FmMatrixSection (PALIXAudioProcessor& processor);
    ~FmMatrixSection() override;

    // Installed by the MAIN page: called when the selected operator changes.
    std::function<void (int)> onOpSelected;

    // Clamps to 0..3; nothing when it is already selected.
    void setSelectedOp (int op);
    int getSelectedOp() const noexcept { return selectedOp; }

    // Shows the EZ face again (the MAIN page calls it when it is shown).
    void showEzFace();

    FmMatrixEz& getEzView() noexcept { return ezView; }

    void resized() override;
    void visitRegions (const Visitor& visit) override;
    void timerCallback() override;

    static constexpr int pollMs = 83;

private:
    PALIXAudioProcessor& processor;
    FmMatrixEz ezView;
    int selectedOp = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FmMatrixSection)
};
} // namespace varn
