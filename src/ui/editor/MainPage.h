#pragma once

#include "ui/base/ChromeCache.h"
#include "ui/editor/Placeholder.h"
#include "ui/fm/FmMatrixSection.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/osc/OscSection.h"

#include <array>
#include <functional>
#include <memory>

class PALIXAudioProcessor;

// The MAIN page of the left column (400 x 574): the harmonic section on top, the four
// oscillator strips A to D, and the FM matrix section below. The page builds, places and
// connects them: it paints the etched separators, turns a press on a strip into an operator
// selection, passes a selection on, and hands file drags to the harmonic section.
// The FM matrix section keeps the editor-wide selected operator, the page mirrors it and
// moves the harmonic section with it. Message thread.
namespace varn
{
class MainPage : public juce::Component, public ChromeLayer, public juce::FileDragAndDropTarget
{
public:
    explicit MainPage (PALIXAudioProcessor& processor);
    ~MainPage() override;

    // Called with the operator 0..3 whenever the page selects an operator.
    std::function<void (int)> onOpSelected;

    // Re-reads what the page shows of the sound after the processor replaced it or changed a
    // spectrum: the harmonic section (a bar edit not yet pushed is dropped) and, while it
    // shows, the EZ view with its algorithm matched again.
    void refreshFromProcessor();

    // Selects the operator editor-wide (what the FM matrix section does when it lands).
    void selectOperator (int op);
    int getSelectedOperator() const noexcept { return selectedOp; }

    // A press that reached the page's press listener on the given component: a strip's own
    // surface selects its operator, anything inside a strip (its knobs) does not.
    void handleStripPress (const juce::Component& pressed);
    // The listener every strip carries (for its nested children too).
    juce::MouseListener& getPressListener() noexcept { return pressSelect; }

    // The sections, for the editor and the tests.
    HarmonicSection& getHarmonics() noexcept { return *harmonics; }
    HarmonicSection& getHarmonicSection() noexcept { return *harmonics; }
    FmMatrixSection& getFmMatrix() noexcept { return fmMatrix; }
    OscSection& getStrip (int i) noexcept { return *oscStrips[static_cast<size_t> (i & 3)]; }
    // The selected operator's source panel over the harmonic section's area.

    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;

    // File drags go to the harmonic section; those it does not take go on to the editor.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    static constexpr int stripY = 173, stripWidth = 90, stripHeight = 131, stripPitch = 100;
    static constexpr int harmonicsHeight = 156, fmMatrixY = 311;

private:
    struct PressSelect : juce::MouseListener
    {
        explicit PressSelect (MainPage& p) : page (p) {}
        void mouseDown (const juce::MouseEvent& e) override;
        MainPage& page;
    };

    // A strip's operator when its own surface was pressed, else -1.
    static int pressedOperator (const juce::Component& pressed);
    void forwardSelection (int op);
    // A strip's SYNC or RING indicator was clicked: where the links are set.
    void openLinkSettings (int op);

    PressSelect pressSelect { *this };
    std::array<std::unique_ptr<OscSection>, 4> oscStrips;
    FmMatrixSection fmMatrix;
    std::unique_ptr<HarmonicSection> harmonics;
    int selectedOp = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPage)
};

// The component property that carries a strip's operator index ("selectOp", an int).
const juce::Identifier& selectOpId();
} // namespace varn
