// The RESONATOR editor on a real strip: it shows over the live visual, every click becomes
// one named resonator step on the processor, refusals come back as toasts, and the display
// title names the source and the bar's scale.
#include "../PageFixture.h"

#include "../../base/StoreHost.h"
#include "support/HeadlessWindow.h"
#include "ui/base/FeedbackLayer.h"
#include "params/FxValueUnits.h"
#include "ui/fx/editors/ResonatorEditor.h"

using namespace varn;
using namespace varn::test;

namespace
{
struct ResonatorStrip : public ResonatorPageFixture
{
    FxSlotStrip::ResOverlay& overlay() { return *strip().resOverlay; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }

    void clickAt (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        auto& o = overlay();
        o.mouseDown (makeMouseEvent (o, { p, mods, p }));
        o.mouseUp (makeMouseEvent (o, { p, mods, p }));
    }
    void clickKey (int note)
    {
        auto& o = overlay();
        const auto r = o.keyRect (note - o.getViewStart());
        clickAt ({ r.getCentreX(), FxSlotStrip::ResOverlay::isBlackKey (note) ? 140.0f : 170.0f });
    }
    juce::Point<float> spot (int id)
    {
        for (const auto& h : overlay().hotSpots())
            if (h.id == id)
                return h.area.getCentre();
        ADD_FAILURE() << id;
        return {};
    }
};
} // namespace

TEST_F (ResonatorStrip, ShowsOverTheVisualAndEditsInNamedSteps)
{
    ASSERT_NE (strip().resOverlay, nullptr);
    ASSERT_TRUE (strip().visual.isVisible());
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), strip().getLocalBounds());
    EXPECT_EQ (overlay().viewState().model.count, 5);   // the default MINOR 7 over C3

    const int root = overlay().rootKey();
    clickKey (root + 3);                                 // the minor third lit: turn it off
    EXPECT_EQ (lastStep(), "RESONATOR: " + midiNoteNameFlat (root + 3) + " OFF");
    EXPECT_EQ (proc->getFxResonatorModel (0).count, 4);
    EXPECT_EQ (overlay().viewState().model.count, 4);

    clickKey (root + 4);
    const auto lit = "RESONATOR: " + midiNoteNameFlat (root + 4) + " ON";
    EXPECT_EQ (lastStep(), lit);
    clickKey (root + 6);                                 // five lit again: refused, no step
    EXPECT_EQ (toasts.getToastText(), "FIVE NOTES ARE LIT: TURN ONE OFF FIRST");
    EXPECT_EQ (lastStep(), lit);

    clickAt (spot (5));
    EXPECT_EQ (lastStep(), "RESONATOR: SOURCE MIDI");
    EXPECT_EQ (strip().resonatorTitle(), "RESONATORS (AS IF YOU PLAY C4)");
    clickAt (spot (4), juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (lastStep(), "RESONATOR: SOURCE KEY");
    clickAt (spot (17));
    EXPECT_EQ (lastStep(), "RESONATOR: CONST ON");
    clickAt (spot (16));
    EXPECT_EQ (lastStep(), "RESONATOR: MODE B");
    EXPECT_TRUE (overlay().viewState().modeB);
}

TEST_F (ResonatorStrip, LastNoteStaysAndShapeStepsWrap)
{
    auto model = proc->getFxResonatorModel (0);
    model.count = 1;
    model.shape = -1;
    proc->setFxResonatorModel (0, model, false);
    strip().refreshResonatorOverlay();
    clickKey (overlay().rootKey());
    EXPECT_EQ (toasts.getToastText(), "THE LAST NOTE STAYS ON");
    EXPECT_EQ (proc->getFxResonatorModel (0).count, 1);

    const float y = spot (7).y;
    clickAt ({ overlay().ux (305.0f), y });              // CUSTOM, forward: the first preset
    EXPECT_EQ (proc->getFxResonatorModel (0).shape, 0);
    EXPECT_EQ (lastStep(), "RESONATOR: SHAPE MAJOR");
    clickAt ({ overlay().ux (110.0f), y });              // back from the first wraps to the last
    EXPECT_EQ (proc->getFxResonatorModel (0).shape, 17);
}

TEST_F (ResonatorStrip, TitleNamesTheBarsScale)
{
    auto model = proc->getFxResonatorModel (0);
    model.source = 2;
    proc->setFxResonatorModel (0, model, false);
    setRaw (*proc, "scale.root", 2.0f);
    setRaw (*proc, "scale.type", 4.0f);
    EXPECT_EQ (strip().resonatorTitle(), "RESONATORS (IN D DORIAN)");
    setRaw (*proc, "fx.0.p9", 1.0f);
    EXPECT_EQ (strip().resonatorTitle(), "COMB");
    EXPECT_TRUE (overlay().viewState().free);           // the engine lane refreshes the editor
}
