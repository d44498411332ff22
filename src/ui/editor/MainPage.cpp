/*
 * Connects the oscillator strips, the FM matrix and the harmonic section through one selected
 * operator. A press on a strip reaches PressSelect, which reads the operator index stored as a
 * property on the pressed component; a selection in the matrix arrives through its callback. Both
 * lead to selectOperator, which stores the index before it passes it to the sections and then to
 * onOpSelected. File drags are handed to the harmonic section unchanged.
 */
#include "ui/editor/MainPage.h"

#include "processor/PluginProcessor.h"
#include "ui/base/Palette.h"

namespace varn
{
const juce::Identifier& selectOpId()
{
    static const juce::Identifier id ("selectOp");
    return id;
}

MainPage::MainPage (PALIXAudioProcessor& processor) : fmMatrix (processor)
{
    static constexpr const char* letters[] = { "A", "B", "C", "D" };
    for (int i = 0; i < 4; ++i)
    {
        auto& strip = oscStrips[static_cast<size_t> (i)];
        strip = std::make_unique<OscSection> (processor.parameters, letters[i]);
        addAndMakeVisible (*strip);
        strip->getProperties().set (selectOpId(), i);
        // With true the listener also hears presses on nested children. They carry no operator
        // property of their own, so pressedOperator sorts them out.
        strip->addMouseListener (&pressSelect, true);
        strip->onOpenLink = [this, i] (bool) { openLinkSettings (i); };
    }
    harmonics = std::make_unique<HarmonicSection> (processor);
    addAndMakeVisible (*harmonics);
    addAndMakeVisible (fmMatrix);
    fmMatrix.onOpSelected = [this] (int op)
    {
        // selectedOp is stored before the matrix is told, so a report of the same operator coming
        // back ends here instead of going round in a circle.
        if (op != selectedOp)
            selectOperator (op);
    };
}

MainPage::~MainPage()
{
    // The strips hold a plain pointer to pressSelect, a member of this page, so it is taken back
    // before the members are destroyed.
    for (auto& strip : oscStrips)
        strip->removeMouseListener (&pressSelect);
}

void MainPage::resized()
{
    harmonics->setBounds (0, 0, getWidth(), harmonicsHeight);
    // The strips start at x = 5, 105, 205 and 305. Being 90 wide, they leave gaps of 10 px, and
    // the separators at 100, 200 and 300 run through the middle of these.
    for (int i = 0; i < 4; ++i)
        oscStrips[static_cast<size_t> (i)]->setBounds (5 + stripPitch * i, stripY, stripWidth, stripHeight);
    fmMatrix.setBounds (0, fmMatrixY, getWidth(), getHeight() - fmMatrixY);
}

void MainPage::paint (juce::Graphics& g) { paintChromeUnlessCached (g); }

void MainPage::paintChrome (juce::Graphics& g)
{
    const auto dark = withAlphaByte (black, 0x99);
    const auto warmLine = juce::Colour (0x14ffecd6);
    for (int x = 100; x <= 300; x += 100)
    {
        g.setColour (dark);
        g.fillRect (x, 187, 1, 115);
        g.setColour (warmLine);
        g.fillRect (x + 1, 187, 1, 115);
    }
    g.setColour (dark);
    g.fillRect (5, 307, 390, 1);
    g.setColour (warmLine);
    g.fillRect (5, 308, 390, 1);
}

int MainPage::pressedOperator (const juce::Component& pressed)
{
    const auto& value = pressed.getProperties()[selectOpId()];
    // The type is tested because a missing property would convert to 0 and pass for the first
    // operator.
    return value.isInt() || value.isInt64() ? static_cast<int> (value) : -1;
}

void MainPage::PressSelect::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr)
        page.handleStripPress (*e.eventComponent);
}

void MainPage::handleStripPress (const juce::Component& pressed)
{
    if (const int op = pressedOperator (pressed); op >= 0)
        selectOperator (op);
}

void MainPage::selectOperator (int op)
{
    if (op < 0 || op > 3)
        return;
    selectedOp = op;
    fmMatrix.setSelectedOp (op);
    harmonics->setSelectedOsc (op);
    forwardSelection (op);
}

void MainPage::refreshFromProcessor()
{
    harmonics->clearPushPending();
    harmonics->pullHarmonics();
    harmonics->repaint();
    if (fmMatrix.isEzMode())
    {
        auto& ez = fmMatrix.getEzView();
        ez.setActive (true);
        ez.refresh (true);
    }
}

void MainPage::openLinkSettings (int op)
{
    // The links are edited in the harmonic section's SETTINGS view.
    selectOperator (op);
    harmonics->setView (HarmonicSection::viewSettings);
}

void MainPage::forwardSelection (int op)
{
    if (onOpSelected)
        onOpSelected (op);
}

bool MainPage::isInterestedInFileDrag (const juce::StringArray& files) { return harmonics->isInterestedInFileDrag (files); }
void MainPage::fileDragEnter (const juce::StringArray& files, int x, int y) { harmonics->fileDragEnter (files, x, y); }
void MainPage::fileDragMove (const juce::StringArray& files, int x, int y) { harmonics->fileDragMove (files, x, y); }
void MainPage::fileDragExit (const juce::StringArray& files) { harmonics->fileDragExit (files); }
void MainPage::filesDropped (const juce::StringArray& files, int x, int y) { harmonics->filesDropped (files, x, y); }
} // namespace varn
