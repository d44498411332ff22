#include "ui/fm/FmMatrixSection.h"

#include "processor/PluginProcessor.h"

namespace varn
{
FmMatrixSection::FmMatrixSection (PALIXAudioProcessor& p) : processor (p), ezView (p)
{
    ezView.onSelectOperator = [this] (int op) { setSelectedOp (op); };
    ezView.selectedOperator = [this] { return selectedOp; };
    addAndMakeVisible (ezView);
    setSelectedOp (0);
    showEzFace();
    startTimer (pollMs);
}

FmMatrixSection::~FmMatrixSection()
{
    stopTimer();
    ezView.onSelectOperator = nullptr;
    ezView.selectedOperator = nullptr;
}

void FmMatrixSection::resized() { ezView.setBounds (getLocalBounds()); }

void FmMatrixSection::setSelectedOp (int op)
{
    op = juce::jlimit (0, 3, op);
    if (op == selectedOp)
        return;
    selectedOp = op;
    for (int k = 0; k < 4; ++k)
        ezView.getCard (k).repaint();
    if (onOpSelected)
        onOpSelected (op);
}

void FmMatrixSection::showEzFace()
{
    ezView.setVisible (true);
    ezView.setActive (true);
    ezView.refresh (true);
}

void FmMatrixSection::visitRegions (const Visitor& visit)
{
    if (! ezView.isVisible())
        return;
    const auto offset = ezView.getPosition();
    ezView.visitTipRegions ([&] (juce::Rectangle<int> r, const juce::String& caption, const juce::String& tip)
                            { visit (r + offset, caption, tip); });
}

void FmMatrixSection::timerCallback()
{
    ezView.pollLiveModulation();
    const bool anyRail = [this]
    {
        for (int k = 0; k < 4; ++k)
            if (ezView.getCard (k).getRail() != nullptr)
                return true;
        return false;
    }();
    const int period = anyRail ? 1000 / 24 : 1000 / 12;
    if (getTimerInterval() != period)
        startTimer (period);
}
} // namespace varn
