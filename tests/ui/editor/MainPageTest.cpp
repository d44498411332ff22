// The MAIN page: where its sections sit, the etched separators of its chrome, and the press
// on an oscillator strip (or on its SYNC / RING indicator) that selects the strip's operator.
#include "EditorFixture.h"

#include "support/Gallery.h"
#include "ui/osc/NoisePanel.h"

namespace
{
using Rect = juce::Rectangle<int>;

class MainPage : public varn::test::EditorFixture
{
protected:
    MainPage()
    {
        page = std::make_unique<varn::MainPage> (*proc);
        page->setBounds (0, 0, 400, 574);
        page->onOpSelected = [this] (int op) { told.push_back (op); };
    }
    ~MainPage() override { page.reset(); }

    void press (juce::Component& c)
    {
        page->getPressListener().mouseDown (varn::test::mouseEventAt (c, { 3.0f, 3.0f }, juce::ModifierKeys::leftButtonModifier));
    }

    std::unique_ptr<varn::MainPage> page;
    std::vector<int> told;
};

TEST_F (MainPage, PlacesItsSections)
{
    EXPECT_EQ (page->getHarmonics().getBounds(), Rect (0, 0, 400, 156));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (page->getStrip (i).getBounds(), Rect (5 + 100 * i, 173, 90, 131));
        EXPECT_EQ ((int) page->getStrip (i).getProperties()["selectOp"], i);
    }
    EXPECT_EQ (page->getFmMatrix().getBounds(), Rect (0, 311, 400, 263));
    // From the bottom: the strips, the harmonic section, the FM matrix.
    const auto& kids = page->getChildren();
    ASSERT_EQ (kids.size(), 6);
    EXPECT_EQ (kids[4], &page->getHarmonics());
    EXPECT_EQ (kids[5], &page->getFmMatrix());
}

TEST_F (MainPage, PressOnAStripSelectsItsOperator)
{
    press (page->getStrip (2));
    EXPECT_EQ (told, (std::vector<int> { 2 }));
    EXPECT_EQ (page->getSelectedOperator(), 2);

    // A control inside the strip carries no operator of its own: no selection here.
    press (page->getStrip (1).getPitchKnob (0)->getKnob());
    press (page->getStrip (1).getPanSlider());
    press (page->getHarmonics());
    EXPECT_EQ (told, (std::vector<int> { 2 }));

    press (page->getStrip (0));
    EXPECT_EQ (told, (std::vector<int> { 2, 0 }));
}

TEST_F (MainPage, SourcePanelFollowsTheSelectedOperator)
{
    auto& src = *proc->parameters.getParameter ("op.C.src");
    src.setValueNotifyingHost (src.convertTo0to1 (1.0f)); // NOISE
    EXPECT_EQ (page->getHarmonics().getSourcePanel(), nullptr);
    press (page->getStrip (2));
    ASSERT_NE (dynamic_cast<varn::NoisePanel*> (page->getHarmonics().getSourcePanel()), nullptr);
    EXPECT_EQ (page->getHarmonics().getSourcePanel()->getParentComponent(), &page->getHarmonics());
    press (page->getStrip (0));
    EXPECT_EQ (page->getHarmonics().getSourcePanel(), nullptr);
}

TEST_F (MainPage, LinkIndicatorsSelectTheirStripsOperator)
{
    for (bool ring : { false, true })
    {
        page->selectOperator (0);
        told.clear();
        auto& strip = page->getStrip (1);
        auto& led = ring ? strip.getRingLed() : strip.getSyncLed();
        static_cast<juce::Component&> (led).mouseUp (varn::test::mouseEventAt (led, { 4.0f, 4.0f }));
        EXPECT_EQ (told, (std::vector<int> { 1 })) << ring;
        EXPECT_EQ (page->getSelectedOperator(), 1);
    }
}

TEST_F (MainPage, EtchesTheSeparators)
{
    // Painted on its own (no chrome cache above it), the page draws its chrome itself.
    const auto image = varn::test::paintComponentToImage (*page, 1.0f, varn::well);
    const auto background = varn::well.getARGB();
    for (int x : { 100, 200, 300 })
    {
        EXPECT_LT (image.getPixelAt (x, 250).getBrightness(), varn::well.getBrightness()) << x;
        EXPECT_GT (image.getPixelAt (x + 1, 250).getBrightness(), varn::well.getBrightness()) << x;
        EXPECT_EQ (image.getPixelAt (x, 186).getARGB(), background);
        EXPECT_EQ (image.getPixelAt (x, 302).getARGB(), background);
    }
    EXPECT_LT (image.getPixelAt (200, 307).getBrightness(), varn::well.getBrightness());
    EXPECT_GT (image.getPixelAt (200, 308).getBrightness(), varn::well.getBrightness());
    EXPECT_EQ (image.getPixelAt (4, 307).getARGB(), background);
    varn::test::writeGalleryImage (image, "main-page", "strips", 1.0f);
}
} // namespace
